/*
 * Climbs a displayed count to a target with one repeating timer at a time. A start divides the
 * target among the steps, finds the step and count that fit the elapsed time and hands that step
 * to startStep, whose timer drives updateCarNum: it adds a car, reports it and, at the step's end,
 * starts the next step that still has cars. step_ and count_ carry the state between ticks, and
 * step_ is -1 while idle. The delegate has to be set before a start to hear the first count.
 */
#include "trip/waiting/KLCarNumberAnimatorManager.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/foundation/values/Random.h"

namespace {

constexpr double kRampLastStepShare = 0.2;
// These add up to 900 seconds, the same as kWholeTime.
constexpr std::array<std::int32_t, KLCarNumberAnimatorManager::kStepCount> kRampStepSeconds = {5, 10, 5, 20, 10, 10, 840};
const char* const kRampStepNames[KLCarNumberAnimatorManager::kStepCount] = {"step0", "step1", "step2", "step3",
                                                                            "step4", "step5", "step6"};

}  // namespace

std::shared_ptr<KLCarNumberAnimatorManager> KLCarNumberAnimatorManager::sharedInstance() {
    return platform::Singleton<KLCarNumberAnimatorManager>::shared();
}

bool KLCarNumberAnimatorManager::isRunning() const {
    return timer_ && timer_->isValid();
}

std::int64_t KLCarNumberAnimatorManager::getCarNumbersSumByIndex(int index) const {
    std::int64_t sum = 0;
    for (int i = 0; i <= index && i < kStepCount; ++i) sum += cars_[i];
    return sum;
}

// The cap matters for tiny targets: with a target of 3 step 0 still holds 5 cars, but it ends at
// 3.
std::int64_t KLCarNumberAnimatorManager::stepEnd(int index) const {
    return std::min(getCarNumbersSumByIndex(index), target_);
}

void KLCarNumberAnimatorManager::startWithTargetCarNumber(std::int64_t target, std::int32_t wholeTime, std::int32_t leftTime) {
    killTimer();
    target_ = target;
    wholeTime_ = kWholeTime;
    const std::int64_t last = static_cast<std::int64_t>(static_cast<double>(target) * kRampLastStepShare);
    const std::int64_t x = target - last - 5;
    const auto part = [x](double share) { return static_cast<std::int64_t>(static_cast<double>(x) * share); };
    cars_[0] = 5;
    cars_[1] = 2 * x / 5;
    cars_[2] = part(0.25 / 5);
    cars_[3] = part(2.0 / 5);
    cars_[4] = part(0.25 / 5);
    // Takes whatever truncation left over, so the steps add up to the target. For 100: last is 20,
    // x is 75, and the steps are 5, 30, 3, 30, 3, 9 and 20.
    cars_[5] = x - (cars_[1] + cars_[2] + cars_[3] + cars_[4]);
    cars_[6] = last;
    seconds_ = kRampStepSeconds;
    if (target <= 0) {
        // Nothing to climb to.
        count_ = 0;
        step_ = -1;
        currentStep_.clear();
        if (auto d = timerDelegate()) d->carNumberAnimating(0);
        return;
    }
    const int index = getTimeCutIndexByWholeTimeAndLeftTime(wholeTime, leftTime);
    if (auto d = timerDelegate()) d->carNumberAnimating(count_);
    startStep(index);
}

int KLCarNumberAnimatorManager::getTimeCutIndexByWholeTimeAndLeftTime(std::int32_t wholeTime, std::int32_t leftTime) {
    std::int64_t elapsed = static_cast<std::int64_t>(wholeTime) - leftTime;
    if (elapsed == 1 || elapsed < 0) elapsed = 0;
    std::int64_t begin = 0;
    std::int64_t before = 0;
    std::int64_t count = 0;
    int found = 0;
    for (int i = 0; i < kStepCount; ++i) {
        // The last step that has cars and has begun wins. For a target of 100 at 10 seconds, step
        // 1 gives 5 + 5/10 * 30 = 20.
        if (cars_[i] > 0 && begin <= elapsed) {
            count = before + static_cast<std::int64_t>(static_cast<double>(elapsed - begin) / seconds_[i] *
                                                       static_cast<double>(cars_[i]));
            found = i;
        }
        begin += seconds_[i];
        before += cars_[i];
    }
    // Past the schedule's end the last step's share runs over its cars, so the count is cut to the
    // target.
    count_ = std::clamp<std::int64_t>(count, 0, std::max<std::int64_t>(target_, 0));
    return found;
}

int KLCarNumberAnimatorManager::nextStepAfter(int index) const {
    for (int i = index + 1; i < kStepCount; ++i) {
        if (cars_[i] > 0 && stepEnd(i) > count_) return i;
    }
    return -1;
}

void KLCarNumberAnimatorManager::startStep(int index) {
    step_ = index;
    currentStep_ = kRampStepNames[index];
    // cars_[index] is above 0 here, as both ways of choosing a step pass over steps without cars.
    const double interval = static_cast<double>(seconds_[index]) / static_cast<double>(cars_[index]);
    std::weak_ptr<KLCarNumberAnimatorManager> weak = weakSelf<KLCarNumberAnimatorManager>();
    timer_ = NSTimer::timerWithTimeInterval(interval, true, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto me = weak.lock()) me->updateCarNum();
    });
    NSRunLoop::currentRunLoop()->addTimerForMode(timer_, NSRunLoopCommonModes);
    // fire() runs updateCarNum at once, which may end the step and reset timer_; the local copy
    // keeps the timer alive until fire() returns. step_ must be set before this.
    auto timer = timer_;
    timer->fire();
}

void KLCarNumberAnimatorManager::updateCarNum() {
    if (step_ < 0) return;
    count_ = std::min(count_ + 1, target_);
    const int step = step_;
    const bool ended = count_ >= stepEnd(step);
    // A quiet tick still counts, so the next reported number can jump by more than one.
    const bool quiet = (step == 2 || step == 4) && !(randomBit_ ? randomBit_() : platform::arc4random_uniform(2) == 1);
    if (!quiet) report();
    // The delegate may call stop() during the report; step_ then differs and no further step is
    // started.
    if (!ended || step_ != step) return;
    killTimer();
    const int next = nextStepAfter(step);
    if (next < 0) {
        step_ = -1;
        currentStep_.clear();
        return;
    }
    startStep(next);
}

void KLCarNumberAnimatorManager::report() {
    if (auto d = timerDelegate()) d->carNumberAnimating(count_);
}

void KLCarNumberAnimatorManager::killTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

// count_ keeps its last value, and a later start needs the delegate set again.
void KLCarNumberAnimatorManager::stop() {
    killTimer();
    step_ = -1;
    currentStep_.clear();
    delegate_.reset();
}
