/*
 * Crops, resizes and rotates images by building an affine transform, then either cutting the
 * stored bitmap or drawing it into a new image context. Fitting only picks a target size for
 * resizedImageToSize, which takes its transform from orientationDrawing. Sizes given to the
 * resizing code run along the stored bitmap's sides, so quarter-turned orientations swap width and
 * height on the way. A context that is begun must also be ended on the failure paths.
 */
#include "ui/media/UIImage+CS_Extensions.h"

#include <cmath>
#include <numbers>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/ImageOperations.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/uikit/view/UIScreen.h"

namespace UIImage_CS_Extensions {

namespace {

bool csTurned(UIImageOrientation o) {
    return o == UIImageOrientationLeft || o == UIImageOrientationRight || o == UIImageOrientationLeftMirrored ||
           o == UIImageOrientationRightMirrored;
}

// Sizes that miss a whole number by float noise (a quarter turn of 100 x 50) are that number.
CGFloat csSnapped(CGFloat v) {
    // The tolerance is absolute: 49.9999999 becomes 50 while 49.5 stays, so real fractions
    // survive.
    const CGFloat r = std::round(v);
    return std::abs(v - r) < 1e-6 ? r : v;
}

}  // namespace

UIImageRef cropImage(const UIImageRef& image, const CGRect& rect) {
    if (!image || !image->CGImage()) return nullptr;
    const CGSize size = image->size();
    CGAffineTransform t = CGAffineTransformIdentity;
    switch (image->imageOrientation()) {
        case UIImageOrientationLeft:
            // The translation acts before the rotation. At scale 1, an image shown 50 x 100 sends
            // the point (10, 20) to (10, -80) and then to (80, 10) in its 100 x 50 bitmap.
            t = CGAffineTransformTranslate(CGAffineTransformMakeRotation(std::numbers::pi / 2), 0, -size.height);
            break;
        case UIImageOrientationRight:
            t = CGAffineTransformTranslate(CGAffineTransformMakeRotation(-std::numbers::pi / 2), -size.width, 0);
            break;
        case UIImageOrientationDown:
            t = CGAffineTransformTranslate(CGAffineTransformMakeRotation(-std::numbers::pi), -size.width, -size.height);
            break;
        default:
            break;
    }
    t = CGAffineTransformScale(t, image->scale(), image->scale());
    // The turns leave float noise on edges that are whole pixels; it must not widen the cut.
    const CGRect mapped = CGRectApplyAffineTransform(rect, t);
    const CGFloat x0 = csSnapped(CGRectGetMinX(mapped));
    const CGFloat y0 = csSnapped(CGRectGetMinY(mapped));
    // Width and height come from the snapped edges instead of being snapped themselves, so a
    // whole-pixel edge stays whole: CGImageCreateWithImageInRect grows a fractional rectangle
    // outwards to full pixels.
    const CGRect cutRect = CGRectMake(x0, y0, csSnapped(CGRectGetMaxX(mapped)) - x0, csSnapped(CGRectGetMaxY(mapped)) - y0);
    auto cut = CGImageCreateWithImageInRect(image->CGImage(), cutRect);
    if (!cut) return nullptr;
    return UIImage::imageWithCGImage(cut, image->scale(), image->imageOrientation());
}

std::optional<OrientationDrawing> orientationDrawing(int orientation, CGFloat srcW, CGFloat srcH) {
    const double pi = std::numbers::pi;
    CGAffineTransform t = CGAffineTransformIdentity;
    switch (orientation) {
        case UIImageOrientationUp:
            return OrientationDrawing{t, false};
        case UIImageOrientationDown:
            return OrientationDrawing{CGAffineTransformRotate(CGAffineTransformMakeTranslation(srcW, srcH), pi), false};
        case UIImageOrientationLeft:
            // The rotation acts first, then the shift: the corner (100, 0) of a 100 x 50 bitmap
            // turns to (0, -100), and adding srcW brings it to (0, 0) of the 50 x 100 result.
            return OrientationDrawing{CGAffineTransformRotate(CGAffineTransformMakeTranslation(0, srcW), 3 * pi / 2), true};
        case UIImageOrientationRight:
            return OrientationDrawing{CGAffineTransformRotate(CGAffineTransformMakeTranslation(srcH, 0), pi / 2), true};
        case UIImageOrientationUpMirrored:
            return OrientationDrawing{CGAffineTransformScale(CGAffineTransformMakeTranslation(srcW, 0), -1, 1), false};
        case UIImageOrientationDownMirrored:
            return OrientationDrawing{CGAffineTransformScale(CGAffineTransformMakeTranslation(0, srcH), 1, -1), false};
        case UIImageOrientationLeftMirrored:
            t = CGAffineTransformScale(CGAffineTransformMakeTranslation(srcH, srcW), -1, 1);
            return OrientationDrawing{CGAffineTransformRotate(t, 3 * pi / 2), true};
        case UIImageOrientationRightMirrored:
            return OrientationDrawing{CGAffineTransformRotate(CGAffineTransformMakeScale(-1, 1), pi / 2), true};
        default:
            return std::nullopt;
    }
}

UIImageRef resizedImageToSize(const UIImageRef& image, CGSize size) {
    if (!image || !image->CGImage()) return nullptr;
    const CGFloat srcW = static_cast<CGFloat>(CGImageGetWidth(image->CGImage()));
    const CGFloat srcH = static_cast<CGFloat>(CGImageGetHeight(image->CGImage()));
    const auto drawing = orientationDrawing(image->imageOrientation(), srcW, srcH);
    // An orientation outside the eight values gives no image (the original raised).
    if (!drawing || srcW <= 0) return nullptr;
    const UIImageOrientation o = image->imageOrientation();
    if (o == UIImageOrientationLeftMirrored || o == UIImageOrientationRightMirrored) {
        // The drawing of these two turns the picture the wrong way round (and out of the
        // canvas): they are redrawn upright first, onto the same turned canvas.
        return resizedImageToSize(fixOrientation(image), CGSizeMake(size.height, size.width));
    }
    // The width alone sets the scale, so the bitmap keeps its proportions. An upright 400 x 200
    // bitmap at size 100 x 80 is drawn 100 x 50 from the top of the canvas, and the lower 30
    // points stay transparent.
    const CGFloat k = size.width / srcW;
    const CGSize canvas = drawing->turned ? CGSizeMake(size.height, size.width) : size;
    UIGraphicsBeginImageContextWithOptions(canvas, false, UIScreen::mainScreen()->scale());
    auto c = UIGraphicsGetCurrentContext();
    if (!c) {
        UIGraphicsEndImageContext();
        return nullptr;
    }
    // A UIKit context has y pointing down while CGContextDrawImage draws with y up, so one axis is
    // flipped here. For the plain quarter turns it is x, since the turn exchanges the axes. The
    // translation brings the flipped picture back onto the canvas.
    if (o == UIImageOrientationLeft || o == UIImageOrientationRight) {
        CGContextScaleCTM(c, -k, k);
        CGContextTranslateCTM(c, -srcH, 0);
    } else {
        CGContextScaleCTM(c, k, -k);
        CGContextTranslateCTM(c, 0, -srcH);
    }
    CGContextConcatCTM(c, drawing->transform);
    CGContextDrawImage(c, CGRectMake(0, 0, srcW, srcH), image->CGImage());
    auto out = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return out;
}

UIImageRef resizedImageToFitInSize(const UIImageRef& image, CGSize box, bool scaleIfSmaller) {
    if (!image || !image->CGImage()) return nullptr;
    CGFloat bw = box.width;
    CGFloat bh = box.height;
    // The box is given as shown but the ratios use the bitmap as stored; resizedImageToSize swaps
    // back when it makes the canvas.
    if (csTurned(image->imageOrientation())) std::swap(bw, bh);
    const CGFloat srcW = static_cast<CGFloat>(CGImageGetWidth(image->CGImage()));
    const CGFloat srcH = static_cast<CGFloat>(CGImageGetHeight(image->CGImage()));
    CGSize target;
    if (srcW < bw && srcH < bh && !scaleIfSmaller) {
        target = CGSizeMake(srcW, srcH);
    } else {
        // A 400 x 300 bitmap for a 100 x 100 box has the ratios 0.25 and 0.333, so the height wins
        // and the target is 133 x 100.
        const CGFloat wr = bw / srcW;
        const CGFloat hr = bh / srcH;
        // The cover ratio wins; the side it scales is rounded down in single precision.
        if (wr < hr) target = CGSizeMake(std::floor(static_cast<float>(srcW * hr)), bh);
        else target = CGSizeMake(bw, std::floor(static_cast<float>(srcH * wr)));
    }
    return resizedImageToSize(image, target);
}

UIImageRef imageRotatedByRadians(const UIImageRef& image, double radians) {
    return imageRotatedByDegrees(image, radians * 180 / std::numbers::pi);
}

// The canvas is the bounding box of the turned rectangle: 100 x 50 turned by 90 degrees gets 50 x
// 100. Only the box's size matters, as the drawing is centred separately.
UIImageRef imageRotatedByDegrees(const UIImageRef& image, double degrees) {
    if (!image || !image->CGImage()) return nullptr;
    const double a = degrees * std::numbers::pi / 180;
    const CGSize size = image->size();
    const CGRect turned = CGRectApplyAffineTransform(CGRectMake(0, 0, size.width, size.height), CGAffineTransformMakeRotation(a));
    const CGSize canvas = CGSizeMake(csSnapped(turned.size.width), csSnapped(turned.size.height));
    UIGraphicsBeginImageContextWithOptions(canvas, false, image->scale());
    auto c = UIGraphicsGetCurrentContext();
    if (!c) {
        UIGraphicsEndImageContext();
        return nullptr;
    }
    // These act on the drawing in reverse order: the flip rights what CGContextDrawImage would
    // draw upside down, then comes the turn, clockwise for positive angles as y points down, then
    // the move to the centre. Flipping after the turn would reverse its direction.
    CGContextTranslateCTM(c, canvas.width / 2, canvas.height / 2);
    CGContextRotateCTM(c, a);
    CGContextScaleCTM(c, 1, -1);
    // The bitmap as stored: callers fix the orientation first.
    CGContextDrawImage(c, CGRectMake(-size.width / 2, -size.height / 2, size.width, size.height), image->CGImage());
    auto out = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return out;
}

// resizedImageToSize calls itself with this result, so it must come back Up; a mirrored quarter
// turn returned here would make that recursion endless.
UIImageRef fixOrientation(const UIImageRef& image) { return platform::imageWithFixedOrientation(image); }

}  // namespace UIImage_CS_Extensions
