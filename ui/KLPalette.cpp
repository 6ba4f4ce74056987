/*
 * Builds each shared colour on its first use and keeps it in a function-local static, so later
 * calls return a reference to the same object. Building on demand also lets static initialisers in
 * other source files use a colour without relying on the order in which files are initialised.
 */
#include "ui/KLPalette.h"

namespace KLPalette {

UIColorRef rgb(int red, int green, int blue, CGFloat alpha) {
    // The divisor is 255.0 because integer division would turn 139 / 255 into 0 instead of about
    // 0.545. Components are not clamped here.
    return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

const UIColorRef& accent() {
    static const UIColorRef color = rgb(255, 139, 15);
    return color;
}
const UIColorRef& pageBackground() {
    static const UIColorRef color = rgb(245, 245, 245);
    return color;
}
const UIColorRef& separator() {
    static const UIColorRef color = rgb(236, 236, 236);
    return color;
}
const UIColorRef& textMain() {
    static const UIColorRef color = rgb(51, 51, 51);
    return color;
}
const UIColorRef& textSecondary() {
    static const UIColorRef color = rgb(102, 102, 102);
    return color;
}
const UIColorRef& textPlaceholder() {
    static const UIColorRef color = rgb(179, 179, 179);
    return color;
}
const UIColorRef& dimming() {
    static const UIColorRef color = UIColor::colorWithWhite(0.1, 0.4);
    return color;
}
const UIColorRef& overlayBox() {
    static const UIColorRef color = UIColor::colorWithWhite(0.1, 0.65);
    return color;
}

}  // namespace KLPalette
