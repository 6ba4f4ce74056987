#include "platform/graphics/CGContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <optional>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/BlurCache.h"
#include "platform/graphics/CGContextImpl.h"
#include "platform/graphics/CGGradient.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/GaussianBlur.h"

using platform::PaintSource;
using platform::detail::PathAfter;
using platform::detail::Region;
namespace pc = platform::cairo;
namespace px = platform::pixels;

namespace {

enum class BlendKind { Bounded, Unbounded, Software };

struct Blend {
    cairo_operator_t op;
    BlendKind kind;
};

Blend blendFor(CGBlendMode mode) {
    switch (mode) {
        case kCGBlendModeNormal:
            return {CAIRO_OPERATOR_OVER, BlendKind::Bounded};
        case kCGBlendModeMultiply:
            return {CAIRO_OPERATOR_MULTIPLY, BlendKind::Bounded};
        case kCGBlendModeScreen:
            return {CAIRO_OPERATOR_SCREEN, BlendKind::Bounded};
        case kCGBlendModeOverlay:
            return {CAIRO_OPERATOR_OVERLAY, BlendKind::Bounded};
        case kCGBlendModeDarken:
            return {CAIRO_OPERATOR_DARKEN, BlendKind::Bounded};
        case kCGBlendModeLighten:
            return {CAIRO_OPERATOR_LIGHTEN, BlendKind::Bounded};
        case kCGBlendModeColorDodge:
            return {CAIRO_OPERATOR_COLOR_DODGE, BlendKind::Bounded};
        case kCGBlendModeColorBurn:
            return {CAIRO_OPERATOR_COLOR_BURN, BlendKind::Bounded};
        case kCGBlendModeSoftLight:
            return {CAIRO_OPERATOR_SOFT_LIGHT, BlendKind::Bounded};
        case kCGBlendModeHardLight:
            return {CAIRO_OPERATOR_HARD_LIGHT, BlendKind::Bounded};
        case kCGBlendModeDifference:
            return {CAIRO_OPERATOR_DIFFERENCE, BlendKind::Bounded};
        case kCGBlendModeExclusion:
            return {CAIRO_OPERATOR_EXCLUSION, BlendKind::Bounded};
        case kCGBlendModeHue:
            return {CAIRO_OPERATOR_HSL_HUE, BlendKind::Bounded};
        case kCGBlendModeSaturation:
            return {CAIRO_OPERATOR_HSL_SATURATION, BlendKind::Bounded};
        case kCGBlendModeColor:
            return {CAIRO_OPERATOR_HSL_COLOR, BlendKind::Bounded};
        case kCGBlendModeLuminosity:
            return {CAIRO_OPERATOR_HSL_LUMINOSITY, BlendKind::Bounded};
        case kCGBlendModeClear:
            return {CAIRO_OPERATOR_CLEAR, BlendKind::Bounded};
        case kCGBlendModeCopy:
            return {CAIRO_OPERATOR_SOURCE, BlendKind::Bounded};
        case kCGBlendModeSourceIn:
            return {CAIRO_OPERATOR_IN, BlendKind::Unbounded};
        case kCGBlendModeSourceOut:
            return {CAIRO_OPERATOR_OUT, BlendKind::Unbounded};
        case kCGBlendModeSourceAtop:
            return {CAIRO_OPERATOR_ATOP, BlendKind::Bounded};
        case kCGBlendModeDestinationOver:
            return {CAIRO_OPERATOR_DEST_OVER, BlendKind::Bounded};
        case kCGBlendModeDestinationIn:
            return {CAIRO_OPERATOR_DEST_IN, BlendKind::Unbounded};
        case kCGBlendModeDestinationOut:
            return {CAIRO_OPERATOR_DEST_OUT, BlendKind::Bounded};
        case kCGBlendModeDestinationAtop:
            return {CAIRO_OPERATOR_DEST_ATOP, BlendKind::Unbounded};
        case kCGBlendModeXOR:
            return {CAIRO_OPERATOR_XOR, BlendKind::Bounded};
        case kCGBlendModePlusDarker:
            return {CAIRO_OPERATOR_OVER, BlendKind::Software};
        case kCGBlendModePlusLighter:
            return {CAIRO_OPERATOR_ADD, BlendKind::Bounded};
    }
    return {CAIRO_OPERATOR_OVER, BlendKind::Bounded};
}

// Scratch pixels of this thread, kept between drawing calls: a fresh surface the size of the
// screen is zeroed and faulted in page by page on every call that needs one. Bounded: what is
// given back beyond kKeptBytes is freed.
class ScratchPool {
public:
    struct Buffer {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size = 0;
    };
    Buffer take(std::size_t size) {
        auto best = free_.end();
        for (auto it = free_.begin(); it != free_.end(); ++it) {
            if (it->size >= size && (best == free_.end() || it->size < best->size)) best = it;
        }
        if (best == free_.end()) return {std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]), size};
        Buffer b = std::move(*best);
        free_.erase(best);
        kept_ -= b.size;
        return b;
    }
    void give(Buffer b) {
        if (!b.bytes || b.size > kKeptBytes) return;
        kept_ += b.size;
        free_.push_back(std::move(b));
        // The smallest go first: the big ones are what is dear to make again.
        while (kept_ > kKeptBytes || free_.size() > kKeptBuffers) {
            auto smallest = std::min_element(free_.begin(), free_.end(),
                                             [](const Buffer& x, const Buffer& y) { return x.size < y.size; });
            kept_ -= smallest->size;
            free_.erase(smallest);
        }
    }

private:
    static constexpr std::size_t kKeptBytes = 24u << 20;
    static constexpr std::size_t kKeptBuffers = 6;
    std::vector<Buffer> free_;
    std::size_t kept_ = 0;
};

ScratchPool& scratchPool() {
    thread_local ScratchPool pool;
    return pool;
}

// A transparent surface covering a device region, drawn in the root device space.
struct Scratch {
    Region r;
    ScratchPool::Buffer pixels;
    pc::SurfacePtr surface;
    pc::ContextPtr cr;

    Scratch(const Region& region, const cairo_matrix_t* m, cairo_format_t format = CAIRO_FORMAT_ARGB32)
        : r(region) {
        const int stride = r.w > 0 ? cairo_format_stride_for_width(format, r.w) : -1;
        // Sizes Cairo refuses get its own (failed) surface, on which drawing does nothing.
        constexpr std::size_t kPooledBytes = 64u << 20;
        const std::size_t size = stride > 0 && r.h > 0 ? static_cast<std::size_t>(stride) * r.h : 0;
        if (size > 0 && size <= kPooledBytes) {
            pixels = scratchPool().take(size);
            std::memset(pixels.bytes.get(), 0, size);
            surface.reset(cairo_image_surface_create_for_data(pixels.bytes.get(), format, r.w, r.h, stride));
        } else {
            surface.reset(cairo_image_surface_create(format, r.w, r.h));
        }
        cairo_surface_set_device_offset(surface.get(), -r.x, -r.y);
        cr.reset(cairo_create(surface.get()));
        if (m) cairo_set_matrix(cr.get(), m);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        cr.reset();
        // Whatever still refers to the surface lets go of the pixels before they are reused.
        cairo_surface_finish(surface.get());
        surface.reset();
        scratchPool().give(std::move(pixels));
    }
    std::uint8_t* bytes() { return cairo_image_surface_get_data(surface.get()); }
    int stride() { return cairo_image_surface_get_stride(surface.get()); }
    std::uint32_t* row(int y) {
        return reinterpret_cast<std::uint32_t*>(bytes() + static_cast<std::ptrdiff_t>(y) * stride());
    }
    void flush() { cairo_surface_flush(surface.get()); }
    void dirty() { cairo_surface_mark_dirty(surface.get()); }
};

Region unite(const Region& a, const Region& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

Region intersect(const Region& a, const Region& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Where a drawing lands, in device pixels (one more all round for antialiasing), recorded
// without pixels; empty when nowhere, nothing when it has no bounds.
std::optional<Region> recordedInk(const std::function<void(cairo_t*)>& draw) {
    pc::SurfacePtr recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    draw(pc::ContextPtr(cairo_create(recording.get())).get());
    double x, y, w, h;
    cairo_recording_surface_ink_extents(recording.get(), &x, &y, &w, &h);
    if (!pc::finite(x, y, w, h)) return std::nullopt;
    if (!(w > 0 && h > 0)) return Region{};
    constexpr double kLimit = 1 << 24;
    const double left = std::floor(x) - 1, top = std::floor(y) - 1;
    const double right = std::ceil(x + w) + 1, bottom = std::ceil(y + h) + 1;
    if (left < -kLimit || top < -kLimit || right > kLimit || bottom > kLimit) return std::nullopt;
    return Region{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                  static_cast<int>(bottom - top)};
}

void setColor(cairo_t* c, const platform::RGBA& color) { cairo_set_source_rgba(c, color.r, color.g, color.b, color.a); }

}  // namespace

// ---- Impl --------------------------------------------------------------------------------

void CGContext::Impl::applyMatrix() {
    const CGAffineTransform& t = st.ctm;
    double det = platform::determinant(t);
    degenerate = !(det != 0) || !pc::finite(t.a, t.b, t.c, t.d, t.tx, t.ty) || !std::isfinite(det);
    cairo_matrix_t m;
    if (degenerate) {
        cairo_matrix_init_identity(&m);
    } else {
        // Device space is y-up; Cairo's pixels are y-down: flip by the pixel height.
        cairo_matrix_init(&m, t.a, -t.b, t.c, -t.d, t.tx, height - t.ty);
    }
    cairo_set_matrix(cr.get(), &m);
}

void CGContext::Impl::pull() {
    if (kind != Kind::Bitmap) return;
    cairo_surface_t* s = surface.get();
    if (native) {
        cairo_surface_mark_dirty(s);
        return;
    }
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    bool a8 = cairo_image_surface_get_format(s) == CAIRO_FORMAT_A8;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = data + static_cast<std::size_t>(y) * bytesPerRow;
        unsigned char* row = dst + static_cast<std::ptrdiff_t>(y) * stride;
        if (a8) {
            std::memcpy(row, src, static_cast<std::size_t>(width));
            continue;
        }
        auto* out = reinterpret_cast<std::uint32_t*>(row);
        for (int x = 0; x < width; ++x) out[x] = px::load(*layout, src + x * layout->bytesPerPixel);
    }
    cairo_surface_mark_dirty(s);
}

void CGContext::Impl::push() {
    cairo_surface_t* s = surface.get();
    cairo_surface_flush(s);
    if (kind != Kind::Bitmap || native) return;
    const unsigned char* src = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    bool a8 = cairo_image_surface_get_format(s) == CAIRO_FORMAT_A8;
    bool rgb24 = cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* dst = data + static_cast<std::size_t>(y) * bytesPerRow;
        const unsigned char* row = src + static_cast<std::ptrdiff_t>(y) * stride;
        if (a8) {
            std::memcpy(dst, row, static_cast<std::size_t>(width));
            continue;
        }
        auto* in = reinterpret_cast<const std::uint32_t*>(row);
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = rgb24 ? (in[x] | 0xFF000000u) : in[x];
            px::store(*layout, p, dst + x * layout->bytesPerPixel);
        }
    }
}

CGImageRef CGContext::Impl::snapshot() {
    pull();
    cairo_surface_t* s = surface.get();
    cairo_surface_flush(s);
    const unsigned char* src = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    cairo_format_t f = cairo_image_surface_get_format(s);
    const bool isOpaque = f == CAIRO_FORMAT_RGB24 || (layout && !layout->hasAlpha());
    // Copied row by row into reserved space: a sized vector would zero-fill megabytes only to
    // overwrite them.
    platform::PixelWords out;
    out.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = src + static_cast<std::ptrdiff_t>(y) * stride;
        if (f == CAIRO_FORMAT_A8) {
            for (int x = 0; x < width; ++x) out.push_back(std::uint32_t(row[x]) << 24 | (isOpaque ? 0xFF000000u : 0u));
            continue;
        }
        const auto* words = reinterpret_cast<const std::uint32_t*>(row);
        const std::size_t start = out.size();
        out.insert(out.end(), words, words + width);
        if (isOpaque) {
            for (std::size_t i = start; i < out.size(); ++i) out[i] |= 0xFF000000u;
        }
    }
    return std::make_shared<CGImage>(width, height, std::move(out), isOpaque);
}

CGImageRef CGContext::Impl::takeCanvas() {
    cairo_surface_flush(surface.get());
    const bool isOpaque = cairo_image_surface_get_format(surface.get()) == CAIRO_FORMAT_RGB24;
    // Cairo lets go of the pixels before they move.
    cr.reset();
    surface.reset();
    platform::PixelWords pixels = std::move(canvas);
    canvas.clear();
    // The unused byte of an opaque canvas is undefined; images keep it at full alpha.
    if (isOpaque) {
        for (auto& p : pixels) p |= 0xFF000000u;
    }
    return std::make_shared<CGImage>(width, height, std::move(pixels), isOpaque);
}

void CGContext::Impl::prepare(cairo_t* c, PaintSource source, bool opaqueBlack) const {
    cairo_set_antialias(c, st.antialias && st.allowsAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    if (source == PaintSource::Stroke) {
        cairo_set_line_width(c, st.line.lineWidth);
        cairo_set_line_cap(c, st.line.cap == kCGLineCapRound    ? CAIRO_LINE_CAP_ROUND
                              : st.line.cap == kCGLineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                                : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(c, st.line.join == kCGLineJoinRound   ? CAIRO_LINE_JOIN_ROUND
                               : st.line.join == kCGLineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                                  : CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(c, st.line.miterLimit);
        cairo_set_dash(c, st.line.dash.empty() ? nullptr : st.line.dash.data(), static_cast<int>(st.line.dash.size()),
                       st.line.dashPhase);
    }
    if (opaqueBlack) {
        cairo_set_source_rgba(c, 0, 0, 0, 1);
    } else if (source == PaintSource::Fill) {
        setColor(c, st.fill);
    } else if (source == PaintSource::Stroke) {
        setColor(c, st.stroke);
    }
}

Region CGContext::Impl::clipRegion() const {
    double x1, y1, x2, y2;
    cairo_clip_extents(cr.get(), &x1, &y1, &x2, &y2);
    double xs[4] = {x1, x2, x1, x2}, ys[4] = {y1, y1, y2, y2};
    double dx0 = INFINITY, dy0 = INFINITY, dx1 = -INFINITY, dy1 = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        double x = xs[i], y = ys[i];
        cairo_user_to_device(cr.get(), &x, &y);
        dx0 = std::min(dx0, x);
        dy0 = std::min(dy0, y);
        dx1 = std::max(dx1, x);
        dy1 = std::max(dy1, y);
    }
    int ix0 = static_cast<int>(std::max(0.0, std::floor(dx0)));
    int iy0 = static_cast<int>(std::max(0.0, std::floor(dy0)));
    int ix1 = static_cast<int>(std::min<double>(width, std::ceil(dx1)));
    int iy1 = static_cast<int>(std::min<double>(height, std::ceil(dy1)));
    return {ix0, iy0, ix1 - ix0, iy1 - iy0};
}

void CGContext::Impl::render(PaintSource source, const std::function<void(cairo_t*)>& paint,
                             const std::function<void(cairo_t*)>& shape, PathAfter after) {
    if (degenerate || !paint) return;
    cairo_t* c = cr.get();
    pc::PathPtr savedPath(after == PathAfter::Keep ? cairo_copy_path(c) : nullptr);
    pull();
    Blend bl = blendFor(st.blend);
    bool shadow = st.shadowOn && st.shadowColor.a > 0;
    bool ownWithAlpha = source == PaintSource::Own && st.alpha < 1;
    if (!shadow && bl.kind == BlendKind::Bounded && !(ownWithAlpha && bl.op != CAIRO_OPERATOR_OVER)) {
        plain(source, paint);
    } else {
        general(source, paint, shape);
    }
    push();
    cairo_new_path(c);
    if (savedPath && savedPath->status == CAIRO_STATUS_SUCCESS) cairo_append_path(c, savedPath.get());
}

void CGContext::Impl::plain(PaintSource source, const std::function<void(cairo_t*)>& paint) {
    cairo_t* c = cr.get();
    cairo_save(c);
    cairo_set_operator(c, blendFor(st.blend).op);
    prepare(c, source, false);
    if (source != PaintSource::Own && st.alpha < 1) {
        cairo_pattern_t* p = cairo_get_source(c);
        double r, g, b, a;
        if (cairo_pattern_get_rgba(p, &r, &g, &b, &a) == CAIRO_STATUS_SUCCESS) {
            cairo_set_source_rgba(c, r, g, b, a * st.alpha);
        }
    }
    if (source == PaintSource::Own && st.alpha < 1) {
        cairo_push_group(c);
        paint(c);
        cairo_pop_group_to_source(c);
        cairo_paint_with_alpha(c, st.alpha);
    } else {
        paint(c);
    }
    cairo_restore(c);
}

void CGContext::Impl::general(PaintSource source, const std::function<void(cairo_t*)>& paint,
                              const std::function<void(cairo_t*)>& shape) {
    cairo_t* c = cr.get();
    Region clip = clipRegion();
    if (clip.empty()) return;
    cairo_matrix_t m;
    cairo_get_matrix(c, &m);
    bool shadow = st.shadowOn && st.shadowColor.a > 0;

    // Shadow offset and blur in device pixels (offsets in the starting user space).
    double offX = 0, offY = 0, blurPx = 0;
    int reach = 0;
    Region work = clip;
    if (shadow) {
        double vx = base.a * st.shadowOffset.width + base.c * st.shadowOffset.height;
        double vy = base.b * st.shadowOffset.width + base.d * st.shadowOffset.height;
        offX = vx;
        offY = -vy;
        blurPx = st.shadowBlur * std::sqrt(std::fabs(platform::determinant(base)));
        // Beyond these a shadow is either invisible or would need scratch images of absurd size.
        constexpr double kMaxBlurPx = 800, kMaxOffsetPx = 16384;
        blurPx = std::min(blurPx, kMaxBlurPx);
        if (!(std::fabs(offX) <= kMaxOffsetPx && std::fabs(offY) <= kMaxOffsetPx)) shadow = false;
    }
    if (shadow) {
        reach = platform::gaussianKernelRadius(blurPx / 2);
        const int extent = 1 + reach;
        Region shifted{clip.x - static_cast<int>(std::ceil(offX)) - 1, clip.y - static_cast<int>(std::ceil(offY)) - 1,
                       clip.w + 2, clip.h + 2};
        work = unite(clip, shifted);
        work = {work.x - extent, work.y - extent, work.w + 2 * extent, work.h + 2 * extent};
        const Blend bl = blendFor(st.blend);
        if (source != PaintSource::Own && !shape && bl.kind == BlendKind::Bounded) {
            // A plain colour through a shape: its shadow is the shape's coverage blurred and
            // tinted, and the shape itself Cairo's own fill.
            const Region reachable{shifted.x - extent, shifted.y - extent, shifted.w + 2 * extent,
                                   shifted.h + 2 * extent};
            shapeShadow(source, paint, m, reachable, offX, offY, blurPx / 2, reach);
            plain(source, paint);
            return;
        }
    }

    std::optional<Region> ink = inkHint;
    if (!ink && shadow && source == PaintSource::Own) {
        ink = recordedInk([&](cairo_t* to) {
            cairo_set_matrix(to, &m);
            paint(to);
        });
    }
    if (ink && source == PaintSource::Own) {
        // Nothing is drawn outside the ink; its shadow reaches the blur's extent beyond it.
        const int extent = shadow ? 1 + reach : 0;
        work = intersect(work, {ink->x - extent, ink->y - extent, ink->w + 2 * extent, ink->h + 2 * extent});
        if (work.empty()) return;
    }
    Scratch S(work, &m), M(work, &m);
    prepare(S.cr.get(), source, false);
    if (source == PaintSource::Own) {
        paint(S.cr.get());
    } else {
        cairo_paint(S.cr.get());
    }
    if (st.alpha < 1) {
        cairo_set_operator(S.cr.get(), CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_rgba(S.cr.get(), 0, 0, 0, st.alpha);
        cairo_paint(S.cr.get());
    }
    prepare(M.cr.get(), source, true);
    (shape ? shape : paint)(M.cr.get());
    S.flush();
    M.flush();

    if (shadow) {
        // Coverage = source alpha inside the shape, blurred, then tinted.
        Scratch A(work, nullptr, CAIRO_FORMAT_A8);
        const int stride = A.stride();
        std::uint8_t* a = A.bytes();
        int x0 = work.w, y0 = work.h, x1 = -1, y1 = -1;
        for (int y = 0; y < work.h; ++y) {
            std::uint32_t* sr = S.row(y);
            std::uint32_t* mr = M.row(y);
            std::uint8_t* ar = a + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < work.w; ++x) {
                const auto v = static_cast<std::uint8_t>((px::alphaOf(sr[x]) * px::alphaOf(mr[x]) + 127) / 255);
                ar[x] = v;
                if (v) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
        }
        if (x1 >= 0) {
            if (reach > 0) {
                // Only the part that holds coverage, and the blur's reach around it, is blurred
                // (its columns from a multiple of 4, as the blur reads whole words).
                const int pad = reach + 2;
                const int bx0 = std::max(0, x0 - pad) / 4 * 4, by0 = std::max(0, y0 - pad);
                const int bx1 = std::min(work.w, x1 + 1 + pad), by1 = std::min(work.h, y1 + 1 + pad);
                platform::cachedGaussianBlur(a + static_cast<std::ptrdiff_t>(by0) * stride + bx0, bx1 - bx0, by1 - by0,
                                             stride, platform::BlurFormat::A8, blurPx / 2,
                                             platform::BlurEdges::Transparent);
            }
            A.dirty();
            // The shadow colour through the blurred coverage (the coverage once: as the mask,
            // not also in the colour's alpha).
            composite(nullptr, &st.shadowColor, offX, offY, A.surface.get(), offX, offY, work);
        }
    }
    composite(S.surface.get(), nullptr, 0, 0, M.surface.get(), 0, 0, work);
}

void CGContext::Impl::shapeShadow(PaintSource source, const std::function<void(cairo_t*)>& paint,
                                  const cairo_matrix_t& m, const Region& reachable, double offX, double offY,
                                  double sigma, int reach) {
    // The shape as drawn, in its colour's alpha times the context's: recorded once to find where
    // it lies, then drawn into a mask just that big.
    auto coverage = [&](cairo_t* to) {
        cairo_set_matrix(to, &m);
        prepare(to, source, false);
        const platform::RGBA& colour = source == PaintSource::Stroke ? st.stroke : st.fill;
        cairo_set_source_rgba(to, 0, 0, 0, colour.a * st.alpha);
        paint(to);
    };
    const std::optional<Region> ink = recordedInk(coverage);
    if (ink && ink->empty()) return;
    // The shape's own pixels and the blur's reach around them: the same shape at the same place
    // within a pixel makes the same mask wherever it is drawn, which the blur cache finds again.
    // (A drawing without bounds, a paint, covers all it can reach.)
    const int pad = reach + 1;
    Region area = ink ? Region{ink->x - pad, ink->y - pad, ink->w + 2 * pad, ink->h + 2 * pad} : reachable;
    // A shape far bigger than the clip keeps only what can fall into it.
    area = intersect(area, reachable);
    if (area.empty()) return;
    Scratch A(area, nullptr, CAIRO_FORMAT_A8);
    coverage(A.cr.get());
    A.flush();
    if (reach > 0) {
        platform::cachedGaussianBlur(A.bytes(), area.w, area.h, A.stride(), platform::BlurFormat::A8, sigma,
                                     platform::BlurEdges::Transparent);
    }
    A.dirty();
    composite(nullptr, &st.shadowColor, offX, offY, A.surface.get(), offX, offY, area);
}

void CGContext::Impl::composite(cairo_surface_t* src, const platform::RGBA* colour, double sx, double sy,
                                cairo_surface_t* mask, double mx, double my, const Region& work) {
    cairo_t* c = cr.get();
    Blend bl = blendFor(st.blend);
    auto setSource = [&](cairo_t* to) {
        if (colour) {
            setColor(to, *colour);
        } else {
            cairo_set_source_surface(to, src, sx, sy);
        }
    };
    if (bl.kind == BlendKind::Bounded) {
        cairo_save(c);
        cairo_identity_matrix(c);
        cairo_set_operator(c, bl.op);
        setSource(c);
        cairo_mask_surface(c, mask, mx, my);
        cairo_restore(c);
        return;
    }
    // The result of the mode everywhere, then let through only where the shape is.
    Scratch R(work, nullptr);
    cairo_set_operator(R.cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(R.cr.get(), cairo_get_group_target(c), 0, 0);
    cairo_paint(R.cr.get());
    if (bl.kind == BlendKind::Unbounded) {
        cairo_set_operator(R.cr.get(), bl.op);
        setSource(R.cr.get());
        cairo_paint(R.cr.get());
    } else {
        Scratch S(work, nullptr);
        cairo_set_operator(S.cr.get(), CAIRO_OPERATOR_SOURCE);
        setSource(S.cr.get());
        cairo_paint(S.cr.get());
        S.flush();
        R.flush();
        for (int y = 0; y < work.h; ++y) {
            std::uint32_t* d = R.row(y);
            std::uint32_t* s = S.row(y);
            for (int x = 0; x < work.w; ++x) {
                // Plus-darker on premultiplied values.
                int sa = px::alphaOf(s[x]), da = px::alphaOf(d[x]);
                int ra = std::min(255, sa + da);
                auto ch = [&](int sc, int dc) { return std::max(0, ra - (da - dc) - (sa - sc)); };
                d[x] = px::pack(static_cast<std::uint32_t>(ra),
                                static_cast<std::uint32_t>(ch(px::redOf(s[x]), px::redOf(d[x]))),
                                static_cast<std::uint32_t>(ch(px::greenOf(s[x]), px::greenOf(d[x]))),
                                static_cast<std::uint32_t>(ch(px::blueOf(s[x]), px::blueOf(d[x]))));
            }
        }
        R.dirty();
    }
    cairo_save(c);
    cairo_identity_matrix(c);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(c, R.surface.get(), 0, 0);
    cairo_mask_surface(c, mask, mx, my);
    cairo_restore(c);
}

// ---- CGContext ---------------------------------------------------------------------------

CGContext::CGContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

CGContext::~CGContext() {
    // Layers left open are dropped; the Cairo context must be gone before the pixels.
    if (impl_) {
        impl_->cr.reset();
        impl_->surface.reset();
    }
}

CGContext::Kind CGContext::kind() const { return impl_->kind; }
int CGContext::pixelWidth() const { return impl_->width; }
int CGContext::pixelHeight() const { return impl_->height; }
CGFloat CGContext::scale() const { return impl_->scale; }
bool CGContext::opaque() const { return impl_->opaque; }
cairo_t* CGContext::cairo() const { return impl_->cr.get(); }
CGAffineTransform CGContext::textMatrix() const { return impl_->textMatrix; }
void CGContext::setTextMatrix(const CGAffineTransform& t) { impl_->textMatrix = t; }
CGTextDrawingMode CGContext::textDrawingMode() const { return impl_->st.textMode; }
void CGContext::setTextDrawingMode(CGTextDrawingMode mode) { impl_->st.textMode = mode; }

namespace {

CGContextRef wrap(std::unique_ptr<CGContext::Impl> impl) {
    if (cairo_status(impl->cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    impl->st.ctm = impl->base;
    impl->applyMatrix();
    return std::make_shared<CGContext>(std::move(impl));
}

constexpr int kMaxPixels = 32767;

}  // namespace

// ---- Creation ----------------------------------------------------------------------------

CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                                   std::size_t bytesPerRow, const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo) {
    if (width == 0 || height == 0 || width > kMaxPixels || height > kMaxPixels) return nullptr;
    std::size_t bpp = 32;
    auto alpha = static_cast<CGImageAlphaInfo>(bitmapInfo & kCGBitmapAlphaInfoMask);
    if (alpha == kCGImageAlphaOnly || CGColorSpaceGetModel(space) == kCGColorSpaceModelMonochrome) bpp = 8;
    auto layout = px::layoutFor(bitsPerComponent, bpp, space, bitmapInfo, true);
    if (!layout) return nullptr;
    std::size_t minRow = width * layout->bytesPerPixel;
    if (bytesPerRow == 0) bytesPerRow = (minRow + 3) / 4 * 4;
    if (bytesPerRow < minRow) return nullptr;

    auto impl = std::make_unique<CGContext::Impl>();
    impl->kind = CGContext::Kind::Bitmap;
    impl->width = static_cast<int>(width);
    impl->height = static_cast<int>(height);
    impl->layout = layout;
    impl->space = space;
    impl->info = bitmapInfo;
    impl->bytesPerRow = bytesPerRow;
    impl->opaque = !layout->hasAlpha();
    if (data) {
        impl->data = static_cast<std::uint8_t*>(data);
    } else {
        impl->owned.assign(bytesPerRow * height, 0);
        impl->data = impl->owned.data();
    }
    impl->native = layout->cairoNative() && bytesPerRow % 4 == 0;
    cairo_format_t format = layout->kind == px::Layout::Kind::Alpha8 ? CAIRO_FORMAT_A8
                            : layout->hasAlpha()                     ? CAIRO_FORMAT_ARGB32
                                                                     : CAIRO_FORMAT_RGB24;
    if (impl->native) {
        impl->surface.reset(cairo_image_surface_create_for_data(impl->data, format, impl->width, impl->height,
                                                                static_cast<int>(bytesPerRow)));
    } else {
        impl->surface.reset(cairo_image_surface_create(format, impl->width, impl->height));
    }
    if (cairo_surface_status(impl->surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    impl->cr.reset(cairo_create(impl->surface.get()));
    auto ctx = wrap(std::move(impl));
    if (ctx) ctx->impl().pull();
    return ctx;
}

namespace platform {

CGFloat imageContextScale(CGFloat scale) {
    if (!(scale > 0) || !std::isfinite(scale)) scale = settings().screenScale;
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    return scale;
}

bool imageContextPixelSize(CGSize size, CGFloat scale, int& width, int& height) {
    scale = imageContextScale(scale);
    if (!cairo::finite(size.width, size.height) || size.width <= 0 || size.height <= 0) return false;
    double pw = std::ceil(size.width * scale - 1e-6), ph = std::ceil(size.height * scale - 1e-6);
    if (pw < 1 || ph < 1 || pw > kMaxPixels || ph > kMaxPixels) return false;
    width = static_cast<int>(pw);
    height = static_cast<int>(ph);
    return true;
}

CGContextRef makeImageContext(CGSize size, bool opaque, CGFloat scale) {
    scale = imageContextScale(scale);
    int pw = 0, ph = 0;
    if (!imageContextPixelSize(size, scale, pw, ph)) return nullptr;
    auto impl = std::make_unique<CGContext::Impl>();
    impl->kind = CGContext::Kind::Image;
    impl->width = pw;
    impl->height = ph;
    impl->scale = scale;
    impl->opaque = opaque;
    // Zero: transparent, or black for an opaque canvas.
    impl->canvas.assign(static_cast<std::size_t>(impl->width) * impl->height, 0);
    impl->surface.reset(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(impl->canvas.data()),
                                                            opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                            impl->width, impl->height, impl->width * 4));
    if (cairo_surface_status(impl->surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    impl->cr.reset(cairo_create(impl->surface.get()));
    impl->base = {scale, 0, 0, -scale, 0, static_cast<CGFloat>(ph)};
    return wrap(std::move(impl));
}

CGContextRef makeSurfaceContext(cairo_surface_t* surface, CGFloat scale) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    auto impl = std::make_unique<CGContext::Impl>();
    impl->kind = CGContext::Kind::Surface;
    impl->width = cairo_image_surface_get_width(surface);
    impl->height = cairo_image_surface_get_height(surface);
    impl->scale = scale;
    impl->opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    impl->surface.reset(cairo_surface_reference(surface));
    impl->cr.reset(cairo_create(surface));
    impl->base = {scale, 0, 0, -scale, 0, static_cast<CGFloat>(impl->height)};
    return wrap(std::move(impl));
}

StrokeStyle strokeStyle(const CGContextRef& c) { return c ? c->impl().st.line : StrokeStyle{}; }

void setStrokeStyle(const CGContextRef& c, const StrokeStyle& style) {
    CGContextSetLineWidth(c, style.lineWidth);
    CGContextSetLineCap(c, style.cap);
    CGContextSetLineJoin(c, style.join);
    CGContextSetMiterLimit(c, style.miterLimit);
    CGContextSetLineDash(c, style.dashPhase, style.dash.empty() ? nullptr : style.dash.data(), style.dash.size());
}

CGImageRef contextImage(const CGContextRef& c) { return c ? c->impl().snapshot() : nullptr; }

CGImageRef finishedContextImage(CGContextRef c) {
    if (!c) return nullptr;
    if (c.use_count() != 1 || c->impl().canvas.empty()) return contextImage(c);
    return c->impl().takeCanvas();
}

void drawWithCairo(const CGContextRef& c, PaintSource source, const std::function<void(cairo_t*)>& paint,
                   const std::function<void(cairo_t*)>& shape) {
    if (c) c->impl().render(source, paint, shape, PathAfter::Keep);
}

void drawBlurredBackdrop(const CGContextRef& context, const CGRect& rect, CGFloat blur) {
    if (!context || !pc::finite(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, blur)) return;
    auto& i = context->impl();
    if (i.degenerate || rect.size.width <= 0 || rect.size.height <= 0) return;
    cairo_t* c = i.cr.get();
    const double blurPx = std::max(0.0, blur) * std::sqrt(std::fabs(platform::determinant(i.base)));
    const double sigma = blurPx / 2;
    const int reach = gaussianKernelRadius(sigma);
    if (reach == 0) return;
    // The rect on the canvas, widened by the blur's reach (the canvas's edge repeats).
    double xs[4] = {CGRectGetMinX(rect), CGRectGetMaxX(rect), CGRectGetMinX(rect), CGRectGetMaxX(rect)};
    double ys[4] = {CGRectGetMinY(rect), CGRectGetMinY(rect), CGRectGetMaxY(rect), CGRectGetMaxY(rect)};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int k = 0; k < 4; ++k) {
        cairo_user_to_device(c, &xs[k], &ys[k]);
        x0 = std::min(x0, xs[k]);
        y0 = std::min(y0, ys[k]);
        x1 = std::max(x1, xs[k]);
        y1 = std::max(y1, ys[k]);
    }
    const int left = std::max(0, static_cast<int>(std::floor(x0)) - reach);
    const int top = std::max(0, static_cast<int>(std::floor(y0)) - reach);
    const int right = std::min(i.width, static_cast<int>(std::ceil(x1)) + reach);
    const int bottom = std::min(i.height, static_cast<int>(std::ceil(y1)) + reach);
    if (right <= left || bottom <= top) return;
    const Region region{left, top, right - left, bottom - top};
    i.pull();
    // What the context shows there now: the canvas, then every open transparency layer over it
    // with the alpha it will be composited with.
    Scratch backdrop(region, nullptr);
    cairo_t* b = backdrop.cr.get();
    cairo_set_operator(b, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(b, cairo_get_target(c), 0, 0);
    cairo_paint(b);
    cairo_set_operator(b, CAIRO_OPERATOR_OVER);
    for (const auto& saved : i.stack) {
        if (!saved.layer || !saved.group) continue;
        cairo_set_source_surface(b, saved.group.get(), 0, 0);
        cairo_paint_with_alpha(b, saved.state.alpha);
    }
    backdrop.flush();
    cachedGaussianBlur(backdrop.bytes(), region.w, region.h, backdrop.stride(), BlurFormat::ARGB32, sigma,
                       BlurEdges::Extend);
    backdrop.dirty();
    // It takes the rect's place (within the clip); the current path stays.
    pc::PathPtr savedPath(cairo_copy_path(c));
    cairo_save(c);
    cairo_new_path(c);
    cairo_rectangle(c, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(c);
    cairo_identity_matrix(c);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(c, backdrop.surface.get(), 0, 0);
    cairo_paint(c);
    cairo_restore(c);
    cairo_new_path(c);
    if (savedPath && savedPath->status == CAIRO_STATUS_SUCCESS) cairo_append_path(c, savedPath.get());
    i.push();
}

}  // namespace platform

void* CGBitmapContextGetData(const CGContextRef& c) {
    if (!c || c->kind() != CGContext::Kind::Bitmap) return nullptr;
    c->impl().push();
    return c->impl().data;
}

std::size_t CGBitmapContextGetWidth(const CGContextRef& c) { return c ? c->pixelWidth() : 0; }
std::size_t CGBitmapContextGetHeight(const CGContextRef& c) { return c ? c->pixelHeight() : 0; }

std::size_t CGBitmapContextGetBytesPerRow(const CGContextRef& c) {
    if (!c) return 0;
    if (c->kind() == CGContext::Kind::Bitmap) return c->impl().bytesPerRow;
    return static_cast<std::size_t>(cairo_image_surface_get_stride(c->impl().surface.get()));
}

std::size_t CGBitmapContextGetBitsPerComponent(const CGContextRef& c) { return c ? 8 : 0; }

std::size_t CGBitmapContextGetBitsPerPixel(const CGContextRef& c) {
    if (!c) return 0;
    if (c->impl().layout) return c->impl().layout->bytesPerPixel * 8;
    return 32;
}

CGColorSpaceRef CGBitmapContextGetColorSpace(const CGContextRef& c) {
    if (!c) return nullptr;
    if (c->kind() == CGContext::Kind::Bitmap) return c->impl().space;
    return CGColorSpaceCreateDeviceRGB();
}

CGBitmapInfo CGBitmapContextGetBitmapInfo(const CGContextRef& c) {
    if (!c) return 0;
    if (c->kind() == CGContext::Kind::Bitmap) return c->impl().info;
    return (c->opaque() ? kCGImageAlphaNoneSkipFirst : kCGImageAlphaPremultipliedFirst) | kCGBitmapByteOrder32Host;
}

CGImageAlphaInfo CGBitmapContextGetAlphaInfo(const CGContextRef& c) {
    return static_cast<CGImageAlphaInfo>(CGBitmapContextGetBitmapInfo(c) & kCGBitmapAlphaInfoMask);
}

CGImageRef CGBitmapContextCreateImage(const CGContextRef& c) { return platform::contextImage(c); }

// ---- Graphics state ----------------------------------------------------------------------

void CGContextSaveGState(const CGContextRef& c) {
    if (!c) return;
    auto& i = c->impl();
    i.stack.push_back({i.st, false, nullptr});
    cairo_save(i.cr.get());
}

void CGContextRestoreGState(const CGContextRef& c) {
    if (!c) return;
    auto& i = c->impl();
    if (i.stack.empty() || i.stack.back().layer) return;  // unbalanced: ignored
    cairo_restore(i.cr.get());
    i.st = i.stack.back().state;
    i.stack.pop_back();
    i.applyMatrix();
}

void CGContextConcatCTM(const CGContextRef& c, const CGAffineTransform& t) {
    if (!c || !pc::finite(t.a, t.b, t.c, t.d, t.tx, t.ty)) return;
    auto& i = c->impl();
    i.st.ctm = CGAffineTransformConcat(t, i.st.ctm);
    i.applyMatrix();
}

void CGContextTranslateCTM(const CGContextRef& c, CGFloat tx, CGFloat ty) {
    CGContextConcatCTM(c, CGAffineTransformMakeTranslation(tx, ty));
}

void CGContextScaleCTM(const CGContextRef& c, CGFloat sx, CGFloat sy) {
    CGContextConcatCTM(c, CGAffineTransformMakeScale(sx, sy));
}

void CGContextRotateCTM(const CGContextRef& c, CGFloat angle) {
    CGContextConcatCTM(c, CGAffineTransformMakeRotation(angle));
}

CGAffineTransform CGContextGetCTM(const CGContextRef& c) { return c ? c->impl().st.ctm : CGAffineTransformIdentity; }

CGAffineTransform CGContextGetUserSpaceToDeviceSpaceTransform(const CGContextRef& c) { return CGContextGetCTM(c); }

CGPoint CGContextConvertPointToDeviceSpace(const CGContextRef& c, CGPoint p) {
    return CGPointApplyAffineTransform(p, CGContextGetCTM(c));
}

CGPoint CGContextConvertPointToUserSpace(const CGContextRef& c, CGPoint p) {
    return CGPointApplyAffineTransform(p, CGAffineTransformInvert(CGContextGetCTM(c)));
}

CGRect CGContextConvertRectToDeviceSpace(const CGContextRef& c, const CGRect& r) {
    return CGRectApplyAffineTransform(r, CGContextGetCTM(c));
}

CGRect CGContextConvertRectToUserSpace(const CGContextRef& c, const CGRect& r) {
    return CGRectApplyAffineTransform(r, CGAffineTransformInvert(CGContextGetCTM(c)));
}

void CGContextSetLineWidth(const CGContextRef& c, CGFloat width) {
    if (c && std::isfinite(width)) c->impl().st.line.lineWidth = std::max(0.0, width);
}

void CGContextSetLineCap(const CGContextRef& c, CGLineCap cap) {
    if (c) c->impl().st.line.cap = cap;
}

void CGContextSetLineJoin(const CGContextRef& c, CGLineJoin join) {
    if (c) c->impl().st.line.join = join;
}

void CGContextSetMiterLimit(const CGContextRef& c, CGFloat limit) {
    if (c && std::isfinite(limit)) c->impl().st.line.miterLimit = std::max(1.0, limit);
}

void CGContextSetLineDash(const CGContextRef& c, CGFloat phase, const CGFloat* lengths, std::size_t count) {
    if (!c) return;
    auto& st = c->impl().st;
    if (!lengths || count == 0) {
        st.line.dash.clear();
        st.line.dashPhase = 0;
        return;
    }
    std::vector<CGFloat> dash(lengths, lengths + count);
    CGFloat total = 0;
    for (CGFloat d : dash) {
        if (!(d >= 0) || !std::isfinite(d)) return;
        total += d;
    }
    if (!std::isfinite(phase)) return;
    if (total == 0) {
        st.line.dash.clear();
        st.line.dashPhase = 0;
        return;
    }
    st.line.dash = std::move(dash);
    st.line.dashPhase = phase;
}

void CGContextSetFlatness(const CGContextRef&, CGFloat) {}

void CGContextSetAlpha(const CGContextRef& c, CGFloat alpha) {
    if (c) c->impl().st.alpha = platform::clampUnit(alpha);
}

void CGContextSetBlendMode(const CGContextRef& c, CGBlendMode mode) {
    if (c && mode >= kCGBlendModeNormal && mode <= kCGBlendModePlusLighter) c->impl().st.blend = mode;
}

void CGContextSetShouldAntialias(const CGContextRef& c, bool shouldAntialias) {
    if (c) c->impl().st.antialias = shouldAntialias;
}

void CGContextSetAllowsAntialiasing(const CGContextRef& c, bool allows) {
    if (c) c->impl().st.allowsAntialias = allows;
}

void CGContextSetInterpolationQuality(const CGContextRef& c, CGInterpolationQuality quality) {
    if (c) c->impl().st.interpolation = quality;
}

CGInterpolationQuality CGContextGetInterpolationQuality(const CGContextRef& c) {
    return c ? c->impl().st.interpolation : kCGInterpolationDefault;
}

void CGContextSetFillColorWithColor(const CGContextRef& c, const CGColorRef& color) {
    if (!c || !color) return;
    c->impl().st.fill = platform::rgbaOfColor(color);
    c->impl().st.fillSpace = color->colorSpace();
}

void CGContextSetStrokeColorWithColor(const CGContextRef& c, const CGColorRef& color) {
    if (!c || !color) return;
    c->impl().st.stroke = platform::rgbaOfColor(color);
    c->impl().st.strokeSpace = color->colorSpace();
}

void CGContextSetRGBFillColor(const CGContextRef& c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    CGContextSetFillColorWithColor(c, CGColorCreateGenericRGB(r, g, b, a));
}

void CGContextSetRGBStrokeColor(const CGContextRef& c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    CGContextSetStrokeColorWithColor(c, CGColorCreateGenericRGB(r, g, b, a));
}

void CGContextSetGrayFillColor(const CGContextRef& c, CGFloat gray, CGFloat a) {
    CGContextSetFillColorWithColor(c, CGColorCreateGenericGray(gray, a));
}

void CGContextSetGrayStrokeColor(const CGContextRef& c, CGFloat gray, CGFloat a) {
    CGContextSetStrokeColorWithColor(c, CGColorCreateGenericGray(gray, a));
}

void CGContextSetFillColorSpace(const CGContextRef& c, const CGColorSpaceRef& space) {
    if (!c || !space) return;
    c->impl().st.fillSpace = space;
    c->impl().st.fill = {0, 0, 0, 1};
}

void CGContextSetStrokeColorSpace(const CGContextRef& c, const CGColorSpaceRef& space) {
    if (!c || !space) return;
    c->impl().st.strokeSpace = space;
    c->impl().st.stroke = {0, 0, 0, 1};
}

void CGContextSetFillColor(const CGContextRef& c, const CGFloat* components) {
    if (!c) return;
    auto space = c->impl().st.fillSpace ? c->impl().st.fillSpace : CGColorSpaceCreateDeviceGray();
    CGContextSetFillColorWithColor(c, CGColorCreate(space, components));
}

void CGContextSetStrokeColor(const CGContextRef& c, const CGFloat* components) {
    if (!c) return;
    auto space = c->impl().st.strokeSpace ? c->impl().st.strokeSpace : CGColorSpaceCreateDeviceGray();
    CGContextSetStrokeColorWithColor(c, CGColorCreate(space, components));
}

void CGContextSetShadowWithColor(const CGContextRef& c, CGSize offset, CGFloat blur, const CGColorRef& color) {
    if (!c) return;
    auto& st = c->impl().st;
    if (!color || !pc::finite(offset.width, offset.height, blur)) {
        st.shadowOn = false;
        return;
    }
    st.shadowOn = true;
    st.shadowOffset = offset;
    st.shadowBlur = std::max(0.0, blur);
    st.shadowColor = platform::rgbaOfColor(color);
}

void CGContextSetShadow(const CGContextRef& c, CGSize offset, CGFloat blur) {
    CGContextSetShadowWithColor(c, offset, blur, CGColorCreateGenericGray(0, 1.0 / 3.0));
}

// ---- Paths -------------------------------------------------------------------------------

namespace {

// The context's Cairo context when path building is possible.
cairo_t* pathTarget(const CGContextRef& c) {
    if (!c || c->impl().degenerate) return nullptr;
    return c->impl().cr.get();
}

void appendToContext(const CGContextRef& c, const CGPath& path) {
    if (cairo_t* cr = pathTarget(c)) pc::appendPath(cr, path);
}

// A path object aliasing a local one (no ownership), for the CGPath... builders.
CGMutablePathRef borrow(CGPath& p) { return CGMutablePathRef(CGMutablePathRef(), &p); }

// Builds with CGPath's own rules, continuing the context's current subpath.
template <class F>
void buildPath(const CGContextRef& c, F&& f) {
    cairo_t* cr = pathTarget(c);
    if (!cr) return;
    CGPath p;
    bool continuing = cairo_has_current_point(cr);
    if (continuing) {
        double x, y;
        cairo_get_current_point(cr, &x, &y);
        p.moveTo({x, y});
    }
    f(p);
    pc::appendPath(cr, p, continuing);
}

}  // namespace

void CGContextBeginPath(const CGContextRef& c) {
    if (c) cairo_new_path(c->impl().cr.get());
}

void CGContextMoveToPoint(const CGContextRef& c, CGFloat x, CGFloat y) {
    if (cairo_t* cr = pathTarget(c); cr && pc::finite(x, y)) cairo_move_to(cr, x, y);
}

void CGContextAddLineToPoint(const CGContextRef& c, CGFloat x, CGFloat y) {
    cairo_t* cr = pathTarget(c);
    if (cr && pc::finite(x, y) && cairo_has_current_point(cr)) cairo_line_to(cr, x, y);
}

void CGContextAddCurveToPoint(const CGContextRef& c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                              CGFloat y) {
    cairo_t* cr = pathTarget(c);
    if (cr && pc::finite(cp1x, cp1y, cp2x, cp2y, x, y) && cairo_has_current_point(cr)) {
        cairo_curve_to(cr, cp1x, cp1y, cp2x, cp2y, x, y);
    }
}

void CGContextAddQuadCurveToPoint(const CGContextRef& c, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y) {
    if (!pc::finite(cpx, cpy, x, y)) return;
    buildPath(c, [&](CGPath& p) { p.quadTo({cpx, cpy}, {x, y}); });
}

void CGContextClosePath(const CGContextRef& c) {
    cairo_t* cr = pathTarget(c);
    if (cr && cairo_has_current_point(cr)) cairo_close_path(cr);
}

void CGContextAddLines(const CGContextRef& c, const CGPoint* points, std::size_t count) {
    if (!points || count == 0) return;
    CGContextMoveToPoint(c, points[0].x, points[0].y);
    for (std::size_t k = 1; k < count; ++k) CGContextAddLineToPoint(c, points[k].x, points[k].y);
}

void CGContextAddRect(const CGContextRef& c, const CGRect& rect) {
    CGPath p;
    CGPathAddRect(borrow(p), nullptr, rect);
    appendToContext(c, p);
}

void CGContextAddRects(const CGContextRef& c, const CGRect* rects, std::size_t count) {
    if (!rects) return;
    for (std::size_t k = 0; k < count; ++k) CGContextAddRect(c, rects[k]);
}

void CGContextAddEllipseInRect(const CGContextRef& c, const CGRect& rect) {
    CGPath p;
    CGPathAddEllipseInRect(borrow(p), nullptr, rect);
    appendToContext(c, p);
}

void CGContextAddArc(const CGContextRef& c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                     int clockwise) {
    buildPath(c,
              [&](CGPath& p) { CGPathAddArc(borrow(p), nullptr, x, y, radius, startAngle, endAngle, clockwise != 0); });
}

void CGContextAddArcToPoint(const CGContextRef& c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius) {
    buildPath(c, [&](CGPath& p) { CGPathAddArcToPoint(borrow(p), nullptr, x1, y1, x2, y2, radius); });
}

void CGContextAddPath(const CGContextRef& c, const CGPathRef& path) {
    if (path) appendToContext(c, *path);
}

CGPathRef CGContextCopyPath(const CGContextRef& c) {
    cairo_t* cr = pathTarget(c);
    if (!cr) return CGPathCreateMutable();
    return pc::copyPath(cr);
}

void CGContextReplacePathWithStrokedPath(const CGContextRef& c) {
    cairo_t* cr = pathTarget(c);
    if (!cr) return;
    auto outline = platform::strokedOutline(*pc::copyPath(cr), c->impl().st.line);
    cairo_new_path(cr);
    pc::appendPath(cr, *outline);
}

bool CGContextIsPathEmpty(const CGContextRef& c) {
    cairo_t* cr = pathTarget(c);
    if (!cr) return true;
    pc::PathPtr p(cairo_copy_path(cr));
    return !p || p->num_data == 0;
}

CGPoint CGContextGetPathCurrentPoint(const CGContextRef& c) {
    cairo_t* cr = pathTarget(c);
    if (!cr || !cairo_has_current_point(cr)) return CGPointZero;
    double x, y;
    cairo_get_current_point(cr, &x, &y);
    return {x, y};
}

CGRect CGContextGetPathBoundingBox(const CGContextRef& c) {
    cairo_t* cr = pathTarget(c);
    if (!cr) return CGRectNull;
    return CGPathGetBoundingBox(pc::copyPath(cr));
}

bool CGContextPathContainsPoint(const CGContextRef& c, CGPoint point, CGPathDrawingMode mode) {
    cairo_t* cr = pathTarget(c);
    if (!cr || !pc::finite(point.x, point.y)) return false;
    bool eo = mode == kCGPathEOFill || mode == kCGPathEOFillStroke;
    bool fill = mode != kCGPathStroke;
    bool stroke = mode == kCGPathStroke || mode == kCGPathFillStroke || mode == kCGPathEOFillStroke;
    cairo_save(cr);
    c->impl().prepare(cr, PaintSource::Stroke, true);
    cairo_set_fill_rule(cr, eo ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    bool inside = (fill && cairo_in_fill(cr, point.x, point.y)) || (stroke && cairo_in_stroke(cr, point.x, point.y));
    cairo_restore(cr);
    return inside;
}

// ---- Painting ----------------------------------------------------------------------------

namespace {

using PathHolder = std::shared_ptr<cairo_path_t>;

PathHolder holdPath(cairo_path_t* p) {
    return PathHolder(p, [](cairo_path_t* q) { cairo_path_destroy(q); });
}

PathHolder currentPath(const CGContextRef& c) { return holdPath(cairo_copy_path(c->impl().cr.get())); }

PathHolder pathOf(const CGContextRef& c, const CGPath& path) {
    cairo_t* cr = c->impl().cr.get();
    pc::PathPtr saved(cairo_copy_path(cr));
    cairo_new_path(cr);
    pc::appendPath(cr, path);
    PathHolder p = holdPath(cairo_copy_path(cr));
    cairo_new_path(cr);
    if (saved && saved->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, saved.get());
    return p;
}

void replay(cairo_t* cr, const PathHolder& p) {
    cairo_new_path(cr);
    if (p && p->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, p.get());
}

void fillWith(const CGContextRef& c, const PathHolder& path, bool eo, PathAfter after) {
    c->impl().render(
        PaintSource::Fill,
        [path, eo](cairo_t* cr) {
            replay(cr, path);
            cairo_set_fill_rule(cr, eo ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr);
        },
        {}, after);
}

void strokeWith(const CGContextRef& c, const PathHolder& path, PathAfter after) {
    c->impl().render(
        PaintSource::Stroke,
        [path](cairo_t* cr) {
            replay(cr, path);
            cairo_stroke(cr);
        },
        {}, after);
}

bool usable(const CGContextRef& c) { return c && !c->impl().degenerate; }

CGMutablePathRef rectPath(const CGRect& rect) {
    auto p = CGPathCreateMutable();
    CGPathAddRect(p, nullptr, rect);
    return p;
}

CGMutablePathRef ellipsePath(const CGRect& rect) {
    auto p = CGPathCreateMutable();
    CGPathAddEllipseInRect(p, nullptr, rect);
    return p;
}

}  // namespace

void CGContextDrawPath(const CGContextRef& c, CGPathDrawingMode mode) {
    if (!usable(c)) return;
    PathHolder path = currentPath(c);
    switch (mode) {
        case kCGPathFill:
            fillWith(c, path, false, PathAfter::Clear);
            break;
        case kCGPathEOFill:
            fillWith(c, path, true, PathAfter::Clear);
            break;
        case kCGPathStroke:
            strokeWith(c, path, PathAfter::Clear);
            break;
        case kCGPathFillStroke:
        case kCGPathEOFillStroke:
            fillWith(c, path, mode == kCGPathEOFillStroke, PathAfter::Clear);
            strokeWith(c, path, PathAfter::Clear);
            break;
    }
    cairo_new_path(c->impl().cr.get());
}

void CGContextFillPath(const CGContextRef& c) { CGContextDrawPath(c, kCGPathFill); }
void CGContextEOFillPath(const CGContextRef& c) { CGContextDrawPath(c, kCGPathEOFill); }
void CGContextStrokePath(const CGContextRef& c) { CGContextDrawPath(c, kCGPathStroke); }

void CGContextFillRect(const CGContextRef& c, const CGRect& rect) {
    if (usable(c)) fillWith(c, pathOf(c, *rectPath(rect)), false, PathAfter::Keep);
}

void CGContextFillRects(const CGContextRef& c, const CGRect* rects, std::size_t count) {
    if (!usable(c) || !rects) return;
    CGPath p;
    for (std::size_t k = 0; k < count; ++k) CGPathAddRect(borrow(p), nullptr, rects[k]);
    fillWith(c, pathOf(c, p), false, PathAfter::Keep);
}

void CGContextStrokeRect(const CGContextRef& c, const CGRect& rect) {
    if (usable(c)) strokeWith(c, pathOf(c, *rectPath(rect)), PathAfter::Keep);
}

void CGContextStrokeRectWithWidth(const CGContextRef& c, const CGRect& rect, CGFloat width) {
    if (!usable(c)) return;
    CGContextSaveGState(c);
    CGContextSetLineWidth(c, width);
    CGContextStrokeRect(c, rect);
    CGContextRestoreGState(c);
}

void CGContextClearRect(const CGContextRef& c, const CGRect& rect) {
    if (!usable(c)) return;
    auto& i = c->impl();
    cairo_t* cr = i.cr.get();
    PathHolder path = pathOf(c, *rectPath(rect));
    pc::PathPtr saved(cairo_copy_path(cr));
    i.pull();
    cairo_save(cr);
    replay(cr, path);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_restore(cr);
    i.push();
    cairo_new_path(cr);
    if (saved && saved->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, saved.get());
}

void CGContextFillEllipseInRect(const CGContextRef& c, const CGRect& rect) {
    if (usable(c)) fillWith(c, pathOf(c, *ellipsePath(rect)), false, PathAfter::Keep);
}

void CGContextStrokeEllipseInRect(const CGContextRef& c, const CGRect& rect) {
    if (usable(c)) strokeWith(c, pathOf(c, *ellipsePath(rect)), PathAfter::Keep);
}

void CGContextStrokeLineSegments(const CGContextRef& c, const CGPoint* points, std::size_t count) {
    if (!usable(c) || !points) return;
    CGPath p;
    for (std::size_t k = 0; k + 1 < count; k += 2) {
        p.moveTo(points[k]);
        p.lineTo(points[k + 1]);
    }
    strokeWith(c, pathOf(c, p), PathAfter::Keep);
}

namespace {

cairo_filter_t filterFor(CGInterpolationQuality q) {
    switch (q) {
        case kCGInterpolationNone:
            return CAIRO_FILTER_NEAREST;
        case kCGInterpolationLow:
            return CAIRO_FILTER_BILINEAR;
        case kCGInterpolationHigh:
            return CAIRO_FILTER_BEST;
        default:
            return CAIRO_FILTER_GOOD;
    }
}

// The image in user space: its top row at the rectangle's maximum y.
cairo_matrix_t imageMatrix(const CGRect& r, int w, int h) {
    cairo_matrix_t pm;
    double sx = w / r.size.width, sy = h / r.size.height;
    cairo_matrix_init(&pm, sx, 0, 0, -sy, -r.origin.x * sx, (r.origin.y + r.size.height) * sy);
    return pm;
}

bool drawableRect(const CGRect& r) {
    return !CGRectIsNull(r) && pc::finite(r.origin.x, r.origin.y, r.size.width, r.size.height) && r.size.width != 0 &&
           r.size.height != 0;
}

// The image's pixels to device pixels when the image is drawn into `rect`.
CGAffineTransform imageToDevice(const CGContextRef& c, const CGRect& r, int w, int h) {
    const CGAffineTransform toUser{r.size.width / w, 0, 0, -r.size.height / h, r.origin.x, r.origin.y + r.size.height};
    return CGAffineTransformConcat(toUser, c->impl().st.ctm);
}

bool nearInteger(double v) { return std::abs(v - std::round(v)) < 1e-6; }

// A drawn image that has no pixels yet is painted into the context itself when that gives the
// very pixels its bitmap would: drawn 1:1 on whole device pixels, as one plain layer (full
// alpha, normal blending, no shadow).
bool paintsDrawnImageInPlace(const CGContextRef& c, const CGRect& rect, const CGImage& image) {
    const auto& st = c->impl().st;
    if (st.alpha != 1 || st.blend != kCGBlendModeNormal || st.shadowOn) return false;
    const CGAffineTransform t = imageToDevice(c, rect, image.width(), image.height());
    // Image rows run down, device rows up: one pixel across, one pixel down.
    return std::abs(t.a - 1) < 1e-9 && std::abs(t.b) < 1e-9 && std::abs(t.c) < 1e-9 && std::abs(t.d + 1) < 1e-9 &&
           nearInteger(t.tx) && nearInteger(t.ty);
}

void paintDrawnImage(const CGContextRef& c, const CGRect& rect, const CGImage& image, const CGImage::Drawing& drawing) {
    // Drawing an image leaves the caller's path and text matrix as they were (neither is part
    // of the graphics state).
    const CGPathRef path = CGContextIsPathEmpty(c) ? nullptr : CGContextCopyPath(c);
    const CGAffineTransform textMatrix = CGContextGetTextMatrix(c);
    CGContextBeginPath(c);
    CGContextSaveGState(c);
    CGContextClipToRect(c, rect);
    // The drawing's points (y down) onto the image's place: a point is `scale` image pixels.
    const double sx = image.width() / rect.size.width, sy = image.height() / rect.size.height;
    CGContextConcatCTM(c, CGAffineTransform{drawing.scale / sx, 0, 0, -drawing.scale / sy, rect.origin.x,
                                            rect.origin.y + rect.size.height});
    drawing.painter(c);
    CGContextRestoreGState(c);
    CGContextBeginPath(c);
    if (path) CGContextAddPath(c, path);
    CGContextSetTextMatrix(c, textMatrix);
}

}  // namespace

namespace {

// Images drawn scaled, kept as drawn: a list draws the same avatars and icons at the same sizes
// every frame, and sampling a scaled image is most of what drawing it costs. An entry is found
// by the image itself (while it lives), its scale, where it falls within a pixel and the filter,
// so what it holds are the very pixels the drawing would give; it is made the second time the
// same drawing is asked for (an image drawn once, a new map tile, costs nothing more). Bounded
// in bytes, the least recently used going first.
class ScaledImages {
public:
    struct Key {
        const CGImage* image = nullptr;
        double sx = 0, sy = 0, phaseX = 0, phaseY = 0;
        cairo_filter_t filter = CAIRO_FILTER_GOOD;
        int width = 0, height = 0;
        bool operator==(const Key&) const = default;
    };
    static constexpr std::size_t kLimitBytes = 16u << 20;
    static constexpr std::size_t kLargestBytes = 1u << 20;

    // The kept drawing; on a first sighting notes it and answers nothing.
    std::shared_ptr<cairo_surface_t> find(const CGImageRef& image, const Key& key, bool& seenBefore) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->image.expired()) {
                bytes_ -= it->bytes;
                it = entries_.erase(it);
                continue;
            }
            if (it->key == key && !it->image.owner_before(image) && !image.owner_before(it->image)) {
                entries_.splice(entries_.begin(), entries_, it);
                seenBefore = true;
                return entries_.front().surface;
            }
            ++it;
        }
        seenBefore = false;
        entries_.push_front({image, key, nullptr, 0});
        trim();
        return nullptr;
    }
    void keep(const CGImageRef& image, const Key& key, std::shared_ptr<cairo_surface_t> surface) {
        std::lock_guard lock(mutex_);
        for (auto& e : entries_) {
            if (e.key == key && !e.image.owner_before(image) && !image.owner_before(e.image)) {
                bytes_ -= e.bytes;
                e.bytes = static_cast<std::size_t>(key.width) * key.height * 4;
                e.surface = std::move(surface);
                bytes_ += e.bytes;
                break;
            }
        }
        trim();
    }

private:
    struct Entry {
        std::weak_ptr<CGImage> image;
        Key key;
        std::shared_ptr<cairo_surface_t> surface;
        std::size_t bytes = 0;
    };
    void trim() {
        while ((bytes_ > kLimitBytes || entries_.size() > 4096) && !entries_.empty()) {
            bytes_ -= entries_.back().bytes;
            entries_.pop_back();
        }
    }
    std::mutex mutex_;
    std::list<Entry> entries_;
    std::size_t bytes_ = 0;
};

ScaledImages& scaledImages() {
    static ScaledImages cache;
    return cache;
}

// Draws the image through the cache of scaled drawings when it is drawn plainly (full alpha,
// normal blending, no shadow), scaled or off the pixel grid, on an axis-aligned matrix.
bool drawScaledFromCache(const CGContextRef& c, const CGImageRef& image, const cairo_matrix_t& pm,
                         const std::function<void(cairo_t*)>& paint) {
    auto& i = c->impl();
    // Nearest sampling picks its pixels by rounding that the surface's own offset shifts: kept
    // elsewhere, an edge could fall on the other pixel.
    if (i.st.alpha != 1 || i.st.blend != kCGBlendModeNormal || i.st.shadowOn || !(i.st.antialias && i.st.allowsAntialias) ||
        i.st.interpolation == kCGInterpolationNone) {
        return false;
    }
    cairo_matrix_t m, toDevice = pm;
    cairo_get_matrix(i.cr.get(), &m);
    if (cairo_matrix_invert(&toDevice) != CAIRO_STATUS_SUCCESS) return false;
    cairo_matrix_multiply(&toDevice, &toDevice, &m);  // image pixels -> user space -> device pixels
    if (toDevice.xy != 0 || toDevice.yx != 0 || toDevice.xx == 0 || toDevice.yy == 0) return false;
    // The image's corners on the device (drawn upside down, its first row is the lower).
    const double ax = toDevice.x0, ay = toDevice.y0;
    const double bx = ax + toDevice.xx * image->width(), by = ay + toDevice.yy * image->height();
    if (!pc::finite(ax, ay, bx, by)) return false;
    const double x0 = std::min(ax, bx), y0 = std::min(ay, by), x1 = std::max(ax, bx), y1 = std::max(ay, by);
    const double ox = std::floor(x0), oy = std::floor(y0);
    if (toDevice.xx == 1 && toDevice.yy == 1 && ox == x0 && oy == y0) return false;  // a plain copy already
    const double w = std::ceil(x1) - ox, h = std::ceil(y1) - oy;
    if (!(w >= 1 && h >= 1) || w * h * 4 > static_cast<double>(ScaledImages::kLargestBytes)) return false;
    const ScaledImages::Key key{image.get(), toDevice.xx, toDevice.yy, x0 - ox, y0 - oy,
                                filterFor(i.st.interpolation),
                                static_cast<int>(w), static_cast<int>(h)};
    bool seenBefore = false;
    std::shared_ptr<cairo_surface_t> drawn = scaledImages().find(image, key, seenBefore);
    if (!drawn) {
        if (!seenBefore) return false;
        drawn.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, key.width, key.height), cairo_surface_destroy);
        cairo_surface_set_device_offset(drawn.get(), -ox, -oy);
        {
            pc::ContextPtr cr(cairo_create(drawn.get()));
            cairo_set_matrix(cr.get(), &m);
            paint(cr.get());
        }
        cairo_surface_flush(drawn.get());
        if (cairo_surface_status(drawn.get()) != CAIRO_STATUS_SUCCESS) return false;
        cairo_surface_set_device_offset(drawn.get(), 0, 0);
        scaledImages().keep(image, key, drawn);
    }
    auto place = [drawn, ox, oy, key](cairo_t* cr) {
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, drawn.get(), ox, oy);
        cairo_rectangle(cr, ox, oy, key.width, key.height);
        cairo_fill(cr);
        cairo_restore(cr);
    };
    i.render(PaintSource::Own, place, place, PathAfter::Keep);
    return true;
}

}  // namespace

void CGContextDrawImage(const CGContextRef& c, const CGRect& rect, const CGImageRef& image) {
    if (!usable(c) || !image || !drawableRect(rect)) return;
    if (const CGImage::Drawing* drawing = image->pendingDrawing();
        drawing && paintsDrawnImageInPlace(c, rect, *image)) {
        paintDrawnImage(c, rect, *image, *drawing);
        return;
    }
    cairo_matrix_t pm = imageMatrix(rect, image->width(), image->height());
    cairo_filter_t filter = filterFor(c->impl().st.interpolation);
    PathHolder area = pathOf(c, *rectPath(rect));
    auto setSource = [image, pm, filter](cairo_t* cr) {
        cairo_set_source_surface(cr, image->cairoSurface(), 0, 0);
        cairo_pattern_t* p = cairo_get_source(cr);
        cairo_pattern_set_matrix(p, &pm);
        cairo_pattern_set_filter(p, filter);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    };
    auto fillArea = [setSource, area](cairo_t* cr) {
        setSource(cr);
        replay(cr, area);
        cairo_fill(cr);
    };
    if (drawScaledFromCache(c, image, pm, fillArea)) return;
    c->impl().render(
        PaintSource::Own,
        [setSource, area](cairo_t* cr) {
            setSource(cr);
            replay(cr, area);
            cairo_fill(cr);
        },
        [area](cairo_t* cr) {
            replay(cr, area);
            cairo_fill(cr);
        },
        PathAfter::Keep);
}

void CGContextDrawTiledImage(const CGContextRef& c, const CGRect& rect, const CGImageRef& image) {
    if (!usable(c) || !image || !drawableRect(rect)) return;
    cairo_matrix_t pm = imageMatrix(rect, image->width(), image->height());
    cairo_filter_t filter = filterFor(c->impl().st.interpolation);
    c->impl().render(
        PaintSource::Own,
        [image, pm, filter](cairo_t* cr) {
            cairo_set_source_surface(cr, image->cairoSurface(), 0, 0);
            cairo_pattern_t* p = cairo_get_source(cr);
            cairo_pattern_set_matrix(p, &pm);
            cairo_pattern_set_filter(p, filter);
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
            cairo_paint(cr);
        },
        [](cairo_t* cr) { cairo_paint(cr); }, PathAfter::Keep);
}

namespace {

void addStops(cairo_pattern_t* p, const CGGradientRef& g) {
    for (const auto& s : g->stops()) {
        cairo_pattern_add_color_stop_rgba(p, s.location, s.color.r, s.color.g, s.color.b, s.color.a);
    }
}

void drawGradient(const CGContextRef& c, const std::shared_ptr<cairo_pattern_t>& pattern,
                  const std::function<void(cairo_t*)>& limit) {
    auto paint = [pattern, limit](cairo_t* cr) {
        cairo_set_source(cr, pattern.get());
        if (limit) {
            limit(cr);
            cairo_fill(cr);
        } else {
            cairo_paint(cr);
        }
    };
    auto shape = [limit](cairo_t* cr) {
        if (limit) {
            limit(cr);
            cairo_fill(cr);
        } else {
            cairo_paint(cr);
        }
    };
    c->impl().render(PaintSource::Own, paint, shape, PathAfter::Keep);
}

}  // namespace

void CGContextDrawLinearGradient(const CGContextRef& c, const CGGradientRef& gradient, CGPoint start, CGPoint end,
                                 CGGradientDrawingOptions options) {
    if (!usable(c) || !gradient || !pc::finite(start.x, start.y, end.x, end.y) || start == end) return;
    std::shared_ptr<cairo_pattern_t> pattern(cairo_pattern_create_linear(start.x, start.y, end.x, end.y),
                                             cairo_pattern_destroy);
    addStops(pattern.get(), gradient);
    bool before = options & kCGGradientDrawsBeforeStartLocation;
    bool after = options & kCGGradientDrawsAfterEndLocation;
    cairo_pattern_set_extend(pattern.get(), (before || after) ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    std::function<void(cairo_t*)> limit;
    if (before != after) {
        // Only one side extends: keep the half-plane on that side of the other end's normal.
        double x1, y1, x2, y2;
        cairo_clip_extents(c->impl().cr.get(), &x1, &y1, &x2, &y2);
        double big = std::hypot(x2 - x1, y2 - y1) + std::hypot(end.x - start.x, end.y - start.y) + std::fabs(start.x) +
                     std::fabs(start.y) + std::fabs(end.x) + std::fabs(end.y) + 1;
        double len = std::hypot(end.x - start.x, end.y - start.y);
        double ux = (end.x - start.x) / len, uy = (end.y - start.y) / len;
        CGPoint edge = before ? end : start;  // the side that stops
        double dir = before ? -1 : 1;         // towards the drawn side
        limit = [edge, ux, uy, dir, big](cairo_t* cr) {
            double nx = -uy, ny = ux;
            cairo_new_path(cr);
            cairo_move_to(cr, edge.x + nx * big, edge.y + ny * big);
            cairo_line_to(cr, edge.x - nx * big, edge.y - ny * big);
            cairo_line_to(cr, edge.x - nx * big + dir * ux * big, edge.y - ny * big + dir * uy * big);
            cairo_line_to(cr, edge.x + nx * big + dir * ux * big, edge.y + ny * big + dir * uy * big);
            cairo_close_path(cr);
        };
    }
    drawGradient(c, pattern, limit);
}

void CGContextDrawRadialGradient(const CGContextRef& c, const CGGradientRef& gradient, CGPoint startCenter,
                                 CGFloat startRadius, CGPoint endCenter, CGFloat endRadius,
                                 CGGradientDrawingOptions options) {
    if (!usable(c) || !gradient ||
        !pc::finite(startCenter.x, startCenter.y, startRadius, endCenter.x, endCenter.y, endRadius)) {
        return;
    }
    std::shared_ptr<cairo_pattern_t> pattern(
        cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max(0.0, startRadius), endCenter.x, endCenter.y,
                                    std::max(0.0, endRadius)),
        cairo_pattern_destroy);
    addStops(pattern.get(), gradient);
    // Either extension option extends both ways (Cairo extends radial gradients symmetrically).
    cairo_pattern_set_extend(pattern.get(), options ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    drawGradient(c, pattern, {});
}

// ---- Clipping ----------------------------------------------------------------------------

namespace {

void clipCurrent(const CGContextRef& c, bool eo) {
    if (!c) return;
    cairo_t* cr = c->impl().cr.get();
    if (c->impl().degenerate) {
        cairo_new_path(cr);
        return;
    }
    cairo_set_fill_rule(cr, eo ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
}

}  // namespace

void CGContextClip(const CGContextRef& c) { clipCurrent(c, false); }
void CGContextEOClip(const CGContextRef& c) { clipCurrent(c, true); }

void CGContextClipToRects(const CGContextRef& c, const CGRect* rects, std::size_t count) {
    if (!usable(c) || !rects) return;
    cairo_t* cr = c->impl().cr.get();
    pc::PathPtr saved(cairo_copy_path(cr));
    cairo_new_path(cr);
    CGPath p;
    for (std::size_t k = 0; k < count; ++k) CGPathAddRect(borrow(p), nullptr, rects[k]);
    pc::appendPath(cr, p);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    if (saved && saved->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, saved.get());
}

void CGContextClipToRect(const CGContextRef& c, const CGRect& rect) { CGContextClipToRects(c, &rect, 1); }

CGRect CGContextGetClipBoundingBox(const CGContextRef& c) {
    if (!usable(c)) return CGRectNull;
    double x1, y1, x2, y2;
    cairo_clip_extents(c->impl().cr.get(), &x1, &y1, &x2, &y2);
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

namespace {

// Where a layer's pixels have any alpha, in device pixels (empty when nowhere); nothing when
// that cannot be told.
std::optional<Region> inkOf(cairo_pattern_t* group, cairo_t* painter) {
    cairo_surface_t* s = nullptr;
    if (cairo_pattern_get_surface(group, &s) != CAIRO_STATUS_SUCCESS || !s ||
        cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
        return std::nullopt;
    }
    // Painted with the matrix it was made with, the layer's space is the device's.
    cairo_matrix_t pm, now;
    cairo_pattern_get_matrix(group, &pm);
    cairo_get_matrix(painter, &now);
    if (std::memcmp(&pm, &now, sizeof pm) != 0) return std::nullopt;
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    if (!data) return std::nullopt;
    // Premultiplied: a pixel without alpha is the word 0.
    auto row = [&](int y) { return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride); };
    auto blank = [&](int y) {
        const std::uint32_t* r = row(y);
        return std::all_of(r, r + w, [](std::uint32_t p) { return p == 0; });
    };
    int top = 0, bottom = h - 1;
    while (top < h && blank(top)) ++top;
    if (top == h) return Region{};
    while (bottom > top && blank(bottom)) --bottom;
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint32_t* r = row(y);
        for (int x = 0; x < left; ++x) {
            if (r[x]) {
                left = x;
                break;
            }
        }
        for (int x = w - 1; x > right; --x) {
            if (r[x]) {
                right = x;
                break;
            }
        }
    }
    // Surface pixels to device pixels: the surface's offset.
    double dx = 0, dy = 0;
    cairo_surface_get_device_offset(s, &dx, &dy);
    if (dx != std::floor(dx) || dy != std::floor(dy)) return std::nullopt;
    return Region{left - static_cast<int>(dx), top - static_cast<int>(dy), right - left + 1, bottom - top + 1};
}

}  // namespace

// ---- Transparency layers -----------------------------------------------------------------

void CGContextBeginTransparencyLayer(const CGContextRef& c, const void*) {
    if (!c) return;
    auto& i = c->impl();
    i.stack.push_back({i.st, true, nullptr});
    cairo_push_group(i.cr.get());
    // Kept for the backdrop of blurs drawn inside the layer.
    i.stack.back().group.reset(cairo_surface_reference(cairo_get_group_target(i.cr.get())), cairo_surface_destroy);
    i.st.alpha = 1;
    i.st.shadowOn = false;
    i.st.blend = kCGBlendModeNormal;
}

void CGContextBeginTransparencyLayerWithRect(const CGContextRef& c, const CGRect& rect, const void* info) {
    CGContextBeginTransparencyLayer(c, info);
    CGContextClipToRect(c, rect);
}

void CGContextEndTransparencyLayer(const CGContextRef& c) {
    if (!c) return;
    auto& i = c->impl();
    auto layer = std::find_if(i.stack.rbegin(), i.stack.rend(), [](const auto& s) { return s.layer; });
    if (layer == i.stack.rend()) return;
    // Saves left open inside the layer end with it.
    while (!i.stack.back().layer) {
        cairo_restore(i.cr.get());
        i.stack.pop_back();
    }
    std::shared_ptr<cairo_pattern_t> group(cairo_pop_group(i.cr.get()), cairo_pattern_destroy);
    i.st = i.stack.back().state;
    i.stack.pop_back();
    i.applyMatrix();
    // A layer is as big as the clip; what it drew is mostly far smaller. The pixel-by-pixel
    // road (shadows, some blend modes) works only where it drew.
    std::optional<Region> ink;
    if (i.st.shadowOn || blendFor(i.st.blend).kind != BlendKind::Bounded) {
        ink = inkOf(group.get(), i.cr.get());
        if (ink && ink->empty()) return;
    }
    i.inkHint = ink;
    i.render(
        PaintSource::Own,
        [group](cairo_t* cr) {
            cairo_set_source(cr, group.get());
            cairo_paint(cr);
        },
        {}, PathAfter::Keep);
    i.inkHint.reset();
}

void CGContextFlush(const CGContextRef& c) {
    if (c) c->impl().push();
}

void CGContextSynchronize(const CGContextRef& c) { CGContextFlush(c); }

void CGContextSetTextMatrix(const CGContextRef& c, const CGAffineTransform& t) {
    if (c) c->setTextMatrix(t);
}

CGAffineTransform CGContextGetTextMatrix(const CGContextRef& c) {
    return c ? c->textMatrix() : CGAffineTransformIdentity;
}

void CGContextSetTextPosition(const CGContextRef& c, CGFloat x, CGFloat y) {
    if (!c) return;
    CGAffineTransform t = c->textMatrix();
    t.tx = x;
    t.ty = y;
    c->setTextMatrix(t);
}

CGPoint CGContextGetTextPosition(const CGContextRef& c) {
    CGAffineTransform t = CGContextGetTextMatrix(c);
    return {t.tx, t.ty};
}

void CGContextSetTextDrawingMode(const CGContextRef& c, CGTextDrawingMode mode) {
    if (c) c->setTextDrawingMode(mode);
}
