/*
 * Turns date text into NSDate and back through cached formatters in one fixed locale; reading
 * strips the colons first, so its pattern has none, while writing keeps them.
 */
#include "platform/foundation/model/ModelDate.h"

#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/foundation/time/NSDateFormatter.h"
#include "platform/foundation/time/NSLocale.h"

namespace platform::model {

namespace {

const std::shared_ptr<NSLocale>& posix() {
    static const auto locale = NSLocale::localeWithLocaleIdentifier("en_US_POSIX");
    return locale;
}

}  // namespace

std::optional<NSDate> dateFromText(std::string_view text) {
    // Colons are optional wherever they appear, so they are dropped before parsing.
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (c != ':') compact.push_back(c);
    // Text of nothing but colons is refused as empty; the 64 limit counts what is left.
    if (compact.empty() || compact.size() > 64) return std::nullopt;
    // "2015-06-01T12:00:00+08:00" arrives here as "2015-06-01T120000+0800".
    return cachedDateFormatter("yyyy-MM-dd'T'HHmmssZZZ", posix())->dateFromString(compact);
}

std::string textFromDate(const NSDate& date) {
    return cachedDateFormatter("yyyy-MM-dd'T'HH:mm:ssZZZ", posix())->stringFromDate(date);
}

}  // namespace platform::model
