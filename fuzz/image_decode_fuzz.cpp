// Arbitrary bytes as an image file (PNG, JPEG with its Exif segment), as downloads and the
// image cache hand them to the decoder. Besides crashes and sanitizer reports it stops on an
// image outside the decoder's limits or whose pixels do not match its size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/foundation/logging/Log.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/UIImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::log::setLevel(platform::log::Level::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const NSData bytes(data, size);
    const int orientation = platform::readExifOrientation(bytes);
    if (orientation < 1 || orientation > 8) std::abort();
    if (auto decoded = platform::decodeImage(bytes)) {
        const auto& image = decoded->image;
        if (!image || image->width() <= 0 || image->height() <= 0 ||
            static_cast<std::uint64_t>(image->width()) > platform::kMaximumImageSide ||
            static_cast<std::uint64_t>(image->height()) > platform::kMaximumImageSide ||
            image->pixels().size() != static_cast<std::size_t>(image->width()) * image->height())
            std::abort();
    }
    (void)UIImage::imageWithData(bytes);
    return 0;
}
