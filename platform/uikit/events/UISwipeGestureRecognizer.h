#pragma once
// Swipes: the fingers travel at least kSwipeMinDistance in one of the allowed directions
// within kSwipeMaxDuration, straying sideways at most kSwipeMaxDeviation of the distance.
// Recognised as soon as that is reached; failed when time runs out or the fingers lift first.

#include "platform/uikit/events/UIGestureRecognizer.h"

using UISwipeGestureRecognizerDirection = unsigned;
inline constexpr UISwipeGestureRecognizerDirection UISwipeGestureRecognizerDirectionRight = 1u << 0;
inline constexpr UISwipeGestureRecognizerDirection UISwipeGestureRecognizerDirectionLeft = 1u << 1;
inline constexpr UISwipeGestureRecognizerDirection UISwipeGestureRecognizerDirectionUp = 1u << 2;
inline constexpr UISwipeGestureRecognizerDirection UISwipeGestureRecognizerDirectionDown = 1u << 3;

class UISwipeGestureRecognizer : public UIGestureRecognizer {
public:
    UISwipeGestureRecognizerDirection direction() const { return direction_; }
    void setDirection(UISwipeGestureRecognizerDirection d) { direction_ = d; }
    std::size_t numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(std::size_t n) { touchesRequired_ = n > 0 ? n : 1; }

    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEventRef& event) override;
    void reset() override { started_ = false; }

private:
    // Recognises, fails or waits, after the fingers moved.
    void check(double now);

    UISwipeGestureRecognizerDirection direction_ = UISwipeGestureRecognizerDirectionRight;
    std::size_t touchesRequired_ = 1;
    bool started_ = false;
    CGPoint start_{};
    double startTime_ = 0;
    std::size_t maxTouches_ = 0;
};
