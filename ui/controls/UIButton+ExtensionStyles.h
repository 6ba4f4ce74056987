#pragma once
// A one-colour background per control state: a 1 x 1 image of the colour as the state's
// background image, which the button stretches.

#include <memory>

#include "platform/graphics/UIColor.h"
#include "platform/uikit/events/UIControl.h"

class UIButton;

namespace UIButton_ExtensionStyles {

void setBackgroundColorForState(const std::shared_ptr<UIButton>& button, const UIColorRef& color,
                                UIControlState state);

}  // namespace UIButton_ExtensionStyles
