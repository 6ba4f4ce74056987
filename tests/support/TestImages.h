#pragma once
// Small images for view tests: one colour, drawn at scale 2.

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

namespace kelotest {

inline UIImageRef filledImage(CGSize size, const UIColorRef& color) {
    UIGraphicsBeginImageContextWithOptions(size, false, 2);
    color->setFill();
    UIRectFill(CGRectMake(0, 0, size.width, size.height));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

}  // namespace kelotest
