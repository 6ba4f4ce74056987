/*
 * Formats dates to text and, where a coarser moment is needed, parses the shortened text back, so
 * the starts of minutes and days come from the formatter's clock rather than from arithmetic on
 * seconds. The time tag is built this way on the other conversions, while the recent-chat text
 * asks the calendar for whole units. Nothing is kept between calls, but both display texts read
 * the current time, so the same input can give another text later.
 */
#include "chat/cells/ChatUtils+Date.h"

#include <cmath>
#include <cstdio>

#include "platform/foundation/text/NSString.h"
#include "platform/foundation/time/NSCalendar.h"
#include "platform/foundation/time/NSDateComponents.h"
#include "ui/NSDate+Stringfied.h"

namespace ChatUtils_Date {

namespace {

// Fixed notation without decimals keeps the result a plain run of digits: 1.5 seconds gives
// "1500", and a present-day time never turns into exponent form.
std::string chatMillisecondsText(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", seconds * 1000.0);
    return text;
}

NSDate chatDateOfMilliseconds(std::string_view milliseconds) {
    return NSDate::dateWithTimeIntervalSince1970(NSString::doubleValue(milliseconds) / 1000.0);
}

}  // namespace

std::string getTimestamp(std::string_view dateTime) {
    std::string text(dateTime);
    for (char& c : text) {
        if (c == 'T') c = ' ';
    }
    // The offset is dropped, not applied: "2016-07-27T10:36:00.123+08:00" is read as the
    // wall-clock time "2016-07-27 10:36:00".
    if (auto plus = text.find('+'); plus != std::string::npos) text.resize(plus);
    if (auto dot = text.find('.'); dot != std::string::npos) text.resize(dot);
    auto date = NSDate_Stringfied::dateFromStringWithFormatter(text, "yyyy-MM-dd HH:mm:ss");
    if (!date) return "0";
    return chatMillisecondsText(date->timeIntervalSince1970());
}

double getChatTimeInterval(std::string_view milliseconds) {
    // The pattern writes the seconds as literal zeros, so parsing the text back gives the minute's
    // start: 10:36:42.5 becomes 10:36:00.
    const std::string minute =
        NSDate_Stringfied::stringWithFormatter(chatDateOfMilliseconds(milliseconds), "yyyy-MM-dd HH:mm:00.000");
    auto date = NSDate_Stringfied::dateFromStringWithFormatter(minute, "yyyy-MM-dd HH:mm:ss.SSS");
    return date ? date->timeIntervalSince1970() : 0;
}

std::optional<std::string> getChatTimeTagWithPreviousTime(std::string_view milliseconds,
                                                          const std::optional<std::string>& previous) {
    // Both values are minute starts, so less than 60 apart means the same minute. The absolute
    // difference lets a message older than the previous one get a tag too.
    if (previous && std::fabs(getChatTimeInterval(milliseconds) - getChatTimeInterval(*previous)) < 60) return std::nullopt;
    const NSDate at = chatDateOfMilliseconds(milliseconds);
    const std::string todayText = NSDate_Stringfied::stringWithFormatter(NSDate::date(), "yyyy-MM-dd 00:00:00.000");
    const double startOfToday = NSString::doubleValue(getTimestamp(todayText)) / 1000.0;
    const double time = at.timeIntervalSince1970();
    if (startOfToday <= time) return NSDate_Stringfied::stringWithFormatter(at, "HH:mm");
    // Midnight is the reference, not now, and the limit is inclusive: yesterday 00:00:00 is
    // exactly 86400 seconds before it, while one second earlier gets the full date.
    if (startOfToday - time <= 86400) return "昨天 " + NSDate_Stringfied::stringWithFormatter(at, "HH:mm");
    return NSDate_Stringfied::stringWithFormatter(at, "yyyy-MM-dd HH:mm");
}

std::string chatTimeByDate(NSDate date) {
    auto calendar = NSCalendar::currentCalendar();
    const NSDate now = NSDate::date();
    // Asking for a single unit gives the total in that unit, not the remainder after larger ones.
    // A date at or after now counts as 0, so it falls through to the calendar checks.
    auto whole = [&](NSCalendarUnit unit) -> long {
        if (date.timeIntervalSince1970() >= now.timeIntervalSince1970()) return 0;
        auto parts = calendar->components(unit, date, now);
        return static_cast<long>(unit == NSCalendarUnitYear ? parts->year() : unit == NSCalendarUnitMonth ? parts->month() : parts->day());
    };
    // Years have to be tried before months, because 400 days ago is also 13 whole months.
    if (long years = whole(NSCalendarUnitYear); years >= 1) return std::to_string(years) + "年前";
    if (long months = whole(NSCalendarUnitMonth); months >= 1) return std::to_string(months) + "月前";
    if (calendar->isDateInToday(date)) return NSDate_Stringfied::stringWithFormatter(date, "HH:mm");
    if (calendar->isDateInYesterday(date)) return "昨天";
    // These are full 24-hour days, so a time two calendar days back but under 48 hours ago counts
    // as 1, is not yesterday either, and ends as a plain date.
    if (long days = whole(NSCalendarUnitDay); days >= 2 && days <= 6) return NSDate_Stringfied::weekFullNameString(date);
    return NSDate_Stringfied::stringWithFormatter(date, "yy/MM/dd");
}

}  // namespace ChatUtils_Date
