/*
 * Wraps a two-column picker as its data source and delegate, with hours in column 0 and minute
 * steps in column 1. No time is stored: the selected rows are the state, time() turns them into
 * text and setTime() turns text into rows. init() has to run first, since without a wheel time()
 * answers "00:00" and setTime() does nothing.
 */
#include "profile/pages/KLTimePicker.h"

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/view/UIScreen.h"

KELO_CLASS(KLTimePicker) { cls.readonly("time", &Self::time); }

namespace {

constexpr NSInteger kTimeHours = 24;
// Steps times step size must make 60: 12 rows of 5 minutes run from 00 to 55.
constexpr NSInteger kTimeMinuteSteps = 12;
constexpr NSInteger kTimeMinuteStep = 5;

std::string timeWheelDigits(NSInteger n) {
    char text[24];
    std::snprintf(text, sizeof text, "%02ld", static_cast<long>(n));
    return text;
}

// The integer value of a text as the platform reads it: leading blanks, a sign, the digits
// that follow; 0 when there are none.
long leadingInteger(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

}  // namespace

void KLTimePicker::init() {
    view_ = alloc<UIPickerView>();
    view_->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kHeight));
    view_->setBackgroundColor(UIColor::whiteColor());
    auto me = self<KLTimePicker>();
    view_->setDataSource(std::static_pointer_cast<UIPickerViewDataSource>(me));
    view_->setDelegate(std::static_pointer_cast<UIPickerViewDelegate>(me));
}

std::string KLTimePicker::time() const {
    if (!view_) return "00:00";
    return timeWheelDigits(view_->selectedRowInComponent(0)) + ":" + timeWheelDigits(view_->selectedRowInComponent(1) * kTimeMinuteStep);
}

// Takes text with exactly one colon and ignores anything else. "08:37" selects hour row 8 and
// minute row 37 / 5 = 7, so time() then reads "08:35". With "24:10" the hour wheel stays put and
// the minute wheel still moves to row 2.
void KLTimePicker::setTime(const std::string& time) {
    const auto colon = time.find(':');
    if (!view_ || colon == std::string::npos || time.find(':', colon + 1) != std::string::npos) return;
    const long hour = leadingInteger(time.substr(0, colon));
    const long minuteRow = leadingInteger(time.substr(colon + 1)) / kTimeMinuteStep;
    if (hour >= 0 && hour < kTimeHours) view_->selectRow(hour, 0, true);
    if (minuteRow >= 0 && minuteRow < kTimeMinuteSteps) view_->selectRow(minuteRow, 1, true);
}

NSInteger KLTimePicker::numberOfComponentsInPickerView(const UIPickerViewRef&) { return 2; }

NSInteger KLTimePicker::pickerViewNumberOfRowsInComponent(const UIPickerViewRef&, NSInteger component) {
    return component == 0 ? kTimeHours : kTimeMinuteSteps;
}

std::optional<std::string> KLTimePicker::pickerViewTitleForRowForComponent(const UIPickerViewRef&, NSInteger row,
                                                                          NSInteger component) {
    return timeWheelDigits(component == 0 ? row : row * kTimeMinuteStep);
}
