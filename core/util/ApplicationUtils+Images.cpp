// Image cutting and sizing, and what the star bar, the hair lines and the screen height of the
// list views are made from.

#include <cmath>
#include <optional>

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/ImageOperations.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/device/DeviceInfo.h"

namespace {

// The system version read as a number ("9.1" -> 9.1).
double systemVersionNumber() {
    return NSString::doubleValue(platform::device::systemVersion());
}

struct ScreenHeightCache : NSObject {
    std::optional<float> height;
};

}  // namespace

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
    if (!image || !(size.width > 0) || !(size.height > 0)) return nullptr;
    const CGFloat w = image->size().width;
    const CGFloat h = image->size().height;
    const CGFloat W = size.width;
    const CGFloat H = size.height;
    CGRect cut;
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
    if (systemVersionNumber() < 5.0) {
        return image->stretchableImageWithLeftCapWidth(static_cast<long>(insets.left), static_cast<long>(insets.top));
    }
    return image->resizableImageWithCapInsets(insets);
}

UIImageRef ApplicationUtils::createRoundedRectImage(const UIImageRef& image, CGSize size) {
    const CGSize pixels = CGSizeMake(std::trunc(size.width), std::trunc(size.height));
    return platform::roundedCornerImage(image, 10, pixels, 1);
}

UIColorRef ApplicationUtils::lineColor() {
    return UIColor::colorWithRed(236 / 255.0, 236 / 255.0, 236 / 255.0, 1);
}

double ApplicationUtils::starsFilledFraction(double score) {
    if (!std::isfinite(score)) return 0;
    // Each whole star also uncovers the gap after it: 90 quarter points per star.
    const double gaps = 90 * std::trunc(score) * 0.25;
    return (5 + 64 * score + gaps) / 420;
}

CGRect ApplicationUtils::borderFrame(int side, CGSize size) {
    constexpr CGFloat kHairline = 0.5;
    switch (side) {
        case 1:
            return CGRectMake(0, 0, size.width, kHairline);
        case 2:
            return CGRectMake(0, 0, kHairline, size.height);
        case 4:
            return CGRectMake(0, size.height - kHairline, size.width, kHairline);
        case 8:
            return CGRectMake(size.width - kHairline, 0, kHairline, size.height);
        default:
            return CGRectZero;
    }
}

float ApplicationUtils::availableScreenHeight() {
    auto cache = platform::Singleton<ScreenHeightCache>::shared();
    if (!cache->height) {
        double height = platform::device::screenHeight();
        if (systemVersionNumber() < 7) height -= 20;
        cache->height = static_cast<float>(height);
    }
    return *cache->height;
}
