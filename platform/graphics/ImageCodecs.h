#pragma once
// PNG (libpng) and JPEG (libjpeg-turbo) for images in the working pixel format.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/foundation/values/NSData.h"
#include "platform/graphics/CGImage.h"

namespace platform {

enum class ImageFormat { Unknown, PNG, JPEG };

// The largest image decoded, read from the header before any pixel memory is taken: a side
// of 16384 (a long panorama) and 48 Mi pixels (a 48-megapixel camera photo; 192 MiB of
// pixels). Larger images are refused as undecodable.
inline constexpr std::uint64_t kMaximumImageSide = 16384;
inline constexpr std::uint64_t kMaximumImagePixels = 48ull * 1024 * 1024;

// The most scans a JPEG may have. libjpeg's standard progression writes 10 for a colour image
// (6 for grey), and mozjpeg's scan search picks its scans from 64 candidates; every scan is a
// pass over the whole image, so a file that repeats one scan thousands of times would cost a
// core for tens of seconds. A file with more scans is refused as undecodable.
inline constexpr int kMaximumJpegScans = 64;

// By signature.
ImageFormat sniffImageFormat(const NSData& data);

struct DecodedImage {
    CGImageRef image;
    int exifOrientation = 1;  // 1...8, 1 when absent or unreadable
    // The picture's own size in pixels, as stored (before any orientation); image is smaller
    // when the decode was bounded.
    int sourceWidth = 0;
    int sourceHeight = 0;
};

// The longest side a picture is ever decoded to: what a full-screen viewer may zoom into.
inline constexpr int kFullPictureSide = 4096;

// How large a decode may come out, so that a picture costs the pixels it is shown with rather
// than the pixels it was made with.
struct DecodeBounds {
    // The pixels of the view the picture fills, as displayed (0 x 0: no view, only the long
    // side bounds it).
    int viewWidth = 0;
    int viewHeight = 0;
    // The view shows the whole picture inside it (aspect fit) rather than filling it: the
    // decode then only needs to fit the view.
    bool aspectFit = false;
    // The longest side of the decode.
    int maximumSide = kFullPictureSide;
};

// The size a width x height picture (as displayed) decodes to within the bounds: scaled with
// its aspect kept to the smallest size that still covers the view (so an aspect-filled view
// has every pixel it shows; with aspectFit, the largest that fits in it), never larger than
// the picture itself and never longer than maximumSide; at least 1 x 1.
struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
PixelSize boundedDecodeSize(int width, int height, const DecodeBounds& bounds);

// A PNG stored interlaced arrives in passes over the whole picture, so a bounded decode of
// one needs the whole picture first; past this many pixels such a picture is refused.
inline constexpr std::uint64_t kMaximumInterlacedScaledPixels = 16ull * 1024 * 1024;

// nullopt for anything that is not a complete PNG or JPEG within the limits above: a file
// that ends early or whose data is damaged is no image (the phone would show part of it).
std::optional<DecodedImage> decodeImage(const NSData& data);
// The same, decoded no larger than the bounds allow: JPEG through the codec's own scaled
// decoding, PNG a band of rows at a time, each band averaged down as it arrives, so the
// full-size pixels never exist at once (interlaced PNGs excepted, see above).
std::optional<DecodedImage> decodeImage(const NSData& data, const DecodeBounds& bounds);
// About the most memory decodeImage(data, bounds) takes for its pixels (the picture it makes
// and what it passes through), read from the header alone; 0 for bytes it would refuse before
// taking any (no PNG or JPEG, or past the limits above). For counting decodes before they run.
std::size_t decodeMemoryCost(const NSData& data, const DecodeBounds& bounds);
// How many images decodeImage has decoded since the start (any thread); benchmarks read it to
// show that a warm screen decodes nothing.
std::size_t decodedImageCount();

// How hard the PNG encoder compresses. Fast (zlib's fastest run-length mode, no filter, rows
// compressed on several threads) is for screenshots, which are written once and read by
// people and tests; Default is zlib's default, for data the app keeps or sends.
enum class PNGCompression { Default, Fast };

// Straight RGBA (or RGB when opaque), 8 bits per channel.
std::optional<NSData> encodePNG(const CGImageRef& image, PNGCompression compression = PNGCompression::Default);
// quality 1...100; exifOrientation other than 1 adds an Exif segment holding it.
std::optional<NSData> encodeJPEG(const CGImageRef& image, int quality, int exifOrientation);

// The Exif orientation of JPEG bytes (1 when absent).
int readExifOrientation(const NSData& jpeg);

}  // namespace platform
