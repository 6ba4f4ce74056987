// The context itself: its canvas, how one is made, and the bitmap accessors. What it draws
// lives beside it: CGContextRender (every drawing call's road), CGContextState, CGContextPath
// (paths and clipping), CGContextPaint (fills, strokes, gradients) and CGContextImage.
#include "platform/graphics/CGContext.h"

#include <cmath>
#include <cstring>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/CGContextImpl.h"
#include "platform/graphics/CGImage.h"

namespace pc = platform::cairo;
namespace px = platform::pixels;

// ---- Canvas ------------------------------------------------------------------------------

void CGContext::Impl::applyMatrix() {
    const CGAffineTransform& t = st.ctm;
    double det = platform::determinant(t);
    // Cairo puts a context into a lasting error state when it is given a matrix that cannot be
    // inverted. Such transforms are recorded in degenerate and replaced by the identity, so the
    // context still works once the transform is usable again. A NaN determinant passes the first
    // test and is caught by the last.
    degenerate = !(det != 0) || !pc::finite(t.a, t.b, t.c, t.d, t.tx, t.ty) || !std::isfinite(det);
    cairo_matrix_t m;
    if (degenerate) {
        cairo_matrix_init_identity(&m);
    } else {
        // Device space is y-up; Cairo's pixels are y-down: flip by the pixel height.
        cairo_matrix_init(&m, t.a, -t.b, t.c, -t.d, t.tx, height - t.ty);
    }
    // With a height of 100 and an identity transform, y = 0 maps to pixel coordinate 100 and y =
    // 100 maps to 0.
    cairo_set_matrix(cr.get(), &m);
}

void CGContext::Impl::pull() {
    // Only bitmap contexts have a separate pixel buffer that the caller can write to.
    if (kind != Kind::Bitmap) return;
    cairo_surface_t* s = surface.get();
    if (native) {
        // Cairo draws in the caller's memory here, so nothing is copied; Cairo only has to be told
        // that the pixels may have changed.
        cairo_surface_mark_dirty(s);
        return;
    }
    // Cairo must finish pending drawing before its pixels are touched directly, and mark_dirty
    // must follow the writes.
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    bool a8 = cairo_image_surface_get_format(s) == CAIRO_FORMAT_A8;
    for (int y = 0; y < height; ++y) {
        // The two buffers may have different row lengths, so both row starts are worked out from
        // their own stride. Widening before the multiplication keeps large offsets from
        // overflowing int.
        const std::uint8_t* src = data + static_cast<std::size_t>(y) * bytesPerRow;
        unsigned char* row = dst + static_cast<std::ptrdiff_t>(y) * stride;
        if (a8) {
            // One byte per pixel on both sides; only width bytes are copied, and the padding at
            // the end of the row is left alone.
            std::memcpy(row, src, static_cast<std::size_t>(width));
            continue;
        }
        auto* out = reinterpret_cast<std::uint32_t*>(row);
        for (int x = 0; x < width; ++x) out[x] = px::load(*layout, src + x * layout->bytesPerPixel);
    }
    cairo_surface_mark_dirty(s);
}

// The counterpart of pull: it finishes Cairo's drawing for any kind of context, then converts the
// pixels back into the bitmap's own layout when Cairo works on a separate surface.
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
            // The top byte of an RGB24 word is undefined, so it is set to full alpha before the
            // layout sees it.
            std::uint32_t p = rgb24 ? (in[x] | 0xFF000000u) : in[x];
            px::store(*layout, p, dst + x * layout->bytesPerPixel);
        }
    }
}

CGImageRef CGContext::Impl::snapshot() {
    // Picks up bytes the caller wrote straight into the bitmap. For a converted bitmap this
    // reloads the surface from data, so drawing must already have been pushed there to appear in
    // the image.
    pull();
    cairo_surface_t* s = surface.get();
    cairo_surface_flush(s);
    const unsigned char* src = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    cairo_format_t f = cairo_image_surface_get_format(s);
    // Layout is set only for bitmap contexts; for the others the surface format alone decides.
    const bool isOpaque = f == CAIRO_FORMAT_RGB24 || (layout && !layout->hasAlpha());
    // Copied row by row into reserved space: a sized vector would zero-fill megabytes only to
    // overwrite them.
    platform::PixelWords out;
    out.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = src + static_cast<std::ptrdiff_t>(y) * stride;
        if (f == CAIRO_FORMAT_A8) {
            // A mask byte becomes the alpha of a black pixel: 0x80 turns into 0x80000000.
            for (int x = 0; x < width; ++x) out.push_back(std::uint32_t(row[x]) << 24 | (isOpaque ? 0xFF000000u : 0u));
            continue;
        }
        const auto* words = reinterpret_cast<const std::uint32_t*>(row);
        const std::size_t start = out.size();
        // Takes exactly width words from the row, so stride padding does not reach the image.
        out.insert(out.end(), words, words + width);
        if (isOpaque) {
            for (std::size_t i = start; i < out.size(); ++i) out[i] |= 0xFF000000u;
        }
    }
    return std::make_shared<CGImage>(width, height, std::move(out), isOpaque);
}

// Moves the canvas into the image without copying it. Afterwards the context has neither a surface
// nor a Cairo context, so it must not be drawn on or asked for its pixels again.
CGImageRef CGContext::Impl::takeCanvas() {
    cairo_surface_flush(surface.get());
    const bool isOpaque = cairo_image_surface_get_format(surface.get()) == CAIRO_FORMAT_RGB24;
    // Cairo lets go of the pixels before they move.
    cr.reset();
    surface.reset();
    platform::PixelWords pixels = std::move(canvas);
    // A moved-from container may hold anything valid, so clearing it makes the canvas definitely
    // empty.
    canvas.clear();
    // The unused byte of an opaque canvas is undefined; images keep it at full alpha.
    if (isOpaque) {
        for (auto& p : pixels) p |= 0xFF000000u;
    }
    return std::make_shared<CGImage>(width, height, std::move(pixels), isOpaque);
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
// The text matrix sits beside st while the text drawing mode is inside it, so replacing st changes
// the mode but leaves the matrix as it is.
CGAffineTransform CGContext::textMatrix() const { return impl_->textMatrix; }
void CGContext::setTextMatrix(const CGAffineTransform& t) { impl_->textMatrix = t; }
CGTextDrawingMode CGContext::textDrawingMode() const { return impl_->st.textMode; }
void CGContext::setTextDrawingMode(CGTextDrawingMode mode) { impl_->st.textMode = mode; }

namespace {

CGContextRef wrap(std::unique_ptr<CGContext::Impl> impl) {
    // cairo_create does not return null on failure; it returns a context that carries an error
    // status, so the status is what has to be tested.
    if (cairo_status(impl->cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    // Drawing starts from the base transform. Bitmap creation leaves base at its default, while
    // image and surface contexts set it before calling here.
    impl->st.ctm = impl->base;
    impl->applyMatrix();
    return std::make_shared<CGContext>(std::move(impl));
}

// Limits one side, not the area. It also keeps the row length of a 32-bit canvas well within int:
// 32767 * 4 = 131068.
constexpr int kMaxPixels = 32767;

}  // namespace

// ---- Creation ----------------------------------------------------------------------------

CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                                   std::size_t bytesPerRow, const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo) {
    if (width == 0 || height == 0 || width > kMaxPixels || height > kMaxPixels) return nullptr;
    std::size_t bpp = 32;
    auto alpha = static_cast<CGImageAlphaInfo>(bitmapInfo & kCGBitmapAlphaInfoMask);
    // Alpha-only and grey bitmaps use one byte per pixel, and the rest use four.
    if (alpha == kCGImageAlphaOnly || CGColorSpaceGetModel(space) == kCGColorSpaceModelMonochrome) bpp = 8;
    auto layout = px::layoutFor(bitsPerComponent, bpp, space, bitmapInfo, true);
    if (!layout) return nullptr;
    std::size_t minRow = width * layout->bytesPerPixel;
    // A row length of 0 asks for one to be chosen: the smallest multiple of 4 that fits. Five
    // one-byte pixels need 5 bytes and get 8.
    if (bytesPerRow == 0) bytesPerRow = (minRow + 3) / 4 * 4;
    // A shorter row would make neighbouring rows overlap.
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
        // The memory is borrowed, not copied, so the caller must keep bytesPerRow * height bytes
        // alive for as long as the context uses them.
        impl->data = static_cast<std::uint8_t*>(data);
    } else {
        // The context's own buffer starts at zero. Since data points into it, it must not be
        // resized afterwards.
        impl->owned.assign(bytesPerRow * height, 0);
        impl->data = impl->owned.data();
    }
    // Cairo can draw directly in this memory only when the pixel layout is one of its own and the
    // stride is a multiple of 4. Otherwise it gets a surface of its own, and pull and push convert
    // between the two.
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
    // Loads what the caller's buffer already holds, so the first drawing lands on top of it rather
    // than on a blank surface. It goes through ctx because impl has been moved from.
    if (ctx) ctx->impl().pull();
    return ctx;
}

namespace platform {

CGFloat imageContextScale(CGFloat scale) {
    // Written as a negated comparison so that NaN is rejected too. An unusable request falls back
    // to the screen scale, and an unusable screen scale falls back to 1.
    if (!(scale > 0) || !std::isfinite(scale)) scale = settings().screenScale;
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    return scale;
}

bool imageContextPixelSize(CGSize size, CGFloat scale, int& width, int& height) {
    scale = imageContextScale(scale);
    if (!cairo::finite(size.width, size.height) || size.width <= 0 || size.height <= 0) return false;
    // Partial pixels round up, so 10.5 becomes 11. The small allowance stops rounding noise from
    // adding a pixel: 100.0000005 stays 100.
    double pw = std::ceil(size.width * scale - 1e-6), ph = std::ceil(size.height * scale - 1e-6);
    // The allowance can bring a minute size down to zero pixels, which is refused here. width and
    // height are written only on success.
    if (pw < 1 || ph < 1 || pw > kMaxPixels || ph > kMaxPixels) return false;
    width = static_cast<int>(pw);
    height = static_cast<int>(ph);
    return true;
}

CGContextRef makeImageContext(CGSize size, bool opaque, CGFloat scale) {
    // Settled before use so that the pixel size, the stored scale and the base transform agree;
    // the size helper leaves an already valid scale unchanged.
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
    // The surface points into canvas, so canvas must not be resized or released while the surface
    // exists.
    impl->surface.reset(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(impl->canvas.data()),
                                                            opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                            impl->width, impl->height, impl->width * 4));
    if (cairo_surface_status(impl->surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    impl->cr.reset(cairo_create(impl->surface.get()));
    // Gives callers a y-down system measured in points. With scale 2 and 200 pixel rows, (0, 0)
    // maps to device y = 200, and the flip in applyMatrix turns that into pixel row 0.
    impl->base = {scale, 0, 0, -scale, 0, static_cast<CGFloat>(ph)};
    return wrap(std::move(impl));
}

CGContextRef makeSurfaceContext(cairo_surface_t* surface, CGFloat scale) {
    // Other surface types have no pixel memory for the image accessors used here to read.
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    auto impl = std::make_unique<CGContext::Impl>();
    impl->kind = CGContext::Kind::Surface;
    impl->width = cairo_image_surface_get_width(surface);
    impl->height = cairo_image_surface_get_height(surface);
    impl->scale = scale;
    impl->opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    // Takes a reference of its own, so the caller still owns, and must release, the one it passed.
    impl->surface.reset(cairo_surface_reference(surface));
    impl->cr.reset(cairo_create(surface));
    impl->base = {scale, 0, 0, -scale, 0, static_cast<CGFloat>(impl->height)};
    return wrap(std::move(impl));
}

CGImageRef contextImage(const CGContextRef& c) { return c ? c->impl().snapshot() : nullptr; }

CGImageRef finishedContextImage(CGContextRef c) {
    if (!c) return nullptr;
    // The pixels can be moved out only if nobody else holds the context. The parameter is taken by
    // value, so the caller has to move its handle in; passing a copy makes the count at least 2
    // and leads to a snapshot. Bitmap and surface contexts have no canvas and are copied as well.
    if (c.use_count() != 1 || c->impl().canvas.empty()) return contextImage(c);
    return c->impl().takeCanvas();
}

}  // namespace platform

void* CGBitmapContextGetData(const CGContextRef& c) {
    if (!c || c->kind() != CGContext::Kind::Bitmap) return nullptr;
    // Brings a converted bitmap up to date before its memory is handed out. The pointer belongs to
    // the caller's buffer or to the context, so it must not be freed through this result.
    c->impl().push();
    return c->impl().data;
}

std::size_t CGBitmapContextGetWidth(const CGContextRef& c) { return c ? c->pixelWidth() : 0; }
std::size_t CGBitmapContextGetHeight(const CGContextRef& c) { return c ? c->pixelHeight() : 0; }

std::size_t CGBitmapContextGetBytesPerRow(const CGContextRef& c) {
    if (!c) return 0;
    if (c->kind() == CGContext::Kind::Bitmap) return c->impl().bytesPerRow;
    // Without a caller-chosen row length, the answer is the stride Cairo uses for the surface.
    return static_cast<std::size_t>(cairo_image_surface_get_stride(c->impl().surface.get()));
}

std::size_t CGBitmapContextGetBitsPerComponent(const CGContextRef& c) { return c ? 8 : 0; }

std::size_t CGBitmapContextGetBitsPerPixel(const CGContextRef& c) {
    if (!c) return 0;
    // Image and surface contexts have no layout and report 32 bits.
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
    // Describes Cairo's 32-bit words, which hold alpha, or an unused byte, in the top bits in the
    // machine's own byte order.
    return (c->opaque() ? kCGImageAlphaNoneSkipFirst : kCGImageAlphaPremultipliedFirst) | kCGBitmapByteOrder32Host;
}

CGImageAlphaInfo CGBitmapContextGetAlphaInfo(const CGContextRef& c) {
    return static_cast<CGImageAlphaInfo>(CGBitmapContextGetBitmapInfo(c) & kCGBitmapAlphaInfoMask);
}

CGImageRef CGBitmapContextCreateImage(const CGContextRef& c) { return platform::contextImage(c); }

void CGContextFlush(const CGContextRef& c) {
    // For a converted bitmap this also writes the drawing into the caller's memory, so the caller
    // can read its buffer afterwards.
    if (c) c->impl().push();
}

void CGContextSynchronize(const CGContextRef& c) { CGContextFlush(c); }
