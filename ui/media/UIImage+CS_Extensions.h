#pragma once
// Image geometry for the cropper: cropping in displayed points, resizing and fitting to a box,
// rotating about the centre onto a canvas just large enough, and redrawing upright. Each
// returns a new image (fixOrientation of an upright image returns the image itself); nullptr
// for no image.

#include <optional>

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/UIImage.h"

namespace UIImage_CS_Extensions {

// The part inside a rectangle of the image as shown (points), cut from the stored bitmap;
// the result keeps the image's scale and orientation. The part outside the image is dropped;
// nullptr when nothing is left.
UIImageRef cropImage(const UIImageRef& image, const CGRect& rect);
// The image drawn upright at the size (points, the screen's scale), even at its own size.
UIImageRef resizedImageToSize(const UIImageRef& image, CGSize size);
// Scaled by the larger of the box's ratios to the bitmap (so it covers the box); a bitmap
// smaller than the box on both sides keeps its size unless scaleIfSmaller.
UIImageRef resizedImageToFitInSize(const UIImageRef& image, CGSize box, bool scaleIfSmaller);
UIImageRef imageRotatedByRadians(const UIImageRef& image, double radians);
UIImageRef imageRotatedByDegrees(const UIImageRef& image, double degrees);
// Upright (orientation Up) with the pixels as shown, at the image's scale.
UIImageRef fixOrientation(const UIImageRef& image);

// How resizing draws a bitmap of an orientation: the transform and whether the canvas turns
// (width and height swapped). nullopt for a value outside the eight orientations.
struct OrientationDrawing {
    CGAffineTransform transform;
    bool turned;
};
std::optional<OrientationDrawing> orientationDrawing(int orientation, CGFloat srcW, CGFloat srcH);

}  // namespace UIImage_CS_Extensions
