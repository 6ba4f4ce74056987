/*
 * Reads and writes the insets held by the button itself; a null button reads as zero insets and
 * ignores writes.
 */
#include "ui/controls/UIButton+TouchArea.h"

#include "platform/uikit/controls/UIButton.h"

namespace UIButton_TouchArea {

UIEdgeInsets touchAreaEdgeInsets(const std::shared_ptr<UIButton>& button) {
    return button ? button->hitTestEdgeInsets() : UIEdgeInsetsZero;
}

void setTouchAreaEdgeInsets(const std::shared_ptr<UIButton>& button, const UIEdgeInsets& insets) {
    if (button) button->setHitTestEdgeInsets(insets);
}

}  // namespace UIButton_TouchArea
