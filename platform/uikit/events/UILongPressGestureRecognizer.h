#pragma once
// Long presses: numberOfTouchesRequired fingers held for minimumPressDuration (0.5 s) without
// moving more than allowableMovement (10 pt). Began when the time elapses while held (on the
// run loop's clock), Changed on moves, Ended on lift; lifting or moving too far before that
// fails it.

#include <memory>

#include "platform/uikit/events/GestureConstants.h"
#include "platform/uikit/events/UIGestureRecognizer.h"

namespace platform {
class RunLoopTimerSource;
}

class UILongPressGestureRecognizer : public UIGestureRecognizer {
public:
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds >= 0 ? seconds : 0; }
    CGFloat allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(CGFloat points) { allowableMovement_ = points; }
    std::size_t numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(std::size_t n) { touchesRequired_ = n > 0 ? n : 1; }

    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEventRef& event) override;
    void reset() override;

private:
    void cancelTimer();

    double minimumPressDuration_ = platform::gesture::kLongPressDefaultDuration;
    CGFloat allowableMovement_ = platform::gesture::kLongPressAllowableMovement;
    std::size_t touchesRequired_ = 1;
    CGPoint start_{};
    std::weak_ptr<platform::RunLoopTimerSource> timer_;
    bool timing_ = false;
};
