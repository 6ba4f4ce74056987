/*
 * Forwards to platform::grayscaleImage, answering a null image itself before the call.
 */
#include "ui/media/UIImage+Grayscale.h"

#include "platform/graphics/ImageOperations.h"

namespace UIImage_Grayscale {

UIImageRef grayScaleImage(const UIImageRef& image) { return image ? platform::grayscaleImage(image) : nullptr; }

}  // namespace UIImage_Grayscale
