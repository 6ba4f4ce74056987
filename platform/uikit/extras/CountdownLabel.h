#pragma once
// A label that counts down from a number of seconds, reading the one clock: while it runs,
// the time left is the end moment less now, so a late or missed refresh never makes it drift.
//
//     label = alloc<CountdownLabel>();
//     label->initWithFrame(frame);
//     label->setCountDownTime(3600);
//     label->setDelegate(self<Screen>());   // the text for a time left, and the end
//     label->start();
//
// The text is refreshed when it starts, pauses and is reset, and each time the time left
// reaches a whole second: the label wakes the run loop once a second at most (in the common
// modes, so it keeps counting while a scroll view tracks). The delegate gives the attributed
// text for a time left; without one (or when it answers nullptr) the text is "HH:mm:ss" of the
// whole seconds left. At zero the label stops and tells its delegate once; a reset and a new
// start can end once more. A label that leaves its window keeps counting (the time is the
// clock's); a released label stops. Main thread only.

#include <memory>
#include <string>

#include "platform/foundation/runloop/NSTimer.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/uikit/controls/UILabel.h"

class CountdownLabel;

class CountdownLabelDelegate {
public:
    virtual ~CountdownLabelDelegate() = default;
    // The text to show for this many seconds left (fractional); nullptr: the label's own.
    virtual NSAttributedStringRef countdownLabelTextForTimeRemaining(const std::shared_ptr<CountdownLabel>& label,
                                                                      double secondsLeft) {
        (void)label, (void)secondsLeft;
        return nullptr;
    }
    virtual void countdownLabelDidFinish(const std::shared_ptr<CountdownLabel>& label) { (void)label; }
};

class CountdownLabel : public UILabel {
public:
    ~CountdownLabel() override;

    // The seconds to count down from (negative counts as 0), which become the time left: a
    // running label counts on from them.
    void setCountDownTime(double seconds);
    double countDownTime() const { return countDownTime_; }

    // Runs from the time left; at once over when none is left.
    void start();
    // Stops counting, keeping the time left.
    void pause();
    // Back to the whole countdown time, stopped when it was stopped, running when it ran.
    void reset();
    bool isCounting() const { return counting_; }

    // Seconds left, fractional, never below 0.
    double getTimeRemaining() const;

    std::shared_ptr<CountdownLabelDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<CountdownLabelDelegate>& delegate) { delegate_ = delegate; }

    // "HH:mm:ss" of the whole seconds left (hours not capped at 24).
    static std::string defaultText(double secondsLeft);
    // Shows the text for the time left now.
    void updateLabel();

private:
    void scheduleNextChange();
    void tick();
    void finish();
    void stopTimer();

    double countDownTime_ = 0;
    double remaining_ = 0;       // while stopped
    double endMonotonic_ = 0;    // while counting
    bool counting_ = false;
    std::shared_ptr<NSTimer> timer_;
    std::weak_ptr<CountdownLabelDelegate> delegate_;
};
using CountdownLabelRef = std::shared_ptr<CountdownLabel>;
