#pragma once
// The age-group wheel of the profile editor: one component of "老人家", "50后", "60后", "70后",
// "80后", "90后", "00后" (the text is what is stored), as wide as the key window and 200 high.
// setAge selects the row of a listed text; any other text leaves the selection alone.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/uikit/picker/UIPickerView.h"

class KLAgePicker : public NSObject, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    static const std::vector<std::string>& ageGroups();

    void init();
    const UIPickerViewRef& view() const { return picker_; }
    std::string age() const;
    void setAge(const std::string& age);

    NSInteger numberOfComponentsInPickerView(const UIPickerViewRef& pickerView) override;
    NSInteger pickerViewNumberOfRowsInComponent(const UIPickerViewRef& pickerView, NSInteger component) override;
    std::optional<std::string> pickerViewTitleForRowForComponent(const UIPickerViewRef& pickerView, NSInteger row,
                                                                 NSInteger component) override;

private:
    UIPickerViewRef picker_;
};
