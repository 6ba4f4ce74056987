/*
 * Converts between dates and text in three separate ways. Formatting and parsing share the cached
 * formatter of their format, the relative time comes from a calendar difference, and the weekday
 * names come from a table. The last two ask for the current calendar at each call.
 */
#include "ui/NSDate+Stringfied.h"

#include <array>

#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/foundation/time/NSCalendar.h"
#include "platform/foundation/time/NSDateComponents.h"
#include "platform/foundation/time/NSDateFormatter.h"

namespace NSDate_Stringfied {

namespace {

// Sunday comes first because the calendar numbers weekdays from 1 for Sunday; both tables need
// this order.
constexpr std::array<const char*, 7> kWeekShortNames{"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
constexpr std::array<const char*, 7> kWeekFullNames{"星期日", "星期一", "星期二", "星期三",
                                                     "星期四", "星期五", "星期六"};

std::string weekdayName(NSDate date, const std::array<const char*, 7>& names) {
    const NSInteger weekday = NSCalendar::currentCalendar()->component(NSCalendarUnitWeekday, date);
    // A number outside 1 to 7 gives an empty text instead of reading past the table.
    if (weekday < 1 || weekday > 7) return {};
    return names[static_cast<std::size_t>(weekday - 1)];
}

}  // namespace

std::shared_ptr<const NSDateFormatter> dateFormatter(std::string_view format) {
    return platform::cachedDateFormatter(format);
}

std::string stringWithFormatter(NSDate date, std::string_view format) { return dateFormatter(format)->stringFromDate(date); }

std::optional<NSDate> dateFromStringWithFormatter(std::string_view text, std::string_view format) {
    return dateFormatter(format)->dateFromString(text);
}

std::string generalTimeIntervalToNow(NSDate date) {
    const unsigned long units = NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitHour |
                                NSCalendarUnitMinute | NSCalendarUnitSecond;
    // All units are asked for together, so each holds what the larger ones leave: 90 minutes is 1
    // hour and 30 minutes and reads "1小时前". Weeks are not among them, so 20 days stay "20天前".
    auto d = NSCalendar::currentCalendar()->components(units, date, NSDate::date(), NSCalendarOptionsNone);
    if (d->year() > 0) return std::to_string(d->year()) + "年前";
    if (d->month() > 0) return std::to_string(d->month()) + "月前";
    if (d->day() > 0) return std::to_string(d->day()) + "天前";
    if (d->hour() > 0) return std::to_string(d->hour()) + "小时前";
    if (d->minute() > 0) return std::to_string(d->minute()) + "分钟前";
    return "刚刚";
}

std::string weekString(NSDate date) { return weekdayName(date, kWeekShortNames); }
std::string weekFullNameString(NSDate date) { return weekdayName(date, kWeekFullNames); }

}  // namespace NSDate_Stringfied
