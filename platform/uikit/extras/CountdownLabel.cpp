/*
 * Holds the time in one of two forms: remaining_ while stopped, endMonotonic_ while counting, with
 * counting_ telling getTimeRemaining which to read. Starting fixes the end moment and arms a
 * one-shot timer; its tick either refreshes the text and arms the next one, or settles the stopped
 * state and tells the delegate last.
 */
#include "platform/uikit/extras/CountdownLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/runloop/Clock.h"

CountdownLabel::~CountdownLabel() {
    if (timer_) timer_->invalidate();
}

void CountdownLabel::setCountDownTime(double seconds) {
    // NaN and infinity become 0, like a negative time.
    countDownTime_ = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    remaining_ = countDownTime_;
    if (counting_) {
        // A running label counts on from the new time.
        counting_ = false;
        stopTimer();
        // start returns at once while counting_ is set, hence the clearing above. A new time of 0
        // finishes here and tells the delegate.
        start();
    } else {
        updateLabel();
    }
}

double CountdownLabel::getTimeRemaining() const {
    if (!counting_) return remaining_;
    return std::max(0.0, endMonotonic_ - platform::Clock::monotonicTime());
}

void CountdownLabel::start() {
    if (counting_) return;
    if (remaining_ <= 0) {
        remaining_ = 0;
        updateLabel();
        finish();
        return;
    }
    counting_ = true;
    endMonotonic_ = platform::Clock::monotonicTime() + remaining_;
    updateLabel();
    scheduleNextChange();
}

void CountdownLabel::pause() {
    if (!counting_) return;
    // Read before counting_ is cleared; afterwards getTimeRemaining would return the old
    // remaining_.
    remaining_ = getTimeRemaining();
    counting_ = false;
    stopTimer();
    updateLabel();
}

void CountdownLabel::reset() {
    const bool wasCounting = counting_;
    counting_ = false;
    stopTimer();
    remaining_ = countDownTime_;
    if (wasCounting) {
        start();
    } else {
        updateLabel();
    }
}

void CountdownLabel::scheduleNextChange() {
    stopTimer();
    // In whole microseconds, so a timer that fired a hair early does not wake the loop twice.
    const double left = std::round(getTimeRemaining() * 1e6) / 1e6;
    // The shown whole second changes when the time left reaches the next whole number below.
    double delay = left - std::ceil(left) + 1;
    // 2.5 left gives 2.5 - 3 + 1 = 0.5, and exactly 3 gives 1. With 0 left the sum is 1, which
    // this cuts to 0.
    if (delay > left) delay = left;
    // A strong reference would close a cycle from label to timer to closure and back.
    std::weak_ptr<CountdownLabel> weak = weakSelf<CountdownLabel>();
    timer_ = NSTimer::timerWithTimeInterval(std::max(delay, 0.0), false, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto label = weak.lock()) label->tick();
    });
    NSRunLoop::mainRunLoop()->addTimerForMode(timer_, NSRunLoopCommonModes);
}

void CountdownLabel::tick() {
    if (!counting_) return;
    if (getTimeRemaining() <= 0) {
        counting_ = false;
        remaining_ = 0;
        stopTimer();
        updateLabel();
        finish();
        return;
    }
    updateLabel();
    scheduleNextChange();
}

void CountdownLabel::finish() {
    if (auto d = delegate()) d->countdownLabelDidFinish(self<CountdownLabel>());
}

void CountdownLabel::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

std::string CountdownLabel::defaultText(double secondsLeft) {
    const long long t = std::isfinite(secondsLeft) && secondsLeft > 0 ? static_cast<long long>(secondsLeft) : 0;
    char text[48];
    // 90061 gives 25, 1501 % 60 = 1 and 1: "25:01:01".
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", t / 3600, t / 60 % 60, t % 60);
    return text;
}

void CountdownLabel::updateLabel() {
    const double left = getTimeRemaining();
    NSAttributedStringRef text;
    if (auto d = delegate()) text = d->countdownLabelTextForTimeRemaining(self<CountdownLabel>(), left);
    if (text) {
        setAttributedText(text);
    } else {
        setText(defaultText(left));
    }
}
