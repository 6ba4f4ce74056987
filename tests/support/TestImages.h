#pragma once
// Small images for view tests: one colour, drawn at scale 2; PNG bytes for download tests.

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

// The PNG bytes of a transparent image of that many pixels (scale 1).
inline NSData transparentPNG(int width, int height) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), false, 1);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return UIImagePNGRepresentation(image).value_or(NSData());
}

}  // namespace kelotest
