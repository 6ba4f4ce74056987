// Image cutting and sizing.

#include <cmath>

#include "core/util/ApplicationUtils.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/ImageOperations.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/device/DeviceInfo.h"

// Cuts, scales and styles images. clipImage and the resizeImage that takes a width and a height
// both work out the largest centred rectangle of the wanted aspect ratio and let imageFromImage
// cut it; neither scales the result to the requested size. The resizeImage that takes a rectangle
// redraws the image instead. A null image gives null back, except in createRoundedRectImage, which
// passes it on.
UIImageRef ApplicationUtils::resizeImage(const UIImageRef& image, const CGRect& rect) {
    if (!image) return nullptr;
    return platform::renderImage(rect.size, false, 1, [&](const CGContextRef&) { image->drawInRect(rect); });
}

UIImageRef ApplicationUtils::imageFromImage(const UIImageRef& image, const CGRect& rect) {
    if (!image) return nullptr;
    CGImageRef part = CGImageCreateWithImageInRect(image->CGImage(), rect);
    return part ? UIImage::imageWithCGImage(part) : nullptr;
}

UIImageRef ApplicationUtils::clipImage(const UIImageRef& image, CGSize size) {
    // Written as !(x > 0) so that NaN is refused along with zero and negatives; both sides are
    // divisors below.
    if (!image || !(size.width > 0) || !(size.height > 0)) return nullptr;
    const CGFloat w = image->size().width;
    const CGFloat h = image->size().height;
    const CGFloat W = size.width;
    const CGFloat H = size.height;
    CGRect cut;
    // Compares the two aspect ratios without dividing. A 400x300 image with a 100x100 size gives
    // 40000 against 30000, so the sides are trimmed: 300 wide, starting at x = 50.
    if (H * w <= W * h) {
        const CGFloat cutHeight = H * w / W;
        cut = CGRectMake(0, (h - cutHeight) / 2, w, cutHeight);
    } else {
        const CGFloat cutWidth = W * h / H;
        cut = CGRectMake((w - cutWidth) / 2, 0, cutWidth, h);
    }
    return imageFromImage(image, cut);
}

UIImageRef ApplicationUtils::resizeImage(const UIImageRef& image, CGFloat width, CGFloat height) {
    if (!image || !(width > 0) || !(height > 0)) return nullptr;
    const CGFloat w = image->size().width;
    const CGFloat h = image->size().height;
    CGRect cut;
    if (h > w * height / width) {
        const CGFloat cutHeight = w * height / width;
        cut = CGRectMake(0, (h - cutHeight) / 2, w, cutHeight);
    } else {
        const CGFloat cutWidth = h * width / height;
        cut = CGRectMake((w - cutWidth) / 2, 0, cutWidth, h);
    }
    return imageFromImage(image, CGRectMake(cut.origin.x * 2, cut.origin.y * 2, cut.size.width * 2,
                                            cut.size.height * 2));
}

UIImageRef ApplicationUtils::stretchableImageWithCapInserts(const UIEdgeInsets& insets, const UIImageRef& image) {
    if (!image) return nullptr;
    // The older call takes whole-point left and top caps, so the right and bottom insets play no
    // part there.
    if (platform::device::systemVersionNumber() < 5.0) {
        return image->stretchableImageWithLeftCapWidth(static_cast<long>(insets.left), static_cast<long>(insets.top));
    }
    return image->resizableImageWithCapInsets(insets);
}

UIImageRef ApplicationUtils::createRoundedRectImage(const UIImageRef& image, CGSize size) {
    // Fractions are dropped, not rounded: 99.7 becomes 99.
    const CGSize pixels = CGSizeMake(std::trunc(size.width), std::trunc(size.height));
    return platform::roundedCornerImage(image, 10, pixels, 1);
}
