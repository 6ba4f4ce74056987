#pragma once
// Colours of the view layer. Each colour keeps the space it was made in: white/alpha colours
// are monochrome, red/green/blue and hue/saturation/brightness colours are RGB, and colours of
// different spaces are never equal (white 1 is not RGB 1, 1, 1). Components are clamped to 0...1.

#include <memory>
#include <string>

#include "platform/graphics/CGColor.h"

class UIColor;
using UIColorRef = std::shared_ptr<UIColor>;

class UIColor : public NSObject {
public:
    explicit UIColor(CGColorRef color);

    static UIColorRef colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    static UIColorRef colorWithWhite(CGFloat white, CGFloat alpha);
    // Hue in 0...1 (a full turn), saturation and brightness in 0...1; an RGB colour.
    static UIColorRef colorWithHue(CGFloat hue, CGFloat saturation, CGFloat brightness, CGFloat alpha);
    // nullptr for a null colour.
    static UIColorRef colorWithCGColor(const CGColorRef& color);

    // The system's named colours with their usual values: black, dark grey (1/3), light grey
    // (2/3), white and grey (1/2) are monochrome; clear is white 0 at alpha 0; red (1,0,0),
    // green (0,1,0), blue (0,0,1), cyan (0,1,1), yellow (1,1,0), magenta (1,0,1),
    // orange (1,0.5,0), purple (0.5,0,0.5) and brown (0.6,0.4,0.2) are RGB.
    static UIColorRef blackColor();
    static UIColorRef darkGrayColor();
    static UIColorRef lightGrayColor();
    static UIColorRef whiteColor();
    static UIColorRef grayColor();
    static UIColorRef redColor();
    static UIColorRef greenColor();
    static UIColorRef blueColor();
    static UIColorRef cyanColor();
    static UIColorRef yellowColor();
    static UIColorRef magentaColor();
    static UIColorRef orangeColor();
    static UIColorRef purpleColor();
    static UIColorRef brownColor();
    static UIColorRef clearColor();

    // Same space and components, the given alpha.
    UIColorRef colorWithAlphaComponent(CGFloat alpha) const;
    const CGColorRef& CGColor() const { return color_; }

    // RGB for RGB and monochrome colours (white w gives w, w, w); false for others.
    bool getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;
    // Monochrome colours only.
    bool getWhite(CGFloat* white, CGFloat* alpha) const;
    bool getHue(CGFloat* hue, CGFloat* saturation, CGFloat* brightness, CGFloat* alpha) const;

    // Make this colour the fill and stroke (or only one) colour of the current context.
    void set() const;
    void setFill() const;
    void setStroke() const;

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    // "UIDeviceRGBColorSpace 1 0 0 1" / "UIDeviceWhiteColorSpace 0.5 1".
    std::string description() const override;

private:
    CGColorRef color_;
};
