/*
 * Supplies the NSDate operations that depend on the present moment, reading platform::Clock's wall
 * time afresh on each call.
 */
#include "platform/foundation/values/NSDate.h"

#include "platform/foundation/runloop/Clock.h"

NSDate NSDate::date() {
    return NSDate(platform::Clock::wallTime());
}

NSDate NSDate::dateWithTimeIntervalSinceNow(NSTimeInterval seconds) {
    return NSDate(platform::Clock::wallTime() + seconds);
}

NSTimeInterval NSDate::timeIntervalSinceNow() const {
    return seconds_ - platform::Clock::wallTime();
}
