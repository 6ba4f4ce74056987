#pragma once
// The notified-car ramp: a shown count that climbs to the number of cars the server notified
// of an order over a 15-minute schedule of seven steps, fast at first and slow at the end, so
// a waiting passenger sees the broadcast spread.
//
// For a target T: a = trunc(0.2 T) cars for the last step, X = T - a - 5, and the steps
//
//   step    0    1        2                 3                4                 5          6
//   cars    5    2X / 5   trunc(X*0.25/5)   trunc(2X / 5)    trunc(X*0.25/5)   X - s1..s4 a
//   seconds 5    10       5                 20               10                10         840
//
// (they add up to T). Started at an elapsed time e = whole - left (1 counts as 0, below 0 as
// 0), the ramp takes the last step begun by e and the count e reached in it, reports it, and
// runs that step's repeating timer (seconds per car, in the common modes so it climbs while a
// scroll view tracks) with one tick at once; each tick adds a car and reports the count, and a
// step ends when the count reaches its cars' running sum (or T), the next step starting with
// its own immediate tick. During steps 2 and 4 a random bit drops about half the reports.
//
// Guards: steps of no cars (or fewer, as for targets of 30 and below) are skipped; the count
// stays within 0...T; a target of 0 or less reports 0 and starts no timer.
//
// One shared instance: a second client that starts it takes it over. stop() ends the timer and
// forgets the delegate. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"

class NSTimer;

class KLCarNumberAnimatorManagerDelegate {
public:
    virtual ~KLCarNumberAnimatorManagerDelegate() = default;
    virtual void carNumberAnimating(std::int64_t count) = 0;
};

class KLCarNumberAnimatorManager : public NSObject {
public:
    static constexpr int kStepCount = 7;
    static constexpr std::int32_t kWholeTime = 900;

    static std::shared_ptr<KLCarNumberAnimatorManager> sharedInstance();

    void startWithTargetCarNumber(std::int64_t target, std::int32_t wholeTime, std::int32_t leftTime);
    void stop();

    // The running step for a whole time and a time left (it also sets the count to start from).
    int getTimeCutIndexByWholeTimeAndLeftTime(std::int32_t wholeTime, std::int32_t leftTime);
    // The cars of steps 0 to index.
    std::int64_t getCarNumbersSumByIndex(int index) const;
    // One tick.
    void updateCarNum();

    std::int64_t targetCarNumber() const { return target_; }
    std::int64_t carNumberAnimating() const { return count_; }
    std::int32_t wholeTime() const { return wholeTime_; }
    const std::array<std::int64_t, kStepCount>& carNumberCuts() const { return cars_; }
    const std::array<std::int32_t, kStepCount>& timeCuts() const { return seconds_; }
    // "step0" ... "step6"; empty while idle.
    const std::string& currentStep() const { return currentStep_; }
    bool isRunning() const;

    std::shared_ptr<KLCarNumberAnimatorManagerDelegate> timerDelegate() const { return delegate_.lock(); }
    void setTimerDelegate(const std::shared_ptr<KLCarNumberAnimatorManagerDelegate>& delegate) { delegate_ = delegate; }

    // The coin of steps 2 and 4 (true: report); the process's random bit unless a test sets one.
    void setRandomBit(std::function<bool()> bit) { randomBit_ = std::move(bit); }

private:
    void report();
    void startStep(int index);
    void killTimer();
    int nextStepAfter(int index) const;
    std::int64_t stepEnd(int index) const;

    std::int64_t target_ = 0;
    std::int64_t count_ = 0;
    std::int32_t wholeTime_ = 0;
    std::array<std::int64_t, kStepCount> cars_{};
    std::array<std::int32_t, kStepCount> seconds_{};
    int step_ = -1;
    std::string currentStep_;
    std::shared_ptr<NSTimer> timer_;
    std::weak_ptr<KLCarNumberAnimatorManagerDelegate> delegate_;
    std::function<bool()> randomBit_;
};
