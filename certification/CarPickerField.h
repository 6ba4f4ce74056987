#pragma once
// The car screens bring their pickers up as the input view of a hidden text field, with the
// white accessory bar above it: a title and, when actions are given, a done-style "取消" on the
// left and "确认" on the right.

#include <memory>
#include <string>

#include "platform/foundation/base/Selector.h"
#include "platform/uikit/text/UITextField.h"

namespace CarPickerField {

// A new hidden field in `host`, with the picker as its input view.
UITextFieldRef make(const UIViewRef& host, const UIViewRef& picker, const std::string& title,
                    const std::shared_ptr<NSObject>& target = nullptr, const SEL& cancel = SEL(),
                    const SEL& confirm = SEL());

}  // namespace CarPickerField
