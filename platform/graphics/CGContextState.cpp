// The graphics state: the matrix, the line, colours, alpha, blend mode and shadow, saved and
// restored, with transparency layers on the same stack; the text matrix.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/graphics/CGContextImpl.h"

using platform::PaintSource;
using platform::detail::BlendKind;
using platform::detail::blendFor;
using platform::detail::PathAfter;
using platform::detail::Region;
namespace pc = platform::cairo;

// ---- Graphics state ----------------------------------------------------------------------

namespace platform {

StrokeStyle strokeStyle(const CGContextRef& c) { return c ? c->impl().st.line : StrokeStyle{}; }

// Goes through the context's own setters, so their checks hold for a whole style as well. A width
// of -3 becomes 0, while a NaN width is passed over: the earlier width stays although the rest of
// the style is taken. An empty dash is handed on as null, which makes the line solid.
void setStrokeStyle(const CGContextRef& c, const StrokeStyle& style) {
    CGContextSetLineWidth(c, style.lineWidth);
    CGContextSetLineCap(c, style.cap);
    CGContextSetLineJoin(c, style.join);
    CGContextSetMiterLimit(c, style.miterLimit);
    CGContextSetLineDash(c, style.dashPhase, style.dash.empty() ? nullptr : style.dash.data(), style.dash.size());
}

}  // namespace platform

// The entry pushed here and the Cairo save go together: Cairo's stack keeps the clip, this one
// keeps the values in st. A push on one without the other would make a later restore bring back
// halves of two different states.
void CGContextSaveGState(const CGContextRef& c) {
    if (!c) return;
    auto& i = c->impl();
    i.stack.push_back({i.st, false, nullptr});
    cairo_save(i.cr.get());
}

void CGContextRestoreGState(const CGContextRef& c) {
    if (!c) return;
    auto& i = c->impl();
    // A layer entry on top belongs to CGContextEndTransparencyLayer. Its Cairo save was made by
    // cairo_push_group and has to be undone by cairo_pop_group, so a restore inside a layer
    // reaches back no further than the layer's start.
    if (i.stack.empty() || i.stack.back().layer) return;  // unbalanced: ignored
    cairo_restore(i.cr.get());
    // Copied out before pop_back destroys the entry. The matrix follows last because it depends on
    // the restored st.ctm.
    i.st = i.stack.back().state;
    i.stack.pop_back();
    i.applyMatrix();
}

// The new transform comes first in the product, so it acts on user coordinates before the matrix
// already there. After a translation by (5, 5), scaling by 2 takes the point (1, 1) to (2, 2) and
// then to (7, 7). A matrix with a NaN or an infinity is dropped whole and the old one stays.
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

// No further step lies between the matrix and the device, so both getters give the same transform.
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

// A negative width becomes 0. A NaN or infinite one is ignored and the earlier width stays.
void CGContextSetLineWidth(const CGContextRef& c, CGFloat width) {
    if (c && std::isfinite(width)) c->impl().st.line.lineWidth = std::max(0.0, width);
}

void CGContextSetLineCap(const CGContextRef& c, CGLineCap cap) {
    if (c) c->impl().st.line.cap = cap;
}

void CGContextSetLineJoin(const CGContextRef& c, CGLineJoin join) {
    if (c) c->impl().st.line.join = join;
}

// The limit is a ratio of miter length to line width, which cannot fall below 1, so smaller values
// are raised to 1.
void CGContextSetMiterLimit(const CGContextRef& c, CGFloat limit) {
    if (c && std::isfinite(limit)) c->impl().st.line.miterLimit = std::max(1.0, limit);
}

// The pattern is checked in full on a copy before anything is stored, so a bad entry leaves both
// the old dash and the old phase in place. Null or a count of 0 asks for a solid line, and the
// phase is not looked at then.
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
        // Written as a negated comparison so that NaN, which compares false with everything, is
        // refused along with negative lengths.
        if (!(d >= 0) || !std::isfinite(d)) return;
        total += d;
    }
    if (!std::isfinite(phase)) return;
    // Cairo puts its context into an error state for a dash whose lengths are all 0, so {0, 0}
    // becomes a solid line here.
    if (total == 0) {
        st.line.dash.clear();
        st.line.dashPhase = 0;
        return;
    }
    st.line.dash = std::move(dash);
    st.line.dashPhase = phase;
}

void CGContextSetFlatness(const CGContextRef&, CGFloat) {}

// Kept apart from the alpha of the fill and stroke colours, so that a transparency layer can set
// it aside and apply it once to the whole group.
void CGContextSetAlpha(const CGContextRef& c, CGFloat alpha) {
    if (c) c->impl().st.alpha = platform::clampUnit(alpha);
}

void CGContextSetBlendMode(const CGContextRef& c, CGBlendMode mode) {
    // A value outside the enumeration's range, as a cast from an integer can give, leaves the
    // current mode as it was.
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

// The colour's space is stored next to its RGBA value because CGContextSetFillColor later reads
// bare components in that space. A null colour changes neither.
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

// The old colour need not mean anything in the new space, so the fill goes back to opaque black
// until components are given for it.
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

// The length of the array is set by the current fill space. With no space stored, device gray is
// used, which takes two numbers: {0.5, 1} is an opaque middle gray.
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

// A null colour or a number that is not finite turns the shadow off; the old offset, blur and
// colour stay stored but unused until the next valid call overwrites them. A negative blur becomes
// 0, a hard-edged shadow. The offset is stored as given, without passing through the matrix.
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

namespace {

// Where a layer's pixels have any alpha, in device pixels (empty when nowhere); nothing when
// that cannot be told.
std::optional<Region> inkOf(cairo_pattern_t* group, cairo_t* painter) {
    cairo_surface_t* s = nullptr;
    // Only an ARGB32 image surface can be read below as one 32-bit word per pixel.
    if (cairo_pattern_get_surface(group, &s) != CAIRO_STATUS_SUCCESS || !s ||
        cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
        return std::nullopt;
    }
    // Painted with the matrix it was made with, the layer's space is the device's.
    cairo_matrix_t pm, now;
    cairo_pattern_get_matrix(group, &pm);
    cairo_get_matrix(painter, &now);
    // Bitwise comparison: matrices that differ by mere rounding count as different, and the caller
    // then goes on without a hint.
    if (std::memcmp(&pm, &now, sizeof pm) != 0) return std::nullopt;
    // Cairo may hold drawing back, so the surface must be flushed before its memory is read.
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
    // Nothing was drawn. This empty region is an answer, unlike nullopt, and lets the caller skip
    // painting.
    if (top == h) return Region{};
    while (bottom > top && blank(bottom)) --bottom;
    // The span starts inside out and grows row by row; a row is searched only outside the span
    // found so far. With w = 10 and ink at 4 to 6 in the first row, the next row is read at 0 to 3
    // and 9 down to 7.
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
    // A fractional offset has no whole-pixel region. Otherwise, a group that starts at device
    // column 20 has dx = -20, and its column 3 is device column 23.
    if (dx != std::floor(dx) || dy != std::floor(dy)) return std::nullopt;
    return Region{left - static_cast<int>(dx), top - static_cast<int>(dy), right - left + 1, bottom - top + 1};
}

}  // namespace

// ---- Transparency layers -----------------------------------------------------------------

void CGContextBeginTransparencyLayer(const CGContextRef& c, const void*) {
    if (!c) return;
    auto& i = c->impl();
    // The outer state is put away before the resets below, since its alpha, shadow and blend mode
    // are needed when the layer ends. No cairo_save is called, because cairo_push_group makes its
    // own.
    i.stack.push_back({i.st, true, nullptr});
    cairo_push_group(i.cr.get());
    // Kept for the backdrop of blurs drawn inside the layer.
    i.stack.back().group.reset(cairo_surface_reference(cairo_get_group_target(i.cr.get())), cairo_surface_destroy);
    // Content is drawn plainly into the group. If these kept their outer values, they would act on
    // the separate shapes and then again on the whole.
    i.st.alpha = 1;
    i.st.shadowOn = false;
    i.st.blend = kCGBlendModeNormal;
}

void CGContextBeginTransparencyLayerWithRect(const CGContextRef& c, const CGRect& rect, const void* info) {
    CGContextBeginTransparencyLayer(c, info);
    // The clip comes after the group is begun, so it ends with the layer.
    CGContextClipToRect(c, rect);
}

void CGContextEndTransparencyLayer(const CGContextRef& c) {
    if (!c) return;
    auto& i = c->impl();
    // Finds the innermost layer. Without one the call must stop here, as the loop below relies on
    // a layer entry to end it.
    auto layer = std::find_if(i.stack.rbegin(), i.stack.rend(), [](const auto& s) { return s.layer; });
    if (layer == i.stack.rend()) return;
    // Saves left open inside the layer end with it.
    while (!i.stack.back().layer) {
        cairo_restore(i.cr.get());
        i.stack.pop_back();
    }
    std::shared_ptr<cairo_pattern_t> group(cairo_pop_group(i.cr.get()), cairo_pattern_destroy);
    // The outer state and its matrix have to be back before the group is looked at and painted:
    // inkOf compares matrices, and render applies the outer alpha, blend mode and shadow.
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
    // Valid for this one group, hence the reset straight after render.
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

void CGContextSetTextMatrix(const CGContextRef& c, const CGAffineTransform& t) {
    if (c) c->setTextMatrix(t);
}

CGAffineTransform CGContextGetTextMatrix(const CGContextRef& c) {
    return c ? c->textMatrix() : CGAffineTransformIdentity;
}

// Replaces the translation alone; scale, slant and rotation of the text matrix are kept.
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
