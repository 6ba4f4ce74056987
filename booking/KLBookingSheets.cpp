/*
 * Builds the zero-sized, hidden field that carries a sheet.
 */
#include "booking/KLBookingSheets.h"

#include "ui/text/UITextField+Extention.h"

UITextFieldRef KLBookingSheets::makeHiddenField(const UIViewRef& host, const UIViewRef& sheet) {
    auto field = alloc<UITextField>();
    field->initWithFrame(CGRectZero);
    field->setHidden(true);
    UITextField_Extention::setIsHiddenField(field, true);
    field->setInputView(sheet);
    // A field made without a host must be added to a view before it can take focus.
    if (host) host->addSubview(field);
    return field;
}
