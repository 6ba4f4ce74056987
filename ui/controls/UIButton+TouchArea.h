#pragma once
// The touch area of a button: insets that shrink (positive) or grow (negative) the area that
// takes taps, while the button is enabled and shown; a disabled or hidden button, or one whose
// insets are all zero (never set), answers for its bounds. Every button of the app hit-tests
// this way (the rule is the button's own).

#include <memory>

#include "platform/graphics/UIGeometry.h"

class UIButton;

namespace UIButton_TouchArea {

UIEdgeInsets touchAreaEdgeInsets(const std::shared_ptr<UIButton>& button);
void setTouchAreaEdgeInsets(const std::shared_ptr<UIButton>& button, const UIEdgeInsets& insets);

}  // namespace UIButton_TouchArea
