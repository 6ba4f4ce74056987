/*
 * Builds a repeating animation of the layer's position around the centre read at the start; a null
 * view is ignored.
 */
#include "ui/controls/UIView+Shake.h"

#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/NSValue.h"

namespace UIView_Shake {

void shakeWithTimes(const UIViewRef& view, float times) {
    if (!view) return;
    const CGPoint centre = view->center();
    auto shake = CABasicAnimation::animationWithKeyPath("position");
    shake->setDuration(0.08);
    shake->setRepeatCount(times);
    // Each repeat includes the way back, so it takes 0.16 s; the default 4 repeats last 0.64 s.
    shake->setAutoreverses(true);
    shake->setFromValue(Value(NSValue::valueWithCGPoint(CGPointMake(centre.x - 10, centre.y))));
    shake->setToValue(Value(NSValue::valueWithCGPoint(CGPointMake(centre.x + 10, centre.y))));
    view->layer()->addAnimation(shake, kShakeAnimationKey);
}

void shakeWithDefaultTimes(const UIViewRef& view) { shakeWithTimes(view, 4); }

}  // namespace UIView_Shake
