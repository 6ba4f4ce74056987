/*
 * Makes a one-point image of the colour and sets it for the given control state alone; a null
 * button is left untouched.
 */
#include "ui/controls/UIButton+ExtensionStyles.h"

#include "platform/uikit/controls/UIButton.h"
#include "ui/media/UIImage+Size.h"

namespace UIButton_ExtensionStyles {

void setBackgroundColorForState(const std::shared_ptr<UIButton>& button, const UIColorRef& color,
                                UIControlState state) {
    if (!button) return;
    button->setBackgroundImage(UIImage_Size::imageWithColorSize(color, CGSizeMake(1, 1)), state);
}

}  // namespace UIButton_ExtensionStyles
