/*
 * Wraps a block in an object so that it can travel as the argument of a delayed selector call on
 * the shared instance, then unwraps and runs it when the delay is over.
 */
#include "ui/screens/SSwitchEntranceController.h"

#include "platform/foundation/base/Selector.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSObject+Perform.h"

namespace {

// A block as the argument of a delayed perform.
struct BlockArgument : NSObject {
    explicit BlockArgument(std::function<void()> b) : block(std::move(b)) {}
    std::function<void()> block;
};

const SEL& delayPerformSelector() {
    // One static selector serves every call; for a target of another class it returns false and
    // runs nothing.
    static const SEL selector("delayPerform:", [](NSObject& target, const Value& argument) {
        auto* controller = dynamic_cast<SSwitchEntranceController*>(&target);
        if (!controller) return false;
        auto holder = argument.object<BlockArgument>();
        controller->delayPerform(holder ? holder->block : nullptr);
        return true;
    });
    return selector;
}

}  // namespace

std::shared_ptr<SSwitchEntranceController> SSwitchEntranceController::sharedInstance() {
    return platform::Singleton<SSwitchEntranceController>::shared([] {
        auto controller = alloc<SSwitchEntranceController>();
        controller->init();
        return controller;
    });
}

void SSwitchEntranceController::setDelayPerformBlock(std::function<void()> block, NSTimeInterval delay) {
    Value argument;
    // A null block leaves the argument empty: the perform is still scheduled, but holder is null
    // when it fires and delayPerform does nothing.
    if (block) argument = Value(alloc<BlockArgument>(std::move(block)));
    performSelectorWithObjectAfterDelay(sharedInstance(), delayPerformSelector(), std::move(argument), delay);
}

void SSwitchEntranceController::delayPerform(const std::function<void()>& block) {
    if (block) block();
}
