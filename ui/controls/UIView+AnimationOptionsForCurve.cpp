/*
 * Checks the range first, then shifts left by 16 bits: 2 gives 131072, while 4 gives 0.
 */
#include "ui/controls/UIView+AnimationOptionsForCurve.h"

namespace UIView_AnimationOptionsForCurve {

UIViewAnimationOptions animationOptionsForCurve(long curve) {
    if (curve < UIViewAnimationCurveEaseInOut || curve > UIViewAnimationCurveLinear) return 0;
    return static_cast<UIViewAnimationOptions>(curve) << 16;
}

}  // namespace UIView_AnimationOptionsForCurve
