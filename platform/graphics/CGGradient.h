#pragma once
// Colour gradients: colours at locations in 0...1, interpolated between neighbours.

#include <memory>
#include <vector>

#include "platform/graphics/CGColor.h"

class CGGradient : public NSObject {
public:
    struct Stop {
        CGFloat location;
        platform::RGBA color;
    };
    CGGradient(CGColorSpaceRef space, std::vector<Stop> stops);
    const CGColorSpaceRef& colorSpace() const { return space_; }
    const std::vector<Stop>& stops() const { return stops_; }

private:
    CGColorSpaceRef space_;
    std::vector<Stop> stops_;
};

using CGGradientRef = std::shared_ptr<CGGradient>;

// locations may be null: the colours are then spread evenly from 0 to 1. nullptr when there
// are no colours.
CGGradientRef CGGradientCreateWithColors(const CGColorSpaceRef& space, const std::vector<CGColorRef>& colors,
                                         const CGFloat* locations);
// count colours of the space's components plus alpha each.
CGGradientRef CGGradientCreateWithColorComponents(const CGColorSpaceRef& space, const CGFloat* components,
                                                  const CGFloat* locations, std::size_t count);
