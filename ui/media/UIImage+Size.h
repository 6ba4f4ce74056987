#pragma once
// Cutting, scaling and filling images. Results are drawn into new transparent bitmaps.

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

namespace UIImage_Size {

// The part of the image inside a rectangle given in units of the image's size (0.25, 0.25,
// 0.5, 0.5 is the middle quarter), at the screen's scale. nullptr for no image or an empty
// part.
UIImageRef cropeImage(const UIImageRef& image, const CGRect& unitRect);
// The image drawn at its size times the factor, at the screen's scale.
UIImageRef resizeImage(const UIImageRef& image, CGFloat factor);
// An image of the size at scale 1 filled with the colour (1 x 1 for per-state button
// backgrounds, which stretch it).
UIImageRef imageWithColorSize(const UIColorRef& color, CGSize size);

}  // namespace UIImage_Size
