/*
 * Passes the image, radius and size straight on to platform::roundedCornerImage; the final 0 asks
 * for the screen's scale.
 */
#include "ui/media/UIImage+RoundedCorner.h"

#include "platform/graphics/ImageOperations.h"

namespace UIImage_RoundedCorner {

UIImageRef drawRectWithRoundedCorner(const UIImageRef& image, CGFloat radius, CGSize size) {
    return platform::roundedCornerImage(image, radius, size, 0);
}

}  // namespace UIImage_RoundedCorner
