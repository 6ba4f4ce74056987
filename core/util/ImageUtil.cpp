/*
 * Draws images and views onto bitmap canvases in two main ways. The fitting functions work out a
 * target rectangle and draw into a canvas of scale 1, while snapshots and rescaling use the pair
 * beginImageContextWithSize and endImageContext, whose scale follows the screen. That pair works
 * on the shared stack of current contexts, so each begin needs its end on the same path, and the
 * image must be taken in between. fixOrientation stands apart with a bitmap context of its own,
 * and the last functions forward to ApplicationUtils.
 */
#include "core/util/ImageUtil.h"

#include <algorithm>
#include <numbers>

#include "core/util/ApplicationUtils.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/CIDetector.h"
#include "platform/graphics/ImageOperations.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/device/DeviceInfo.h"
#include "platform/uikit/view/UIView.h"

namespace {

// A canvas of the size at scale 1 with the image drawn into rect.
UIImageRef drawnOnCanvas(const UIImageRef& image, CGSize size, const CGRect& rect) {
    if (!image) return nullptr;
    // drawInRect paints into the current context, which is why the context handed to the lambda
    // goes unused.
    return platform::renderImage(size, false, 1, [&](const CGContextRef&) { image->drawInRect(rect); });
}

// An inner size larger than the outer one gives a negative origin, so the overflow is cut evenly:
// 200 wide in 100 starts at -50.
CGRect centred(CGSize inner, CGSize outer) {
    return CGRectMake((outer.width - inner.width) / 2, (outer.height - inner.height) / 2, inner.width, inner.height);
}

}  // namespace

UIImageRef ImageUtil::imageWithColor(const UIColorRef& color, CGSize size) {
    return platform::imageWithColor(color, size, 1);
}

UIImageRef ImageUtil::fixOrientation(const UIImageRef& image) {
    if (!image || image->imageOrientation() == UIImageOrientationUp) return image;
    // The size already takes the orientation into account, so for a picture turned left or right w
    // and h are swapped against the stored bitmap.
    const CGFloat w = image->size().width;
    const CGFloat h = image->size().height;
    const UIImageOrientation orientation = image->imageOrientation();

    CGAffineTransform transform = CGAffineTransformIdentity;
    // Turns the picture upright. Each new step is applied before the earlier ones, so the rotation
    // acts first and the translation then brings the picture back onto the canvas. For Left, a
    // point (x, y) becomes (-y, x) and then (w - y, x).
    switch (orientation) {
        case UIImageOrientationDown:
        case UIImageOrientationDownMirrored:
            transform = CGAffineTransformTranslate(transform, w, h);
            transform = CGAffineTransformRotate(transform, std::numbers::pi);
            break;
        case UIImageOrientationLeft:
        case UIImageOrientationLeftMirrored:
            transform = CGAffineTransformTranslate(transform, w, 0);
            transform = CGAffineTransformRotate(transform, std::numbers::pi / 2);
            break;
        case UIImageOrientationRight:
        case UIImageOrientationRightMirrored:
            transform = CGAffineTransformTranslate(transform, 0, h);
            transform = CGAffineTransformRotate(transform, -std::numbers::pi / 2);
            break;
        default:
            break;
    }
    // Undoes the mirroring. Being added last, the flip acts on the bitmap before the turn, so a
    // sideways picture is still h wide at that moment and is shifted by h, not w.
    switch (orientation) {
        case UIImageOrientationUpMirrored:
        case UIImageOrientationDownMirrored:
            transform = CGAffineTransformTranslate(transform, w, 0);
            transform = CGAffineTransformScale(transform, -1, 1);
            break;
        case UIImageOrientationLeftMirrored:
        case UIImageOrientationRightMirrored:
            transform = CGAffineTransformTranslate(transform, h, 0);
            transform = CGAffineTransformScale(transform, -1, 1);
            break;
        default:
            break;
    }

    const CGImageRef& bitmap = image->CGImage();
    // The context allocates its own memory and works out the row length, and it takes depth,
    // colour space and layout from the source bitmap. A combination it does not support gives no
    // context and thus a nil result.
    CGContextRef context = CGBitmapContextCreate(nullptr, static_cast<std::size_t>(w), static_cast<std::size_t>(h),
                                                 CGImageGetBitsPerComponent(bitmap), 0, CGImageGetColorSpace(bitmap),
                                                 CGImageGetBitmapInfo(bitmap));
    if (!context) return nullptr;
    // The transform affects later drawing alone, so it has to be set before the bitmap is drawn.
    CGContextConcatCTM(context, transform);
    const bool turned = orientation == UIImageOrientationLeft || orientation == UIImageOrientationLeftMirrored ||
                        orientation == UIImageOrientationRight || orientation == UIImageOrientationRightMirrored;
    // For a turned picture the rectangle is in the stored bitmap's proportions. With w 300 and h
    // 400 it is 400 by 300, which the transform turns into 300 by 400.
    CGContextDrawImage(context, turned ? CGRectMake(0, 0, h, w) : CGRectMake(0, 0, w, h), bitmap);
    CGImageRef upright = CGBitmapContextCreateImage(context);
    return upright ? UIImage::imageWithCGImage(upright) : nullptr;
}

std::vector<std::shared_ptr<CIFeature>> ImageUtil::faceFeaturesOfImage(const UIImageRef& image) {
    if (!image) return {};
    auto detector = CIDetector::detectorOfType(CIDetectorTypeFace, nullptr, {{CIDetectorAccuracy, CIDetectorAccuracyHigh}});
    // A CGImage carries no orientation, so the detector sees the bitmap as stored, and the
    // positions of its features refer to that bitmap.
    auto picture = CIImage::imageWithCGImage(image->CGImage());
    if (!detector || !picture) return {};
    return detector->featuresInImage(picture);
}

CGSize ImageUtil::fitSize(CGSize size, CGSize bounds) {
    CGSize fitted = size;
    if (fitted.height > bounds.height) {
        fitted = CGSizeMake(fitted.width * bounds.height / fitted.height, bounds.height);
    }
    // Shrinking the width can just lower the height further, so the first limit still holds. For
    // 400 by 300 within 100 by 150 the height step gives 200 by 150 and this one 100 by 75.
    if (fitted.width > bounds.width) {
        fitted = CGSizeMake(bounds.width, fitted.height * bounds.width / fitted.width);
    }
    return fitted;
}

UIImageRef ImageUtil::imageFitInSize(const UIImageRef& image, CGSize size) {
    if (!image) return nullptr;
    return drawnOnCanvas(image, size, centred(fitSize(image->size(), size), size));
}

UIImageRef ImageUtil::imageCenterInSize(const UIImageRef& image, CGSize size) {
    if (!image) return nullptr;
    return drawnOnCanvas(image, size, centred(image->size(), size));
}

UIImageRef ImageUtil::imageFillSize(const UIImageRef& image, CGSize size) {
    if (!image) return nullptr;
    const CGSize own = image->size();
    // Written as a negation so that a NaN side is caught as well as a zero one; the scale below
    // would divide by it.
    if (!(own.width > 0) || !(own.height > 0)) return drawnOnCanvas(image, size, CGRectZero);
    // The larger ratio covers both sides: 200 by 100 into 100 by 100 gives max(0.5, 1) = 1, so 50
    // points are cut left and right.
    const CGFloat scale = std::max(size.width / own.width, size.height / own.height);
    return drawnOnCanvas(image, size, centred(CGSizeMake(own.width * scale, own.height * scale), size));
}

void ImageUtil::beginImageContextWithSize(CGSize size) {
    // Only a scale of exactly 2 gets the sharper canvas; a screen of scale 3 takes the other
    // branch.
    if (platform::device::screenScale() == 2) {
        UIGraphicsBeginImageContextWithOptions(size, true, 2);
    } else {
        UIGraphicsBeginImageContext(size);
    }
}

void ImageUtil::endImageContext() {
    UIGraphicsEndImageContext();
}

UIImageRef ImageUtil::imageFromView(const UIViewRef& view) {
    if (!view) return nullptr;
    const bool hidden = view->isHidden();
    // A hidden layer would not be drawn, so the view is shown until the drawing is over.
    if (hidden) view->setHidden(false);
    beginImageContextWithSize(view->bounds().size);
    UIImageRef snapshot;
    // Without a context the snapshot stays nil, but the code below still closes the canvas and
    // hides the view again.
    if (CGContextRef context = UIGraphicsGetCurrentContext()) {
        view->layer()->renderInContext(context);
        snapshot = UIGraphicsGetImageFromCurrentImageContext();
    }
    endImageContext();
    if (hidden) view->setHidden(true);
    return snapshot;
}

UIImageRef ImageUtil::imageFromView(const UIViewRef& view, CGSize size) {
    UIImageRef snapshot = imageFromView(view);
    // A matching size returns the first snapshot and saves a second drawing.
    if (!snapshot || !view || view->bounds().size == size) return snapshot;
    return imageWithImageScaledToSize(snapshot, size);
}

UIImageRef ImageUtil::imageWithImageScaledToSize(const UIImageRef& image, CGSize size) {
    if (!image) return nullptr;
    beginImageContextWithSize(size);
    // The image is stretched to the whole size, so its aspect ratio is kept only when the size has
    // the same one.
    image->drawInRect(CGRectMake(0, 0, size.width, size.height));
    UIImageRef scaled = UIGraphicsGetImageFromCurrentImageContext();
    endImageContext();
    return scaled;
}

UIImageRef ImageUtil::stretchableImageWithCapInserts(const UIEdgeInsets& insets, const UIImageRef& image) {
    return ApplicationUtils::stretchableImageWithCapInserts(insets, image);
}

UIImageRef ImageUtil::resizeImage(const UIImageRef& image, const CGRect& rect) {
    return ApplicationUtils::resizeImage(image, rect);
}

UIImageRef ImageUtil::resizeImage(const UIImageRef& image, CGFloat width, CGFloat height) {
    return ApplicationUtils::resizeImage(image, width, height);
}
