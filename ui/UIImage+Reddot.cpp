/*
 * Redraws an image with the dot picture laid over one of its right-hand corners.
 */
#include "ui/UIImage+Reddot.h"

#include "platform/graphics/ImageOperations.h"

namespace UIImage_Reddot {

UIImageRef imageWithReddot(const UIImageRef& image, std::int32_t position) {
    if (!image) return nullptr;
    const CGSize size = image->size();
    auto dot = UIImage::imageNamed("icon_all_reddot");
    return platform::renderImage(size, false, 0, [&](const CGContextRef&) {
        image->drawAtPoint(CGPointMake(0, 0));
        // Without the dot picture the result is still a redrawn copy of the image.
        if (!dot) return;
        const CGSize d = dot->size();
        if (position == 0) {
            // With an image 50 wide and a dot 8 wide, x is 42, so the right edges meet.
            dot->drawAtPoint(CGPointMake(size.width - d.width, 0));
        } else if (position == 1) {
            dot->drawAtPoint(CGPointMake(size.width - d.width, size.height - d.height));
        }
    });
}

}  // namespace UIImage_Reddot
