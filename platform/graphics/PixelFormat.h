#pragma once
// Pixel layouts of bitmaps and their conversion to and from the working format
// (premultiplied ARGB32 in a native 32-bit word, Cairo's CAIRO_FORMAT_ARGB32).

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/graphics/CGColorSpace.h"
#include "platform/graphics/CGContext.h"

namespace platform::pixels {

struct Layout {
    enum class Kind { RGBA32, RGB24, Gray8, Alpha8 };
    Kind kind = Kind::RGBA32;
    CGImageAlphaInfo alpha = kCGImageAlphaPremultipliedFirst;
    bool little = true;  // 32-bit words stored little-endian
    std::size_t bytesPerPixel = 4;
    std::size_t bitsPerComponent = 8;
    CGColorSpaceModel colorModel() const;
    bool hasAlpha() const;
    // The layout is Cairo's own ARGB32 (or RGB24 / A8) in native byte order.
    bool cairoNative() const;
};

// The layout for these parameters, or nullopt when unsupported. Contexts accept only
// premultiplied or skipped alpha; images also accept straight alpha and 24-bit RGB.
std::optional<Layout> layoutFor(std::size_t bitsPerComponent, std::size_t bitsPerPixel, const CGColorSpaceRef& space,
                                CGBitmapInfo info, bool forContext);

// One pixel to the working format and back.
std::uint32_t load(const Layout& layout, const std::uint8_t* p);
void store(const Layout& layout, std::uint32_t argb, std::uint8_t* p);

std::uint32_t premultiply(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// Straight r, g, b, a of a working-format pixel.
void unpremultiply(std::uint32_t argb, std::uint8_t out[4]);

inline std::uint8_t alphaOf(std::uint32_t p) { return static_cast<std::uint8_t>(p >> 24); }
inline std::uint8_t redOf(std::uint32_t p) { return static_cast<std::uint8_t>(p >> 16); }
inline std::uint8_t greenOf(std::uint32_t p) { return static_cast<std::uint8_t>(p >> 8); }
inline std::uint8_t blueOf(std::uint32_t p) { return static_cast<std::uint8_t>(p); }
inline std::uint32_t pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace platform::pixels
