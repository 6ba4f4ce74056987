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
};

// nullopt for anything that is not a complete PNG or JPEG within the limits above: a file
// that ends early or whose data is damaged is no image (the phone would show part of it).
std::optional<DecodedImage> decodeImage(const NSData& data);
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
