/*
 * Builds a text field that brings up a picker instead of the keyboard, dressing the bar above it
 * before the field is put in its host.
 */
#include "certification/CarPickerField.h"

#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "ui/UINavigationBar+InputAccessory.h"
#include "ui/text/UITextField+Extention.h"

namespace CarPickerField {

UITextFieldRef make(const UIViewRef& host, const UIViewRef& picker, const std::string& title,
                    const std::shared_ptr<NSObject>& target, const SEL& cancel, const SEL& confirm) {
    auto field = alloc<UITextField>();
    field->initWithFrame(CGRectZero);
    UITextField_Extention::setIsHiddenField(field, true);
    field->setInputView(picker);
    auto bar = UINavigationBar_InputAccessory::accessoryBar();
    auto item = bar->topItem();
    item->setTitle(title);
    // A button needs both the target and its own selector, so passing only `confirm` adds the
    // right button and leaves the left alone.
    if (target && cancel) {
        auto left = alloc<UIBarButtonItem>();
        left->initWithTitle("取消", UIBarButtonItemStyleDone, target, cancel);
        item->setLeftBarButtonItem(left);
    }
    if (target && confirm) {
        auto right = alloc<UIBarButtonItem>();
        right->initWithTitle("确认", UIBarButtonItemStyleDone, target, confirm);
        item->setRightBarButtonItem(right);
    }
    field->setInputAccessoryView(bar);
    // With a null host the field is still returned, for the caller to place in a view.
    if (host) host->addSubview(field);
    return field;
}

}  // namespace CarPickerField
