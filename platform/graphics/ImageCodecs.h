#pragma once
// PNG (libpng) and JPEG (libjpeg-turbo) for images in the working pixel format.

#include <optional>

#include "platform/foundation/values/NSData.h"
#include "platform/graphics/CGImage.h"

namespace platform {

enum class ImageFormat { Unknown, PNG, JPEG };

// By signature.
ImageFormat sniffImageFormat(const NSData& data);

struct DecodedImage {
    CGImageRef image;
    int exifOrientation = 1;  // 1...8, 1 when absent or unreadable
};

// nullopt for anything that is not a complete PNG or JPEG.
std::optional<DecodedImage> decodeImage(const NSData& data);

// Straight RGBA (or RGB when opaque), 8 bits per channel.
std::optional<NSData> encodePNG(const CGImageRef& image);
// quality 1...100; exifOrientation other than 1 adds an Exif segment holding it.
std::optional<NSData> encodeJPEG(const CGImageRef& image, int quality, int exifOrientation);

// The Exif orientation of JPEG bytes (1 when absent).
int readExifOrientation(const NSData& jpeg);

}  // namespace platform
