#pragma once
// The date text of server records: "yyyy-MM-dd'T'HH:mm:ssZZZ" in the POSIX locale
// ("2015-06-01T12:00:00+0800"). Read with or without the colons; written with them, in the
// app's time zone.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/values/NSDate.h"

namespace platform::model {

// nullopt unless the whole text is such a date (a "Z" zone is read as UTC).
std::optional<NSDate> dateFromText(std::string_view text);
std::string textFromDate(const NSDate& date);

}  // namespace platform::model
