// One drawing call's road: straight through Cairo when it can, pixel by pixel on scratch
// surfaces for shadows and the blend modes Cairo does not bound.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "platform/graphics/BlurCache.h"
#include "platform/graphics/CGContextImpl.h"
#include "platform/graphics/GaussianBlur.h"

using platform::PaintSource;
using platform::detail::Blend;
using platform::detail::BlendKind;
using platform::detail::blendFor;
using platform::detail::PathAfter;
using platform::detail::Region;
namespace pc = platform::cairo;
namespace px = platform::pixels;

// The kind decides the route in render and composite. Cairo's IN, OUT, DEST_IN and DEST_ATOP also
// change pixels outside the shape being drawn, so they are marked Unbounded and confined by a mask
// afterwards. A mode marked Bounded by mistake would be drawn straight and could erase the rest of
// the clip.
Blend platform::detail::blendFor(CGBlendMode mode) {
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
            // The operator is a filler: for the Software kind composite computes the pixels itself
            // and does not read it.
            return {CAIRO_OPERATOR_OVER, BlendKind::Software};
        case kCGBlendModePlusLighter:
            return {CAIRO_OPERATOR_ADD, BlendKind::Bounded};
    }
    // A value outside the enumeration draws like the normal mode.
    return {CAIRO_OPERATOR_OVER, BlendKind::Bounded};
}

namespace {

// Scratch pixels of this thread, kept between drawing calls: a fresh surface the size of the
// screen is zeroed and faulted in page by page on every call that needs one. Bounded: what is
// given back beyond kKeptBytes is freed.
class ScratchPool {
public:
    // The size is what was allocated, which can be more than the last user asked for; the pool's
    // accounting depends on it.
    struct Buffer {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size = 0;
    };
    // Picks the smallest free buffer that is large enough: with 4 and 9 MiB free, a request for 5
    // gets the one of 9. The bytes are uninitialised or hold an earlier drawing, so the caller has
    // to clear what it uses.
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
    // Buffers without bytes, from surfaces Cairo allocated itself, are ignored, and oversized ones
    // are freed when the parameter goes out of scope. kept_ must stay the sum of the sizes in
    // free_. With 10 and 10 MiB held, giving back 8 makes 28, over the limit of 24, so the 8 is
    // dropped again and 20 remain.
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
    // 24 MiB holds three ARGB32 surfaces of 1920 by 1080, which take 8,294,400 bytes each.
    static constexpr std::size_t kKeptBytes = 24u << 20;
    static constexpr std::size_t kKeptBuffers = 6;
    std::vector<Buffer> free_;
    std::size_t kept_ = 0;
};

// One pool per thread needs no locking, but a Scratch has to be destroyed on the thread that
// created it, or its buffer moves to another thread's pool.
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
        // The cast comes before the multiplication so that the product is computed in size_t and
        // cannot overflow int. A size of 0 sends empty regions to Cairo's own allocation below.
        const std::size_t size = stride > 0 && r.h > 0 ? static_cast<std::size_t>(stride) * r.h : 0;
        if (size > 0 && size <= kPooledBytes) {
            pixels = scratchPool().take(size);
            // A pooled buffer still holds its last drawing, and Cairo does not clear memory it is
            // given. Just the part in use is zeroed, not the whole buffer.
            std::memset(pixels.bytes.get(), 0, size);
            surface.reset(cairo_image_surface_create_for_data(pixels.bytes.get(), format, r.w, r.h, stride));
        } else {
            surface.reset(cairo_image_surface_create(format, r.w, r.h));
        }
        // With this offset, drawing uses root device coordinates: for a region starting at x = 30,
        // device pixel 30 is column 0 of the surface. Scratches of different regions therefore
        // line up with each other and with the canvas at offset 0.
        cairo_surface_set_device_offset(surface.get(), -r.x, -r.y);
        cr.reset(cairo_create(surface.get()));
        // Without a matrix the context keeps the identity, and its units are device pixels.
        if (m) cairo_set_matrix(cr.get(), m);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        // The order matters: the context holds a reference to the surface, and the surface points
        // into the pooled bytes, which go back last.
        cr.reset();
        // Whatever still refers to the surface lets go of the pixels before they are reused.
        cairo_surface_finish(surface.get());
        surface.reset();
        scratchPool().give(std::move(pixels));
    }
    std::uint8_t* bytes() { return cairo_image_surface_get_data(surface.get()); }
    int stride() { return cairo_image_surface_get_stride(surface.get()); }
    // Rows count from the top of the region, not of the canvas. The 32-bit view fits ARGB32
    // surfaces; A8 masks are addressed through bytes().
    std::uint32_t* row(int y) {
        return reinterpret_cast<std::uint32_t*>(bytes() + static_cast<std::ptrdiff_t>(y) * stride());
    }
    // Needed before pixels are read directly, so that pending drawing has reached them. Its
    // counterpart dirty() is needed after direct writes, so that Cairo does not go on using stale
    // copies.
    void flush() { cairo_surface_flush(surface.get()); }
    void dirty() { cairo_surface_mark_dirty(surface.get()); }
};

// An empty region is passed over, since its coordinates would otherwise stretch the result towards
// them.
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
    // No value and an empty region mean different things to shapeShadow: without a value it falls
    // back to everything the shadow can reach, with an empty region it draws nothing.
    if (!pc::finite(x, y, w, h)) return std::nullopt;
    if (!(w > 0 && h > 0)) return Region{};
    constexpr double kLimit = 1 << 24;
    // Ink from x = 10.3 with a width of 5 gives left = 9 and right = 17, so 8 columns.
    const double left = std::floor(x) - 1, top = std::floor(y) - 1;
    const double right = std::ceil(x + w) + 1, bottom = std::ceil(y + h) + 1;
    // Bounds beyond 2^24 count as none, which also keeps the casts to int and the padding callers
    // add far from overflow.
    if (left < -kLimit || top < -kLimit || right > kLimit || bottom > kLimit) return std::nullopt;
    return Region{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                  static_cast<int>(bottom - top)};
}

void setColor(cairo_t* c, const platform::RGBA& color) { cairo_set_source_rgba(c, color.r, color.g, color.b, color.a); }

}  // namespace

// Sets up a context for one kind of source, whether it is the real one or a scratch. The state's
// alpha is not applied here; callers do that in their own way. With opaqueBlack the result is pure
// coverage, as masks need it. For PaintSource::Own no colour is set otherwise, because the
// callback brings its own source.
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

// Cairo gives the clip in user space, so all four corners are mapped and bounded again: under a
// rotation two opposite corners would not be enough. The box is rounded outwards and cut to the
// canvas. A clip outside the canvas can yield a negative width or height, which Region::empty()
// covers.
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

// The frame around a drawing call: copy the path if it is to be kept, pull, paint by one of two
// routes, push, then restore the path. The callback replaces the current path, so it must not rely
// on the one it finds. On a degenerate context, or without a callback, nothing happens and the
// path is kept even for PathAfter::Clear.
void CGContext::Impl::render(PaintSource source, const std::function<void(cairo_t*)>& paint,
                             const std::function<void(cairo_t*)>& shape, PathAfter after) {
    if (degenerate || !paint) return;
    cairo_t* c = cr.get();
    pc::PathPtr savedPath(after == PathAfter::Keep ? cairo_copy_path(c) : nullptr);
    pull();
    Blend bl = blendFor(st.blend);
    bool shadow = st.shadowOn && st.shadowColor.a > 0;
    bool ownWithAlpha = source == PaintSource::Own && st.alpha < 1;
    // An own source with alpha is drawn as a group painted over the whole clip. That suits OVER,
    // where transparent pixels change nothing, but an operator such as SOURCE would wipe what lies
    // around the shape, so such calls go to general().
    if (!shadow && bl.kind == BlendKind::Bounded && !(ownWithAlpha && bl.op != CAIRO_OPERATOR_OVER)) {
        plain(source, paint);
    } else {
        general(source, paint, shape);
    }
    push();
    cairo_new_path(c);
    if (savedPath && savedPath->status == CAIRO_STATUS_SUCCESS) cairo_append_path(c, savedPath.get());
}

// Handles what Cairo can bound by itself. It expects a Bounded mode, and OVER when an own source
// has an alpha below 1; render and general() call it under those conditions.
void CGContext::Impl::plain(PaintSource source, const std::function<void(cairo_t*)>& paint) {
    cairo_t* c = cr.get();
    cairo_save(c);
    cairo_set_operator(c, blendFor(st.blend).op);
    prepare(c, source, false);
    // For a single colour the context's alpha can go into the colour itself: 0.5 in the colour and
    // 0.5 in the state paint at 0.25, without a group surface.
    if (source != PaintSource::Own && st.alpha < 1) {
        cairo_pattern_t* p = cairo_get_source(c);
        double r, g, b, a;
        if (cairo_pattern_get_rgba(p, &r, &g, &b, &a) == CAIRO_STATUS_SUCCESS) {
            cairo_set_source_rgba(c, r, g, b, a * st.alpha);
        }
    }
    if (source == PaintSource::Own && st.alpha < 1) {
        // The drawing is collected in a group and faded as a whole. Fading its parts one by one
        // would let overlapping parts show through each other.
        cairo_push_group(c);
        paint(c);
        cairo_pop_group_to_source(c);
        cairo_paint_with_alpha(c, st.alpha);
    } else {
        paint(c);
    }
    cairo_restore(c);
}

// Draws the source colours into one scratch surface and the shape's coverage into another, makes
// the shadow from both, and composites the shadow first and the drawing over it. The work region
// limits the cost: it starts as the clip, grows by what a shadow needs and shrinks to the ink
// where that is known.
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
        // The offset is a vector, so only the linear part of base applies, and the current CTM has
        // no say. Cairo's y axis points down, hence the sign change: with a = d = 2, b = c = 0 and
        // an offset of (0, -3), vy is -6 and the shadow falls 6 pixels lower.
        double vx = base.a * st.shadowOffset.width + base.c * st.shadowOffset.height;
        double vy = base.b * st.shadowOffset.width + base.d * st.shadowOffset.height;
        offX = vx;
        offY = -vy;
        // The root of the determinant is the mean scale of base: with a = d = 2 it is 2, so a blur
        // of 10 becomes 20 pixels, and the Gaussian's sigma, half of that, 10.
        blurPx = st.shadowBlur * std::sqrt(std::fabs(platform::determinant(base)));
        // Beyond these a shadow is either invisible or would need scratch images of absurd size.
        constexpr double kMaxBlurPx = 800, kMaxOffsetPx = 16384;
        blurPx = std::min(blurPx, kMaxBlurPx);
        // Written as a negated comparison so that an offset that is not a number also turns the
        // shadow off; the drawing itself still goes ahead.
        if (!(std::fabs(offX) <= kMaxOffsetPx && std::fabs(offY) <= kMaxOffsetPx)) shadow = false;
    }
    if (shadow) {
        reach = platform::gaussianKernelRadius(blurPx / 2);
        const int extent = 1 + reach;
        // The region whose pixels can throw a shadow into the clip is the clip moved back by the
        // offset. With a clip at x = 100 and an offset of 10 it starts at 89, one pixel of margin
        // included.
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
            // The shadow goes first so that the shape lies on top of it.
            shapeShadow(source, paint, m, reachable, offX, offY, blurPx / 2, reach);
            plain(source, paint);
            return;
        }
    }

    // The ink is recorded only when a shadow makes the work region larger than the clip, where
    // finding the bounds saves blurring. A hint from the caller makes the recording needless.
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
    // S receives colours and M coverage. They share region and matrix, so the same pixel index
    // means the same place in both, which the loop below relies on.
    Scratch S(work, &m), M(work, &m);
    prepare(S.cr.get(), source, false);
    if (source == PaintSource::Own) {
        paint(S.cr.get());
    } else {
        // A single colour fills the whole scratch surface; the shape comes in through the mask
        // alone.
        cairo_paint(S.cr.get());
    }
    if (st.alpha < 1) {
        // DEST_IN multiplies what is already there by the source's alpha, which fades S without
        // touching its mask.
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
        // The box starts inside out, so x1 is still -1 when no pixel has coverage, and the shadow
        // is then skipped.
        int x0 = work.w, y0 = work.h, x1 = -1, y1 = -1;
        for (int y = 0; y < work.h; ++y) {
            std::uint32_t* sr = S.row(y);
            std::uint32_t* mr = M.row(y);
            std::uint8_t* ar = a + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < work.w; ++x) {
                // Adding 127 rounds the division by 255 to the nearest value: a source alpha of
                // 128 under a coverage of 128 gives 16511 / 255, stored as 64.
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
                // For x0 = 30 and a reach of 5 the pad is 7, and the left edge 23 is lowered to
                // 20.
                const int bx0 = std::max(0, x0 - pad) / 4 * 4, by0 = std::max(0, y0 - pad);
                // x1 and y1 are the last covered column and row, so 1 is added to get an exclusive
                // end.
                const int bx1 = std::min(work.w, x1 + 1 + pad), by1 = std::min(work.h, y1 + 1 + pad);
                platform::cachedGaussianBlur(a + static_cast<std::ptrdiff_t>(by0) * stride + bx0, bx1 - bx0, by1 - by0,
                                             stride, platform::BlurFormat::A8, blurPx / 2,
                                             platform::BlurEdges::Transparent);
            }
            // The mask was written directly, even when the reach is 0 and no blur took place, so
            // Cairo has to be told.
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
        // Replaces the colour prepare has just set, since an A8 mask stores alpha alone. A fill
        // alpha of 0.5 and a context alpha of 0.5 leave 0.25 in the mask; the shadow colour's own
        // alpha comes in when compositing.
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
    // With a reach of 0 the mask is used as drawn, which gives a sharp shadow.
    if (reach > 0) {
        platform::cachedGaussianBlur(A.bytes(), area.w, area.h, A.stride(), platform::BlurFormat::A8, sigma,
                                     platform::BlurEdges::Transparent);
    }
    A.dirty();
    // The blur was made at the shape's own place, and the offset is applied only now as the mask's
    // position. The cached blur thus does not depend on the offset.
    composite(nullptr, &st.shadowColor, offX, offY, A.surface.get(), offX, offY, area);
}

// Takes either a surface or a colour, and the colour wins if both are given. All coordinates are
// device pixels, so the context's matrix is set to the identity while drawing on it, and its clip
// still applies.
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
    // The group target is the surface now being drawn on: the open transparency layer if there is
    // one, otherwise the canvas. The mode must see the pixels it is going to replace.
    cairo_set_source_surface(R.cr.get(), cairo_get_group_target(c), 0, 0);
    cairo_paint(R.cr.get());
    if (bl.kind == BlendKind::Unbounded) {
        // An unbounded operator may change all of R, because R is a copy and the mask below
        // decides what gets back.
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
                // For opaque pixels this is the sum of both channels less 255, not below 0: 200
                // over 100 gives 255 - 155 - 55 = 45. With valid premultiplied input the result
                // does not exceed ra, so it is valid premultiplied colour too.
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
    // Under a mask, Cairo's SOURCE mixes result and old pixel by coverage, so a half-covered edge
    // pixel takes half of each and pixels outside the shape stay as they were.
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(c, R.surface.get(), 0, 0);
    cairo_mask_surface(c, mask, mx, my);
    cairo_restore(c);
}

namespace platform {

// The way into render for other drawing code. The current path is kept, and a missing context is
// ignored.
void drawWithCairo(const CGContextRef& c, PaintSource source, const std::function<void(cairo_t*)>& paint,
                   const std::function<void(cairo_t*)>& shape) {
    if (c) c->impl().render(source, paint, shape, PathAfter::Keep);
}

// Replaces a rectangle of the context with a blurred copy of what is visible there. The visible
// picture has to be assembled first, because while transparency layers are open the canvas alone
// does not show it.
void drawBlurredBackdrop(const CGContextRef& context, const CGRect& rect, CGFloat blur) {
    if (!context || !pc::finite(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, blur)) return;
    auto& i = context->impl();
    if (i.degenerate || rect.size.width <= 0 || rect.size.height <= 0) return;
    cairo_t* c = i.cr.get();
    const double blurPx = std::max(0.0, blur) * std::sqrt(std::fabs(platform::determinant(i.base)));
    const double sigma = blurPx / 2;
    const int reach = gaussianKernelRadius(sigma);
    // A blur too small to reach a neighbouring pixel would change nothing, so the picture is left
    // alone.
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
    // The region is cut to the canvas after widening, so near the border the blur finds fewer real
    // pixels than its reach and extends the edge ones.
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
    // cairo_get_target gives the canvas at the bottom, not the layer being drawn on, which
    // cairo_get_group_target would give.
    cairo_set_source_surface(b, cairo_get_target(c), 0, 0);
    cairo_paint(b);
    cairo_set_operator(b, CAIRO_OPERATOR_OVER);
    // The stack is walked from its oldest entry to its newest, so outer layers go below inner
    // ones. Plain saved states have no group and are passed over.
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
    // The clip is set while the user matrix still applies, so a rotated rectangle is cut along its
    // real edges. Then the matrix becomes the identity, because the backdrop is placed in device
    // pixels.
    cairo_clip(c);
    cairo_identity_matrix(c);
    // SOURCE replaces the sharp pixels; with OVER they would show through wherever the blurred
    // copy is translucent.
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(c, backdrop.surface.get(), 0, 0);
    cairo_paint(c);
    cairo_restore(c);
    cairo_new_path(c);
    if (savedPath && savedPath->status == CAIRO_STATUS_SUCCESS) cairo_append_path(c, savedPath.get());
    i.push();
}

}  // namespace platform
