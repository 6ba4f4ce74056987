#pragma once
// A grey copy of an image: the same pixel size, each pixel's red, green and blue replaced by
// (30 red + 59 green + 11 blue) / 100 in whole numbers, alpha kept; the copy has the image's
// scale and stands upright. nullptr for no image.

#include "platform/graphics/UIImage.h"

namespace UIImage_Grayscale {

UIImageRef grayScaleImage(const UIImageRef& image);

}  // namespace UIImage_Grayscale
