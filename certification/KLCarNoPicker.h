#pragma once
// The plate prefix picker: the 31 province abbreviations beside the 24 letters (no I, no O).
// Its view goes under a hidden text field; carNo joins the two selected rows.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/uikit/picker/UIPickerView.h"

class KLCarNoPicker : public NSObject, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    static const std::vector<const char*>& provinces();
    static const std::vector<const char*>& letters();

    // The picker: the key window's width, 200 high, white.
    void init();
    const UIPickerViewRef& view() const { return pickerView_; }
    // The selected province followed by the selected letter ("京A" for a picker never moved).
    std::string carNo();

    NSInteger numberOfComponentsInPickerView(const UIPickerViewRef& pickerView) override;
    NSInteger pickerViewNumberOfRowsInComponent(const UIPickerViewRef& pickerView, NSInteger component) override;
    std::optional<std::string> pickerViewTitleForRowForComponent(const UIPickerViewRef& pickerView, NSInteger row,
                                                                 NSInteger component) override;

private:
    UIPickerViewRef pickerView_;
};
using KLCarNoPickerRef = std::shared_ptr<KLCarNoPicker>;
