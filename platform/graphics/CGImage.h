#pragma once
// Immutable bitmaps. Pixels are stored in the working format of this layer (premultiplied
// ARGB32 in native 32-bit words, top row first, rows of width * 4 bytes; see CGContext.h), and
// the CGImageGet... queries describe exactly that storage: 8 bits per component, 32 bits per
// pixel, device RGB, kCGImageAlphaPremultipliedFirst (kCGImageAlphaNoneSkipFirst for an opaque
// image) | kCGBitmapByteOrder32Little on little-endian machines.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/values/NSData.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/PixelMemory.h"

class CGDataProvider : public NSObject {
public:
    explicit CGDataProvider(NSData data) : data_(std::move(data)) {}
    const NSData& data() const { return data_; }

private:
    NSData data_;
};

using CGDataProviderRef = std::shared_ptr<CGDataProvider>;

CGDataProviderRef CGDataProviderCreateWithCFData(const NSData& data);
// A copy of the provider's bytes (empty for a null provider).
NSData CGDataProviderCopyData(const CGDataProviderRef& provider);

class CGImage : public NSObject {
public:
    // pixels: width * height premultiplied ARGB32 words, top row first.
    CGImage(int width, int height, platform::PixelWords pixels, bool opaque);
    ~CGImage() override;

    // Paints a drawn image into a context whose user space is the image in points, y down.
    using Painter = std::function<void(const CGContextRef& context)>;
    struct Drawing {
        CGSize size;
        CGFloat scale = 1;
        Painter painter;
    };
    // An image of `size` points at `scale` pixels per point (its pixel size as an image context
    // of that size would have) whose pixels are painted the first time they are needed. Drawn
    // 1:1 into a context before that (CGContextDrawImage), it is painted there directly, with
    // the same result and without pixels of its own; so an image that is only shown costs
    // only its drawing. nullptr for a size an image context refuses.
    static std::shared_ptr<CGImage> drawnImage(CGSize size, CGFloat scale, bool opaque, Painter painter);

    int width() const { return width_; }
    int height() const { return height_; }
    bool opaque() const { return opaque_; }
    const platform::PixelWords& pixels() const {
        if (drawing_) paint();
        return pixels_;
    }
    std::uint32_t pixel(int x, int y) const { return pixels()[static_cast<std::size_t>(y) * width_ + x]; }
    // The drawing of a drawn image whose pixels were not needed yet; nullptr otherwise.
    const Drawing* pendingDrawing() const;

    // A Cairo surface over the pixels (owned by the image; never draw into it).
    cairo_surface_t* cairoSurface() const;

    // The pixel buffer of an image that nobody else holds, for reuse; the image is released.
    // Empty (and the image left alone) while another reference exists.
    static platform::PixelWords reclaimPixels(std::shared_ptr<CGImage>& image);

private:
    // Makes the pixels of a drawn image (once).
    void paint() const;

    int width_;
    int height_;
    bool opaque_;
    mutable platform::PixelWords pixels_;
    std::shared_ptr<const Drawing> drawing_;
    mutable std::once_flag paintOnce_;
    mutable std::atomic<bool> painted_{false};
    mutable std::once_flag surfaceOnce_;
    mutable cairo_surface_t* surface_ = nullptr;
};

std::size_t CGImageGetWidth(const CGImageRef& image);
std::size_t CGImageGetHeight(const CGImageRef& image);
std::size_t CGImageGetBitsPerComponent(const CGImageRef& image);
std::size_t CGImageGetBitsPerPixel(const CGImageRef& image);
std::size_t CGImageGetBytesPerRow(const CGImageRef& image);
CGColorSpaceRef CGImageGetColorSpace(const CGImageRef& image);
CGBitmapInfo CGImageGetBitmapInfo(const CGImageRef& image);
CGImageAlphaInfo CGImageGetAlphaInfo(const CGImageRef& image);
// The stored pixel bytes, in the layout the queries above describe.
CGDataProviderRef CGImageGetDataProvider(const CGImageRef& image);

// The part of the image inside rect (pixels, top-left origin): the rectangle is made integral
// and clamped to the image; nullptr when nothing is left.
CGImageRef CGImageCreateWithImageInRect(const CGImageRef& image, const CGRect& rect);
// An image from bytes in any layout a bitmap context accepts, plus straight alpha and 24-bit
// RGB. decode, shouldInterpolate and intent are accepted and ignored. nullptr on bad input.
CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent, std::size_t bitsPerPixel,
                         std::size_t bytesPerRow, const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo,
                         const CGDataProviderRef& provider, const CGFloat* decode, bool shouldInterpolate, int intent);
CGImageRef CGImageCreateCopy(const CGImageRef& image);

namespace platform {

// A pixel with straight (un-premultiplied) components.
struct PixelRGBA {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const PixelRGBA&, const PixelRGBA&) = default;
};

// The pixel at (x, y), top-left origin; transparent black outside the image.
PixelRGBA pixelAt(const CGImageRef& image, int x, int y);

// A hash of the size and pixels (FNV-1a, 64 bits): equal images hash equal.
std::uint64_t contentHash(const CGImageRef& image);

// An image of one colour (straight components).
CGImageRef makeSolidImage(int width, int height, PixelRGBA color);

}  // namespace platform
