/*
 * Turns the elapsed share of an animation into the share of change shown, along either a cubic
 * Bezier curve or a damped spring. The factories go through the constructor; springFunction then
 * marks a linear curve as a spring and fills in its parameters, and evaluate chooses the formula
 * by that flag. The Bezier solver is a free function without state: it finds the parameter whose x
 * equals t, then returns y there.
 */
#include "platform/uikit/view/CAMediaTimingFunction.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/Diagnostics.h"

namespace platform {

double cubicBezierPacing(double c1x, double c1y, double c2x, double c2y, double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // x(s) and y(s) of the curve; x is monotonic for control x values in 0...1.
    auto coord = [](double p1, double p2, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // Derivative of coord with respect to s, which Newton divides by.
    auto slope = [](double p1, double p2, double s) {
        const double u = 1 - s;
        return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
    };
    // Newton from t, falling back to bisection when the slope is too flat.
    double s = t;
    // With points (0,0) and (1,1) and t = 0.25, x(0.25) is 0.15625 and the slope 1.125, so the
    // first step moves s to about 0.333.
    for (int i = 0; i < 8; ++i) {
        const double err = coord(c1x, c2x, s) - t;
        if (std::fabs(err) < 1e-12) return coord(c1y, c2y, s);
        const double d = slope(c1x, c2x, s);
        if (std::fabs(d) < 1e-6) break;
        s -= err / d;
        if (s < 0 || s > 1) break;
    }
    // Also reached when eight Newton steps don't converge. As x(0) = 0, x(1) = 1 and x is
    // monotonic, 0...1 brackets the root; t is just the first probe.
    double lo = 0, hi = 1;
    s = t;
    for (int i = 0; i < 60; ++i) {
        const double x = coord(c1x, c2x, s);
        if (std::fabs(x - t) < 1e-12) break;
        if (x < t) lo = s; else hi = s;
        s = (lo + hi) / 2;
    }
    return coord(c1y, c2y, s);
}

}  // namespace platform

// Only x is clamped, which keeps x(s) monotonic for the solver; y may leave 0...1 so that a curve
// can overshoot.
CAMediaTimingFunction::CAMediaTimingFunction(double c1x, double c1y, double c2x, double c2y, std::string name)
    : c1x_(std::clamp(c1x, 0.0, 1.0)), c1y_(c1y), c2x_(std::clamp(c2x, 0.0, 1.0)), c2y_(c2y), name_(std::move(name)) {}

CAMediaTimingFunctionRef CAMediaTimingFunction::functionWithName(const std::string& name) {
    if (name == kCAMediaTimingFunctionEaseIn) return alloc<CAMediaTimingFunction>(0.42, 0, 1, 1, name);
    if (name == kCAMediaTimingFunctionEaseOut) return alloc<CAMediaTimingFunction>(0, 0, 0.58, 1, name);
    if (name == kCAMediaTimingFunctionEaseInEaseOut) return alloc<CAMediaTimingFunction>(0.42, 0, 0.58, 1, name);
    if (name == kCAMediaTimingFunctionDefault) return alloc<CAMediaTimingFunction>(0.25, 0.1, 0.25, 1, name);
    // Linear itself also falls through to here, without the log entry. The result is named
    // "linear", not by the unknown name.
    if (name != kCAMediaTimingFunctionLinear) platform::logProblem("unknown timing function name: " + name);
    return alloc<CAMediaTimingFunction>(0, 0, 1, 1, kCAMediaTimingFunctionLinear);
}

CAMediaTimingFunctionRef CAMediaTimingFunction::functionWithControlPoints(float c1x, float c1y, float c2x, float c2y) {
    return alloc<CAMediaTimingFunction>(c1x, c1y, c2x, c2y);
}

CAMediaTimingFunctionRef CAMediaTimingFunction::springFunction(CGFloat dampingRatio, CGFloat initialVelocity,
                                                               CGFloat duration) {
    auto f = alloc<CAMediaTimingFunction>(0, 0, 1, 1, "spring");
    f->spring_ = true;
    // The finite check comes first because clamp would let NaN through. The upper bound of 1 means
    // evaluate needs no overdamped case.
    f->damping_ = std::isfinite(dampingRatio) ? std::clamp(dampingRatio, 0.01, 1.0) : 1.0;
    f->velocity_ = std::isfinite(initialVelocity) ? initialVelocity : 0.0;
    // Must stay positive, as evaluate divides by it.
    f->duration_ = (std::isfinite(duration) && duration > 0) ? duration : 0.5;
    return f;
}

CGPoint CAMediaTimingFunction::controlPointAtIndex(std::size_t index) const {
    switch (index) {
        case 0: return {0, 0};
        case 1: return {c1x_, c1y_};
        case 2: return {c2x_, c2y_};
        default: return {1, 1};
    }
}

double CAMediaTimingFunction::evaluate(double t) const {
    // Written as a negation so that NaN also gives 0.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    if (!spring_) return platform::cubicBezierPacing(c1x_, c1y_, c2x_, c2y_, t);
    // A damped oscillator from 0 towards 1, its natural frequency chosen so that the motion has
    // all but died out when the duration ends (two natural periods per duration).
    const double w0 = 4 * M_PI / duration_;
    // With damping 1 and no initial velocity, about 0.00005 of the change is left just before t =
    // 1.
    const double z = damping_;
    const double s = t * duration_;
    // Critical damping needs its own form, since wd would be 0 and the formula below divides by
    // it. In both, the slope at s = 0 equals velocity_.
    if (z >= 1) return 1 - std::exp(-w0 * s) * (1 + (w0 - velocity_) * s);
    const double wd = w0 * std::sqrt(1 - z * z);
    return 1 - std::exp(-z * w0 * s) * (std::cos(wd * s) + ((z * w0 - velocity_) / wd) * std::sin(wd * s));
}

bool CAMediaTimingFunction::isEqual(const NSObject* other) const {
    auto* o = dynamic_cast<const CAMediaTimingFunction*>(other);
    if (!o) return false;
    // The name is left out, so a curve built from points can equal a named one.
    return c1x_ == o->c1x_ && c1y_ == o->c1y_ && c2x_ == o->c2x_ && c2y_ == o->c2y_ && spring_ == o->spring_ &&
           damping_ == o->damping_ && velocity_ == o->velocity_ && duration_ == o->duration_;
}

std::string CAMediaTimingFunction::description() const {
    return name_.empty() ? "<CAMediaTimingFunction>" : name_;
}
