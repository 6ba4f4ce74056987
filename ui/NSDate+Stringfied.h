#pragma once
// Dates as the lists show them: through shared formatters (one per format, the device's locale
// and time zone), as a relative time ("刚刚", "3分钟前", "2天前", ...) and as weekday names.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/values/NSDate.h"

class NSDateFormatter;

namespace NSDate_Stringfied {

// The shared formatter of the format, made on first use and kept.
std::shared_ptr<const NSDateFormatter> dateFormatter(std::string_view format);
std::string stringWithFormatter(NSDate date, std::string_view format);
std::optional<NSDate> dateFromStringWithFormatter(std::string_view text, std::string_view format);

// The time from the date to now in words, by the first calendar component of the difference
// that is above 0: "%ld年前", "%ld月前", "%ld天前", "%ld小时前", "%ld分钟前"; else "刚刚" (a
// date in the future included). Each count is that component alone.
std::string generalTimeIntervalToNow(NSDate date);

// "周日" ... "周六" and "星期日" ... "星期六" by the date's weekday in the current calendar.
std::string weekString(NSDate date);
std::string weekFullNameString(NSDate date);

}  // namespace NSDate_Stringfied
