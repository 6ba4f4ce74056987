/*
 * Makes view layer colours as wrappers around a Core Graphics colour, reads them back as RGB,
 * white or hue components, and applies them to the current context. Hue input is converted to RGB
 * at creation, so the hue is not stored and getHue works it out again from the RGB values. The
 * colour space model of the wrapped colour decides which queries succeed and which prefix the
 * description gets. The component queries return false without touching their outputs when the
 * space does not fit.
 */
#include "platform/graphics/UIColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/graphics/UIGraphics.h"

using platform::clampUnit;

// A null argument becomes white 0 at alpha 0, because the other methods dereference color_ without
// a check.
UIColor::UIColor(CGColorRef color) : color_(color ? std::move(color) : CGColorCreateGenericGray(0, 0)) {}

UIColorRef UIColor::colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    return std::make_shared<UIColor>(CGColorCreateGenericRGB(red, green, blue, alpha));
}

UIColorRef UIColor::colorWithWhite(CGFloat white, CGFloat alpha) {
    return std::make_shared<UIColor>(CGColorCreateGenericGray(white, alpha));
}

UIColorRef UIColor::colorWithHue(CGFloat hue, CGFloat saturation, CGFloat brightness, CGFloat alpha) {
    CGFloat h = clampUnit(hue), s = clampUnit(saturation), v = clampUnit(brightness);
    // Six sectors of the colour wheel; hue 1 wraps to red.
    CGFloat sector = h * 6;
    // Without the wrap, hue 1 would reach the default case with f = 0 and q = v, giving magenta
    // instead of red at full saturation.
    if (sector >= 6) sector = 0;
    int i = static_cast<int>(std::floor(sector));
    CGFloat f = sector - i;
    // p is the lowest channel, q falls and t rises across a sector. Hue 0.5, saturation 0.5,
    // brightness 0.8 gives sector 3 and f = 0, so p = 0.4 and q = 0.8, and case 3 yields (0.4,
    // 0.8, 0.8).
    CGFloat p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    CGFloat r = v, g = t, b = p;
    switch (i) {
        case 0:
            r = v, g = t, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        default:
            r = v, g = p, b = q;
            break;
    }
    return colorWithRed(r, g, b, alpha);
}

UIColorRef UIColor::colorWithCGColor(const CGColorRef& color) {
    // Null stays null here, unlike in the constructor, which would turn it into a transparent
    // colour.
    if (!color) return nullptr;
    return std::make_shared<UIColor>(color);
}

// Each generated function creates its colour on the first call and returns the same shared object
// from then on. Initialisation of a local static is thread-safe, so no lock is needed.
#define KELO_NAMED_COLOR(name, expr)      \
    UIColorRef UIColor::name() {          \
        static const UIColorRef c = expr; \
        return c;                         \
    }

KELO_NAMED_COLOR(blackColor, colorWithWhite(0, 1))
KELO_NAMED_COLOR(darkGrayColor, colorWithWhite(1.0 / 3.0, 1))
KELO_NAMED_COLOR(lightGrayColor, colorWithWhite(2.0 / 3.0, 1))
KELO_NAMED_COLOR(whiteColor, colorWithWhite(1, 1))
KELO_NAMED_COLOR(grayColor, colorWithWhite(0.5, 1))
KELO_NAMED_COLOR(redColor, colorWithRed(1, 0, 0, 1))
KELO_NAMED_COLOR(greenColor, colorWithRed(0, 1, 0, 1))
KELO_NAMED_COLOR(blueColor, colorWithRed(0, 0, 1, 1))
KELO_NAMED_COLOR(cyanColor, colorWithRed(0, 1, 1, 1))
KELO_NAMED_COLOR(yellowColor, colorWithRed(1, 1, 0, 1))
KELO_NAMED_COLOR(magentaColor, colorWithRed(1, 0, 1, 1))
KELO_NAMED_COLOR(orangeColor, colorWithRed(1, 0.5, 0, 1))
KELO_NAMED_COLOR(purpleColor, colorWithRed(0.5, 0, 0.5, 1))
KELO_NAMED_COLOR(brownColor, colorWithRed(0.6, 0.4, 0.2, 1))
KELO_NAMED_COLOR(clearColor, colorWithWhite(0, 0))

#undef KELO_NAMED_COLOR

UIColorRef UIColor::colorWithAlphaComponent(CGFloat alpha) const {
    return std::make_shared<UIColor>(CGColorCreateCopyWithAlpha(color_, alpha));
}

bool UIColor::getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const {
    CGColorSpaceModel m = CGColorSpaceGetModel(color_->colorSpace());
    if (m != kCGColorSpaceModelRGB && m != kCGColorSpaceModelMonochrome) return false;
    platform::RGBA c = platform::rgbaOfColor(color_);
    if (red) *red = c.r;
    if (green) *green = c.g;
    if (blue) *blue = c.b;
    if (alpha) *alpha = c.a;
    return true;
}

bool UIColor::getWhite(CGFloat* white, CGFloat* alpha) const {
    // Decided by space, not by value: an RGB grey such as (0.5, 0.5, 0.5) is refused. A monochrome
    // colour stores white first, then alpha.
    if (CGColorSpaceGetModel(color_->colorSpace()) != kCGColorSpaceModelMonochrome) return false;
    if (white) *white = color_->components()[0];
    if (alpha) *alpha = color_->components()[1];
    return true;
}

bool UIColor::getHue(CGFloat* hue, CGFloat* saturation, CGFloat* brightness, CGFloat* alpha) const {
    CGFloat r, g, b, a;
    // Going through getRed lets monochrome colours answer too, with hue and saturation 0.
    if (!getRed(&r, &g, &b, &a)) return false;
    CGFloat mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    CGFloat h = 0;
    // Greys have no spread between channels, so hue stays 0 and the divisions by d are skipped.
    if (d > 0) {
        if (mx == r) {
            h = (g - b) / d;
            // Hues between magenta and red come out negative and move up one turn: magenta (1, 0,
            // 1) gives -1, then 5, and finally 5 / 6.
            if (h < 0) h += 6;
        } else if (mx == g) {
            h = (b - r) / d + 2;
        } else {
            h = (r - g) / d + 4;
        }
        h /= 6;
    }
    if (hue) *hue = h;
    // Black has a maximum of 0, so its saturation is set to 0 instead of dividing by it.
    if (saturation) *saturation = mx > 0 ? d / mx : 0;
    if (brightness) *brightness = mx;
    if (alpha) *alpha = a;
    return true;
}

void UIColor::set() const {
    setFill();
    setStroke();
}

void UIColor::setFill() const { CGContextSetFillColorWithColor(UIGraphicsGetCurrentContext(), color_); }

void UIColor::setStroke() const { CGContextSetStrokeColorWithColor(UIGraphicsGetCurrentContext(), color_); }

bool UIColor::isEqual(const NSObject* other) const {
    // The cast gives null for a null pointer or another kind of object, and both then compare
    // unequal.
    auto* o = dynamic_cast<const UIColor*>(other);
    return o && color_->isEqual(o->color_.get());
}

std::size_t UIColor::hash() const { return color_->hash(); }

std::string UIColor::description() const {
    bool mono = CGColorSpaceGetModel(color_->colorSpace()) == kCGColorSpaceModelMonochrome;
    std::string s = mono ? "UIDeviceWhiteColorSpace" : "UIDeviceRGBColorSpace";
    for (CGFloat v : color_->components()) {
        char buf[32];
        // %g keeps six significant digits, so one third prints as 0.333333; even the longest such
        // number fits the buffer.
        std::snprintf(buf, sizeof buf, " %g", v);
        s += buf;
    }
    return s;
}
