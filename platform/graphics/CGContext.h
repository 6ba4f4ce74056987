#pragma once
// Drawing contexts on Cairo.
//
// Coordinates. Device space is the bitmap in pixels with its origin at the bottom left and y
// up (so CGContextGetCTM reports what the usual platform reports). A raw bitmap context
// (CGBitmapContextCreate) starts with the identity: user space is that y-up pixel space. An
// image context of the view layer (UIGraphicsBeginImageContextWithOptions) starts flipped and
// scaled: (s, 0, 0, -s, 0, heightInPixels), so user space is y-down points. Code that wants
// y-up drawing in a view-layer context flips itself (translate by height, scale y by -1).
// CGContextDrawImage maps the image's top row to the top (maximum y) of the rectangle in user
// space: upright in a y-up space, upside down in a flipped one, as callers expect.
//
// Pixels. Cairo's premultiplied ARGB32 in native byte order (on little-endian machines the
// bytes of a pixel are B, G, R, A) is the working format of every context and every CGImage;
// it is kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little. Bitmap contexts in other
// layouts (alpha last, big-endian, skipped alpha, 8-bit grey, alpha only) keep the caller's
// buffer in the caller's layout: it is converted into the working surface before each drawing
// call and back right after, so the buffer may be read or written directly between calls.
//
// Blend modes. Modes Cairo has are Cairo's; every mode is bounded by the drawn shape (pixels
// outside a filled path are untouched even for source-in and the like); plus-darker is done
// in software per pixel: alpha = min(1, Sa + Da), colour = max(0, alpha - (Da - D) - (Sa - S))
// on premultiplied values.
//
// Shadows. The shadow is the alpha of what a call draws, blurred by a Gaussian of sigma =
// blur / 2 (GaussianBlur.h), tinted with the shadow colour and drawn under it, shifted by the
// offset. Offset and blur are in the context's starting user
// space (points, y down, in a view-layer context; pixels, y up, in a raw bitmap context).
//
// Stroked paths. Cairo cannot turn a stroke into a path, so CGContextReplacePathWithStrokedPath
// computes the outline itself (CGPathCreateCopyByStrokingPath): a union of pieces that fills
// correctly with the non-zero rule (FillPath, Clip), not with the even-odd rule.
//
// Text. The text system draws into the context through platform::drawWithCairo, which applies
// colour, alpha, blend mode and shadow to whatever a Cairo callback paints.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGColorSpace.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGPath.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

class CGImage;
using CGImageRef = std::shared_ptr<CGImage>;
class CGGradient;
using CGGradientRef = std::shared_ptr<CGGradient>;

// Bitmap layout flags; plain integers so that an alpha info and a byte order combine with |.
using CGBitmapInfo = std::uint32_t;
using CGImageAlphaInfo = std::uint32_t;

inline constexpr CGImageAlphaInfo kCGImageAlphaNone = 0;
inline constexpr CGImageAlphaInfo kCGImageAlphaPremultipliedLast = 1;
inline constexpr CGImageAlphaInfo kCGImageAlphaPremultipliedFirst = 2;
inline constexpr CGImageAlphaInfo kCGImageAlphaLast = 3;
inline constexpr CGImageAlphaInfo kCGImageAlphaFirst = 4;
inline constexpr CGImageAlphaInfo kCGImageAlphaNoneSkipLast = 5;
inline constexpr CGImageAlphaInfo kCGImageAlphaNoneSkipFirst = 6;
inline constexpr CGImageAlphaInfo kCGImageAlphaOnly = 7;

inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr CGBitmapInfo kCGBitmapFloatComponents = 1u << 8;
inline constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;
inline constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Little = 1u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Big = 3u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Big = 4u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Host =
    (std::endian::native == std::endian::little) ? kCGBitmapByteOrder32Little : kCGBitmapByteOrder32Big;

enum CGPathDrawingMode {
    kCGPathFill = 0,
    kCGPathEOFill = 1,
    kCGPathStroke = 2,
    kCGPathFillStroke = 3,
    kCGPathEOFillStroke = 4,
};

enum CGBlendMode {
    kCGBlendModeNormal,
    kCGBlendModeMultiply,
    kCGBlendModeScreen,
    kCGBlendModeOverlay,
    kCGBlendModeDarken,
    kCGBlendModeLighten,
    kCGBlendModeColorDodge,
    kCGBlendModeColorBurn,
    kCGBlendModeSoftLight,
    kCGBlendModeHardLight,
    kCGBlendModeDifference,
    kCGBlendModeExclusion,
    kCGBlendModeHue,
    kCGBlendModeSaturation,
    kCGBlendModeColor,
    kCGBlendModeLuminosity,
    kCGBlendModeClear,
    kCGBlendModeCopy,
    kCGBlendModeSourceIn,
    kCGBlendModeSourceOut,
    kCGBlendModeSourceAtop,
    kCGBlendModeDestinationOver,
    kCGBlendModeDestinationIn,
    kCGBlendModeDestinationOut,
    kCGBlendModeDestinationAtop,
    kCGBlendModeXOR,
    kCGBlendModePlusDarker,
    kCGBlendModePlusLighter,
};

enum CGInterpolationQuality {
    kCGInterpolationDefault = 0,
    kCGInterpolationNone = 1,
    kCGInterpolationLow = 2,
    kCGInterpolationHigh = 3,
    kCGInterpolationMedium = 4,
};

enum CGTextDrawingMode {
    kCGTextFill,
    kCGTextStroke,
    kCGTextFillStroke,
    kCGTextInvisible,
    kCGTextFillClip,
    kCGTextStrokeClip,
    kCGTextFillStrokeClip,
    kCGTextClip,
};

enum : std::uint32_t {
    kCGGradientDrawsBeforeStartLocation = 1u << 0,
    kCGGradientDrawsAfterEndLocation = 1u << 1,
};
using CGGradientDrawingOptions = std::uint32_t;

class CGContext : public NSObject {
public:
    enum class Kind { Bitmap, Image, Surface };
    ~CGContext() override;

    struct Impl;
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

    Kind kind() const;
    int pixelWidth() const;
    int pixelHeight() const;
    // Points to pixels of a view-layer image context; 1 for raw bitmaps.
    CGFloat scale() const;
    bool opaque() const;

    // The Cairo context, its matrix set to the current transformation (user space to the
    // Cairo surface's top-left pixel space). Drawing through it directly skips blend modes,
    // shadows and layout conversions: prefer platform::drawWithCairo.
    cairo_t* cairo() const;

    // Text state kept for the text system.
    CGAffineTransform textMatrix() const;
    void setTextMatrix(const CGAffineTransform& t);
    CGTextDrawingMode textDrawingMode() const;
    void setTextDrawingMode(CGTextDrawingMode mode);

    explicit CGContext(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

using CGContextRef = std::shared_ptr<CGContext>;

// ---- Bitmap contexts ---------------------------------------------------------------------

// Supported layouts: 8 bits per component with an RGB space and 32 bits per pixel
// (premultiplied first/last or skipped first/last alpha, byte order default/32 big/32 little),
// an 8-bit grey space without alpha, or no space with kCGImageAlphaOnly. Anything else, a zero
// size, a size above 32767 or a row length too short gives nullptr. data may be null (the
// context then owns zeroed pixels); bytesPerRow 0 means width * bytes per pixel rounded up to 4.
CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                                   std::size_t bytesPerRow, const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo);
void* CGBitmapContextGetData(const CGContextRef& c);
std::size_t CGBitmapContextGetWidth(const CGContextRef& c);
std::size_t CGBitmapContextGetHeight(const CGContextRef& c);
std::size_t CGBitmapContextGetBytesPerRow(const CGContextRef& c);
std::size_t CGBitmapContextGetBitsPerComponent(const CGContextRef& c);
std::size_t CGBitmapContextGetBitsPerPixel(const CGContextRef& c);
CGColorSpaceRef CGBitmapContextGetColorSpace(const CGContextRef& c);
CGBitmapInfo CGBitmapContextGetBitmapInfo(const CGContextRef& c);
CGImageAlphaInfo CGBitmapContextGetAlphaInfo(const CGContextRef& c);
// A copy of the pixels as an image (top row first).
CGImageRef CGBitmapContextCreateImage(const CGContextRef& c);

// ---- Graphics state ----------------------------------------------------------------------

void CGContextSaveGState(const CGContextRef& c);
void CGContextRestoreGState(const CGContextRef& c);

void CGContextTranslateCTM(const CGContextRef& c, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(const CGContextRef& c, CGFloat sx, CGFloat sy);
void CGContextRotateCTM(const CGContextRef& c, CGFloat angle);
void CGContextConcatCTM(const CGContextRef& c, const CGAffineTransform& t);
CGAffineTransform CGContextGetCTM(const CGContextRef& c);
CGAffineTransform CGContextGetUserSpaceToDeviceSpaceTransform(const CGContextRef& c);
CGPoint CGContextConvertPointToDeviceSpace(const CGContextRef& c, CGPoint p);
CGPoint CGContextConvertPointToUserSpace(const CGContextRef& c, CGPoint p);
CGRect CGContextConvertRectToDeviceSpace(const CGContextRef& c, const CGRect& r);
CGRect CGContextConvertRectToUserSpace(const CGContextRef& c, const CGRect& r);

void CGContextSetLineWidth(const CGContextRef& c, CGFloat width);
void CGContextSetLineCap(const CGContextRef& c, CGLineCap cap);
void CGContextSetLineJoin(const CGContextRef& c, CGLineJoin join);
void CGContextSetMiterLimit(const CGContextRef& c, CGFloat limit);
// count 0 (or lengths that are all 0) draws solid lines; negative lengths are ignored.
void CGContextSetLineDash(const CGContextRef& c, CGFloat phase, const CGFloat* lengths, std::size_t count);
void CGContextSetFlatness(const CGContextRef& c, CGFloat flatness);
void CGContextSetAlpha(const CGContextRef& c, CGFloat alpha);
void CGContextSetBlendMode(const CGContextRef& c, CGBlendMode mode);
void CGContextSetShouldAntialias(const CGContextRef& c, bool shouldAntialias);
void CGContextSetAllowsAntialiasing(const CGContextRef& c, bool allows);
void CGContextSetInterpolationQuality(const CGContextRef& c, CGInterpolationQuality quality);
CGInterpolationQuality CGContextGetInterpolationQuality(const CGContextRef& c);

void CGContextSetFillColorWithColor(const CGContextRef& c, const CGColorRef& color);
void CGContextSetStrokeColorWithColor(const CGContextRef& c, const CGColorRef& color);
void CGContextSetRGBFillColor(const CGContextRef& c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetRGBStrokeColor(const CGContextRef& c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetGrayFillColor(const CGContextRef& c, CGFloat gray, CGFloat a);
void CGContextSetGrayStrokeColor(const CGContextRef& c, CGFloat gray, CGFloat a);
// Components in the colour space of the current fill (stroke) colour, alpha last.
void CGContextSetFillColor(const CGContextRef& c, const CGFloat* components);
void CGContextSetStrokeColor(const CGContextRef& c, const CGFloat* components);
void CGContextSetFillColorSpace(const CGContextRef& c, const CGColorSpaceRef& space);
void CGContextSetStrokeColorSpace(const CGContextRef& c, const CGColorSpaceRef& space);

// Blur 0 and no colour turn the shadow off; CGContextSetShadow uses black at alpha 1/3.
void CGContextSetShadow(const CGContextRef& c, CGSize offset, CGFloat blur);
void CGContextSetShadowWithColor(const CGContextRef& c, CGSize offset, CGFloat blur, const CGColorRef& color);

// ---- Paths -------------------------------------------------------------------------------

void CGContextBeginPath(const CGContextRef& c);
void CGContextMoveToPoint(const CGContextRef& c, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(const CGContextRef& c, CGFloat x, CGFloat y);
void CGContextAddCurveToPoint(const CGContextRef& c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                              CGFloat y);
void CGContextAddQuadCurveToPoint(const CGContextRef& c, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
void CGContextClosePath(const CGContextRef& c);
void CGContextAddLines(const CGContextRef& c, const CGPoint* points, std::size_t count);
void CGContextAddRect(const CGContextRef& c, const CGRect& rect);
void CGContextAddRects(const CGContextRef& c, const CGRect* rects, std::size_t count);
void CGContextAddEllipseInRect(const CGContextRef& c, const CGRect& rect);
// clockwise as in CGPathAddArc (y-up sense).
void CGContextAddArc(const CGContextRef& c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                     int clockwise);
void CGContextAddArcToPoint(const CGContextRef& c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius);
void CGContextAddPath(const CGContextRef& c, const CGPathRef& path);
// The current path in the current user space.
CGPathRef CGContextCopyPath(const CGContextRef& c);
void CGContextReplacePathWithStrokedPath(const CGContextRef& c);
bool CGContextIsPathEmpty(const CGContextRef& c);
CGPoint CGContextGetPathCurrentPoint(const CGContextRef& c);
// Includes curve control points; CGRectNull for an empty path.
CGRect CGContextGetPathBoundingBox(const CGContextRef& c);
bool CGContextPathContainsPoint(const CGContextRef& c, CGPoint point, CGPathDrawingMode mode);

// ---- Painting ----------------------------------------------------------------------------

void CGContextDrawPath(const CGContextRef& c, CGPathDrawingMode mode);
void CGContextFillPath(const CGContextRef& c);
void CGContextEOFillPath(const CGContextRef& c);
void CGContextStrokePath(const CGContextRef& c);
// The rectangle functions leave the current path alone.
void CGContextFillRect(const CGContextRef& c, const CGRect& rect);
void CGContextFillRects(const CGContextRef& c, const CGRect* rects, std::size_t count);
void CGContextStrokeRect(const CGContextRef& c, const CGRect& rect);
void CGContextStrokeRectWithWidth(const CGContextRef& c, const CGRect& rect, CGFloat width);
// Makes the rectangle transparent (black in an opaque context), ignoring alpha, blend mode
// and shadow.
void CGContextClearRect(const CGContextRef& c, const CGRect& rect);
void CGContextFillEllipseInRect(const CGContextRef& c, const CGRect& rect);
void CGContextStrokeEllipseInRect(const CGContextRef& c, const CGRect& rect);
// Pairs of points, each pair one line.
void CGContextStrokeLineSegments(const CGContextRef& c, const CGPoint* points, std::size_t count);

void CGContextDrawImage(const CGContextRef& c, const CGRect& rect, const CGImageRef& image);
// The image repeated from the rectangle's origin over the whole clip, each tile rect-sized.
void CGContextDrawTiledImage(const CGContextRef& c, const CGRect& rect, const CGImageRef& image);
void CGContextDrawLinearGradient(const CGContextRef& c, const CGGradientRef& gradient, CGPoint start, CGPoint end,
                                 CGGradientDrawingOptions options);
void CGContextDrawRadialGradient(const CGContextRef& c, const CGGradientRef& gradient, CGPoint startCenter,
                                 CGFloat startRadius, CGPoint endCenter, CGFloat endRadius,
                                 CGGradientDrawingOptions options);

// ---- Clipping ----------------------------------------------------------------------------

void CGContextClip(const CGContextRef& c);
void CGContextEOClip(const CGContextRef& c);
void CGContextClipToRect(const CGContextRef& c, const CGRect& rect);
void CGContextClipToRects(const CGContextRef& c, const CGRect* rects, std::size_t count);
CGRect CGContextGetClipBoundingBox(const CGContextRef& c);

// ---- Transparency layers -----------------------------------------------------------------

// Drawing until the matching End goes into a separate layer with alpha 1, normal blending and
// no shadow; End composites the layer with the alpha, blend mode and shadow in force at Begin.
void CGContextBeginTransparencyLayer(const CGContextRef& c, const void* auxiliaryInfo);
void CGContextBeginTransparencyLayerWithRect(const CGContextRef& c, const CGRect& rect, const void* auxiliaryInfo);
void CGContextEndTransparencyLayer(const CGContextRef& c);

void CGContextFlush(const CGContextRef& c);
void CGContextSynchronize(const CGContextRef& c);

// Text state (the text system draws the glyphs).
void CGContextSetTextMatrix(const CGContextRef& c, const CGAffineTransform& t);
CGAffineTransform CGContextGetTextMatrix(const CGContextRef& c);
void CGContextSetTextPosition(const CGContextRef& c, CGFloat x, CGFloat y);
CGPoint CGContextGetTextPosition(const CGContextRef& c);
void CGContextSetTextDrawingMode(const CGContextRef& c, CGTextDrawingMode mode);

namespace platform {

// A context on a view-layer style canvas: size in points, scale pixels per point, y down.
// Opaque canvases have no alpha and start black; others start transparent. nullptr for an
// empty, non-finite or oversized canvas. The pixel size is size * scale rounded up (float
// noise below 1e-6 pixel is ignored).
CGContextRef makeImageContext(CGSize size, bool opaque, CGFloat scale);
// The scale such a canvas has (the screen's, or 1, for one that is not positive and finite),
// and its pixel size (false when makeImageContext would give nullptr).
CGFloat imageContextScale(CGFloat scale);
bool imageContextPixelSize(CGSize size, CGFloat scale, int& width, int& height);

// A context drawing into an existing ARGB32/RGB24 Cairo image surface (the host's window or
// screenshot surface), y down, `scale` pixels per point. The surface is referenced.
CGContextRef makeSurfaceContext(cairo_surface_t* surface, CGFloat scale);

// The line settings of the current state, and all of them at once (each checked as by its
// own setter).
StrokeStyle strokeStyle(const CGContextRef& c);
void setStrokeStyle(const CGContextRef& c, const StrokeStyle& style);

// A snapshot of the context's pixels as an image (top row first, scale 1).
CGImageRef contextImage(const CGContextRef& c);
// The same for a context that is drawn no more: when `c` is the last reference to an image
// context (makeImageContext), its pixels become the image's without a copy and the context is
// spent; otherwise a snapshot as above.
CGImageRef finishedContextImage(CGContextRef c);

// What a drawing callback paints with.
enum class PaintSource {
    Fill,    // the fill colour is set as the Cairo source before the callback
    Stroke,  // the stroke colour, plus the line width, caps, joins and dash
    Own,     // the callback sets its own source
};

// Runs a Cairo drawing callback as one drawing call of the context: alpha, blend mode, shadow
// and clip apply. The callback may run more than once (on scratch surfaces with the same
// matrix) and must only paint. `shape` paints the covered area for blend modes that need it
// (defaults to the callback itself).
void drawWithCairo(const CGContextRef& c, PaintSource source, const std::function<void(cairo_t*)>& paint,
                   const std::function<void(cairo_t*)>& shape = {});

// Replaces the rect (user space, within the clip) by what the context shows under it so far
// (the canvas with every open transparency layer over it), blurred by a Gaussian of sigma =
// blur / 2, blur in the context's starting user space as for shadows (GaussianBlur.h). What
// lies beyond the canvas repeats its edge. The current path stays.
void drawBlurredBackdrop(const CGContextRef& c, const CGRect& rect, CGFloat blur);

// Images drawn scaled are kept as drawn between frames (bounded in bytes, the least recently
// used going first); what is kept, and letting it all go (a low-memory warning).
struct ScaledImageCacheStats {
    std::size_t entries = 0;
    std::size_t bytes = 0;
};
ScaledImageCacheStats scaledImageCacheStats();
void clearScaledImageCache();

}  // namespace platform
