/*
 * Implements bitmap images whose 32-bit words are either supplied at construction or painted on
 * demand from a stored drawing. For a drawn image, pixels() and cairoSurface() both go through
 * paint(), which runs the painter under a once flag and then sets painted_, the flag
 * pendingDrawing() reads. The free functions report the storage layout, crop, copy, import and
 * hash; those that read pixel values trigger that painting, while size queries do not.
 */
#include "platform/graphics/CGImage.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

#include "platform/graphics/PixelFormat.h"

CGDataProviderRef CGDataProviderCreateWithCFData(const NSData& data) { return std::make_shared<CGDataProvider>(data); }

NSData CGDataProviderCopyData(const CGDataProviderRef& provider) { return provider ? provider->data() : NSData(); }

CGImage::CGImage(int width, int height, platform::PixelWords pixels, bool opaque)
    : width_(width), height_(height), opaque_(opaque), pixels_(std::move(pixels)) {
    // Forces the buffer to exactly width * height words, which the row arithmetic relies on. The
    // cast makes the multiplication run in size_t instead of int.
    pixels_.resize(static_cast<std::size_t>(width_) * height_);
}

CGImage::~CGImage() {
    // The surface borrows the words of pixels_, and this body runs before the members are
    // destroyed, so the surface goes first.
    if (surface_) cairo_surface_destroy(surface_);
}

std::shared_ptr<CGImage> CGImage::drawnImage(CGSize size, CGFloat scale, bool opaque, Painter painter) {
    scale = platform::imageContextScale(scale);
    int width = 0, height = 0;
    if (!painter || !platform::imageContextPixelSize(size, scale, width, height)) return nullptr;
    // Constructed as 0 by 0 so that no pixel buffer is sized yet; the real dimensions are set
    // afterwards and paint() provides the words.
    auto image = std::make_shared<CGImage>(0, 0, platform::PixelWords(), opaque);
    image->width_ = width;
    image->height_ = height;
    image->drawing_ = std::make_shared<const Drawing>(Drawing{size, scale, std::move(painter)});
    return image;
}

const CGImage::Drawing* CGImage::pendingDrawing() const {
    // drawing_ stays set after painting, so painted_ decides. The acquire load pairs with the
    // release store in paint(): a thread that sees true also sees the finished pixels.
    return drawing_ && !painted_.load(std::memory_order_acquire) ? drawing_.get() : nullptr;
}

void CGImage::paint() const {
    // Concurrent callers wait here until the first has finished. The painter must not ask for this
    // image's own pixels, as that would enter the same once flag again.
    std::call_once(paintOnce_, [this] {
        if (auto context = platform::makeImageContext(drawing_->size, opaque_, drawing_->scale)) {
            drawing_->painter(context);
            auto image = platform::finishedContextImage(std::move(context));
            // Takes over the finished image's buffer instead of copying it, provided no other
            // reference to that image exists.
            pixels_ = reclaimPixels(image);
        }
        // Gives the buffer its full size even when no context was made or no buffer could be
        // taken, so indexing by width and height still holds.
        pixels_.resize(static_cast<std::size_t>(width_) * height_);
        // Must stay last, because it announces that pixels_ is complete.
        painted_.store(true, std::memory_order_release);
    });
}

platform::PixelWords CGImage::reclaimPixels(std::shared_ptr<CGImage>& image) {
    // Moving the words out of a shared image would change it under its other holders.
    if (!image || image.use_count() != 1) return {};
    image->pixels();  // a drawn image is painted first
    platform::PixelWords pixels = std::move(image->pixels_);
    image.reset();
    return pixels;
}

cairo_surface_t* CGImage::cairoSurface() const {
    // Painting replaces the buffer of pixels_, so it has to happen before the surface captures the
    // data pointer.
    if (drawing_) paint();
    std::call_once(surfaceOnce_, [this] {
        // Cairo only reads from a surface used as a source; the pixels stay immutable.
        auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels_.data()));
        // RGB24 has the same 32-bit words but ignores the top byte, which suits opaque images.
        // Rows are packed, hence a stride of width * 4.
        surface_ = cairo_image_surface_create_for_data(data, opaque_ ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width_,
                                                       height_, width_ * 4);
    });
    return surface_;
}

std::size_t CGImageGetWidth(const CGImageRef& image) { return image ? image->width() : 0; }
std::size_t CGImageGetHeight(const CGImageRef& image) { return image ? image->height() : 0; }
std::size_t CGImageGetBitsPerComponent(const CGImageRef& image) { return image ? 8 : 0; }
std::size_t CGImageGetBitsPerPixel(const CGImageRef& image) { return image ? 32 : 0; }
std::size_t CGImageGetBytesPerRow(const CGImageRef& image) {
    return image ? static_cast<std::size_t>(image->width()) * 4 : 0;
}
CGColorSpaceRef CGImageGetColorSpace(const CGImageRef& image) {
    return image ? CGColorSpaceCreateDeviceRGB() : nullptr;
}
CGImageAlphaInfo CGImageGetAlphaInfo(const CGImageRef& image) {
    if (!image) return kCGImageAlphaNone;
    return image->opaque() ? kCGImageAlphaNoneSkipFirst : kCGImageAlphaPremultipliedFirst;
}
CGBitmapInfo CGImageGetBitmapInfo(const CGImageRef& image) {
    if (!image) return 0;
    return CGImageGetAlphaInfo(image) | kCGBitmapByteOrder32Host;
}

CGDataProviderRef CGImageGetDataProvider(const CGImageRef& image) {
    if (!image) return nullptr;
    const auto& px = image->pixels();
    return std::make_shared<CGDataProvider>(NSData(px.data(), px.size() * 4));
}

CGImageRef CGImageCreateWithImageInRect(const CGImageRef& image, const CGRect& rect) {
    if (!image) return nullptr;
    // Rounding outwards comes before clipping: x from 0.5 to 10.5 on an image 8 wide becomes 0 to
    // 11, then 0 to 8. Clipping also bounds the values before the casts to int.
    CGRect r = CGRectIntersection(CGRectIntegral(rect), CGRectMake(0, 0, image->width(), image->height()));
    if (CGRectIsEmpty(r)) return nullptr;
    int x0 = static_cast<int>(r.origin.x), y0 = static_cast<int>(r.origin.y);
    int w = static_cast<int>(r.size.width), h = static_cast<int>(r.size.height);
    platform::PixelWords out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        // Copies one row at a time, since the source stride is the full image width: with width
        // 100, x0 = 10 and y0 = 2 the first word is 210.
        std::memcpy(&out[static_cast<std::size_t>(y) * w],
                    &image->pixels()[(y0 + y) * std::size_t(image->width()) + x0], static_cast<std::size_t>(w) * 4);
    }
    return std::make_shared<CGImage>(w, h, std::move(out), image->opaque());
}

CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent, std::size_t bitsPerPixel,
                         std::size_t bytesPerRow, const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo,
                         const CGDataProviderRef& provider, const CGFloat*, bool, int) {
    if (!provider || width == 0 || height == 0 || width > 32767 || height > 32767) return nullptr;
    auto layout = platform::pixels::layoutFor(bitsPerComponent, bitsPerPixel, space, bitmapInfo, false);
    if (!layout) return nullptr;
    // Rows may carry padding but must not overlap.
    if (bytesPerRow < width * layout->bytesPerPixel) return nullptr;
    const NSData& data = provider->data();
    // The last row needs only its used bytes: 3 rows of 10 four-byte pixels at a stride of 64 need
    // 2 * 64 + 40 = 168, not 192.
    if (data.length() < bytesPerRow * (height - 1) + width * layout->bytesPerPixel) return nullptr;
    platform::PixelWords px(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = data.bytes() + y * bytesPerRow;
        for (std::size_t x = 0; x < width; ++x)
            px[y * width + x] = platform::pixels::load(*layout, row + x * layout->bytesPerPixel);
    }
    // A layout without alpha makes the new image opaque.
    return std::make_shared<CGImage>(static_cast<int>(width), static_cast<int>(height), std::move(px),
                                     !layout->hasAlpha());
}

CGImageRef CGImageCreateCopy(const CGImageRef& image) {
    if (!image) return nullptr;
    // Reading pixels() paints a drawn image first, so the copy holds finished words and no pending
    // drawing.
    return std::make_shared<CGImage>(image->width(), image->height(), image->pixels(), image->opaque());
}

namespace platform {

PixelRGBA pixelAt(const CGImageRef& image, int x, int y) {
    if (!image || x < 0 || y < 0 || x >= image->width() || y >= image->height()) return {};
    std::uint8_t s[4];
    // Stored words are premultiplied, so they are converted back to straight components here.
    pixels::unpremultiply(image->pixel(x, y), s);
    return {s[0], s[1], s[2], s[3]};
}

std::uint64_t contentHash(const CGImageRef& image) {
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&h](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Bytes are taken by shifting from the low end, so the result does not depend on the
            // machine's byte order.
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    if (!image) return h;
    // Mixing in the size separates a 2 by 3 image from a 3 by 2 one with the same words. The
    // opaque flag is not part of the hash.
    mix(static_cast<std::uint32_t>(image->width()));
    mix(static_cast<std::uint32_t>(image->height()));
    for (std::uint32_t p : image->pixels()) mix(p);
    return h;
}

CGImageRef makeSolidImage(int width, int height, PixelRGBA c) {
    if (width <= 0 || height <= 0) return nullptr;
    // One premultiplied word fills the whole image, and only an alpha of 255 marks it opaque.
    std::uint32_t p = pixels::premultiply(c.r, c.g, c.b, c.a);
    return std::make_shared<CGImage>(width, height, platform::PixelWords(std::size_t(width) * height, p),
                                     c.a == 255);
}

}  // namespace platform
