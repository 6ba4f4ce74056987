#pragma once
// An image drawn into a rectangle of the size, clipped to a rounded rectangle of the radius on
// all four corners, at the screen's scale. nullptr for no image.

#include "platform/graphics/UIImage.h"

namespace UIImage_RoundedCorner {

UIImageRef drawRectWithRoundedCorner(const UIImageRef& image, CGFloat radius, CGSize size);

}  // namespace UIImage_RoundedCorner
