#pragma once
// The chat's times: message times are texts of whole milliseconds since 1970 read in the
// device's time zone. The time tag above a message appears whenever its local clock minute
// differs from the previous message's ("HH:mm" today or later, "昨天 HH:mm" within a day
// before today began, else "yyyy-MM-dd HH:mm"); the recent-chat row's time counts whole
// calendar years, months and days before now ("%@年前", "%@月前", "HH:mm" today, "昨天", the
// weekday's full name 2-6 days back, else "yy/MM/dd"). Main thread only.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/values/NSDate.h"

namespace ChatUtils_Date {

// A date-time text ("yyyy-MM-dd HH:mm:ss", a "T" for the blank, a fraction and an offset cut
// off) as milliseconds since 1970; "0" when it does not read.
std::string getTimestamp(std::string_view dateTime);
// Seconds since 1970 of the start of the local minute of the millisecond text (not a number: 0).
double getChatTimeInterval(std::string_view milliseconds);
std::optional<std::string> getChatTimeTagWithPreviousTime(std::string_view milliseconds,
                                                          const std::optional<std::string>& previous);
std::string chatTimeByDate(NSDate date);

}  // namespace ChatUtils_Date
