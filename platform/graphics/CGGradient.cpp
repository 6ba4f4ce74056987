/*
 * Builds gradients as lists of colour stops ordered by location. Creation from raw components
 * first makes colour objects and then joins the path for colours, where locations are assigned and
 * missing colours dropped.
 */
#include "platform/graphics/CGGradient.h"

#include <algorithm>

CGGradient::CGGradient(CGColorSpaceRef space, std::vector<Stop> stops)
    : space_(std::move(space)), stops_(std::move(stops)) {
    // Clamping comes before sorting, so the order reflects the final locations. The stable sort
    // keeps stops that share a location in the caller's order, which preserves the direction of a
    // hard colour change.
    for (auto& s : stops_) s.location = platform::clampUnit(s.location);
    std::stable_sort(stops_.begin(), stops_.end(),
                     [](const Stop& a, const Stop& b) { return a.location < b.location; });
}

namespace {

// Three colours get 0, 0.5 and 1; a lone colour gets 0 instead of dividing by zero.
CGFloat spread(std::size_t i, std::size_t n) {
    return n < 2 ? 0 : static_cast<CGFloat>(i) / static_cast<CGFloat>(n - 1);
}

}  // namespace

CGGradientRef CGGradientCreateWithColors(const CGColorSpaceRef& space, const std::vector<CGColorRef>& colors,
                                         const CGFloat* locations) {
    std::vector<CGGradient::Stop> stops;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // i still counts skipped entries, so the remaining colours keep their own locations.
        if (!colors[i]) continue;
        stops.push_back({locations ? locations[i] : spread(i, colors.size()), platform::rgbaOfColor(colors[i])});
    }
    if (stops.empty()) return nullptr;
    return std::make_shared<CGGradient>(space ? space : CGColorSpaceCreateDeviceRGB(), std::move(stops));
}

CGGradientRef CGGradientCreateWithColorComponents(const CGColorSpaceRef& space, const CGFloat* components,
                                                  const CGFloat* locations, std::size_t count) {
    if (!space || !components || count == 0) return nullptr;
    // The extra one is alpha: with three components, colour 2 starts at index 8.
    std::size_t n = space->numberOfComponents() + 1;
    std::vector<CGColorRef> colors;
    for (std::size_t i = 0; i < count; ++i) colors.push_back(CGColorCreate(space, components + i * n));
    return CGGradientCreateWithColors(space, colors, locations);
}
