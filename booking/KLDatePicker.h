#pragma once
// The departure sheet: a title ("出发时间" unless the model gives one), "取消" (tag 300) and the
// confirm button (tag 301, its text from the model when given), the optional time-type row
// and the three-column wheel of a KLDatePickerModel. As wide as the screen and 210 points
// high, plus the row's height while the row shows. The sheet never hides itself: its delegate
// hears the button (0 cancel, 1 confirm) and takes it down.
//
// showWithDefaultTime adds a new wheel each time it is called: call it once per sheet.

#include <cstdint>
#include <memory>
#include <string>

#include "booking/KLDatePickerModel.h"
#include "booking/KLTripTimeTypeChooseView.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UILabel;
class UIPickerView;
class KLDatePicker;

class KLDatePickerDelegate {
public:
    virtual ~KLDatePickerDelegate() = default;
    virtual void KLDatePickerClickedButtonIndex(const std::shared_ptr<KLDatePicker>& picker, long index) {
        (void)picker, (void)index;
    }
};

class KLDatePicker : public UIView {
public:
    static constexpr CGFloat kSheetHeight = 210;
    static constexpr CGFloat kTitleHeight = 45;
    static constexpr long kCancelTag = 300;
    static constexpr long kConfirmTag = 301;

    // The last object of the interface file "DatePicker".
    static std::shared_ptr<KLDatePicker> datePicker();

    const KLDatePickerModelRef& pickerModel() const { return pickerModel_; }
    void setPickerModel(const KLDatePickerModelRef& model) { pickerModel_ = model; }
    bool showTimeTypeChooseView() const { return showTimeTypeChooseView_; }
    void setShowTimeTypeChooseView(bool on);
    void showWithDefaultTime(const std::string& time);
    std::int32_t tripTimeType() const;
    void setTripTimeType(std::int32_t type);
    std::string selectedDateString() const;
    void buttonClicked(std::shared_ptr<UIButton> button);
    void updateConstraints() override;

    std::shared_ptr<KLDatePickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLDatePickerDelegate>& delegate) { delegate_ = delegate; }
    // The wheel made by showWithDefaultTime, or nullptr.
    const std::shared_ptr<UIPickerView>& wheel() const { return wheel_; }

    // Outlets of the interface file.
    std::shared_ptr<UILabel> titleLabel;
    std::shared_ptr<UIButton> cancelBtn;
    std::shared_ptr<UIButton> sureBtn;
    UIViewRef dateView;
    KLTripTimeTypeChooseViewRef tripTimeTypeChooseView;
    NSLayoutConstraintRef tripTimeTypeChooseViewHeightConstaint;

private:
    KLDatePickerModelRef pickerModel_;
    bool showTimeTypeChooseView_ = false;
    std::int32_t timeType_ = 0;
    std::shared_ptr<UIPickerView> wheel_;
    bool buttonsWired_ = false;
    std::weak_ptr<KLDatePickerDelegate> delegate_;
};
using KLDatePickerRef = std::shared_ptr<KLDatePicker>;
