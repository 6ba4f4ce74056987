#pragma once
// Immutable colours: a colour space and its components followed by alpha, each in 0...1
// (values outside are clamped, NaN becomes 0). Equal when space model and components match.

#include <memory>
#include <vector>

#include "platform/graphics/CGColorSpace.h"
#include "platform/graphics/CGGeometry.h"

class CGColor : public NSObject {
public:
    // components: the space's components followed by alpha.
    CGColor(CGColorSpaceRef space, std::vector<CGFloat> components);

    const CGColorSpaceRef& colorSpace() const { return space_; }
    const std::vector<CGFloat>& components() const { return components_; }
    CGFloat alpha() const { return components_.back(); }

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    std::string description() const override;

private:
    CGColorSpaceRef space_;
    std::vector<CGFloat> components_;
};

using CGColorRef = std::shared_ptr<CGColor>;

// components holds the space's components followed by alpha; nullptr for a missing space or
// a space this layer cannot draw with.
CGColorRef CGColorCreate(const CGColorSpaceRef& space, const CGFloat* components);
CGColorRef CGColorCreateGenericRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
CGColorRef CGColorCreateGenericGray(CGFloat gray, CGFloat alpha);
CGColorRef CGColorCreateCopyWithAlpha(const CGColorRef& color, CGFloat alpha);
CGColorSpaceRef CGColorGetColorSpace(const CGColorRef& color);
// Including alpha.
std::size_t CGColorGetNumberOfComponents(const CGColorRef& color);
const CGFloat* CGColorGetComponents(const CGColorRef& color);
CGFloat CGColorGetAlpha(const CGColorRef& color);
bool CGColorEqualToColor(const CGColorRef& a, const CGColorRef& b);

namespace platform {

// A colour as straight (not premultiplied) RGBA in 0...1.
struct RGBA {
    double r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const RGBA&, const RGBA&) = default;
};

// Grey becomes r = g = b; a null colour is transparent black.
RGBA rgbaOfColor(const CGColorRef& color);
// Clamps to 0...1; NaN becomes 0.
CGFloat clampUnit(CGFloat v);

}  // namespace platform
