#include "tests/support/Dates.h"

#include <chrono>

namespace kelotest {

NSDate wallClock(int year, int month, int day, int hour, int minute, double second, double utcOffsetHours) {
    using namespace std::chrono;
    // Day 1 of the month, then the day as an offset, so day 0 or 32 carry over like months do.
    const auto yearMonth = std::chrono::year{year} / std::chrono::January + months{month - 1};
    const sys_days first{yearMonth / 1};
    const double days = static_cast<double>(first.time_since_epoch().count()) + (day - 1);
    const double seconds = days * 86400.0 + hour * 3600.0 + minute * 60.0 + second - utcOffsetHours * 3600.0;
    return NSDate::dateWithTimeIntervalSince1970(seconds);
}

}  // namespace kelotest
