/*
 * Crop and resize compute a canvas in points and have platform::renderImage run a drawing block on
 * it; the colour fill is forwarded whole.
 */
#include "ui/media/UIImage+Size.h"

#include "platform/graphics/ImageOperations.h"

namespace UIImage_Size {

// The whole image is drawn shifted and the canvas edges do the cutting: the middle quarter of 200
// x 100 is a 100 x 50 canvas with the image at (-50, -25).
UIImageRef cropeImage(const UIImageRef& image, const CGRect& unitRect) {
    if (!image) return nullptr;
    const CGSize size = image->size();
    const CGSize out = CGSizeMake(unitRect.size.width * size.width, unitRect.size.height * size.height);
    return platform::renderImage(out, false, 0, [&](const CGContextRef&) {
        image->drawAtPoint(CGPointMake(-unitRect.origin.x * size.width, -unitRect.origin.y * size.height));
    });
}

UIImageRef resizeImage(const UIImageRef& image, CGFloat factor) {
    if (!image) return nullptr;
    const CGSize size = image->size();
    const CGSize out = CGSizeMake(size.width * factor, size.height * factor);
    return platform::renderImage(out, false, 0, [&](const CGContextRef&) {
        image->drawInRect(CGRectMake(0, 0, out.width, out.height));
    });
}

UIImageRef imageWithColorSize(const UIColorRef& color, CGSize size) { return platform::imageWithColor(color, size, 1); }

}  // namespace UIImage_Size
