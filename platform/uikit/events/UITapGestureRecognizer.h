#pragma once
// Taps: numberOfTapsRequired taps of numberOfTouchesRequired fingers, each finger moving at
// most kTapMaxMovement, each further tap coming down within kMultiTapInterval of the last lift
// and within kMultiTapMaxDistance of the first tap. Recognised at the last lift.

#include <memory>
#include <utility>
#include <vector>

#include "platform/uikit/events/UIGestureRecognizer.h"

namespace platform {
class RunLoopTimerSource;
}

class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    std::size_t numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(std::size_t n) { tapsRequired_ = n > 0 ? n : 1; }
    std::size_t numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(std::size_t n) { touchesRequired_ = n > 0 ? n : 1; }

    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEventRef& event) override;
    void reset() override;
    bool isAwaitingMoreTouches() const override { return taps_ > 0 && taps_ < tapsRequired_; }

private:
    void cancelTimer();
    // Whether a finger of this tap strayed from where it came down.
    bool movedTooFar() const;

    std::size_t tapsRequired_ = 1;
    std::size_t touchesRequired_ = 1;
    std::size_t taps_ = 0;
    std::size_t maxTouches_ = 0;
    bool inTap_ = false;
    CGPoint firstDown_{};
    CGPoint tapDown_{};
    // Each finger of the current tap and where it came down (fingers may come at different
    // times, which moves their centre without any finger moving).
    std::vector<std::pair<std::shared_ptr<UITouch>, CGPoint>> downs_;
    std::weak_ptr<platform::RunLoopTimerSource> gapTimer_;
};
