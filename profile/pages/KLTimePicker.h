#pragma once
// The wheel of the commute times: hours 00-23 and minutes in five-minute steps 00-55. `time`
// is read from the wheel as "HH:mm"; setTime: selects what it can of an "HH:mm" text and leaves
// a wheel alone when its part is out of range (a minute between steps selects the step below).

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/uikit/picker/UIPickerView.h"

class KLTimePicker : public NSObject, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    static constexpr CGFloat kHeight = 200;

    // Makes the wheel: as wide as the screen, 200 points high, white.
    void init();

    const UIPickerViewRef& view() const { return view_; }
    std::string time() const;
    void setTime(const std::string& time);

    NSInteger numberOfComponentsInPickerView(const UIPickerViewRef& pickerView) override;
    NSInteger pickerViewNumberOfRowsInComponent(const UIPickerViewRef& pickerView, NSInteger component) override;
    std::optional<std::string> pickerViewTitleForRowForComponent(const UIPickerViewRef& pickerView, NSInteger row,
                                                                 NSInteger component) override;

private:
    UIPickerViewRef view_;
};
using KLTimePickerRef = std::shared_ptr<KLTimePicker>;
