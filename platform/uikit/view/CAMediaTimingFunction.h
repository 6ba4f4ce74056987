#pragma once
// Pacing of an animation: maps the fraction of time elapsed (0...1) to the fraction of the
// change shown. Named functions are cubic Bezier curves from (0, 0) to (1, 1) with the usual
// control points; spring pacing (the view layer's spring animations) is a damped oscillator
// that may overshoot 1 and ends exactly at 1.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGGeometry.h"

inline constexpr const char kCAMediaTimingFunctionLinear[] = "linear";
inline constexpr const char kCAMediaTimingFunctionEaseIn[] = "easeIn";
inline constexpr const char kCAMediaTimingFunctionEaseOut[] = "easeOut";
inline constexpr const char kCAMediaTimingFunctionEaseInEaseOut[] = "easeInEaseOut";
inline constexpr const char kCAMediaTimingFunctionDefault[] = "default";

class CAMediaTimingFunction;
using CAMediaTimingFunctionRef = std::shared_ptr<CAMediaTimingFunction>;

class CAMediaTimingFunction : public NSObject {
public:
    // Linear (0,0 1,1), easeIn (0.42,0 1,1), easeOut (0,0 0.58,1), easeInEaseOut (0.42,0 0.58,1),
    // default (0.25,0.1 0.25,1). An unknown name is linear (and logged).
    static CAMediaTimingFunctionRef functionWithName(const std::string& name);
    static CAMediaTimingFunctionRef functionWithControlPoints(float c1x, float c1y, float c2x, float c2y);
    // A spring settling over `duration` seconds: dampingRatio 1 does not overshoot, smaller
    // ratios oscillate; initialVelocity is in whole changes per second.
    static CAMediaTimingFunctionRef springFunction(CGFloat dampingRatio, CGFloat initialVelocity, CGFloat duration);

    // Index 0...3: (0,0), c1, c2, (1,1). Springs report the linear points.
    CGPoint controlPointAtIndex(std::size_t index) const;
    bool isSpring() const { return spring_; }
    const std::string& name() const { return name_; }

    // The fraction of the change shown at this fraction of the time (clamped to 0...1; 0 and 1
    // map to 0 and 1).
    double evaluate(double t) const;

    bool isEqual(const NSObject* other) const override;
    std::string description() const override;

    CAMediaTimingFunction(double c1x, double c1y, double c2x, double c2y, std::string name = {});

private:
    double c1x_, c1y_, c2x_, c2y_;
    std::string name_;
    bool spring_ = false;
    double damping_ = 1, velocity_ = 0, duration_ = 0;
};

namespace platform {
// Cubic Bezier pacing through (0,0), (c1x,c1y), (c2x,c2y), (1,1) at time fraction t.
double cubicBezierPacing(double c1x, double c1y, double c2x, double c2y, double t);
}  // namespace platform
