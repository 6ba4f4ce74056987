#pragma once
// The departure-time rules of one kind of trip and the three columns (day, hour, minute) of
// the departure wheel they make. Times are local wall-clock texts "yyyyMMddHHmmss".
//
//   configuration   advance  default  step  days                                    base
//   urban            20 min   40 min  5     2                                       now
//   intercity        60       60      10    config intercity_request_days, else 3   now
//   tourism start    25       40      5     config tourism_request_days, else 7     now
//   tourism return   60       60      5     config tourism_request_return_days, else 3  the start
//
// The earliest departure is the base plus the advance, moved up to the next whole step (the
// seconds kept); the default lies (default - advance) minutes later. The days run from the
// earliest departure's day, never past the last day counted from the base day, and always
// hold at least the earliest departure's day (late in the evening a count of 1 still offers
// it). Lists are fixed when the model is made; the selection lives in selectedDateString.
//
// Commute defaults come from the profile's "HH:mm" on-work and off-work times (any other form
// counts as absent): the time today while it is 40 minutes away or more; for on-work, until 6
// hours after it, now plus 40 minutes, later tomorrow's time; for off-work, now plus 40
// minutes. Rounded up to 5 minutes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/uikit/picker/UIPickerView.h"

class KLDatePickerModel : public NSObject, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    static constexpr CGFloat kRowHeight = 36;
    static constexpr CGFloat kRowFontSize = 20;
    static constexpr const char* kTimeFormat = "yyyyMMddHHmmss";

    // Intercity rules for 7, tourism start rules for 21, urban rules for every other type.
    static std::shared_ptr<KLDatePickerModel> modelWithRideType(std::int64_t rideType);

    void initWithUrbanConfig();
    void initWithInterCityConfig();
    void initWithTourismStartDateConfig();
    void initWithTourismReturnDateConfigWithDateBased(NSDate start);

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& confirmText() const { return confirmText_; }
    void setConfirmText(std::string text) { confirmText_ = std::move(text); }

    std::int64_t daysCount() const { return daysCount_; }
    std::int64_t minutesInAdvance() const { return minutesInAdvance_; }
    std::int64_t minutesDefaultSelectedInAdvance() const { return minutesDefaultSelectedInAdvance_; }
    std::int64_t minutesSpan() const { return minutesSpan_; }
    // Rebuild every list from now / from the base.
    void setDaysCount(std::int64_t count);
    void setDaysCountDateBased(std::int64_t count, NSDate base);

    NSDate availableStartDate() const { return availableStartDate_; }
    NSDate availableStartDateBasedDate(NSDate base) const;
    NSDate defaultSelectedDateByRideType(std::int64_t rideType) const;
    std::string calculatePlanStartTimeByRideType(std::int64_t rideType) const;
    // nullopt without a usable profile time.
    std::optional<std::string> defaultOnworkTime() const;
    std::optional<std::string> defaultOffworkTime() const;
    // "今天(周一)", "明天(周二)", "后天(周三)", else "MM月dd日"; relative to today.
    static std::string dayDescriptionByDate(NSDate date);

    const std::string& selectedDateString() const { return selectedDateString_; }
    void setSelectedDateString(std::string text) { selectedDateString_ = std::move(text); }

    const std::vector<std::string>& daysArr() const { return daysArr_; }
    const std::vector<std::string>& daysSelectArr() const { return daysSelectArr_; }
    const std::vector<std::string>& hoursArrInStartDate() const { return hoursArrInStartDate_; }
    const std::vector<std::string>& minutesArrInStartDate() const { return minutesArrInStartDate_; }
    const std::vector<std::string>& hoursArrInOtherDates() const { return hoursArrInOtherDates_; }
    const std::vector<std::string>& minutesArrInOtherDates() const { return minutesArrInOtherDates_; }
    // The lists the wheel shows now.
    const std::vector<std::string>& hoursSelectArr() const;
    const std::vector<std::string>& minutesSelectArr() const;

    // The wheel's data source and delegate.
    NSInteger numberOfComponentsInPickerView(const UIPickerViewRef& pickerView) override;
    NSInteger pickerViewNumberOfRowsInComponent(const UIPickerViewRef& pickerView, NSInteger component) override;
    std::optional<CGFloat> pickerViewWidthForComponent(const UIPickerViewRef& pickerView, NSInteger component) override;
    std::optional<CGFloat> pickerViewRowHeightForComponent(const UIPickerViewRef& pickerView, NSInteger component) override;
    std::optional<UIViewRef> pickerViewViewForRowForComponentReusingView(const UIPickerViewRef& pickerView, NSInteger row,
                                                                          NSInteger component,
                                                                          const UIViewRef& reusingView) override;
    void pickerViewDidSelectRowInComponent(const UIPickerViewRef& pickerView, NSInteger row, NSInteger component) override;
    // Makes the time (seconds "00") the selection and puts the columns on it; a value a
    // column does not offer puts that column on its first row.
    void pickerViewScrollToTime(const UIPickerViewRef& pickerView, const std::string& time);

private:
    void configure(std::int64_t advance, std::int64_t defaultAdvance, std::int64_t span);
    void writeSelection(std::size_t at, const std::string& part);
    std::string selectedPart(std::size_t at, std::size_t length) const;
    static std::int64_t comparable(const std::string& time);  // "MMddHHmm" as a number
    static NSInteger indexOf(const std::vector<std::string>& list, const std::string& value);
    std::optional<std::string> commuteDefault(bool onWork) const;

    std::string title_;
    std::string confirmText_;
    std::int64_t daysCount_ = 0;
    std::int64_t minutesInAdvance_ = 0;
    std::int64_t minutesDefaultSelectedInAdvance_ = 0;
    std::int64_t minutesSpan_ = 5;
    std::vector<std::string> daysArr_;
    NSDate availableStartDate_;
    std::string selectedDateString_;
    std::vector<std::string> daysSelectArr_;
    std::vector<std::string> hoursArrInStartDate_;
    std::vector<std::string> minutesArrInStartDate_;
    std::vector<std::string> hoursArrInOtherDates_;
    std::vector<std::string> minutesArrInOtherDates_;
    bool showsStartDateHours_ = true;
    bool showsStartDateMinutes_ = true;
};
using KLDatePickerModelRef = std::shared_ptr<KLDatePickerModel>;
