#pragma once
// Instants for tests, computed from the proleptic Gregorian calendar of the standard library
// rather than the platform's own calendar, so that a test compares against an independent
// figure.

#include "platform/foundation/values/NSDate.h"

namespace kelotest {

// The instant of a wall-clock time at a fixed offset from UTC in hours (China Standard Time,
// +8, by default; Shanghai has kept that offset since 1991). Fields out of range carry over.
NSDate wallClock(int year, int month, int day, int hour = 0, int minute = 0, double second = 0,
                 double utcOffsetHours = 8);

}  // namespace kelotest
