/*
 * Describes colour spaces by their model alone, which is what decides the component count,
 * equality and the description text. The two device spaces are created on first use and then
 * shared. The free functions also accept a null space, reporting an unknown model and no
 * components.
 */
#include "platform/graphics/CGColorSpace.h"

std::size_t CGColorSpace::numberOfComponents() const {
    switch (model_) {
        case kCGColorSpaceModelMonochrome:
            return 1;
        case kCGColorSpaceModelRGB:
            return 3;
        case kCGColorSpaceModelCMYK:
            return 4;
        case kCGColorSpaceModelLab:
            return 3;
        default:
            // Colour components only; CGColor adds one to this count for alpha.
            return 0;
    }
}

bool CGColorSpace::isEqual(const NSObject* other) const {
    auto* o = dynamic_cast<const CGColorSpace*>(other);
    return o && o->model_ == model_;
}

std::string CGColorSpace::description() const {
    switch (model_) {
        case kCGColorSpaceModelMonochrome:
            return "<CGColorSpace: kCGColorSpaceDeviceGray>";
        case kCGColorSpaceModelRGB:
            return "<CGColorSpace: kCGColorSpaceDeviceRGB>";
        default:
            return "<CGColorSpace: unknown>";
    }
}

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() {
    // A local static is initialised once, even with several threads, so callers get the same
    // instance.
    static const CGColorSpaceRef space = std::make_shared<CGColorSpace>(kCGColorSpaceModelRGB);
    return space;
}

CGColorSpaceRef CGColorSpaceCreateDeviceGray() {
    static const CGColorSpaceRef space = std::make_shared<CGColorSpace>(kCGColorSpaceModelMonochrome);
    return space;
}

CGColorSpaceModel CGColorSpaceGetModel(const CGColorSpaceRef& space) {
    // Unknown is -1, which keeps a missing space distinct from grey, whose model is 0.
    return space ? space->model() : kCGColorSpaceModelUnknown;
}

std::size_t CGColorSpaceGetNumberOfComponents(const CGColorSpaceRef& space) {
    return space ? space->numberOfComponents() : 0;
}
