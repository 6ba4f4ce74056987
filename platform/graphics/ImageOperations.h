#pragma once
// Everyday image operations, each returning a new image (the source is left alone).
// Sizes are in points; a scale of 0 means the screen's scale.

#include <functional>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

namespace platform {

// The image of a fresh image context (UIGraphicsBeginImageContextWithOptions) after draw ran in
// it; nullptr when no context could be made (an empty or oversized size).
UIImageRef renderImage(CGSize size, bool opaque, CGFloat scale, const std::function<void(const CGContextRef&)>& draw);

// An image of the size filled with the colour.
UIImageRef imageWithColor(const UIColorRef& color, CGSize size, CGFloat scale = 1);
// The image drawn into (0, 0, size), upright.
UIImageRef scaledImage(const UIImageRef& image, CGSize size, CGFloat scale = 0);
// The part of the displayed image inside rect (points, top-left origin), upright, at the
// image's own scale; clamped to the image, nullptr when nothing is left.
UIImageRef croppedImage(const UIImageRef& image, const CGRect& rect);
// Upright (orientation Up) with the same pixels as displayed and the same scale; the image
// itself when it is already Up.
UIImageRef imageWithFixedOrientation(const UIImageRef& image);
// The image drawn into (0, 0, size) through a rounded-rectangle clip; corners transparent.
UIImageRef roundedCornerImage(const UIImageRef& image, CGFloat radius, CGSize size, CGFloat scale = 0);
// Grey = (30 R + 59 G + 11 B) / 100 in integers on the premultiplied channels; alpha kept;
// upright, same scale.
UIImageRef grayscaleImage(const UIImageRef& image);
// The image's shape (its alpha) filled with the colour; same size and scale.
UIImageRef tintedImage(const UIImageRef& image, const UIColorRef& color);

}  // namespace platform
