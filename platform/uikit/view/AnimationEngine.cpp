/*
 * Runs layer animations from property change to completion. A change enters through runAction,
 * which takes its timing from the innermost view context if the layer has an owner and from the
 * current transaction if not, and passes an animation to add. There it is copied into a record,
 * listed on its layer and given timers on the main run loop. The end timer leads to finish, while
 * a replacement or a vanishing layer leads to stopRecord; the record's stopped flag lets only the
 * first of them report. Either way the record releases its completion groups, and a group calls
 * its block after the last release.
 */
#include "platform/uikit/view/AnimationEngine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/CATransaction.h"
#include "platform/uikit/view/ViewCommit.h"

namespace platform {

// ---- Completion groups -------------------------------------------------------------------------

AnimationCompletionGroup::AnimationCompletionGroup(std::function<void(bool finished)> completion)
    : completion_(std::move(completion)) {}

// One unfinished animation makes the whole result false: releases with true, false and true end in
// completion(false). The done flag keeps the block from running a second time.
void AnimationCompletionGroup::release(bool finished, bool atOnce) {
    allFinished_ = allFinished_ && finished;
    if (--pending_ > 0 || done_) return;
    done_ = true;
    // The block is taken out of the group before it runs, so the group no longer holds on to what
    // the block captured.
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (!completion) return;
    if (atOnce) {
        completion(allFinished_);
    } else {
        // The result is copied because the group itself may be gone by the time the queued block
        // runs.
        const bool all = allFinished_;
        dispatch_async(dispatch_get_main_queue(), [completion = std::move(completion), all] { completion(all); });
    }
}

// ---- Run-loop sources --------------------------------------------------------------------------

std::shared_ptr<RunLoopTimerSource> scheduleAtMediaTime(double time, std::function<void()> block) {
    auto source = std::make_shared<BlockTimerSource>(std::move(block));
    const std::int64_t now = Clock::monotonicNanos();
    // A time already past becomes now, so the source is still due instead of being scheduled
    // behind the clock.
    const std::int64_t at = std::max(now, secondsToNanos(time));
    // The common modes keep animations running while the loop is in a tracking mode, such as
    // during a drag.
    NSRunLoop::mainRunLoop()->schedule(source, at, {NSRunLoopCommonModes});
    return source;
}

void unscheduleSource(const std::weak_ptr<RunLoopTimerSource>& source) {
    if (auto s = source.lock()) NSRunLoop::mainRunLoop()->unschedule(*s);
}

// ---- State -------------------------------------------------------------------------------------

namespace {

struct EngineState {
    // A stack for nested animation blocks, with the innermost at the back.
    std::vector<ActionSettings> viewContexts;
    bool animationsEnabled = true;
    // Every animation added since the last reset, so a reset can end the ones still running.
    std::vector<std::weak_ptr<RunningAnimation>> running;
};

EngineState& engineState() {
    static EngineState s;
    return s;
}

}  // namespace

void AnimationEngine::start(const std::shared_ptr<RunningAnimation>& record) {
    // Both the start timer and finish come here, so the flag makes the delegate hear of the start
    // once.
    if (record->started || record->stopped) return;
    record->started = true;
    auto animation = record->animation;
    if (auto delegate = animation->delegate()) delegate->animationDidStart(animation);
}

void AnimationEngine::finish(const std::shared_ptr<RunningAnimation>& record) {
    if (record->stopped) return;
    // For an animation without length both timers are due together. Calling start here makes sure
    // that the delegate hears of the start before the stop.
    start(record);
    // Set before the callbacks, so that a delegate or completion block that stops the same record
    // finds nothing left to do.
    record->stopped = true;
    auto animation = record->animation;
    // An animation that isn't removed on completion stays in the layer's list, marked as stopped.
    if (auto layer = record->layer.lock(); layer && animation->isRemovedOnCompletion()) {
        std::erase(layer->animations_, record);
    }
    if (auto delegate = animation->delegate()) delegate->animationDidStopFinished(animation, true);
    // Moving the pointer out empties the field, so the group is released once and a record left on
    // the layer doesn't keep it alive. This code runs from a timer, so the block may be called at
    // once.
    if (auto group = std::move(record->group)) group->release(true, true);
    if (auto tx = std::move(record->transactionGroup)) tx->release(true, true);
}

// ---- Records -----------------------------------------------------------------------------------

void AnimationEngine::add(CALayer& layer, const std::shared_ptr<CAAnimation>& animation, const std::string& key,
                          const std::shared_ptr<AnimationCompletionGroup>& group, bool blocksInteraction) {
    if (!animation) return;
    // The record works on a copy; changes the caller makes to its own object later don't reach the
    // running animation.
    auto copy = animation->copy();
    const double now = CACurrentMediaTime();
    if (copy->beginTime() == 0 || !std::isfinite(copy->beginTime())) copy->setBeginTime(now);
    if (!key.empty()) {
        // Loops over a copy of the list, because stopEarly erases from the original. Animations
        // with an empty key are not replaced by one another.
        auto existing = layer.animations_;
        for (const auto& r : existing) {
            if (r->keyed && r->key == key) stopEarly(layer, r);
        }
    }
    auto record = std::make_shared<RunningAnimation>();
    record->key = key;
    record->keyed = !key.empty();
    record->animation = copy;
    record->begin = copy->beginTime();
    // A speed of zero or less counts as 1. With a begin of 10, an active duration of 2 and a speed
    // of 2, the end is 10 + 2 / 2 = 11.
    const double speed = copy->speed() > 0 ? copy->speed() : 1;
    record->end = record->begin + copy->activeDuration() / speed;
    record->blocksInteraction = blocksInteraction;
    record->layer = layer.self<CALayer>();
    if (group) {
        // Balanced by the release in finish or stopRecord.
        group->retain();
        group->countAnimation();
        record->group = group;
    }
    // An implicit animation passes the transaction's group as its own, and the comparison keeps it
    // from being counted there twice.
    if (auto tx = currentTransactionGroup(); tx && tx != group) {
        tx->retain();
        tx->countAnimation();
        record->transactionGroup = std::move(tx);
    }
    layer.animations_.push_back(record);
    auto& running = engineState().running;
    // Expired entries are cleared only when the vector is full and would have to grow, so most
    // additions don't pay for a search.
    if (running.size() >= 64 && running.size() == running.capacity()) {
        std::erase_if(running, [](const auto& r) { return r.expired(); });
    }
    running.push_back(record);
    record->startSource = scheduleAtMediaTime(std::max(record->begin, now), [record] { start(record); });
    // An animation that repeats forever has an infinite end and gets no end timer; it runs until
    // something stops it.
    if (std::isfinite(record->end)) {
        record->endSource = scheduleAtMediaTime(record->end, [record] { finish(record); });
    }
    requestViewCommit();
}

// The record is taken by value because erasing it from the layer may drop the last other
// reference.
void AnimationEngine::stopEarly(CALayer& layer, std::shared_ptr<RunningAnimation> record, bool finished) {
    std::erase(layer.animations_, record);
    // A record that finished but stayed on the layer is just taken off, with no second report.
    if (record->stopped) return;
    stopRecord(*record, finished);
    requestViewCommit();
}

void AnimationEngine::layerGone(CALayer& layer) {
    // No commit: the tree the layer leaves asked for one when it left.
    for (const auto& record : std::exchange(layer.animations_, {})) stopRecord(*record, false);
}

void AnimationEngine::stopRecord(RunningAnimation& record, bool finished) {
    if (record.stopped) return;
    record.stopped = true;
    // Both timers hold the record through their blocks, so unscheduling them also lets go of it.
    unscheduleSource(record.startSource);
    unscheduleSource(record.endSource);
    auto animation = record.animation;
    auto group = std::move(record.group);
    auto tx = std::move(record.transactionGroup);
    if (auto delegate = animation->delegate()) {
        // A stop can happen in the middle of a caller's property change, so the delegate is told
        // on a later turn of the main queue. The groups are released the same way below.
        dispatch_async(dispatch_get_main_queue(),
                       [delegate, animation, finished] { delegate->animationDidStopFinished(animation, finished); });
    }
    if (group) group->release(finished, false);
    if (tx) tx->release(finished, false);
}

// ---- Contexts ----------------------------------------------------------------------------------

void AnimationEngine::pushViewContext(const ActionSettings& settings) { engineState().viewContexts.push_back(settings); }

void AnimationEngine::popViewContext() {
    if (!engineState().viewContexts.empty()) engineState().viewContexts.pop_back();
}

// The pointer leads into the stack and holds only until the next push or pop.
const ActionSettings* AnimationEngine::currentViewContext() {
    auto& contexts = engineState().viewContexts;
    return contexts.empty() ? nullptr : &contexts.back();
}

// Edits apply to property changes made after them, since runAction reads the settings at the time
// of each change.
ActionSettings* AnimationEngine::editableViewContext() {
    auto& contexts = engineState().viewContexts;
    return contexts.empty() ? nullptr : &contexts.back();
}

bool AnimationEngine::animationsEnabled() { return engineState().animationsEnabled; }
void AnimationEngine::setAnimationsEnabled(bool enabled) { engineState().animationsEnabled = enabled; }
bool AnimationEngine::actionsDisabled() { return CATransaction::disableActions(); }

// Disabled actions win over everything. An owned layer then needs an open view context and
// animations enabled; another layer needs to have been committed before and a transaction duration
// above zero.
bool AnimationEngine::mayAnimate(const CALayer& layer) {
    if (CATransaction::disableActions()) return false;
    if (layer.owner()) return !engineState().viewContexts.empty() && engineState().animationsEnabled;
    return layer.hasBeenCommitted() && CATransaction::animationDuration() > 0;
}

void AnimationEngine::runAction(CALayer& layer, const char* key, const AnimValue& oldValue,
                                const AnimValue& presentationOld) {
    // The layer already holds the new value here, which is why the caller passes in both old ones.
    const AnimValue newValue = layer.animatableValue(key);
    auto animation = CABasicAnimation::animationWithKeyPath(key);
    if (layer.owner()) {
        const ActionSettings* settings = currentViewContext();
        if (!settings) return;
        // A view property set to the value it has animates nothing and cuts nothing short:
        // a block of such changes completes on the next turn.
        if (newValue == oldValue) return;
        if (settings->duration <= 0) {
            // A change without duration still supersedes a running animation of the property.
            auto existing = layer.animations_;
            for (const auto& r : existing) {
                if (r->keyed && r->key == key) stopEarly(layer, r);
            }
            return;
        }
        // A second change of the property in the same block (a layout run twice inside it)
        // carries on the first one's animation from where that started: it neither jumps
        // nor counts as cut short.
        std::shared_ptr<RunningAnimation> sameBlock;
        if (settings->group) {
            for (const auto& r : layer.animations_) {
                if (r->keyed && r->key == key && !r->stopped && r->group == settings->group) sameBlock = r;
            }
        }
        AnimValue from = settings->beginFromCurrentState ? presentationOld : oldValue;
        if (sameBlock) {
            if (auto basic = std::dynamic_pointer_cast<CABasicAnimation>(sameBlock->animation)) {
                // If a block moves a value from 0 to 0.5 and then to 1, the second animation runs
                // from 0 to 1. An earlier animation without a start value leaves the choice above
                // in force.
                if (AnimValue earlier = animValueFromValue(basic->fromValue()); !earlier.empty()) from = earlier;
            }
            // Passing true keeps the replaced animation from turning the block's result into
            // false.
            stopEarly(layer, sameBlock, true);
        }
        animation->setFromValue(valueFromAnimValue(from));
        animation->setToValue(valueFromAnimValue(newValue));
        animation->setDuration(settings->duration);
        if (settings->delay > 0) {
            animation->setBeginTime(CACurrentMediaTime() + settings->delay);
            // Shows the start value during the delay; otherwise the layer would show its new value
            // until the animation begins.
            animation->setFillMode(kCAFillModeBackwards);
        }
        animation->setTimingFunction(settings->timing);
        animation->setRepeatCount(settings->repeatCount);
        animation->setAutoreverses(settings->autoreverse);
        add(layer, animation, key, settings->group, settings->blocksInteraction);
        return;
    }
    // Without a view context the start is what was on screen, so a change made during a running
    // animation continues without a jump.
    animation->setFromValue(valueFromAnimValue(presentationOld));
    animation->setToValue(valueFromAnimValue(newValue));
    animation->setDuration(CATransaction::animationDuration());
    auto timing = CATransaction::animationTimingFunction();
    animation->setTimingFunction(timing ? timing : CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionDefault));
    add(layer, animation, key, currentTransactionGroup(), false);
}

void AnimationEngine::reset() {
    // A reset empties the run loop, so nothing would ever end the animations still on layers:
    // a layer would keep its record, the record its completion block, and the block what it
    // captured (often the layer's own view), a cycle. Drop them without calling anything.
    for (const auto& weak : engineState().running) {
        auto record = weak.lock();
        if (!record) continue;
        // Marks the record so that a start or finish still to come returns without calling anyone.
        record->stopped = true;
        record->group.reset();
        record->transactionGroup.reset();
        if (auto layer = record->layer.lock()) std::erase(layer->animations_, record);
    }
    // Also empties the context stack and turns animations back on.
    engineState() = EngineState();
    resetTransactions();
}

}  // namespace platform
