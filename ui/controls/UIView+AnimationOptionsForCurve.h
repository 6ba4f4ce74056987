#pragma once
// A keyboard notification's animation curve as animation options, for views that follow the
// keyboard: curves 0...3 (ease-in-out, ease-in, ease-out, linear) shifted to the options'
// curve bits; any other value, negative ones included, gives 0.

#include "platform/uikit/view/UIView.h"

namespace UIView_AnimationOptionsForCurve {

UIViewAnimationOptions animationOptionsForCurve(long curve);

}  // namespace UIView_AnimationOptionsForCurve
