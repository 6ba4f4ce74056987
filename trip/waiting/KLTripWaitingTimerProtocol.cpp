/*
 * Formats the seconds left as the waiting countdowns' clock text, with days and hours appearing
 * once the value is large enough.
 */
#include "trip/waiting/KLTripWaitingTimerProtocol.h"

#include <cmath>
#include <cstdio>

namespace KLTripWaitingTime {

std::string text(double secondsLeft) {
    // Converting NaN or infinity to an integer is undefined, so both count as 0; 59.9 becomes 59.
    const long long t = std::isfinite(secondsLeft) && secondsLeft > 0 ? static_cast<long long>(secondsLeft) : 0;
    const long long minutes = t / 60 % 60;
    const long long seconds = t % 60;
    char out[96];
    if (t >= 86400) {
        std::snprintf(out, sizeof out, "%02lld天%02lld小时%02lld分%02lld秒", t / 86400, t % 86400 / 3600, minutes, seconds);
    } else if (t % 86400 >= 3600) {
        std::snprintf(out, sizeof out, "%02lld小时%02lld分%02lld秒", t % 86400 / 3600, minutes, seconds);
    } else {
        std::snprintf(out, sizeof out, "%02lld分%02lld秒", minutes, seconds);
    }
    return out;
}

}  // namespace KLTripWaitingTime
