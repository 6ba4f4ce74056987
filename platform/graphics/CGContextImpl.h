#pragma once
// The state behind a CGContext, and what the sources that make up CGContext share (private to
// this layer's sources).

#include <cairo.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CairoSupport.h"
#include "platform/graphics/PixelFormat.h"
#include "platform/graphics/PixelMemory.h"

namespace platform::detail {

struct GState {
    CGAffineTransform ctm;
    RGBA fill{0, 0, 0, 1};
    RGBA stroke{0, 0, 0, 1};
    CGColorSpaceRef fillSpace;
    CGColorSpaceRef strokeSpace;
    StrokeStyle line;
    CGFloat alpha = 1;
    CGBlendMode blend = kCGBlendModeNormal;
    bool shadowOn = false;
    CGSize shadowOffset;
    CGFloat shadowBlur = 0;
    RGBA shadowColor;
    bool antialias = true;
    bool allowsAntialias = true;
    CGInterpolationQuality interpolation = kCGInterpolationDefault;
    CGTextDrawingMode textMode = kCGTextFill;
};

// A device-pixel rectangle.
struct Region {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

enum class PathAfter { Keep, Clear };

// How a blend mode is drawn: by Cairo bounded by the shape, by Cairo over the whole clip, or
// pixel by pixel.
enum class BlendKind { Bounded, Unbounded, Software };

struct Blend {
    cairo_operator_t op;
    BlendKind kind;
};

Blend blendFor(CGBlendMode mode);

// A context that draws: there, and with an invertible CTM.
inline bool usable(const CGContextRef& c);

// A path object aliasing a local one (no ownership), for the CGPath... builders.
inline CGMutablePathRef borrow(CGPath& p) { return CGMutablePathRef(CGMutablePathRef(), &p); }

// A path in Cairo's own form, replayed into each context a drawing call paints on.
using PathHolder = std::shared_ptr<cairo_path_t>;
// `path` made on the context's Cairo context; the context's current path stays as it was.
PathHolder pathOf(const CGContextRef& c, const CGPath& path);
void replay(cairo_t* cr, const PathHolder& p);
CGMutablePathRef rectPath(const CGRect& rect);

}  // namespace platform::detail

struct CGContext::Impl {
    using GState = platform::detail::GState;
    using Region = platform::detail::Region;

    Kind kind = Kind::Bitmap;
    platform::cairo::SurfacePtr surface;
    platform::cairo::ContextPtr cr;
    int width = 0;
    int height = 0;
    CGFloat scale = 1;
    bool opaque = false;
    CGAffineTransform base;
    GState st;
    struct Saved {
        GState state;
        bool layer;
        // A transparency layer's drawing so far.
        std::shared_ptr<cairo_surface_t> group;
    };
    std::vector<Saved> stack;
    bool degenerate = false;  // the CTM cannot be inverted: nothing is drawn
    // Device pixels outside which the drawing call in progress paints nothing (a layer's ink).
    std::optional<Region> inkHint;
    CGAffineTransform textMatrix;

    // Raw bitmap contexts.
    std::optional<platform::pixels::Layout> layout;
    CGColorSpaceRef space;
    CGBitmapInfo info = 0;
    std::uint8_t* data = nullptr;
    std::size_t bytesPerRow = 0;
    std::vector<std::uint8_t> owned;
    bool native = true;
    // Image contexts: the pixels the surface draws into, so that a context drawn no more can
    // hand them to its image without a copy (finishedContextImage).
    platform::PixelWords canvas;

    // Sets Cairo's matrix from st.ctm (user space to Cairo's top-left pixel space).
    void applyMatrix();
    // Bring the caller's buffer into the working surface, and back.
    void pull();
    void push();

    // One drawing call: alpha, blend mode, shadow and clip apply.
    void render(platform::PaintSource source, const std::function<void(cairo_t*)>& paint,
                const std::function<void(cairo_t*)>& shape, platform::detail::PathAfter after);
    // Source colour and stroke parameters of the state on a context.
    void prepare(cairo_t* c, platform::PaintSource source, bool opaqueBlack) const;

    CGImageRef snapshot();
    // The canvas as an image; the context is unusable afterwards.
    CGImageRef takeCanvas();

private:
    Region clipRegion() const;
    // One call without shadow, with a bounded blend mode: Cairo draws it straight.
    void plain(platform::PaintSource source, const std::function<void(cairo_t*)>& paint);
    // Everything else, pixel by pixel on scratch surfaces.
    void general(platform::PaintSource source, const std::function<void(cairo_t*)>& paint,
                 const std::function<void(cairo_t*)>& shape);
    // The shadow of a fill or stroke in one colour, within `reachable` (device pixels).
    void shapeShadow(platform::PaintSource source, const std::function<void(cairo_t*)>& paint, const cairo_matrix_t& m,
                     const Region& reachable, double offX, double offY, double sigma, int reach);
    // `src` (or, without it, `colour`) through the mask, with the state's blend mode.
    void composite(cairo_surface_t* src, const platform::RGBA* colour, double sx, double sy, cairo_surface_t* mask,
                   double mx, double my, const Region& work);
};

inline bool platform::detail::usable(const CGContextRef& c) { return c && !c->impl().degenerate; }
