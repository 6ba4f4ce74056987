#pragma once
// The red dot drawn into an image.

#include <cstdint>

#include "platform/graphics/UIImage.h"

namespace UIImage_Reddot {

// The image (at the screen's scale, transparent background) with the dot drawn over it: at the
// top right corner for 0, the bottom right corner for 1; no dot for other positions.
UIImageRef imageWithReddot(const UIImageRef& image, std::int32_t position);

}  // namespace UIImage_Reddot
