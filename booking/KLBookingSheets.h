#pragma once
// The booking forms show their bottom sheets (the departure wheel, the number choosers) as the
// input view of an invisible text field marked as a hidden field: focusing it slides the sheet
// up under the dimming veil, resigning it takes the sheet down.

#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIView.h"

namespace KLBookingSheets {

// A new invisible, hidden-marked field inside `host`, with `sheet` as its input view.
UITextFieldRef makeHiddenField(const UIViewRef& host, const UIViewRef& sheet);

}  // namespace KLBookingSheets
