/*
 * Tests two colours for equality after turning a monochrome one into RGB, so that a grey can match
 * an RGB colour of the same shade.
 */
#include "ui/UIColor+Equalable.h"

#include "platform/graphics/CGColorSpace.h"

namespace UIColor_Equalable {

namespace {

UIColorRef comparableColor(const UIColorRef& color) {
    CGFloat white = 0;
    CGFloat alpha = 0;
    // If white and alpha cannot be read, the colour is compared as it stands.
    if (CGColorSpaceGetModel(CGColorGetColorSpace(color->CGColor())) == kCGColorSpaceModelMonochrome &&
        color->getWhite(&white, &alpha)) {
        return UIColor::colorWithRed(white, white, white, alpha);
    }
    return color;
}

}  // namespace

bool isEqualToColor(const UIColorRef& color, const UIColorRef& other) {
    if (!color || !other) return false;
    return comparableColor(color)->isEqual(comparableColor(other).get());
}

}  // namespace UIColor_Equalable
