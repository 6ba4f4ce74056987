#pragma once
// Layer animations. An animation added to a layer (CALayer::addAnimation) is copied; the copy
// runs on the clock and never changes the layer's model values: the presentation layer shows
// the animated values while it runs.
//
// Timing: beginTime 0 means "when added" (otherwise a time on the CACurrentMediaTime clock);
// duration 0 means 0.25 s; one cycle is the duration, twice that with autoreverses; the active
// time is the cycles times repeatCount (0 counts as 1), or repeatDuration when set. A repeat
// count of 1e9 or more (HUGE_VALF, FLT_MAX) or an infinite active time runs until removed.
// A finite animation ends at begin + active time: it is then removed (unless
// removedOnCompletion is NO, when fillMode forwards/both keeps its last value showing) and
// its delegate is told animationDidStopFinished(YES); removal before that (removeAnimation...,
// a newer animation under the same key) tells it NO on the next turn of the run loop. The
// delegate hears animationDidStart on the run loop when the animation begins. Delegates are
// held strongly, as the platform does.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGPath.h"
#include "platform/uikit/view/AnimationValue.h"
#include "platform/uikit/view/CAMediaTimingFunction.h"

using CFTimeInterval = double;

// The clock animations run on (monotonic seconds).
CFTimeInterval CACurrentMediaTime();

inline constexpr const char kCAFillModeRemoved[] = "removed";
inline constexpr const char kCAFillModeForwards[] = "forwards";
inline constexpr const char kCAFillModeBackwards[] = "backwards";
inline constexpr const char kCAFillModeBoth[] = "both";

inline constexpr const char kCAAnimationLinear[] = "linear";
inline constexpr const char kCAAnimationDiscrete[] = "discrete";
inline constexpr const char kCAAnimationPaced[] = "paced";
inline constexpr const char kCAAnimationCubic[] = "cubic";
inline constexpr const char kCAAnimationCubicPaced[] = "cubicPaced";

inline constexpr const char kCATransitionFade[] = "fade";
inline constexpr const char kCATransitionMoveIn[] = "moveIn";
inline constexpr const char kCATransitionPush[] = "push";
inline constexpr const char kCATransitionReveal[] = "reveal";
inline constexpr const char kCATransitionFromRight[] = "fromRight";
inline constexpr const char kCATransitionFromLeft[] = "fromLeft";
inline constexpr const char kCATransitionFromTop[] = "fromTop";
inline constexpr const char kCATransitionFromBottom[] = "fromBottom";

class CAAnimation;
class CALayer;

class CAAnimationDelegate {
public:
    virtual ~CAAnimationDelegate() = default;
    virtual void animationDidStart(const std::shared_ptr<CAAnimation>&) {}
    virtual void animationDidStopFinished(const std::shared_ptr<CAAnimation>&, bool /*finished*/) {}
};

class CAAnimation : public NSObject {
public:
    static std::shared_ptr<CAAnimation> animation() { return alloc<CAAnimation>(); }

    // A copy with the same settings and key-value entries (the delegate is shared).
    virtual std::shared_ptr<CAAnimation> copy() const;

    CFTimeInterval beginTime() const { return beginTime_; }
    void setBeginTime(CFTimeInterval t) { beginTime_ = t; }
    CFTimeInterval duration() const { return duration_; }
    void setDuration(CFTimeInterval d) { duration_ = d; }
    float speed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }
    CFTimeInterval timeOffset() const { return timeOffset_; }
    void setTimeOffset(CFTimeInterval t) { timeOffset_ = t; }
    float repeatCount() const { return repeatCount_; }
    void setRepeatCount(float n) { repeatCount_ = n; }
    CFTimeInterval repeatDuration() const { return repeatDuration_; }
    void setRepeatDuration(CFTimeInterval d) { repeatDuration_ = d; }
    bool autoreverses() const { return autoreverses_; }
    void setAutoreverses(bool on) { autoreverses_ = on; }
    const std::string& fillMode() const { return fillMode_; }
    void setFillMode(const std::string& mode) { fillMode_ = mode; }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool on) { removedOnCompletion_ = on; }
    const CAMediaTimingFunctionRef& timingFunction() const { return timingFunction_; }
    void setTimingFunction(CAMediaTimingFunctionRef f) { timingFunction_ = std::move(f); }
    const std::shared_ptr<CAAnimationDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<CAAnimationDelegate> d) { delegate_ = std::move(d); }

    // Any key can be stored on an animation (a tag to tell it apart in the delegate).
    Value valueForKey(std::string_view key) const override;
    void setValueForKey(const Value& value, std::string_view key) override;

    // ---- Evaluation (the engine and the renderer) ----

    // The duration of one pass (0 means 0.25 s).
    CFTimeInterval effectiveDuration() const { return duration_ > 0 ? duration_ : 0.25; }
    // The active time; infinity for animations that run until removed.
    CFTimeInterval activeDuration() const;
    // Applies the animation to a presentation layer at `localTime` seconds after its begin
    // (negative before it). The model layer gives values the animation does not set.
    virtual void applyAt(double localTime, CALayer& presentation, const CALayer& model) const;
    // Whether applyAt changes anything at this local time (fill modes).
    bool isActiveAt(double localTime) const;
    // The iteration and its progress (0...1 before pacing) at a local time inside the active
    // span or held by a fill mode.
    struct Phase {
        double iteration = 0;
        double progress = 0;
    };
    Phase phaseAt(double localTime) const;

protected:
    // Copies the settings of this class into a new object of the caller's class.
    void copyInto(CAAnimation& other) const;

private:
    CFTimeInterval beginTime_ = 0;
    CFTimeInterval duration_ = 0;
    float speed_ = 1;
    CFTimeInterval timeOffset_ = 0;
    float repeatCount_ = 0;
    CFTimeInterval repeatDuration_ = 0;
    bool autoreverses_ = false;
    std::string fillMode_ = kCAFillModeRemoved;
    bool removedOnCompletion_ = true;
    CAMediaTimingFunctionRef timingFunction_;
    std::shared_ptr<CAAnimationDelegate> delegate_;
    ValueDictionary values_;
};

class CAPropertyAnimation : public CAAnimation {
public:
    static std::shared_ptr<CAPropertyAnimation> animationWithKeyPath(const std::string& keyPath);
    std::shared_ptr<CAAnimation> copy() const override;

    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(const std::string& keyPath) { keyPath_ = keyPath; }
    // Adds the animated value to the model value instead of replacing it.
    bool isAdditive() const { return additive_; }
    void setAdditive(bool on) { additive_ = on; }
    // Each repeat starts where the previous one ended.
    bool isCumulative() const { return cumulative_; }
    void setCumulative(bool on) { cumulative_ = on; }

protected:
    void copyInto(CAPropertyAnimation& other) const;
    // Writes a value for the key path, honouring additive.
    void write(CALayer& presentation, const CALayer& model, const platform::AnimValue& value) const;

private:
    std::string keyPath_;
    bool additive_ = false;
    bool cumulative_ = false;
};

class CABasicAnimation : public CAPropertyAnimation {
public:
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(const std::string& keyPath);
    std::shared_ptr<CAAnimation> copy() const override;

    // Numbers or objects (see AnimationValue.h). Missing ends come from the model value and
    // byValue as the platform defines: from + by, to - by, model + by. "hidden" switches from
    // its first value to its last when the change completes.
    const Value& fromValue() const { return fromValue_; }
    void setFromValue(Value v) { fromValue_ = std::move(v); }
    const Value& toValue() const { return toValue_; }
    void setToValue(Value v) { toValue_ = std::move(v); }
    const Value& byValue() const { return byValue_; }
    void setByValue(Value v) { byValue_ = std::move(v); }

    void applyAt(double localTime, CALayer& presentation, const CALayer& model) const override;

    // The two ends this animation moves between, against a model value.
    std::pair<platform::AnimValue, platform::AnimValue> endpoints(const platform::AnimValue& model) const;

protected:
    void copyInto(CABasicAnimation& other) const;

private:
    Value fromValue_, toValue_, byValue_;
};

class CAKeyframeAnimation : public CAPropertyAnimation {
public:
    static std::shared_ptr<CAKeyframeAnimation> animationWithKeyPath(const std::string& keyPath);
    std::shared_ptr<CAAnimation> copy() const override;

    const ValueArray& values() const { return values_; }
    void setValues(ValueArray v) { values_ = std::move(v); }
    // A path replaces the values for point properties: the point moves along it evenly.
    const CGPathRef& path() const { return path_; }
    void setPath(CGPathRef p) { path_ = std::move(p); }
    // Fractions 0...1, one per value (ignored unless they fit the values).
    const std::vector<double>& keyTimes() const { return keyTimes_; }
    void setKeyTimes(std::vector<double> t) { keyTimes_ = std::move(t); }
    // One per segment between values.
    const std::vector<CAMediaTimingFunctionRef>& timingFunctions() const { return timingFunctions_; }
    void setTimingFunctions(std::vector<CAMediaTimingFunctionRef> f) { timingFunctions_ = std::move(f); }
    const std::string& calculationMode() const { return calculationMode_; }
    void setCalculationMode(const std::string& m) { calculationMode_ = m; }

    void applyAt(double localTime, CALayer& presentation, const CALayer& model) const override;
    // The value at a paced fraction 0...1 of the animation.
    platform::AnimValue valueAtFraction(double f) const;

protected:
    void copyInto(CAKeyframeAnimation& other) const;

private:
    ValueArray values_;
    CGPathRef path_;
    std::vector<double> keyTimes_;
    std::vector<CAMediaTimingFunctionRef> timingFunctions_;
    std::string calculationMode_ = kCAAnimationLinear;
};

class CAAnimationGroup : public CAAnimation {
public:
    static std::shared_ptr<CAAnimationGroup> animation() { return alloc<CAAnimationGroup>(); }
    std::shared_ptr<CAAnimation> copy() const override;

    // Each runs in the group's time: its beginTime is relative to the group, it is cut at the
    // group's duration, and one without a duration of its own lasts as long as the group.
    const std::vector<std::shared_ptr<CAAnimation>>& animations() const { return animations_; }
    void setAnimations(std::vector<std::shared_ptr<CAAnimation>> a) { animations_ = std::move(a); }

    void applyAt(double localTime, CALayer& presentation, const CALayer& model) const override;

private:
    std::vector<std::shared_ptr<CAAnimation>> animations_;
};

// A transition of a whole layer's content (cross-dissolve, flips, pushes). It changes no
// property; the renderer reads its type and progress.
class CATransition : public CAAnimation {
public:
    static std::shared_ptr<CATransition> animation() { return alloc<CATransition>(); }
    std::shared_ptr<CAAnimation> copy() const override;

    const std::string& type() const { return type_; }
    void setType(const std::string& t) { type_ = t; }
    const std::string& subtype() const { return subtype_; }
    void setSubtype(const std::string& s) { subtype_ = s; }
    // The paced progress 0...1 at a local time.
    double progressAt(double localTime) const;

private:
    std::string type_ = kCATransitionFade;
    std::string subtype_;
};
