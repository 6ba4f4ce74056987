/*
 * Works out which departure days, hours and minutes may be chosen and serves them to a
 * three-column wheel. A configuration sets lead, default lead and minute step, and
 * setDaysCountDateBased then fills the lists: short ones for the first day, full ones for later
 * days. Two flags pick the list shown, and the wheel methods set them before reloading a column.
 * The choice is kept as text, with the day in the first 8 characters, the hour at 8 and the minute
 * at 10, and a turn of the wheel rewrites the part concerned.
 */
#include "booking/KLDatePickerModel.h"

#include <cmath>
#include <cstdlib>

#include "core/model/UserInfoEntity.h"
#include "core/model/UserProfileEntity.h"
#include "core/session/GlobalObj.h"
#include "core/store/CommonConfigsEntity.h"
#include "core/store/KLCommonConfigsManager.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/foundation/time/NSCalendar.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/NSDate+Stringfied.h"

namespace {

constexpr std::int64_t kCommuteLead = 40;       // minutes before a commute time
constexpr std::int64_t kOnworkLateHours = 6;    // after it, the next default is tomorrow's
constexpr std::int64_t kUrbanStep = 5;

std::string datePickerText(NSDate date) { return platform::stringFromDate(date, KLDatePickerModel::kTimeFormat); }

std::optional<NSDate> datePickerDate(const std::string& text) {
    if (text.size() != 14) return std::nullopt;
    return platform::dateFromString(text, KLDatePickerModel::kTimeFormat);
}

// The leading zero, 7 giving "07", lets list entries be compared with two-character slices of the
// selected text.
std::string twoDigits(std::int64_t value) { return NSString::stringWithFormat("%.2ld", {value}); }

std::int64_t configDays(std::int32_t CommonConfigsEntity::*field, std::int64_t fallback) {
    auto configs = KLCommonConfigsManager::sharedInstance()->configs();
    const std::int64_t days = configs ? (*configs).*field : 0;
    return days > 0 ? days : fallback;
}

// "HH:mm" with an hour below 24 and a minute below 60; anything else is no time.
std::optional<std::pair<int, int>> clockTime(const std::string& text) {
    if (text.size() != 5 || text[2] != ':') return std::nullopt;
    for (std::size_t i : {0u, 1u, 3u, 4u}) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    const int hour = (text[0] - '0') * 10 + (text[1] - '0');
    const int minute = (text[3] - '0') * 10 + (text[4] - '0');
    if (hour > 23 || minute > 59) return std::nullopt;
    return std::pair{hour, minute};
}

// Up to the next whole step of the minute (seconds left as they are).
NSDate roundedUpToStep(NSDate date, std::int64_t step) {
    const std::int64_t minute = NSCalendar::currentCalendar()->component(NSCalendarUnitMinute, date);
    // With step 5, minute 43 leaves a rest of 3 and moves on 2 minutes to 45; 58 moves into the
    // next hour. The step must not be 0.
    const std::int64_t rest = minute % step;
    return rest == 0 ? date : date.dateByAddingTimeInterval(static_cast<double>((step - rest) * 60));
}

}  // namespace

std::shared_ptr<KLDatePickerModel> KLDatePickerModel::modelWithRideType(std::int64_t rideType) {
    auto model = alloc<KLDatePickerModel>();
    if (rideType == 7) model->initWithInterCityConfig();
    else if (rideType == 21) model->initWithTourismStartDateConfig();
    else model->initWithUrbanConfig();
    return model;
}

// Has to come before the day count is set: the earliest start and the minute lists are computed
// from these values, and a step of 0 would break the rounding and keep the minute loops from
// ending.
void KLDatePickerModel::configure(std::int64_t advance, std::int64_t defaultAdvance, std::int64_t span) {
    minutesInAdvance_ = advance;
    minutesDefaultSelectedInAdvance_ = defaultAdvance;
    minutesSpan_ = span;
}

void KLDatePickerModel::initWithUrbanConfig() {
    configure(20, 40, kUrbanStep);
    setDaysCount(2);
}

void KLDatePickerModel::initWithInterCityConfig() {
    configure(60, 60, 10);
    setDaysCount(configDays(&CommonConfigsEntity::intercity_request_days, 3));
}

void KLDatePickerModel::initWithTourismStartDateConfig() {
    configure(25, 40, 5);
    setDaysCount(configDays(&CommonConfigsEntity::tourism_request_days, 7));
}

void KLDatePickerModel::initWithTourismReturnDateConfigWithDateBased(NSDate start) {
    configure(60, 60, 5);
    setDaysCountDateBased(configDays(&CommonConfigsEntity::tourism_request_return_days, 3), start);
}

void KLDatePickerModel::setDaysCount(std::int64_t count) { setDaysCountDateBased(count, NSDate::date()); }

// The lists are cleared first, so a second call replaces the offer rather than adding to it. The
// earliest start comes next because the first day's lists are derived from it.
void KLDatePickerModel::setDaysCountDateBased(std::int64_t count, NSDate base) {
    daysCount_ = count;
    daysArr_.clear();
    daysSelectArr_.clear();
    hoursArrInStartDate_.clear();
    minutesArrInStartDate_.clear();
    hoursArrInOtherDates_.clear();
    minutesArrInOtherDates_.clear();
    availableStartDate_ = availableStartDateBasedDate(base);

    auto calendar = NSCalendar::currentCalendar();
    std::int64_t days = count;
    // When the lead carries the earliest start past midnight, one day is dropped so the last day
    // offered stays the same. At 23:50 with a lead of 20 and a count of 2, the start is 00:10
    // tomorrow and tomorrow alone is offered.
    if (calendar->startOfDayForDate(availableStartDate_).timeIntervalSince1970() >
        calendar->startOfDayForDate(base).timeIntervalSince1970()) {
        days -= 1;
    }
    // The earliest departure's day is always offered.
    if (days < 1) days = 1;
    for (std::int64_t j = 0; j < days; ++j) {
        const NSDate day = calendar->dateByAddingUnit(NSCalendarUnitDay, j, availableStartDate_).value_or(availableStartDate_);
        // Day entries carry the start's clock time too; the first one is therefore the earliest
        // start in full, which the hour column later compares against.
        daysArr_.push_back(datePickerText(day));
        daysSelectArr_.push_back(dayDescriptionByDate(day));
    }
    const std::int64_t startHour = calendar->component(NSCalendarUnitHour, availableStartDate_);
    const std::int64_t startMinute = calendar->component(NSCalendarUnitMinute, availableStartDate_);
    // For a start at 14:35 with step 5 the first day's hours run from 14 to 23 and its short
    // minute list from 35 to 55. Those minutes hold for hour 14; later hours of that day use the
    // full list from 00.
    for (std::int64_t h = startHour; h <= 23; ++h) hoursArrInStartDate_.push_back(twoDigits(h));
    for (std::int64_t m = startMinute; m < 60; m += minutesSpan_) minutesArrInStartDate_.push_back(twoDigits(m));
    for (std::int64_t h = 0; h <= 23; ++h) hoursArrInOtherDates_.push_back(twoDigits(h));
    for (std::int64_t m = 0; m < 60; m += minutesSpan_) minutesArrInOtherDates_.push_back(twoDigits(m));
    showsStartDateHours_ = true;
    showsStartDateMinutes_ = true;
}

NSDate KLDatePickerModel::availableStartDateBasedDate(NSDate base) const {
    return roundedUpToStep(base.dateByAddingTimeInterval(static_cast<double>(minutesInAdvance_ * 60)), minutesSpan_);
}

// The lead is already in the start, so just the difference is added. The urban settings add 40 -
// 20 = 20 minutes, turning 14:35 into 14:55.
NSDate KLDatePickerModel::defaultSelectedDateByRideType(std::int64_t) const {
    return availableStartDate_.dateByAddingTimeInterval(
        static_cast<double>((minutesDefaultSelectedInAdvance_ - minutesInAdvance_) * 60));
}

// Types 1 and 4 ask for the on-work time, 2 and 5 for the off-work time. Other types, and users
// without a usable commute time, get the default selection. The seconds become 00, since the
// calculations carry the current second along.
std::string KLDatePickerModel::calculatePlanStartTimeByRideType(std::int64_t rideType) const {
    std::optional<std::string> time;
    if (rideType == 1 || rideType == 4) time = defaultOnworkTime();
    else if (rideType == 2 || rideType == 5) time = defaultOffworkTime();
    std::string text = time.value_or(datePickerText(defaultSelectedDateByRideType(rideType)));
    return text.substr(0, 12) + "00";
}

std::optional<std::string> KLDatePickerModel::defaultOnworkTime() const { return commuteDefault(true); }
std::optional<std::string> KLDatePickerModel::defaultOffworkTime() const { return commuteDefault(false); }

std::optional<std::string> KLDatePickerModel::commuteDefault(bool onWork) const {
    auto user = GlobalObj::userInfoEntity();
    if (!user || !user->user_profile_info) return std::nullopt;
    auto clock = clockTime(onWork ? user->user_profile_info->onwork_time : user->user_profile_info->offwork_time);
    if (!clock) return std::nullopt;
    auto calendar = NSCalendar::currentCalendar();
    const NSDate now = NSDate::date();
    const auto second = calendar->component(NSCalendarUnitSecond, now);
    const NSDate e = calendar->dateBySettingHour(clock->first, clock->second, second, now).value_or(now);
    const double lead = static_cast<double>(kCommuteLead * 60);
    NSDate chosen;
    // Take an on-work time of 09:00. Until about 08:20 the answer is 09:00 itself. After that,
    // until 15:00, the time is too near or already past and the answer is 40 minutes from now.
    // Later still it is 09:00 tomorrow. An off-work time lacks that last case: once its lead is
    // missed, the answer is 40 minutes from now however late it is.
    if (now.timeIntervalSince1970() <= e.timeIntervalSince1970() - lead) {
        chosen = e;
    } else if (!onWork || now.timeIntervalSince1970() <= e.timeIntervalSince1970() + kOnworkLateHours * 3600.0) {
        chosen = now.dateByAddingTimeInterval(lead);
    } else {
        chosen = calendar->dateByAddingUnit(NSCalendarUnitDay, 1, e).value_or(e);
    }
    return datePickerText(roundedUpToStep(chosen, kUrbanStep));
}

std::string KLDatePickerModel::dayDescriptionByDate(NSDate date) {
    auto calendar = NSCalendar::currentCalendar();
    const double day = calendar->startOfDayForDate(date).timeIntervalSince1970();
    const double today = calendar->startOfDayForDate(NSDate::date()).timeIntervalSince1970();
    // Starts of day are compared, so the clock time doesn't matter, and rounding absorbs days of
    // 23 or 25 hours: 90000 / 86400 still gives 1.
    const long offset = std::lround((day - today) / 86400.0);
    const std::string week = NSDate_Stringfied::weekString(date);
    if (offset == 0) return "今天(" + week + ")";
    if (offset == 1) return "明天(" + week + ")";
    if (offset == 2) return "后天(" + week + ")";
    return platform::stringFromDate(date, "MM月dd日");
}

const std::vector<std::string>& KLDatePickerModel::hoursSelectArr() const {
    return showsStartDateHours_ ? hoursArrInStartDate_ : hoursArrInOtherDates_;
}

const std::vector<std::string>& KLDatePickerModel::minutesSelectArr() const {
    return showsStartDateMinutes_ ? minutesArrInStartDate_ : minutesArrInOtherDates_;
}

// ---- The wheel ----------------------------------------------------------------------------

NSInteger KLDatePickerModel::numberOfComponentsInPickerView(const UIPickerViewRef&) { return 3; }

NSInteger KLDatePickerModel::pickerViewNumberOfRowsInComponent(const UIPickerViewRef&, NSInteger component) {
    switch (component) {
        case 0: return static_cast<NSInteger>(daysSelectArr_.size());
        case 1: return static_cast<NSInteger>(hoursSelectArr().size());
        case 2: return static_cast<NSInteger>(minutesSelectArr().size());
        default: return 0;
    }
}

std::optional<CGFloat> KLDatePickerModel::pickerViewWidthForComponent(const UIPickerViewRef& pickerView, NSInteger component) {
    const CGFloat width = pickerView ? pickerView->frame().size.width : 0;
    return component == 0 ? width / 2 : width / 4;
}

std::optional<CGFloat> KLDatePickerModel::pickerViewRowHeightForComponent(const UIPickerViewRef&, NSInteger) {
    return kRowHeight;
}

std::optional<UIViewRef> KLDatePickerModel::pickerViewViewForRowForComponentReusingView(const UIPickerViewRef& pickerView,
                                                                                         NSInteger row, NSInteger component,
                                                                                         const UIViewRef&) {
    std::string text;
    const auto at = static_cast<std::size_t>(row);
    if (component == 0 && at < daysSelectArr_.size()) text = daysSelectArr_[at];
    else if (component == 1 && at < hoursSelectArr().size()) text = hoursSelectArr()[at] + "时";
    else if (component == 2 && at < minutesSelectArr().size()) text = minutesSelectArr()[at] + "分";
    auto label = alloc<UILabel>();
    const CGFloat width = pickerViewWidthForComponent(pickerView, component).value_or(0);
    label->initWithFrame(CGRectMake(0, 0, width, kRowHeight));
    label->setFont(UIFont::systemFontOfSize(kRowFontSize));
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setText(text);
    label->setTag(row + 100 * component);
    return UIViewRef(label);
}

// A text too short for the slot is first filled up with zeros to 14, so the replace stays within
// it. Callers write at 0, 8 and 10, which fits that length.
void KLDatePickerModel::writeSelection(std::size_t at, const std::string& part) {
    if (selectedDateString_.size() < at + part.size()) selectedDateString_.resize(14, '0');
    selectedDateString_.replace(at, part.size(), part);
}

std::string KLDatePickerModel::selectedPart(std::size_t at, std::size_t length) const {
    return selectedDateString_.size() >= at + length ? selectedDateString_.substr(at, length) : std::string(length, '0');
}

// Characters 4 to 11 are month, day, hour and minute: "20300315143500" gives 3151435. A text under
// 12 characters counts as 0 and so sorts before a real time.
std::int64_t KLDatePickerModel::comparable(const std::string& time) {
    return time.size() >= 12 ? std::strtoll(time.substr(4, 8).c_str(), nullptr, 10) : 0;
}

NSInteger KLDatePickerModel::indexOf(const std::vector<std::string>& list, const std::string& value) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == value) return static_cast<NSInteger>(i);
    }
    return -1;
}

void KLDatePickerModel::pickerViewDidSelectRowInComponent(const UIPickerViewRef& picker, NSInteger row, NSInteger component) {
    if (!picker || row < 0) return;
    const auto at = static_cast<std::size_t>(row);
    const std::string available = datePickerText(availableStartDate_);
    const std::int64_t span = minutesSpan_ > 0 ? minutesSpan_ : 1;
    // Valid for the full minute list alone, which starts at 00: minute 35 with step 5 is row 7.
    // The short list has to be searched instead.
    auto minuteRowOfSelection = [&] {
        return static_cast<NSInteger>(std::strtol(selectedPart(10, 2).c_str(), nullptr, 10) / span);
    };
    if (component == 0) {
        if (at >= daysArr_.size()) return;
        // A later day takes the full lists, so the hour and minute chosen before stay possible and
        // are kept. Both columns are reloaded before rows are selected, because the row numbers
        // belong to the new lists; the hour is its own row number there.
        if (row > 0) {
            writeSelection(0, daysArr_[at].substr(0, 8));
            showsStartDateHours_ = false;
            showsStartDateMinutes_ = false;
            picker->reloadComponent(1);
            picker->reloadComponent(2);
            picker->selectRow(std::strtol(selectedPart(8, 2).c_str(), nullptr, 10), 1, false);
            picker->selectRow(minuteRowOfSelection(), 2, false);
            return;
        }
        writeSelection(0, available.substr(0, 8));
        showsStartDateHours_ = true;
        picker->reloadComponent(1);
        // The kept clock time may lie before the earliest start. With a start of 14:35, going back
        // to the first day with 09:20 chosen falls short of it, so wheel and text both jump to the
        // first entries, 14 and 35.
        if (comparable(selectedDateString_) < comparable(available)) {
            showsStartDateMinutes_ = true;
            picker->reloadComponent(2);
            picker->selectRow(0, 1, false);
            picker->selectRow(0, 2, false);
            if (!hoursSelectArr().empty()) writeSelection(8, hoursSelectArr().front());
            if (!minutesSelectArr().empty()) writeSelection(10, minutesSelectArr().front());
            return;
        }
        // The time is still possible, so the wheel follows the text. For a start of 14:35, 16:20
        // is hour row 2 with the full minutes at row 4, and 14:50 is hour row 0 with the short
        // list at row 3.
        const NSInteger hourRow = indexOf(hoursSelectArr(), selectedPart(8, 2));
        picker->selectRow(hourRow < 0 ? 0 : hourRow, 1, false);
        if (hourRow <= 0) {
            showsStartDateMinutes_ = true;
            picker->reloadComponent(2);
            const NSInteger minuteRow = indexOf(minutesSelectArr(), selectedPart(10, 2));
            if (minuteRow >= 0) picker->selectRow(minuteRow, 2, false);
        } else {
            showsStartDateMinutes_ = false;
            picker->reloadComponent(2);
            picker->selectRow(minuteRowOfSelection(), 2, false);
        }
        return;
    }
    if (component == 1) {
        if (at >= hoursSelectArr().size()) return;
        writeSelection(8, hoursSelectArr()[at]);
        if (picker->selectedRowInComponent(0) != 0) return;
        if (row != 0) {
            showsStartDateMinutes_ = false;
            picker->reloadComponent(2);
            picker->selectRow(minuteRowOfSelection(), 2, false);
            return;
        }
        showsStartDateMinutes_ = true;
        picker->reloadComponent(2);
        const auto& minutes = minutesSelectArr();
        if (minutes.empty()) return;
        // In the first hour the row shown decides, cut to the short list's length. With 35 to 55
        // on offer, a row of 7 becomes 4 and the minute 55.
        NSInteger shown = picker->selectedRowInComponent(2);
        if (shown < 0) shown = 0;
        if (static_cast<std::size_t>(shown) >= minutes.size()) shown = static_cast<NSInteger>(minutes.size()) - 1;
        writeSelection(10, minutes[static_cast<std::size_t>(shown)]);
        const bool early = !daysArr_.empty() && comparable(selectedDateString_) < comparable(daysArr_.front());
        const NSInteger minuteRow = early ? 0 : indexOf(minutes, selectedPart(10, 2));
        const NSInteger chosen = minuteRow < 0 ? 0 : minuteRow;
        picker->selectRow(chosen, 2, false);
        writeSelection(10, minutes[static_cast<std::size_t>(chosen)]);
        return;
    }
    if (component == 2 && at < minutesSelectArr().size()) writeSelection(10, minutesSelectArr()[at]);
}

void KLDatePickerModel::pickerViewScrollToTime(const UIPickerViewRef& picker, const std::string& time) {
    // The selected text is set even without a wheel. A text under 12 characters is kept as it is.
    selectedDateString_ = time.size() >= 12 ? time.substr(0, 12) + "00" : time;
    auto date = datePickerDate(selectedDateString_);
    // The day is found through its label, so the label must be built by the same function that
    // filled the column. A date that can't be read or isn't offered shows the first day.
    NSInteger dayRow = date ? indexOf(daysSelectArr_, dayDescriptionByDate(*date)) : -1;
    if (dayRow < 0) dayRow = 0;
    if (!picker) return;
    picker->selectRow(dayRow, 0, false);
    const std::string hour = selectedPart(8, 2);
    const std::string minute = selectedPart(10, 2);
    if (dayRow > 0) {
        showsStartDateHours_ = false;
        showsStartDateMinutes_ = false;
    } else {
        showsStartDateHours_ = true;
        // The start hour itself, or an hour missing from the first day's list, goes with the short
        // minutes.
        showsStartDateMinutes_ = indexOf(hoursArrInStartDate_, hour) <= 0;
    }
    // The flags are set by now, so the reloads fetch the right lists. For a start of 14:35 a time
    // of 14:55 that day ends at hour row 0 and minute row 4.
    picker->reloadComponent(1);
    const NSInteger hourRow = indexOf(hoursSelectArr(), hour);
    picker->selectRow(hourRow < 0 ? 0 : hourRow, 1, false);
    picker->reloadComponent(2);
    const NSInteger minuteRow = indexOf(minutesSelectArr(), minute);
    picker->selectRow(minuteRow < 0 ? 0 : minuteRow, 2, false);
}
