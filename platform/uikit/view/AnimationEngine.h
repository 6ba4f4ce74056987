#pragma once
// The animation engine behind CALayer, CATransaction and the view animation blocks: running
// animation records on layers, their start and end on the main run loop, completion groups,
// and the context that decides what a property change animates. Internal to the view layer.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/view/AnimationValue.h"
#include "platform/uikit/view/CAMediaTimingFunction.h"

class CAAnimation;
class CALayer;
class UIView;

namespace platform {

class RunLoopTimerSource;

// Waits for several animations and then runs one completion, told whether all of them ran to
// their end. The opener holds one count while it adds animations; a group that ends up
// waiting for nothing completes on the next turn of the run loop.
class AnimationCompletionGroup {
public:
    explicit AnimationCompletionGroup(std::function<void(bool finished)> completion);
    void retain() { ++pending_; }
    // One animation (or the opener) is done. An early stop defers the completion to the next
    // turn; an animation's natural end runs it at once (it is already on the run loop).
    void release(bool finished, bool atOnce);
    std::size_t animationCount() const { return animations_; }
    void countAnimation() { ++animations_; }

private:
    int pending_ = 0;
    std::size_t animations_ = 0;
    bool allFinished_ = true;
    bool done_ = false;
    std::function<void(bool)> completion_;
};

// One animation on one layer.
struct RunningAnimation {
    std::string key;
    bool keyed = false;
    std::shared_ptr<CAAnimation> animation;  // the layer's own copy
    double begin = 0;                        // CACurrentMediaTime
    double end = std::numeric_limits<double>::infinity();
    bool started = false;
    bool stopped = false;
    bool blocksInteraction = false;
    std::shared_ptr<AnimationCompletionGroup> group;
    // The completion block of an explicit transaction open when the animation was added
    // (when it is not `group` itself): it waits for view animations too.
    std::shared_ptr<AnimationCompletionGroup> transactionGroup;
    // Held by the run loop while scheduled; they hold the record until they fire.
    std::weak_ptr<RunLoopTimerSource> startSource;
    std::weak_ptr<RunLoopTimerSource> endSource;
    std::weak_ptr<CALayer> layer;
};

// What changes of animatable properties do now.
struct ActionSettings {
    double duration = 0.25;
    double delay = 0;
    CAMediaTimingFunctionRef timing;
    bool beginFromCurrentState = false;
    bool blocksInteraction = false;
    // 0: once; HUGE_VALF: until removed.
    float repeatCount = 0;
    bool autoreverse = false;
    // Views marked for layout inside the block are laid out at its end, inside it, so the
    // frames their layout sets animate too (the LayoutSubviews option).
    bool layoutSubviews = false;
    std::shared_ptr<std::vector<std::weak_ptr<UIView>>> markedForLayout;
    std::shared_ptr<AnimationCompletionGroup> group;
};

class AnimationEngine {
public:
    // Adds a copy of the animation to the layer (see CALayer::addAnimation).
    static void add(CALayer& layer, const std::shared_ptr<CAAnimation>& animation, const std::string& key,
                    const std::shared_ptr<AnimationCompletionGroup>& group, bool blocksInteraction);
    // Stops a record before its end (told on the next turn; finished = NO unless the record
    // gives way to a later change of the same block, which carries it on).
    static void stopEarly(CALayer& layer, std::shared_ptr<RunningAnimation> record, bool finished = false);
    // The layer is going: its animations stop as stopEarly stops them (finished = NO), so the
    // run loop keeps nothing of them until their planned end.
    static void layerGone(CALayer& layer);
    // The record's begin (the delegate hears animationDidStart) and natural end.
    static void start(const std::shared_ptr<RunningAnimation>& record);
    static void finish(const std::shared_ptr<RunningAnimation>& record);

    // ---- View animation blocks (UIView) ----
    // Opens a block: property changes of view layers until the matching close animate with
    // these settings (nested blocks inherit duration and curve unless told otherwise).
    static void pushViewContext(const ActionSettings& settings);
    static void popViewContext();
    static const ActionSettings* currentViewContext();
    // The innermost context, for the begin/commit form's setters.
    static ActionSettings* editableViewContext();
    static bool animationsEnabled();
    static void setAnimationsEnabled(bool enabled);

    // ---- Transactions (CATransaction) ----
    static bool actionsDisabled();

    // The change of `key` on `layer` from `oldValue`: adds the animation the context calls
    // for, if any.
    static void runAction(CALayer& layer, const char* key, const AnimValue& oldValue,
                          const AnimValue& presentationOld);
    // Whether a change on this layer may animate now (to skip reading old values otherwise).
    static bool mayAnimate(const CALayer& layer);

    // Forgets contexts (tests).
    static void reset();

private:
    // Unschedules the record and tells its delegate and blocks, once.
    static void stopRecord(RunningAnimation& record, bool finished);
};

// The main run loop source firing a block at a CACurrentMediaTime.
std::shared_ptr<RunLoopTimerSource> scheduleAtMediaTime(double time, std::function<void()> block);
void unscheduleSource(const std::weak_ptr<RunLoopTimerSource>& source);

}  // namespace platform
