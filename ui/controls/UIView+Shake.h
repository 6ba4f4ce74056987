#pragma once
// A sideways shake: the layer's position moves between 10 points left and 10 points right of
// the centre the view has when the shake starts, 0.08 s each way, back and forth `times`
// times, under the animation key "shake" (a new shake replaces one still running). The view's
// own frame does not change.

#include "platform/uikit/view/UIView.h"

namespace UIView_Shake {

inline constexpr const char* kShakeAnimationKey = "shake";

void shakeWithTimes(const UIViewRef& view, float times);
void shakeWithDefaultTimes(const UIViewRef& view);

}  // namespace UIView_Shake
