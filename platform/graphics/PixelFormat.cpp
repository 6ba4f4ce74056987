/*
 * Turns a bitmap's format parameters into a Layout and uses that Layout to convert single pixels.
 * layoutFor refuses what it cannot describe, and load and store then switch on the kind and, for
 * 32-bit pixels, on the alpha placement. Byte order is dealt with apart from channel order:
 * readWord and writeWord handle the first, the alpha switches the second. Straight alpha passes
 * through premultiply on loading and unpremultiply on storing, which can lose precision.
 */
#include "platform/graphics/PixelFormat.h"

#include <bit>

namespace platform::pixels {

namespace {
constexpr bool kNativeLittle = std::endian::native == std::endian::little;
}

CGColorSpaceModel Layout::colorModel() const {
    switch (kind) {
        case Kind::Gray8:
            return kCGColorSpaceModelMonochrome;
        case Kind::Alpha8:
            return kCGColorSpaceModelUnknown;
        default:
            return kCGColorSpaceModelRGB;
    }
}

bool Layout::hasAlpha() const {
    // Alpha-only falls under the default and counts as having alpha.
    switch (alpha) {
        case kCGImageAlphaNone:
        case kCGImageAlphaNoneSkipFirst:
        case kCGImageAlphaNoneSkipLast:
            return false;
        default:
            return true;
    }
}

bool Layout::cairoNative() const {
    if (kind == Kind::Alpha8) return true;
    // Cairo reads whole native words with alpha or padding in the top byte, so the stored byte
    // order must equal the host's and alpha-last layouts do not qualify. A single-byte Alpha8
    // pixel has no byte order to check.
    if (kind != Kind::RGBA32 || little != kNativeLittle) return false;
    return alpha == kCGImageAlphaPremultipliedFirst || alpha == kCGImageAlphaNoneSkipFirst;
}

std::optional<Layout> layoutFor(std::size_t bitsPerComponent, std::size_t bitsPerPixel, const CGColorSpaceRef& space,
                                CGBitmapInfo info, bool forContext) {
    if (bitsPerComponent != 8 || (info & kCGBitmapFloatComponents)) return std::nullopt;
    auto alpha = static_cast<CGImageAlphaInfo>(info & kCGBitmapAlphaInfoMask);
    std::uint32_t order = info & kCGBitmapByteOrderMask;
    Layout l;
    l.alpha = alpha;
    CGColorSpaceModel model = CGColorSpaceGetModel(space);
    if (alpha == kCGImageAlphaOnly) {
        // Alpha-only data has no colour to interpret, so a null space is accepted here, while the
        // grey and RGB cases below depend on the space's model.
        if (bitsPerPixel != 8 || (space && model != kCGColorSpaceModelUnknown)) return std::nullopt;
        l.kind = Layout::Kind::Alpha8;
        l.bytesPerPixel = 1;
        return l;
    }
    if (model == kCGColorSpaceModelMonochrome) {
        if (bitsPerPixel != 8 || alpha != kCGImageAlphaNone) return std::nullopt;
        l.kind = Layout::Kind::Gray8;
        l.bytesPerPixel = 1;
        return l;
    }
    if (model != kCGColorSpaceModelRGB) return std::nullopt;
    if (bitsPerPixel == 24) {
        if (forContext || alpha != kCGImageAlphaNone) return std::nullopt;
        l.kind = Layout::Kind::RGB24;
        l.bytesPerPixel = 3;
        return l;
    }
    if (bitsPerPixel != 32) return std::nullopt;
    switch (alpha) {
        case kCGImageAlphaPremultipliedFirst:
        case kCGImageAlphaPremultipliedLast:
        case kCGImageAlphaNoneSkipFirst:
        case kCGImageAlphaNoneSkipLast:
            break;
        case kCGImageAlphaFirst:
        case kCGImageAlphaLast:
            if (forContext) return std::nullopt;
            break;
        default:
            return std::nullopt;
    }
    // The default order is treated as big-endian. With premultiplied-first alpha that means bytes
    // A, R, G, B in memory, while 32Little means B, G, R, A.
    if (order == kCGBitmapByteOrder32Little) {
        l.little = true;
    } else if (order == kCGBitmapByteOrderDefault || order == kCGBitmapByteOrder32Big) {
        l.little = false;
    } else {
        return std::nullopt;
    }
    l.kind = Layout::Kind::RGBA32;
    return l;
}

std::uint32_t premultiply(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100. Alpha 255
    // leaves the channel unchanged, and no result exceeds alpha.
    auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return pack(a, mul(r), mul(g), mul(b));
}

void unpremultiply(std::uint32_t p, std::uint8_t out[4]) {
    std::uint32_t a = alphaOf(p);
    out[3] = static_cast<std::uint8_t>(a);
    if (a == 255) {  // opaque: nothing to divide
        out[0] = static_cast<std::uint8_t>(redOf(p));
        out[1] = static_cast<std::uint8_t>(greenOf(p));
        out[2] = static_cast<std::uint8_t>(blueOf(p));
        return;
    }
    // Zero alpha would divide by zero below, and the original colour cannot be recovered, so it
    // becomes black.
    if (a == 0) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    auto div = [a](std::uint32_t c) {
        // Half of alpha is added to round: 100 at alpha 128 gives 25564 / 128 = 199, so a 200
        // premultiplied earlier does not come back exactly. The cap handles colour above alpha:
        // 200 at alpha 100 would give 510.
        std::uint32_t v = (c * 255 + a / 2) / a;
        return static_cast<std::uint8_t>(v > 255 ? 255 : v);
    };
    out[0] = div(redOf(p));
    out[1] = div(greenOf(p));
    out[2] = div(blueOf(p));
}

namespace {

std::uint32_t readWord(const std::uint8_t* p, bool little) {
    if (little) {
        // Building the word by shifts gives the same value on any host and needs no aligned
        // pointer: bytes 11 22 33 44 (hex) become 0x44332211 here and 0x11223344 below.
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

void writeWord(std::uint32_t w, std::uint8_t* p, bool little) {
    if (little) {
        p[0] = std::uint8_t(w);
        p[1] = std::uint8_t(w >> 8);
        p[2] = std::uint8_t(w >> 16);
        p[3] = std::uint8_t(w >> 24);
    } else {
        p[0] = std::uint8_t(w >> 24);
        p[1] = std::uint8_t(w >> 16);
        p[2] = std::uint8_t(w >> 8);
        p[3] = std::uint8_t(w);
    }
}

// Premultiplied data may hold colour above alpha; keep it a valid pixel.
std::uint32_t clampPremultiplied(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    // With alpha 100, a red of 200 is lowered to 100.
    return pack(a, r > a ? a : r, g > a ? a : g, b > a ? a : b);
}

}  // namespace

std::uint32_t load(const Layout& l, const std::uint8_t* p) {
    switch (l.kind) {
        case Layout::Kind::Alpha8:
            // Only coverage is known, so the colour channels stay zero: 128 becomes 0x80000000.
            return std::uint32_t(p[0]) << 24;
        case Layout::Kind::Gray8:
            return pack(255, p[0], p[0], p[0]);
        case Layout::Kind::RGB24:
            return pack(255, p[0], p[1], p[2]);
        case Layout::Kind::RGBA32:
            break;
    }
    std::uint32_t w = readWord(p, l.little);
    // b0 to b3 run from the word's top byte down, with byte order already resolved, so alpha is b0
    // in the "first" layouts and b3 in the "last" ones.
    std::uint32_t b0 = w >> 24, b1 = (w >> 16) & 0xFF, b2 = (w >> 8) & 0xFF, b3 = w & 0xFF;
    switch (l.alpha) {
        case kCGImageAlphaPremultipliedFirst:
            return clampPremultiplied(b0, b1, b2, b3);
        case kCGImageAlphaPremultipliedLast:
            return clampPremultiplied(b3, b0, b1, b2);
        case kCGImageAlphaNoneSkipFirst:
            return pack(255, b1, b2, b3);
        case kCGImageAlphaNoneSkipLast:
            return pack(255, b0, b1, b2);
        case kCGImageAlphaFirst:
            return premultiply(std::uint8_t(b1), std::uint8_t(b2), std::uint8_t(b3), std::uint8_t(b0));
        case kCGImageAlphaLast:
            return premultiply(std::uint8_t(b0), std::uint8_t(b1), std::uint8_t(b2), std::uint8_t(b3));
        default:
            // layoutFor gives no 32-bit layout that reaches this; a Layout filled in by hand with
            // another alpha value reads as transparent black.
            return 0;
    }
}

// Layouts without alpha receive the premultiplied colour as it is, so a translucent pixel looks
// blended over black: white at alpha 128 is stored as 128 in each channel.
void store(const Layout& l, std::uint32_t px, std::uint8_t* p) {
    std::uint32_t a = alphaOf(px), r = redOf(px), g = greenOf(px), b = blueOf(px);
    switch (l.kind) {
        case Layout::Kind::Alpha8:
            p[0] = std::uint8_t(a);
            return;
        case Layout::Kind::Gray8:
            // The weights add up to 256, so the shift replaces a division and 128 rounds: white
            // gives 65408 >> 8 = 255, pure red 19763 >> 8 = 77.
            p[0] = std::uint8_t((77 * r + 150 * g + 29 * b + 128) >> 8);
            return;
        case Layout::Kind::RGB24:
            p[0] = std::uint8_t(r);
            p[1] = std::uint8_t(g);
            p[2] = std::uint8_t(b);
            return;
        case Layout::Kind::RGBA32:
            break;
    }
    std::uint32_t w = 0;
    switch (l.alpha) {
        case kCGImageAlphaPremultipliedFirst:
            // The working format already has this channel order, so only the byte order remains to
            // be applied.
            w = px;
            break;
        case kCGImageAlphaPremultipliedLast:
            w = (r << 24) | (g << 16) | (b << 8) | a;
            break;
        case kCGImageAlphaNoneSkipFirst:
            w = pack(255, r, g, b);
            break;
        case kCGImageAlphaNoneSkipLast:
            w = (r << 24) | (g << 16) | (b << 8) | 255;
            break;
        case kCGImageAlphaFirst:
        case kCGImageAlphaLast: {
            std::uint8_t s[4];
            // s holds r, g, b, a in that order, so alpha is s[3] in both arrangements below.
            unpremultiply(px, s);
            w = l.alpha == kCGImageAlphaFirst
                    ? pack(s[3], s[0], s[1], s[2])
                    : (std::uint32_t(s[0]) << 24) | (std::uint32_t(s[1]) << 16) | (std::uint32_t(s[2]) << 8) | s[3];
            break;
        }
        default:
            break;
    }
    writeWord(w, p, l.little);
}

}  // namespace platform::pixels
