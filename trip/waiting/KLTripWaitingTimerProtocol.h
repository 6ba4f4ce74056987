#pragma once
// The waiting countdown views' protocol, and their one clock text.
//
// The clock text for t = the seconds left cut to whole seconds:
//   t >= 86400             "%02d天%02d小时%02d分%02d秒"
//   t mod 86400 >= 3600    "%02d小时%02d分%02d秒"
//   otherwise              "%02d分%02d秒"
// (minutes are (t / 60) mod 60, seconds t mod 60; nothing left reads "00分00秒").

#include <string>

class KLTripWaitingTimerProtocol {
public:
    virtual ~KLTripWaitingTimerProtocol() = default;
    // The countdown has ended.
    virtual void timeUp() {}
    // Seconds left.
    virtual double getTimeRemaining() { return 0; }
};

namespace KLTripWaitingTime {

inline constexpr const char* kZeroText = "00分00秒";

std::string text(double secondsLeft);

}  // namespace KLTripWaitingTime
