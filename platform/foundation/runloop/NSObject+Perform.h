#pragma once
// Sending a selector later, on the main thread or in the background.
//
// Delayed performs are sources of the current run loop (the main loop on the main thread):
// the target and the argument are kept until the request ran or was cancelled; a delay of 0
// runs on the next turn of the loop. Cancelling matches the target by identity, the selector
// by name and the argument with isEqual (nil matches nil).

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Selector.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/foundation/values/Value.h"

// In the default mode.
void performSelectorWithObjectAfterDelay(const std::shared_ptr<NSObject>& target, SEL selector, Value argument,
                                         NSTimeInterval delay);
void performSelectorWithObjectAfterDelayInModes(const std::shared_ptr<NSObject>& target, SEL selector,
                                                Value argument, NSTimeInterval delay,
                                                const std::vector<std::string>& modes);
// Every request of the target, whatever its selector and argument.
void cancelPreviousPerformRequestsWithTarget(const NSObject* target);
void cancelPreviousPerformRequestsWithTarget(const NSObject* target, const SEL& selector, const Value& argument);

// On the main thread: queued for the main loop, or run at once when waiting is asked for on
// the main thread itself; from another thread with wait, returns once it ran.
void performSelectorOnMainThreadWithObjectWaitUntilDone(const std::shared_ptr<NSObject>& target, SEL selector,
                                                        Value argument, bool wait);
// On the background executor.
void performSelectorInBackgroundWithObject(const std::shared_ptr<NSObject>& target, SEL selector, Value argument);
