#pragma once
// Runs a block after a delay for code that has no object of its own to schedule it on (the
// overlay presentation, the chat's emoji keyboard). The shared instance is never shown; it
// carries the delayed work and lends its view to the overlays, which end editing through it.

#include <functional>
#include <memory>

#include "platform/foundation/values/NSDate.h"
#include "ui/screens/KLBaseController.h"

class SSwitchEntranceController : public KLBaseController {
public:
    static std::shared_ptr<SSwitchEntranceController> sharedInstance();

    // Runs the block on the calling thread's run loop (default mode) once the delay in seconds
    // has passed; nothing cancels it. Blocks of equal delay run in the order they were given.
    static void setDelayPerformBlock(std::function<void()> block, NSTimeInterval delay);

    // Runs the block unless it is nil.
    void delayPerform(const std::function<void()>& block);
};
