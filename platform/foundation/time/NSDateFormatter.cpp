#include "platform/foundation/time/NSDateFormatter.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include <unicode/smpdtfmt.h>

#include "platform/foundation/time/IcuTime.h"
#include "platform/foundation/time/NSCalendar.h"
#include "platform/foundation/time/NSLocale.h"
#include "platform/foundation/time/NSTimeZone.h"

namespace {

using platform::icutime::toUnicode;
using platform::icutime::toUtf8;

// The letters ICU reads as date fields; any other ASCII letter would silently end ICU's
// output, so it is passed on as literal text.
constexpr std::string_view kFieldLetters = "ABDEFGHKLMOQSUVWXYZabcdeghklmqrsuvwxyz";

// ICU's strict parser stops with success when the text ends before a literal at the end of the
// pattern ("3月7" for "M月d日"). A control character that never occurs in dates ends both the
// pattern and every text it reads, so the pattern's own last literal has to be matched; it is
// taken off again after formatting.
constexpr char16_t kEndMark = u'\u0003';
constexpr std::string_view kEndMarkUtf8 = "\x03";

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The pattern with field letters kept and every run of literal text quoted, so that CJK text,
// digits, punctuation and stray letters all print as written; the end mark closes it.
std::string icuDatePattern(std::string_view pattern) {
    std::string out;
    std::string literal;
    auto flushLiteral = [&] {
        if (literal.empty()) return;
        if (literal.find_first_not_of('\'') == std::string::npos) {
            // Quotes alone are written as a doubled quote each, outside quotes: a quoted
            // quote would read as two.
            for (std::size_t n = 0; n < literal.size(); ++n) out += "''";
        } else {
            out += '\'';
            for (char c : literal) {
                out += c;
                if (c == '\'') out += '\'';
            }
            out += '\'';
        }
        literal.clear();
    };
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                literal += '\'';
                i += 2;
                continue;
            }
            // A quoted run up to the closing quote ("''" inside is one quote); an unclosed
            // quote runs to the end.
            ++i;
            while (i < pattern.size()) {
                if (pattern[i] == '\'') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                        literal += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += pattern[i++];
            }
            continue;
        }
        if (isAsciiLetter(c) && kFieldLetters.find(c) != std::string_view::npos) {
            flushLiteral();
            out += c;
        } else {
            literal += c;
        }
        ++i;
    }
    literal += kEndMarkUtf8;
    flushLiteral();
    return out;
}

// ICU reads runs of abutting numeric fields ("yyyyMMddHHmmss", the server's time stamps) about
// ten times slower than the same fields apart. For a pattern that is one such run, a text of
// exactly its digits is read through a twin pattern with a separator between the fields; any
// other text takes the ordinary path and gets ICU's own answer.
constexpr char kFieldSeparator = '\x01';
constexpr std::string_view kNumericLetters = "yYuMLdDHhKkmsS";

// The digit count of each field when the pattern is a run of two or more numeric fields only;
// empty otherwise.
std::vector<std::size_t> abuttingDigitWidths(std::string_view pattern) {
    std::vector<std::size_t> widths;
    for (std::size_t i = 0; i < pattern.size();) {
        const char letter = pattern[i];
        if (!isAsciiLetter(letter) || kNumericLetters.find(letter) == std::string_view::npos) return {};
        std::size_t count = 1;
        while (i + count < pattern.size() && pattern[i + count] == letter) ++count;
        if ((letter == 'M' || letter == 'L') && count > 2) return {};
        widths.push_back(count);
        i += count;
    }
    if (widths.size() < 2) return {};
    return widths;
}

std::string separatedPattern(std::string_view pattern, const std::vector<std::size_t>& widths) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t width : widths) {
        if (at > 0) out += kFieldSeparator;
        out.append(pattern.substr(at, width));
        at += width;
    }
    return out;
}

// The text cut into the given widths with the separator between, or nothing when the text is
// not exactly that many ASCII digits.
std::optional<std::string> separatedDigits(std::string_view text, const std::vector<std::size_t>& widths) {
    std::size_t total = 0;
    for (std::size_t width : widths) total += width;
    if (text.size() != total) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return separatedPattern(text, widths);
}

// Reads the whole text (the end mark is added here) or nothing.
std::optional<NSDate> parseWhole(icu::SimpleDateFormat& parser, std::string_view text) {
    icu::UnicodeString input = toUnicode(text);
    input.append(kEndMark);
    icu::ParsePosition position(0);
    const UDate millis = parser.parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return NSDate::dateWithTimeIntervalSince1970(platform::icutime::fromUDate(millis));
}

}  // namespace

struct NSDateFormatter::Impl {
    std::mutex mutex;
    std::string format;
    std::shared_ptr<NSTimeZone> zone;
    std::shared_ptr<NSLocale> locale;
    std::shared_ptr<NSCalendar> calendar;  // our own copy; null: the locale's calendar

    // Made on first use after any change; null while the pattern is empty or unusable.
    std::unique_ptr<icu::SimpleDateFormat> icu;
    // For a pattern of abutting numeric fields: their widths, and the twin parser (made on
    // the first parse).
    std::vector<std::size_t> digitWidths;
    std::unique_ptr<icu::SimpleDateFormat> separatedParser;
    bool stale = true;

    icu::SimpleDateFormat* formatter() {
        if (stale) {
            icu = build(format);
            digitWidths = abuttingDigitWidths(format);
            separatedParser.reset();
            stale = false;
        }
        return icu.get();
    }

    icu::SimpleDateFormat* parserForDigits() {
        if (!separatedParser) separatedParser = build(separatedPattern(format, digitWidths));
        return separatedParser.get();
    }

    std::unique_ptr<icu::SimpleDateFormat> build(std::string_view pattern) const {
        if (pattern.empty()) return nullptr;
        const icu::Locale& icuLocale = platform::icutime::localeOf(*locale);
        const icu::TimeZone& icuZone = platform::icutime::zoneOf(*zone);
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(toUnicode(icuDatePattern(pattern)),
                                                            icuLocale, status);
        if (U_FAILURE(status)) return nullptr;
        if (calendar) {
            auto icuCalendar = platform::icutime::makeCalendar(calendar->calendarIdentifier(), icuZone, icuLocale);
            if (icuCalendar) {
                icuCalendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(calendar->firstWeekday()));
                icuCalendar->setMinimalDaysInFirstWeek(static_cast<uint8_t>(calendar->minimumDaysInFirstWeek()));
                made->adoptCalendar(icuCalendar.release());
            }
        }
        made->setTimeZone(icuZone);
        // Strict: no out-of-range fields, no partial literals, no guessing.
        made->setLenient(false);
        // Two-digit years fall in the 100 years starting 80 years before now, by the process
        // clock rather than the machine's.
        std::unique_ptr<icu::Calendar> century(made->getCalendar()->clone());
        century->setTime(platform::icutime::toUDate(NSDate::date().timeIntervalSince1970()), status);
        century->add(UCAL_YEAR, -80, status);
        const UDate start = century->getTime(status);
        if (U_SUCCESS(status)) made->set2DigitYearStart(start, status);
        return made;
    }
};

NSDateFormatter::NSDateFormatter() : impl_(std::make_unique<Impl>()) {
    impl_->zone = NSTimeZone::defaultTimeZone();
    impl_->locale = NSLocale::currentLocale();
}

NSDateFormatter::~NSDateFormatter() = default;

std::string NSDateFormatter::dateFormat() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->format;
}

void NSDateFormatter::setDateFormat(std::string format) {
    std::lock_guard lock(impl_->mutex);
    if (format == impl_->format) return;
    impl_->format = std::move(format);
    impl_->stale = true;
}

std::shared_ptr<NSTimeZone> NSDateFormatter::timeZone() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->zone;
}

void NSDateFormatter::setTimeZone(std::shared_ptr<NSTimeZone> zone) {
    if (!zone) zone = NSTimeZone::defaultTimeZone();
    std::lock_guard lock(impl_->mutex);
    if (zone->isEqualToTimeZone(*impl_->zone)) return;
    impl_->zone = std::move(zone);
    impl_->stale = true;
}

std::shared_ptr<NSLocale> NSDateFormatter::locale() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->locale;
}

void NSDateFormatter::setLocale(std::shared_ptr<NSLocale> locale) {
    if (!locale) locale = NSLocale::currentLocale();
    std::lock_guard lock(impl_->mutex);
    if (locale->isEqual(impl_->locale.get())) return;
    impl_->locale = std::move(locale);
    impl_->stale = true;
}

std::shared_ptr<NSCalendar> NSDateFormatter::calendar() const {
    std::shared_ptr<NSCalendar> copy;
    std::shared_ptr<NSTimeZone> zone;
    {
        std::lock_guard lock(impl_->mutex);
        zone = impl_->zone;
        if (impl_->calendar) {
            copy = impl_->calendar->copy();
        } else {
            // The locale's own calendar, as ICU chose it for this locale.
            const icu::Locale& icuLocale = platform::icutime::localeOf(*impl_->locale);
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::Calendar> probe(icu::Calendar::createInstance(icuLocale, status));
            copy = NSCalendar::calendarWithIdentifier(U_SUCCESS(status) ? probe->getType() : "gregorian");
            if (!copy) copy = NSCalendar::currentCalendar();
            copy->setLocale(impl_->locale);
        }
    }
    copy->setTimeZone(zone);
    return copy;
}

void NSDateFormatter::setCalendar(const std::shared_ptr<NSCalendar>& calendar) {
    auto copy = calendar ? calendar->copy() : nullptr;
    std::lock_guard lock(impl_->mutex);
    impl_->calendar = std::move(copy);
    impl_->stale = true;
}

std::string NSDateFormatter::stringFromDate(NSDate date) const {
    const double seconds = date.timeIntervalSince1970();
    if (!std::isfinite(seconds)) return {};
    std::lock_guard lock(impl_->mutex);
    icu::SimpleDateFormat* formatter = impl_->formatter();
    if (!formatter) return {};
    icu::UnicodeString text;
    formatter->format(platform::icutime::toUDate(seconds), text);
    if (text.endsWith(icu::UnicodeString(kEndMark))) text.truncate(text.length() - 1);
    return toUtf8(text);
}

std::optional<NSDate> NSDateFormatter::dateFromString(std::string_view text) const {
    if (text.empty()) return std::nullopt;
    std::lock_guard lock(impl_->mutex);
    icu::SimpleDateFormat* formatter = impl_->formatter();
    if (!formatter) return std::nullopt;
    if (!impl_->digitWidths.empty()) {
        auto separated = separatedDigits(text, impl_->digitWidths);
        icu::SimpleDateFormat* parser = separated ? impl_->parserForDigits() : nullptr;
        if (parser) return parseWhole(*parser, *separated);
    }
    return parseWhole(*formatter, text);
}

std::string NSDateFormatter::description() const {
    std::lock_guard lock(impl_->mutex);
    return "<NSDateFormatter: \"" + impl_->format + "\" " + impl_->zone->name() + " " +
           impl_->locale->localeIdentifier() + ">";
}
