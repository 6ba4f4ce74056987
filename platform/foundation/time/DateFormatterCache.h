#pragma once
// Shared formatters for the many places that format or parse with one fixed pattern. A
// formatter is made on first use for each (pattern, zone, locale) and kept; the zone and
// locale are the device's at the time of the call, so changing the settings gives new
// formatters rather than stale ones. The shared formatters are read-only: a caller that
// needs other settings makes its own NSDateFormatter.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/values/NSDate.h"

class NSDateFormatter;
class NSLocale;
class NSTimeZone;

namespace platform {

// In the device's zone and locale.
std::shared_ptr<const NSDateFormatter> cachedDateFormatter(std::string_view format);
// In the given locale ("en_US_POSIX" for machine-readable texts) and zone; null stands for
// the device's.
std::shared_ptr<const NSDateFormatter> cachedDateFormatter(std::string_view format,
                                                           std::shared_ptr<NSLocale> locale,
                                                           std::shared_ptr<NSTimeZone> zone = nullptr);

// How an instant prints as an object ("%@", descriptions): "2016-03-07 00:30:05 +0000", in UTC
// whatever the device's zone.
std::string dateDescription(NSDate date);

// Shorthands through cachedDateFormatter(format).
std::string stringFromDate(NSDate date, std::string_view format);
std::optional<NSDate> dateFromString(std::string_view text, std::string_view format);

}  // namespace platform
