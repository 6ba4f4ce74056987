#include "ui/NSTimer+Block.h"

#include "platform/foundation/runloop/NSTimer.h"

namespace NSTimer_Block {

namespace {

// What the timer's user info holds: the block.
class KLTimerBlockHolder : public NSObject {
public:
    explicit KLTimerBlockHolder(TimerBlock block) : block(std::move(block)) {}
    const TimerBlock block;
};

// The target of every block timer, standing in for the timer class.
class KLTimerBlockTarget : public NSObject {
public:
    void fire(std::shared_ptr<NSTimer> timer) { executeTimerBlock(timer); }

    static const std::shared_ptr<KLTimerBlockTarget>& shared() {
        static const auto target = std::make_shared<KLTimerBlockTarget>();
        return target;
    }
    static SEL selector() { return SEL("__executeTimerBlock:", &KLTimerBlockTarget::fire); }
};

Value timerBlockUserInfo(TimerBlock block) {
    if (!block) return Value();
    return Value(std::make_shared<KLTimerBlockHolder>(std::move(block)));
}

}  // namespace

std::shared_ptr<NSTimer> kl_scheduledTimerWithTimeInterval(NSTimeInterval interval, TimerBlock block, bool repeats) {
    return NSTimer::scheduledTimerWithTimeInterval(interval, KLTimerBlockTarget::shared(),
                                                   KLTimerBlockTarget::selector(),
                                                   timerBlockUserInfo(std::move(block)), repeats);
}

std::shared_ptr<NSTimer> kl_timerWithTimeInterval(NSTimeInterval interval, TimerBlock block, bool repeats) {
    return NSTimer::timerWithTimeInterval(interval, KLTimerBlockTarget::shared(), KLTimerBlockTarget::selector(),
                                          timerBlockUserInfo(std::move(block)), repeats);
}

void executeTimerBlock(const std::shared_ptr<NSTimer>& timer) {
    if (!timer) return;
    // A copy: the block may invalidate the timer, which releases its user info.
    if (auto holder = timer->userInfo().object<KLTimerBlockHolder>()) {
        const TimerBlock block = holder->block;
        block();
    }
}

}  // namespace NSTimer_Block
