/*
 * Creates, compares and reads colours, and turns them into plain RGBA for drawing. The constructor
 * fixes the number of components and clamps them, so the other functions can index by colour model
 * and take the last entry as alpha without checking again. The free functions accept a null colour
 * and answer with null, zero or transparent black.
 */
#include "platform/graphics/CGColor.h"

#include <cmath>
#include <functional>

#include "platform/graphics/CGGeometry.h"

namespace platform {

CGFloat clampUnit(CGFloat v) {
    // NaN fails both comparisons below and would otherwise be returned as it came.
    if (std::isnan(v)) return 0;
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

RGBA rgbaOfColor(const CGColorRef& color) {
    if (!color) return {};
    const auto& c = color->components();
    switch (CGColorSpaceGetModel(color->colorSpace())) {
        case kCGColorSpaceModelMonochrome:
            return {c[0], c[0], c[0], c[1]};
        case kCGColorSpaceModelRGB:
            return {c[0], c[1], c[2], c[3]};
        default:
            // A colour without a grey or RGB space draws as black, keeping only its alpha.
            return {0, 0, 0, color->alpha()};
    }
}

}  // namespace platform

CGColor::CGColor(CGColorSpaceRef space, std::vector<CGFloat> components)
    : space_(std::move(space)), components_(std::move(components)) {
    // Without a space a single entry remains, the alpha, so the list is not empty and back() is
    // valid.
    std::size_t n = space_ ? space_->numberOfComponents() + 1 : 1;
    // Missing entries become 1 and surplus ones are cut from the end: three values for an RGB
    // space gain an alpha of 1.
    components_.resize(n, 1.0);
    for (CGFloat& v : components_) v = platform::clampUnit(v);
}

bool CGColor::isEqual(const NSObject* other) const {
    auto* o = dynamic_cast<const CGColor*>(other);
    if (!o) return false;
    // Compares models, not pointers, so colours built on separate instances of the same kind of
    // space are equal.
    return CGColorSpaceGetModel(space_) == CGColorSpaceGetModel(o->space_) && components_ == o->components_;
}

std::size_t CGColor::hash() const {
    // Uses just the model and components that isEqual compares, so equal colours hash alike.
    std::size_t h = static_cast<std::size_t>(CGColorSpaceGetModel(space_)) * 31u;
    for (CGFloat v : components_) h = h * 131u + std::hash<CGFloat>()(v);
    return h;
}

std::string CGColor::description() const {
    std::string s = CGColorSpaceGetModel(space_) == kCGColorSpaceModelMonochrome ? "<CGColor: gray" : "<CGColor: rgb";
    for (CGFloat v : components_) s += " " + platform::formatCGFloat(v);
    return s + ">";
}

CGColorRef CGColorCreate(const CGColorSpaceRef& space, const CGFloat* components) {
    if (!space || !components) return nullptr;
    CGColorSpaceModel m = space->model();
    if (m != kCGColorSpaceModelRGB && m != kCGColorSpaceModelMonochrome) return nullptr;
    // The pointer carries no length, so the caller must supply this many values: four for RGB, two
    // for grey.
    std::size_t n = space->numberOfComponents() + 1;
    return std::make_shared<CGColor>(space, std::vector<CGFloat>(components, components + n));
}

CGColorRef CGColorCreateGenericRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    CGFloat c[] = {red, green, blue, alpha};
    return CGColorCreate(CGColorSpaceCreateDeviceRGB(), c);
}

CGColorRef CGColorCreateGenericGray(CGFloat gray, CGFloat alpha) {
    CGFloat c[] = {gray, alpha};
    return CGColorCreate(CGColorSpaceCreateDeviceGray(), c);
}

CGColorRef CGColorCreateCopyWithAlpha(const CGColorRef& color, CGFloat alpha) {
    if (!color) return nullptr;
    auto comps = color->components();
    // Changes a copy of the list, and the constructor clamps the new alpha.
    comps.back() = alpha;
    return std::make_shared<CGColor>(color->colorSpace(), std::move(comps));
}

CGColorSpaceRef CGColorGetColorSpace(const CGColorRef& color) { return color ? color->colorSpace() : nullptr; }

std::size_t CGColorGetNumberOfComponents(const CGColorRef& color) { return color ? color->components().size() : 0; }

// The pointer refers to the colour's own storage and is valid only while the colour lives.
const CGFloat* CGColorGetComponents(const CGColorRef& color) { return color ? color->components().data() : nullptr; }

CGFloat CGColorGetAlpha(const CGColorRef& color) { return color ? color->alpha() : 0; }

bool CGColorEqualToColor(const CGColorRef& a, const CGColorRef& b) {
    if (!a || !b) return a == b;
    return a->isEqual(b.get());
}
