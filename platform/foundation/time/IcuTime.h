#pragma once
// Internal to the time folder: the ICU objects behind the public classes. Included only by
// .cpp files, so ICU's headers stay out of every other translation unit.

#include <memory>
#include <string>
#include <string_view>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

class NSTimeZone;
class NSLocale;

namespace platform::icutime {

inline icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// NSDate seconds <-> ICU milliseconds.
inline UDate toUDate(double seconds) { return seconds * 1000.0; }
inline double fromUDate(UDate millis) { return millis / 1000.0; }

// The zone and locale that the public objects wrap; never null.
const icu::TimeZone& zoneOf(const NSTimeZone& zone);
const icu::Locale& localeOf(const NSLocale& locale);

// A new, lenient ICU calendar of the given identifier ("gregorian", ...), or null when ICU
// does not know the identifier.
std::unique_ptr<icu::Calendar> makeCalendar(std::string_view identifier, const icu::TimeZone& zone,
                                            const icu::Locale& locale);

}  // namespace platform::icutime
