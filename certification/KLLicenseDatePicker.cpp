/*
 * Shows a date as three wheels, year, month and day, under a bar with cancel and confirm, and does
 * not offer days after today. setModelFM seeds the wheels from a form row; from then on yearStr_
 * and monthStr_ hold the choice, and the row counts of the wheels to the right are worked out from
 * them. The order is therefore year, month, day throughout: set the strings, reload a wheel, then
 * select in it. Confirm writes the date into the row and reports it to the delegate, cancel
 * reports no date, and both close the sheet.
 */
#include "certification/KLLicenseDatePicker.h"

#include <algorithm>
#include <tuple>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/foundation/time/NSCalendar.h"
#include "platform/foundation/time/NSDateComponents.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/ViewZoom.h"

KELO_CLASS(KLLicenseDatePicker) {}

namespace {

struct LicenceDay {
    int year = 0, month = 0, day = 0;
};

LicenceDay licenceToday() {
    auto calendar = NSCalendar::currentCalendar();
    auto parts = calendar->components(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, NSDate::date());
    return {static_cast<int>(parts->year()), static_cast<int>(parts->month()), static_cast<int>(parts->day())};
}

// The calendar gives the length, so leap years are covered: 29 for February 2024, 28 for February
// 2023. Day 1 is used because each month has it, and 31 is the fallback if no date can be formed.
int licenceDaysIn(int year, int month) {
    NSDateComponents parts;
    parts.setYear(year);
    parts.setMonth(month);
    parts.setDay(1);
    auto calendar = NSCalendar::currentCalendar();
    auto first = calendar->dateFromComponents(parts);
    if (!first) return 31;
    return static_cast<int>(calendar->rangeOfUnit(NSCalendarUnitDay, NSCalendarUnitMonth, *first).length);
}

// Padding keeps the stored date at eight characters: month 3 becomes "03", which the "yyyyMMdd"
// parse in setModelFM relies on.
std::string licenceTwoDigits(NSInteger value) { return NSString::stringWithFormat("%02ld", {static_cast<long>(value)}); }

// Tuples compare from the left, so the month counts only when the years are equal: 2026-12-31
// comes before 2027-01-01.
bool licenceBefore(const LicenceDay& a, const LicenceDay& b) {
    return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}

}  // namespace

// Creates the bar and the wheels. The widths here come from the screen and are provisional;
// layoutSubviews fits them to the view's real bounds.
void KLLicenseDatePicker::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    accessView_ = alloc<UIView>();
    accessView_->initWithFrame(CGRectMake(0, 0, width, kBarHeight));
    accessView_->setBackgroundColor(UIColor::whiteColor());
    addSubview(accessView_);
    cancelButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    cancelButton_->setFrame(CGRectMake(0, 0, 70, kBarHeight));
    cancelButton_->setTitle("取消", UIControlStateNormal);
    cancelButton_->setTitleColor(KLPalette::textSecondary(), UIControlStateNormal);
    cancelButton_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    cancelButton_->addTarget(self<NSObject>(), SEL("cancel", &KLLicenseDatePicker::cancel), UIControlEventTouchUpInside);
    accessView_->addSubview(cancelButton_);
    confirmButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    confirmButton_->setFrame(CGRectMake(width - 70, 0, 70, kBarHeight));
    confirmButton_->setTitle("确定", UIControlStateNormal);
    confirmButton_->setTitleColor(KLPalette::accent(), UIControlStateNormal);
    confirmButton_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    confirmButton_->addTarget(self<NSObject>(), SEL("confirm", &KLLicenseDatePicker::confirm), UIControlEventTouchUpInside);
    accessView_->addSubview(confirmButton_);
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectMake(0, kBarHeight - 0.5, width, 0.5));
    line->setBackgroundColor(KLPalette::separator());
    accessView_->addSubview(line);

    pickerV_ = alloc<UIPickerView>();
    // The height is held at 0 or more, for a frame lower than the bar.
    pickerV_->initWithFrame(CGRectMake(0, kBarHeight, width, std::max<CGFloat>(0, frame.size.height - kBarHeight)));
    pickerV_->setDataSource(self<KLLicenseDatePicker>());
    pickerV_->setDelegate(self<KLLicenseDatePicker>());
    addSubview(pickerV_);

    auto title = alloc<UILabel>();
    title->init();
    title->setTextAlignment(NSTextAlignmentCenter);
    title->setFont(UIFont::systemFontOfSize(15));
    title->setTextColor(KLPalette::rgb(22, 22, 22));
    accessView_->addSubview(title);
    mainLab_ = title;

    // The last year on the wheel is the current one, and the default window of ten years includes
    // it: in 2027 it runs from 2018 to 2027.
    year_ = NSString::intValue(platform::stringFromDate(NSDate::date(), "yyyy"));
    minGapYears_ = 10;
}

// The confirm button hangs on the right edge and has to move with the width; the cancel button
// starts at 0 and can stay.
void KLLicenseDatePicker::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    accessView_->setFrame(CGRectMake(0, 0, b.size.width, kBarHeight));
    pickerV_->setFrame(CGRectMake(0, kBarHeight, b.size.width, std::max<CGFloat>(0, b.size.height - kBarHeight)));
    confirmButton_->setFrame(CGRectMake(b.size.width - 70, 0, 70, kBarHeight));
}

// Made on first use and owned by the bar, so later calls get the same label back and the picker
// can serve rows with and without a tip.
std::shared_ptr<UILabel> KLLicenseDatePicker::tipsLab() {
    if (auto label = tipsLab_.lock()) return label;
    auto tip = alloc<UILabel>();
    tip->init();
    tip->setTextAlignment(NSTextAlignmentCenter);
    tip->setFont(UIFont::systemFontOfSize(12));
    tip->setTextColor(KLPalette::textPlaceholder());
    accessView_->addSubview(tip);
    tipsLab_ = tip;
    return tip;
}

// A gap of 0 stands for every year since 1970: in 2027 that is 2027 - 1969 = 58 rows. Call it
// before setModelFM, which works out the selected year row from the gap.
void KLLicenseDatePicker::setMinGapYears(int gap) {
    minGapYears_ = gap == 0 ? year_ - 1969 : gap;
    pickerV_->reloadAllComponents();
}

// Besides counting, this lowers monthStr_ when the current year does not reach that far. With
// December chosen and the year turned to 2027 on 20 March, the wheel has 3 rows and monthStr_
// becomes "3", so the day count that follows uses a month that is on offer.
int KLLicenseDatePicker::monthRows() {
    const LicenceDay today = licenceToday();
    if (NSString::intValue(yearStr_) != today.year) return 12;
    if (NSString::intValue(monthStr_) > today.month) monthStr_ = std::to_string(today.month);
    return today.month;
}

// The current month ends today, so on 20 March it has 20 rows; other months have their full
// length. Empty strings stand for today's year and month. The result also stays in days_, where
// setModelFM uses it to limit the day.
int KLLicenseDatePicker::dayRows() {
    const LicenceDay today = licenceToday();
    const int y = yearStr_.empty() ? today.year : NSString::intValue(yearStr_);
    const int m = monthStr_.empty() ? today.month : NSString::intValue(monthStr_);
    days_ = (y == today.year && m == today.month) ? today.day : licenceDaysIn(y, std::clamp(m, 1, 12));
    return days_;
}

NSInteger KLLicenseDatePicker::numberOfComponentsInPickerView(const UIPickerViewRef&) { return 3; }

NSInteger KLLicenseDatePicker::pickerViewNumberOfRowsInComponent(const UIPickerViewRef&, NSInteger component) {
    switch (component) {
        // A negative gap gives an empty wheel instead of a negative row count.
        case 0: return std::max(minGapYears_, 0);
        case 1: return monthRows();
        default: return dayRows();
    }
}

std::optional<std::string> KLLicenseDatePicker::pickerViewTitleForRowForComponent(const UIPickerViewRef&, NSInteger row,
                                                                                 NSInteger component) {
    switch (component) {
        case 0: return std::to_string(firstYear() + static_cast<int>(row)) + "年";
        case 1: return std::to_string(row + 1) + "月";
        default: return std::to_string(row + 1) + "日";
    }
}

std::optional<CGFloat> KLLicenseDatePicker::pickerViewWidthForComponent(const UIPickerViewRef&, NSInteger component) {
    if (component == 0) return UIScreen::mainScreen()->bounds().size.width - 200;
    return 70;
}

std::optional<CGFloat> KLLicenseDatePicker::pickerViewRowHeightForComponent(const UIPickerViewRef&, NSInteger) {
    return kRowHeight;
}

// Turning a wheel changes what the wheels to its right may offer. After a new year the month is
// reloaded before the day, because monthRows may lower monthStr_ and dayRows reads it.
void KLLicenseDatePicker::pickerViewDidSelectRowInComponent(const UIPickerViewRef& pickerView, NSInteger row,
                                                            NSInteger component) {
    if (component == 0) {
        yearStr_ = std::to_string(firstYear() + static_cast<int>(row));
        pickerView->reloadComponent(1);
        pickerView->reloadComponent(2);
    } else if (component == 1) {
        monthStr_ = std::to_string(row + 1);
        pickerView->reloadComponent(2);
    } else {
        dayStr_ = std::to_string(row + 1);
    }
}

// Puts the picker to work for one form row: title and tip first, then the starting date. A null
// row is stored and nothing else changes; confirm then reports a date without writing it anywhere.
void KLLicenseDatePicker::setModelFM(const KLSelfInfoCellFMRef& modelFM) {
    modelFM_ = modelFM;
    if (!modelFM) return;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    auto title = mainLab();
    title->setText(modelFM->baseModel() ? modelFM->baseModel()->title : std::string());
    if (!modelFM->secendTips.empty()) {
        // With a tip the title moves up to 5 to 26 and the tip sits right below it, 26 to 41;
        // without one the title is centred in the bar.
        title->setFrame(CGRectMake(80, 5, width - 160, 21));
        auto tip = tipsLab();
        tip->setText("(" + modelFM->secendTips + ")");
        tip->setFrame(CGRectMake(80, CGRectGetMaxY(title->frame()), width - 160, 15));
    } else {
        title->setFrame(CGRectMake(80, (kBarHeight - 21) / 2, width - 160, 21));
        // The label may still hold the tip of an earlier row, so it is shrunk to nothing.
        tipsLab()->setFrame(CGRectZero);
    }

    // The starting date: the stored one, never after today; else today (a year back when asked).
    const LicenceDay today = licenceToday();
    LicenceDay start = today;
    // An empty date and one that does not parse are treated alike: both fall through to today or a
    // year before.
    const auto stored = modelFM->onlyForDate.empty() ? std::nullopt : platform::dateFromString(modelFM->onlyForDate, "yyyyMMdd");
    if (stored) {
        auto parts = NSCalendar::currentCalendar()->components(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, *stored);
        start = {static_cast<int>(parts->year()), static_cast<int>(parts->month()), static_cast<int>(parts->day())};
        if (licenceBefore(today, start)) start = today;
    } else if (modelFM->needMinusOneYear) {
        start.year -= 1;
    }
    // A year before the window (a draft kept into a later year) starts on the window's first.
    if (start.year < firstYear()) start.year = firstYear();
    // The strings must be set before the reload, since the row counts are worked out from them.
    yearStr_ = std::to_string(start.year);
    monthStr_ = std::to_string(start.month);
    dayStr_ = std::to_string(start.day);
    pickerV_->reloadAllComponents();
    // Turns the year into its distance from the first row. In 2027 with a gap of 10 the wheel
    // starts at 2018, and 2020 gives 2020 + 10 - 2027 - 1 = 2.
    pickerV_->selectRow(start.year + minGapYears_ - year_ - 1, 0, false);
    pickerV_->reloadComponent(1);
    // The month is read back from monthStr_ because the reload may have lowered it. With a gap of
    // 1 on 20 March 2027, a stored 20261231 is first moved to 2027; the month then drops from 12
    // to 3, and the day below from 31 to 20.
    pickerV_->selectRow(NSString::intValue(monthStr_) - 1, 1, false);
    pickerV_->reloadComponent(2);
    pickerV_->selectRow(std::min(start.day, days_) - 1, 2, false);
}

// Month and day are read from the wheels, whose rows may have become fewer since the strings were
// set; the year comes from yearStr_, which falls back to the wheel when empty.
void KLLicenseDatePicker::confirm() {
    if (yearStr_.empty()) yearStr_ = std::to_string(firstYear() + static_cast<int>(pickerV_->selectedRowInComponent(0)));
    if (monthStr_.empty()) monthStr_ = std::to_string(pickerV_->selectedRowInComponent(1) + 1);
    if (dayStr_.empty()) dayStr_ = std::to_string(pickerV_->selectedRowInComponent(2) + 1);
    const std::string month = licenceTwoDigits(pickerV_->selectedRowInComponent(1) + 1);
    const std::string day = licenceTwoDigits(pickerV_->selectedRowInComponent(2) + 1);
    // The row gets "20200305" before the delegate hears "2020年03月05日", so the delegate finds the
    // compact date already in place.
    if (modelFM_) modelFM_->onlyForDate = yearStr_ + month + day;
    if (auto d = delegate()) d->datePickerViewDidSelectedDateStr(self<KLLicenseDatePicker>(), yearStr_ + "年" + month + "月" + day + "日");
    ViewZoom::dismissActionSheet();
}

void KLLicenseDatePicker::cancel() {
    // No date means cancelled. The picker does not touch the row here; putting an earlier value
    // back is left to the delegate, which is told before the sheet closes.
    if (auto d = delegate()) d->datePickerViewDidSelectedDateStr(self<KLLicenseDatePicker>(), std::nullopt);
    ViewZoom::dismissActionSheet();
}
