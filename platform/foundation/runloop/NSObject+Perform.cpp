#include "platform/foundation/runloop/NSObject+Perform.h"

#include <algorithm>

#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/runloop/NSThread.h"

namespace {

class PerformRequest : public platform::RunLoopTimerSource {
public:
    PerformRequest(const std::shared_ptr<NSObject>& target, SEL selector, Value argument)
        : targetAction_(target, std::move(selector), TargetAction::Hold::Strong), argument_(std::move(argument)) {}

    bool matches(const NSObject* target, const SEL* selector, const Value* argument) const {
        if (!targetAction_.isTarget(target)) return false;
        if (selector && !(targetAction_.action() == *selector)) return false;
        return !argument || argument_ == *argument;
    }

protected:
    void runLoopTimerFired() override {
        auto targetAction = std::move(targetAction_);
        auto argument = std::move(argument_);
        targetAction.send(argument);
    }

private:
    TargetAction targetAction_;
    Value argument_;
};

void cancelMatching(const NSObject* target, const SEL* selector, const Value* argument) {
    if (!target) return;
    NSRunLoop::currentRunLoop()->unscheduleIf([&](platform::RunLoopTimerSource& source) {
        auto* request = dynamic_cast<PerformRequest*>(&source);
        return request && request->matches(target, selector, argument);
    });
}

}  // namespace

void performSelectorWithObjectAfterDelay(const std::shared_ptr<NSObject>& target, SEL selector, Value argument,
                                         NSTimeInterval delay) {
    performSelectorWithObjectAfterDelayInModes(target, std::move(selector), std::move(argument), delay,
                                               {NSDefaultRunLoopMode});
}

void performSelectorWithObjectAfterDelayInModes(const std::shared_ptr<NSObject>& target, SEL selector,
                                                Value argument, NSTimeInterval delay,
                                                const std::vector<std::string>& modes) {
    if (!target || !selector || modes.empty()) return;
    auto request = std::make_shared<PerformRequest>(target, std::move(selector), std::move(argument));
    const std::int64_t fire = platform::Clock::monotonicNanos() + std::max<std::int64_t>(0, platform::secondsToNanos(delay));
    NSRunLoop::currentRunLoop()->schedule(request, fire, modes);
}

void cancelPreviousPerformRequestsWithTarget(const NSObject* target) {
    cancelMatching(target, nullptr, nullptr);
}

void cancelPreviousPerformRequestsWithTarget(const NSObject* target, const SEL& selector, const Value& argument) {
    cancelMatching(target, &selector, &argument);
}

void performSelectorOnMainThreadWithObjectWaitUntilDone(const std::shared_ptr<NSObject>& target, SEL selector,
                                                        Value argument, bool wait) {
    if (!target || !selector) return;
    auto send = [target, selector = std::move(selector), argument = std::move(argument)] {
        selector.invoke(*target, argument);
    };
    if (wait) {
        dispatch_sync(dispatch_get_main_queue(), send);
    } else {
        dispatch_async(dispatch_get_main_queue(), std::move(send));
    }
}

void performSelectorInBackgroundWithObject(const std::shared_ptr<NSObject>& target, SEL selector, Value argument) {
    if (!target || !selector) return;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                   [target, selector = std::move(selector), argument = std::move(argument)] {
                       selector.invoke(*target, argument);
                   });
}
