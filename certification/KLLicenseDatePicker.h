#pragma once
// The year, month and day picker of the licence dates, shown as a hidden field's input view:
// an accessory bar (title, optional tip, "取消" and "确定") above three wheels. It offers a
// window of years ending with the current one (minGapYears rows; 0 means every year from 1970)
// and never a day after today. It opens on the row's stored date, today when the stored one lies
// after today or there is none (a year earlier for rows that ask for it), and on the window's
// first year when the stored year lies before the window. Confirming writes "yyyyMMdd" into the
// row's onlyForDate and reports "yyyy年MM月dd日"; cancelling reports nil and touches nothing.

#include <memory>
#include <optional>
#include <string>

#include "certification/KLSelfInfoCellFM.h"
#include "platform/uikit/picker/UIPickerView.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UILabel;
class KLLicenseDatePicker;

class KLLicenseDatePickerDelegate {
public:
    virtual ~KLLicenseDatePickerDelegate() = default;
    virtual void datePickerViewDidSelectedDateStr(const std::shared_ptr<KLLicenseDatePicker>& picker,
                                                  const std::optional<std::string>& dateStr) = 0;
};

class KLLicenseDatePicker : public UIView, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    static constexpr CGFloat kBarHeight = 44;
    static constexpr CGFloat kRowHeight = 40;

    void initWithFrame(const CGRect& frame) override;
    void layoutSubviews() override;

    int minGapYears() const { return minGapYears_; }
    void setMinGapYears(int gap);
    int year() const { return year_; }
    const std::string& yearStr() const { return yearStr_; }
    const std::string& monthStr() const { return monthStr_; }
    const std::string& dayStr() const { return dayStr_; }
    int days() const { return days_; }
    const KLSelfInfoCellFMRef& modelFM() const { return modelFM_; }
    // Shows the row's title and tip and selects its starting date.
    void setModelFM(const KLSelfInfoCellFMRef& modelFM);
    std::shared_ptr<KLLicenseDatePickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLLicenseDatePickerDelegate>& delegate) { delegate_ = delegate; }

    void cancel();
    void confirm();

    const UIViewRef& accessView() const { return accessView_; }
    const UIPickerViewRef& pickerV() const { return pickerV_; }
    std::shared_ptr<UILabel> mainLab() const { return mainLab_.lock(); }
    std::shared_ptr<UILabel> tipsLab();
    // The first year of the window.
    int firstYear() const { return year_ - minGapYears_ + 1; }

    NSInteger numberOfComponentsInPickerView(const UIPickerViewRef& pickerView) override;
    NSInteger pickerViewNumberOfRowsInComponent(const UIPickerViewRef& pickerView, NSInteger component) override;
    std::optional<std::string> pickerViewTitleForRowForComponent(const UIPickerViewRef& pickerView, NSInteger row,
                                                                 NSInteger component) override;
    std::optional<CGFloat> pickerViewWidthForComponent(const UIPickerViewRef& pickerView, NSInteger component) override;
    std::optional<CGFloat> pickerViewRowHeightForComponent(const UIPickerViewRef& pickerView, NSInteger component) override;
    void pickerViewDidSelectRowInComponent(const UIPickerViewRef& pickerView, NSInteger row, NSInteger component) override;

private:
    int monthRows();
    int dayRows();

    int minGapYears_ = 10;
    int year_ = 0;
    std::string yearStr_, monthStr_, dayStr_;
    int days_ = 0;
    KLSelfInfoCellFMRef modelFM_;
    std::weak_ptr<KLLicenseDatePickerDelegate> delegate_;
    UIViewRef accessView_;
    UIPickerViewRef pickerV_;
    std::weak_ptr<UILabel> mainLab_;
    std::weak_ptr<UILabel> tipsLab_;
    std::shared_ptr<UIButton> cancelButton_;
    std::shared_ptr<UIButton> confirmButton_;
};
using KLLicenseDatePickerRef = std::shared_ptr<KLLicenseDatePicker>;
