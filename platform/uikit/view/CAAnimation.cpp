/*
 * Turns a time on an animation's own clock into values written to a presentation layer, and makes
 * the deep copies the layer runs. Time passes through one pipeline: isActiveAt decides whether
 * anything shows, phaseAt reduces the time to an iteration and a progress of 0...1, the timing
 * function paces that progress, and the subclass turns it into a value that write() stores under
 * the key path. Groups feed the same pipeline again for each member, with a time derived from
 * their own progress. Evaluation is const and keeps no state between calls, so times may be asked
 * for in any order.
 */
#include "platform/uikit/view/CAAnimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/uikit/view/CALayer.h"

using platform::AnimValue;

// Apps store their own keys on animations (a tag read back in the delegate).
// Any key can be read, an unset one as nil.
KELO_CLASS(CAAnimation) { cls.storeUndefinedKeys(); }
KELO_CLASS(CABasicAnimation) {}
KELO_CLASS(CAKeyframeAnimation) {}
KELO_CLASS(CAAnimationGroup) {}

CFTimeInterval CACurrentMediaTime() { return platform::Clock::monotonicTime(); }

namespace {

// Repeat counts from here on mean "for ever" (HUGE_VALF, FLT_MAX and friends).
constexpr double kForeverRepeats = 1e9;

// Modes are compared by content, and any string other than these fills on neither side.
bool fillsBackwards(const std::string& mode) { return mode == kCAFillModeBackwards || mode == kCAFillModeBoth; }
bool fillsForwards(const std::string& mode) { return mode == kCAFillModeForwards || mode == kCAFillModeBoth; }

// A missing timing function means linear pacing: the progress comes back unchanged.
double pace(const CAMediaTimingFunctionRef& f, double p) { return f ? f->evaluate(p) : p; }

}  // namespace

// ---- CAAnimation -------------------------------------------------------------------------------

std::shared_ptr<CAAnimation> CAAnimation::copy() const {
    // Each subclass overrides copy() to allocate its own type, then calls copyInto. A subclass
    // without the override would be copied as its base class and lose its own fields.
    auto c = alloc<CAAnimation>();
    copyInto(*c);
    return c;
}

// Not virtual: each class's version first calls its parent's, then copies its own fields. A new
// setting must be added here too, or it is lost when the animation is copied.
void CAAnimation::copyInto(CAAnimation& o) const {
    o.beginTime_ = beginTime_;
    o.duration_ = duration_;
    o.speed_ = speed_;
    o.timeOffset_ = timeOffset_;
    o.repeatCount_ = repeatCount_;
    o.repeatDuration_ = repeatDuration_;
    o.autoreverses_ = autoreverses_;
    o.fillMode_ = fillMode_;
    o.removedOnCompletion_ = removedOnCompletion_;
    o.timingFunction_ = timingFunction_;
    o.delegate_ = delegate_;
    o.values_ = values_;
}

Value CAAnimation::valueForKey(std::string_view key) const {
    // Entries stored on the animation win over what NSObject would answer for the same key.
    if (const Value* v = values_.find(key)) return *v;
    return NSObject::valueForKey(key);
}

void CAAnimation::setValueForKey(const Value& value, std::string_view key) { values_.set(key, value); }

CFTimeInterval CAAnimation::activeDuration() const {
    const double cycle = effectiveDuration() * (autoreverses_ ? 2 : 1);
    // repeatDuration overrides repeatCount and may cut a pass short: 2.5 s of a 1 s animation ends
    // halfway through the third pass.
    if (repeatDuration_ > 0) return std::isfinite(repeatDuration_) ? repeatDuration_ : INFINITY;
    const double count = repeatCount_ > 0 ? static_cast<double>(repeatCount_) : 1.0;
    if (!std::isfinite(count) || count >= kForeverRepeats) return INFINITY;
    const double total = cycle * count;
    return std::isfinite(total) ? total : INFINITY;
}

// The active span includes its start but not its end, so at exactly activeDuration() only a
// forwards fill still shows a value.
bool CAAnimation::isActiveAt(double localTime) const {
    if (localTime < 0) return fillsBackwards(fillMode_);
    if (localTime >= activeDuration()) return fillsForwards(fillMode_);
    return true;
}

CAAnimation::Phase CAAnimation::phaseAt(double localTime) const {
    const double d = effectiveDuration();
    const double cycle = d * (autoreverses_ ? 2 : 1);
    const double active = activeDuration();
    // Times before the start count as 0, so a backwards fill shows the first value.
    double t = std::max(0.0, localTime);
    Phase phase;
    double rem;
    if (t >= active) {
        t = active;
        phase.iteration = std::floor(t / cycle);
        rem = t - phase.iteration * cycle;
        // An end that falls on a whole number of cycles belongs to the last pass, not to the start
        // of one that never runs. With duration 1 and repeatCount 2, t = 2 first gives iteration
        // 2, rem 0; this makes it iteration 1, rem 1, so a forwards fill holds progress 1 rather
        // than 0. The tolerance absorbs rounding in the division.
        if (rem < 1e-12 && phase.iteration > 0) {
            phase.iteration -= 1;
            rem = cycle;
        }
    } else {
        phase.iteration = std::floor(t / cycle);
        rem = t - phase.iteration * cycle;
    }
    // The second half of an autoreversing cycle runs back: with d = 1 and rem = 1.25, progress is
    // (2 - 1.25) / 1 = 0.75. A full cycle therefore ends at progress 0.
    if (autoreverses_ && rem > d) {
        phase.progress = (cycle - rem) / d;
    } else {
        phase.progress = rem / d;
    }
    phase.progress = std::clamp(phase.progress, 0.0, 1.0);
    return phase;
}

// The base class changes nothing. CATransition keeps this version, since its progress is read
// through progressAt instead.
void CAAnimation::applyAt(double, CALayer&, const CALayer&) const {}

// ---- CAPropertyAnimation -----------------------------------------------------------------------

std::shared_ptr<CAPropertyAnimation> CAPropertyAnimation::animationWithKeyPath(const std::string& keyPath) {
    auto a = alloc<CAPropertyAnimation>();
    a->keyPath_ = keyPath;
    return a;
}

std::shared_ptr<CAAnimation> CAPropertyAnimation::copy() const {
    auto c = alloc<CAPropertyAnimation>();
    copyInto(*c);
    return c;
}

void CAPropertyAnimation::copyInto(CAPropertyAnimation& o) const {
    CAAnimation::copyInto(o);
    o.keyPath_ = keyPath_;
    o.additive_ = additive_;
    o.cumulative_ = cumulative_;
}

void CAPropertyAnimation::write(CALayer& presentation, const CALayer& model, const AnimValue& value) const {
    if (additive_) {
        // The sum starts from the model layer, not from the presentation layer, so applying the
        // same time twice does not add the value twice.
        presentation.setAnimatableValue(keyPath_, platform::addValues(model.animatableValue(keyPath_), value));
    } else {
        presentation.setAnimatableValue(keyPath_, value);
    }
}

// ---- CABasicAnimation --------------------------------------------------------------------------

std::shared_ptr<CABasicAnimation> CABasicAnimation::animationWithKeyPath(const std::string& keyPath) {
    auto a = alloc<CABasicAnimation>();
    a->setKeyPath(keyPath);
    return a;
}

std::shared_ptr<CAAnimation> CABasicAnimation::copy() const {
    auto c = alloc<CABasicAnimation>();
    copyInto(*c);
    return c;
}

void CABasicAnimation::copyInto(CABasicAnimation& o) const {
    CAPropertyAnimation::copyInto(o);
    o.fromValue_ = fromValue_;
    o.toValue_ = toValue_;
    o.byValue_ = byValue_;
}

// The order of the tests sets the precedence: with from and to both given, by is ignored. With
// only to = 100 and by = 30, the ends are 70 and 100.
std::pair<AnimValue, AnimValue> CABasicAnimation::endpoints(const AnimValue& model) const {
    const AnimValue from = platform::animValueFromValue(fromValue_);
    const AnimValue to = platform::animValueFromValue(toValue_);
    const AnimValue by = platform::animValueFromValue(byValue_);
    const bool hasFrom = !from.empty(), hasTo = !to.empty(), hasBy = !by.empty();
    if (hasFrom && hasTo) return {from, to};
    if (hasFrom && hasBy) return {from, platform::addValues(from, by)};
    if (hasBy && hasTo) return {platform::subtractValues(to, by), to};
    if (hasFrom) return {from, model};
    if (hasTo) return {model, to};
    if (hasBy) return {model, platform::addValues(model, by)};
    return {model, model};
}

void CABasicAnimation::applyAt(double localTime, CALayer& presentation, const CALayer& model) const {
    const Phase phase = phaseAt(localTime);
    const auto [from, to] = endpoints(model.animatableValue(keyPath()));
    const double paced = pace(timingFunction(), phase.progress);
    // A flag does not blend: it keeps its first value until the change is complete.
    AnimValue v = keyPath() == "hidden" ? (paced >= 1 ? to : from) : platform::interpolate(from, to, paced);
    // Each finished iteration adds one whole from-to distance. From 0 to 10, halfway through
    // iteration 2 with linear pacing, gives 5 + 10 + 10 = 25. The cap of 10000 bounds the work per
    // call and keeps the cast to int in range; later iterations add no more.
    if (isCumulative() && phase.iteration > 0) {
        const AnimValue step = platform::subtractValues(to, from);
        for (int i = 0; i < static_cast<int>(std::min(phase.iteration, 10000.0)); ++i) v = platform::addValues(v, step);
    }
    write(presentation, model, v);
}

// ---- CAKeyframeAnimation -----------------------------------------------------------------------

std::shared_ptr<CAKeyframeAnimation> CAKeyframeAnimation::animationWithKeyPath(const std::string& keyPath) {
    auto a = alloc<CAKeyframeAnimation>();
    a->setKeyPath(keyPath);
    return a;
}

std::shared_ptr<CAAnimation> CAKeyframeAnimation::copy() const {
    auto c = alloc<CAKeyframeAnimation>();
    copyInto(*c);
    return c;
}

// values_ here is the list of keyframes. It hides the base class's values_, the key-value entries,
// which the call up the chain copies.
void CAKeyframeAnimation::copyInto(CAKeyframeAnimation& o) const {
    CAPropertyAnimation::copyInto(o);
    o.values_ = values_;
    o.path_ = path_;
    o.keyTimes_ = keyTimes_;
    o.timingFunctions_ = timingFunctions_;
    o.calculationMode_ = calculationMode_;
}

namespace {

// Points along a path, curves cut into short lines, with the length up to each point.
struct Polyline {
    std::vector<CGPoint> points;
    std::vector<double> lengths;
};

// points and lengths stay the same size, and lengths never decreases, which the binary search in
// alongPolyline relies on.
Polyline flatten(const CGPath& path) {
    Polyline out;
    CGPoint current{}, start{};
    // A move jumps: it adds no length.
    auto add = [&](CGPoint p, bool jump = false) {
        const double prev = out.lengths.empty() ? 0 : out.lengths.back();
        const double step =
            (out.points.empty() || jump) ? 0 : std::hypot(p.x - out.points.back().x, p.y - out.points.back().y);
        out.points.push_back(p);
        out.lengths.push_back(prev + step);
    };
    constexpr int kSteps = 16;
    for (const auto& e : path.elements()) {
        switch (e.type) {
            case kCGPathElementMoveToPoint:
                current = start = e.points[0];
                add(current, true);
                break;
            case kCGPathElementAddLineToPoint:
                current = e.points[0];
                add(current);
                break;
            case kCGPathElementAddQuadCurveToPoint:
                // Sampling starts at 1 because the curve's start is already in the list. current
                // must stay at that start until the loop ends, since every sample is computed from
                // it.
                for (int i = 1; i <= kSteps; ++i) {
                    const double t = double(i) / kSteps, u = 1 - t;
                    add({u * u * current.x + 2 * u * t * e.points[0].x + t * t * e.points[1].x,
                         u * u * current.y + 2 * u * t * e.points[0].y + t * t * e.points[1].y});
                }
                current = e.points[1];
                break;
            case kCGPathElementAddCurveToPoint:
                for (int i = 1; i <= kSteps; ++i) {
                    const double t = double(i) / kSteps, u = 1 - t;
                    add({u * u * u * current.x + 3 * u * u * t * e.points[0].x + 3 * u * t * t * e.points[1].x +
                             t * t * t * e.points[2].x,
                         u * u * u * current.y + 3 * u * u * t * e.points[0].y + 3 * u * t * t * e.points[1].y +
                             t * t * t * e.points[2].y});
                }
                current = e.points[2];
                break;
            case kCGPathElementCloseSubpath:
                // Closing adds the straight line back to the subpath's start, and drawing that
                // goes on without a move continues from there.
                current = start;
                add(current);
                break;
        }
    }
    return out;
}

CGPoint alongPolyline(const Polyline& line, double fraction) {
    if (line.points.empty()) return {};
    const double total = line.lengths.back();
    // A path without length, such as a single move, stays at its first point; this also avoids
    // dividing by zero.
    if (total <= 0) return line.points.front();
    const double target = std::clamp(fraction, 0.0, 1.0) * total;
    // Finds the first point at or beyond the target length. Points on both sides of a jump share
    // one length, so the search never lands between them and the result does not slide across the
    // gap.
    auto it = std::lower_bound(line.lengths.begin(), line.lengths.end(), target);
    if (it == line.lengths.begin()) return line.points.front();
    if (it == line.lengths.end()) return line.points.back();
    const auto i = static_cast<std::size_t>(it - line.lengths.begin());
    const double seg = line.lengths[i] - line.lengths[i - 1];
    const double u = seg > 0 ? (target - line.lengths[i - 1]) / seg : 0;
    return {line.points[i - 1].x + (line.points[i].x - line.points[i - 1].x) * u,
            line.points[i - 1].y + (line.points[i].y - line.points[i - 1].y) * u};
}

// Passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the slope there. The result can
// leave the range between p1 and p2.
double catmullRom(double p0, double p1, double p2, double p3, double t) {
    return 0.5 * ((2 * p1) + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                  (-p0 + 3 * p1 - 3 * p2 + p3) * t * t * t);
}

}  // namespace

AnimValue CAKeyframeAnimation::valueAtFraction(double f) const {
    f = std::clamp(f, 0.0, 1.0);
    // A path takes precedence over values, key times, per-segment timing and the calculation mode.
    // It is flattened again on each call.
    if (path_) return alongPolyline(flatten(*path_), f);
    const std::size_t n = values_.size();
    if (n == 0) return {};
    if (n == 1) return platform::animValueFromValue(values_[0]);
    const bool discrete = calculationMode_ == kCAAnimationDiscrete;
    // Key times: as given when they fit the values, else evenly spread.
    std::vector<double> times = keyTimes_;
    if (times.size() != n && !(discrete && times.size() == n + 1)) {
        times.clear();
        // Discrete values each hold an equal slot, so four start at 0, 0.25, 0.5 and 0.75. Other
        // modes need a value at both ends: 0, 1/3, 2/3 and 1.
        const std::size_t segments = discrete ? n : n - 1;
        for (std::size_t i = 0; i < n; ++i) times.push_back(double(i) / double(segments));
    }
    if (discrete) {
        std::size_t i = 0;
        while (i + 1 < n && f >= times[i + 1]) ++i;
        if (f >= 1) i = n - 1;
        return platform::animValueFromValue(values_[i]);
    }
    // i stops at n - 2 at the latest, so values_[i + 1] and times[i + 1] always exist.
    std::size_t i = 0;
    while (i + 2 < n && f > times[i + 1]) ++i;
    const double span = times[i + 1] - times[i];
    // Two equal key times make an instant change, taken as complete. The clamp below holds the
    // first value before the first key time and the last value after the last one.
    double u = span > 0 ? (f - times[i]) / span : 1;
    u = std::clamp(u, 0.0, 1.0);
    // This pacing acts within one segment, on top of the whole-animation pacing applyAt has
    // already done. Segments beyond the end of the list run linearly.
    if (i < timingFunctions_.size()) u = pace(timingFunctions_[i], u);
    const AnimValue a = platform::animValueFromValue(values_[i]);
    const AnimValue b = platform::animValueFromValue(values_[i + 1]);
    if (calculationMode_ == kCAAnimationCubic || calculationMode_ == kCAAnimationCubicPaced) {
        // The first and last segments have no outer neighbour, so their own end value stands in
        // for it.
        const AnimValue a0 = i > 0 ? platform::animValueFromValue(values_[i - 1]) : a;
        const AnimValue b1 = i + 2 < n ? platform::animValueFromValue(values_[i + 2]) : b;
        // The curve needs all four values to be of one kind, numbers or points; any other mix
        // falls through to plain interpolation.
        if (a.get<double>() && b.get<double>() && a0.get<double>() && b1.get<double>()) {
            return catmullRom(a0.number(), a.number(), b.number(), b1.number(), u);
        }
        if (a.get<CGPoint>() && b.get<CGPoint>() && a0.get<CGPoint>() && b1.get<CGPoint>()) {
            return CGPoint{catmullRom(a0.point().x, a.point().x, b.point().x, b1.point().x, u),
                           catmullRom(a0.point().y, a.point().y, b.point().y, b1.point().y, u)};
        }
    }
    return platform::interpolate(a, b, u);
}

void CAKeyframeAnimation::applyAt(double localTime, CALayer& presentation, const CALayer& model) const {
    const Phase phase = phaseAt(localTime);
    AnimValue v = valueAtFraction(pace(timingFunction(), phase.progress));
    // With no usable value the presentation layer is left as it is.
    if (v.empty()) return;
    write(presentation, model, v);
}

// ---- CAAnimationGroup --------------------------------------------------------------------------

std::shared_ptr<CAAnimation> CAAnimationGroup::copy() const {
    auto c = alloc<CAAnimationGroup>();
    copyInto(*c);
    // Members are copied through the virtual copy(), so each keeps its class and later changes to
    // the originals do not reach the running group. Null members are dropped.
    for (const auto& a : animations_) {
        if (!a) continue;
        auto child = a->copy();
        // A member without a duration of its own lasts as long as the group.
        if (!(child->duration() > 0)) child->setDuration(effectiveDuration());
        c->animations_.push_back(std::move(child));
    }
    return c;
}

void CAAnimationGroup::applyAt(double localTime, CALayer& presentation, const CALayer& model) const {
    const Phase phase = phaseAt(localTime);
    // Time within one pass of the group, so members start over on each repeat and run backwards
    // while the group reverses.
    const double groupTime = pace(timingFunction(), phase.progress) * effectiveDuration();
    for (const auto& a : animations_) {
        if (!a) continue;
        // A member with beginTime 0.5, speed 2 and timeOffset 0.1 is at (1.5 - 0.5) * 2 + 0.1 =
        // 2.1 when the group is at 1.5. Its own fillMode decides what shows outside its span; the
        // group's is not passed down.
        const double childTime = (groupTime - a->beginTime()) * (a->speed() == 0 ? 1 : a->speed()) + a->timeOffset();
        if (a->isActiveAt(childTime)) a->applyAt(childTime, presentation, model);
    }
}

// ---- CATransition ------------------------------------------------------------------------------

std::shared_ptr<CAAnimation> CATransition::copy() const {
    auto c = alloc<CATransition>();
    copyInto(*c);
    c->type_ = type_;
    c->subtype_ = subtype_;
    return c;
}

// Does not check isActiveAt: outside the active span it gives the paced progress of the nearest
// end.
double CATransition::progressAt(double localTime) const { return pace(timingFunction(), phaseAt(localTime).progress); }
