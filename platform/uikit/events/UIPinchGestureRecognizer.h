#pragma once
// Pinches: two fingers; the scale is their distance over the distance when the second one
// came down (times the scale set meanwhile). Begins once the scale left 1 by kPinchThreshold,
// Changed on moves, Ended when a finger lifts.

#include "platform/uikit/events/UIGestureRecognizer.h"

class UIPinchGestureRecognizer : public UIGestureRecognizer {
public:
    CGFloat scale() const { return scale_; }
    // Continues from this scale (handlers often set 1 after applying it).
    void setScale(CGFloat scale);
    // Scale change per second.
    CGFloat velocity() const { return velocity_; }

    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEventRef& event) override;
    void reset() override;

private:
    double spread() const;

    CGFloat scale_ = 1;
    CGFloat base_ = 1;
    double startSpread_ = 0;
    CGFloat velocity_ = 0;
    double lastTime_ = 0;
};
