#pragma once
// Colour spaces: device RGB and device grey are the two the system draws in. Spaces compare
// by model.

#include <memory>

#include "platform/foundation/base/NSObject.h"

enum CGColorSpaceModel : int {
    kCGColorSpaceModelUnknown = -1,
    kCGColorSpaceModelMonochrome = 0,
    kCGColorSpaceModelRGB = 1,
    kCGColorSpaceModelCMYK = 2,
    kCGColorSpaceModelLab = 3,
    kCGColorSpaceModelDeviceN = 4,
    kCGColorSpaceModelIndexed = 5,
    kCGColorSpaceModelPattern = 6,
};

class CGColorSpace : public NSObject {
public:
    explicit CGColorSpace(CGColorSpaceModel model) : model_(model) {}
    CGColorSpaceModel model() const { return model_; }
    // Colour components without alpha: 1 for grey, 3 for RGB.
    std::size_t numberOfComponents() const;
    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override { return static_cast<std::size_t>(model_) + 1; }
    std::string description() const override;

private:
    CGColorSpaceModel model_;
};

using CGColorSpaceRef = std::shared_ptr<CGColorSpace>;

// Shared instances.
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceRef CGColorSpaceCreateDeviceGray();
CGColorSpaceModel CGColorSpaceGetModel(const CGColorSpaceRef& space);
std::size_t CGColorSpaceGetNumberOfComponents(const CGColorSpaceRef& space);
