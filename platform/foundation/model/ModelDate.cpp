#include "platform/foundation/model/ModelDate.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

#include "platform/foundation/base/PlatformSettings.h"

namespace platform::model {

namespace {

// ICU formatters are not safe to share between threads; each thread keeps its own.
std::unique_ptr<icu::SimpleDateFormat> makeFormat(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                          icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return nullptr;
    format->setLenient(false);
    return format;
}

}  // namespace

std::optional<NSDate> dateFromText(std::string_view text) {
    // Colons are optional wherever they appear, so they are dropped before parsing.
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (c != ':') compact.push_back(c);
    if (compact.empty() || compact.size() > 64) return std::nullopt;

    thread_local std::unique_ptr<icu::SimpleDateFormat> parser = makeFormat("yyyy-MM-dd'T'HHmmssZZZ");
    if (!parser) return std::nullopt;
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(compact);
    icu::ParsePosition position(0);
    UDate millis = parser->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return NSDate::dateWithTimeIntervalSince1970(millis / 1000.0);
}

std::string textFromDate(const NSDate& date) {
    thread_local std::unique_ptr<icu::SimpleDateFormat> writer = makeFormat("yyyy-MM-dd'T'HH:mm:ssZZZ");
    thread_local std::string zoneName;
    if (!writer) return {};
    const std::string& wanted = settings().timeZoneName;
    if (zoneName != wanted) {
        writer->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(wanted)));
        zoneName = wanted;
    }
    double seconds = date.timeIntervalSince1970();
    if (!std::isfinite(seconds)) return {};
    icu::UnicodeString out;
    writer->format(std::floor(seconds) * 1000.0, out);
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

}  // namespace platform::model
