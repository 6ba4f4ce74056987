#pragma once
// The wheel picker of a city: provinces on the left wheel (sorted by character code, without
// regard to case), the cities of the chosen province on the right. Its value is
// "province|city". While the city list is missing it shows a spinner and, each time its view
// is asked for, checks again once a second until the list is there; a city set meanwhile is
// kept and chosen then.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Json.h"
#include "platform/uikit/picker/UIPickerView.h"

class KLActivityIndicatorView;

class KLCityPicker : public NSObject, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    static constexpr double kLoadingCheckSeconds = 1.0;
    static constexpr CGFloat kHeight = 200;

    void init();
    // The host view (runs the loading check first while the spinner is up).
    UIViewRef view();
    std::optional<std::string> city() const;
    void setCity(const std::optional<std::string>& city);

    const UIPickerViewRef& pickerView() const { return pickerView_; }
    const std::shared_ptr<KLActivityIndicatorView>& spinner() const { return spinner_; }
    const std::optional<std::string>& pendingCity() const { return pendingCity_; }

    NSInteger numberOfComponentsInPickerView(const UIPickerViewRef& pickerView) override;
    NSInteger pickerViewNumberOfRowsInComponent(const UIPickerViewRef& pickerView, NSInteger component) override;
    std::optional<std::string> pickerViewTitleForRowForComponent(const UIPickerViewRef& pickerView, NSInteger row,
                                                                 NSInteger component) override;
    void pickerViewDidSelectRowInComponent(const UIPickerViewRef& pickerView, NSInteger row, NSInteger component) override;

private:
    void loadingCheck();
    std::vector<std::string> provinces() const;
    std::vector<Json> citiesOfSelectedProvince() const;
    bool hasList() const;

    UIViewRef hostView_;
    UIPickerViewRef pickerView_;
    std::shared_ptr<KLActivityIndicatorView> spinner_;
    std::optional<std::string> pendingCity_;
    bool checkScheduled_ = false;
};
