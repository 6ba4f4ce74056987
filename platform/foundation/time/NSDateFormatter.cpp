#include "platform/foundation/time/NSDateFormatter.h"

#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <unicode/smpdtfmt.h>

#include "platform/foundation/time/IcuTime.h"
#include "platform/foundation/time/NSCalendar.h"
#include "platform/foundation/time/NSLocale.h"
#include "platform/foundation/time/NSTimeZone.h"

namespace platform::datefields {

// Time stamps ("yyyyMMddHHmmss", "yyyy-MM-dd HH:mm:ss") are formatted and read far more often
// than anything else, and ICU is most of their cost. A pattern made only of the
// numeric Gregorian fields below and literal text is printed here from the local time's
// civil date instead, once a probe has shown that ICU prints the same in the formatter's
// locale, calendar and zone (the calendar Gregorian, the digits ASCII; probed once per process
// for those settings); anything else, and years outside 1600-9999, still go to ICU. Texts of
// such a pattern with a full date, every field exactly as wide as its letters and in range,
// are read here too, where the zone's offset does not change within a day.
struct NumericPart {
    char letter = 0;  // 0: literal text
    int width = 0;
    std::string literal;
};

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The parts of a pattern of numeric fields, or nothing when the pattern holds anything else.
std::optional<std::vector<NumericPart>> numericParts(std::string_view pattern) {
    std::vector<NumericPart> parts;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') return std::nullopt;
        if (!isLetter(c)) {
            if (parts.empty() || parts.back().letter != 0) parts.push_back({});
            parts.back().literal += c;
            ++i;
            continue;
        }
        std::size_t count = 1;
        while (i + count < pattern.size() && pattern[i + count] == c) ++count;
        const bool fits = c == 'y'   ? (count == 2 || count == 4)
                          : c == 'S' ? count == 3
                                     : std::string_view("MdHms").find(c) != std::string_view::npos && count <= 2;
        if (!fits) return std::nullopt;
        parts.push_back({c, static_cast<int>(count), {}});
        i += count;
    }
    if (parts.empty()) return std::nullopt;
    return parts;
}

void appendDigits(std::string& out, int value, int width) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int pad = width - n; pad > 0; --pad) out += '0';
    while (n > 0) out += digits[--n];
}

// The pattern printed for UTC milliseconds in a zone of the given offset; nothing when the
// local year is outside the range handled here.
std::optional<std::string> formatNumeric(const std::vector<NumericPart>& parts, double millis, int32_t offsetMillis) {
    constexpr double kMillisPerDay = 86400000.0;
    const double local = millis + offsetMillis;
    const double days = std::floor(local / kMillisPerDay);
    if (!(days > -200000 && days < 3000000)) return std::nullopt;
    const auto millisInDay = static_cast<std::int32_t>(local - days * kMillisPerDay);
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{static_cast<int>(days)}}};
    const int year = static_cast<int>(date.year());
    if (year < 1600 || year > 9999) return std::nullopt;
    std::string out;
    out.reserve(24);
    for (const NumericPart& part : parts) {
        switch (part.letter) {
            case 0: out += part.literal; break;
            case 'y': appendDigits(out, part.width == 2 ? year % 100 : year, part.width); break;
            case 'M': appendDigits(out, static_cast<int>(static_cast<unsigned>(date.month())), part.width); break;
            case 'd': appendDigits(out, static_cast<int>(static_cast<unsigned>(date.day())), part.width); break;
            case 'H': appendDigits(out, millisInDay / 3600000, part.width); break;
            case 'm': appendDigits(out, millisInDay / 60000 % 60, part.width); break;
            case 's': appendDigits(out, millisInDay / 1000 % 60, part.width); break;
            case 'S': appendDigits(out, millisInDay % 1000, part.width); break;
        }
    }
    return out;
}

// A text read by the parts: local milliseconds since 1970 of a date with a four-digit year, a
// month and a day, each field exactly as wide as its letters (years 1600-9999, fields in range)
// and the literals as written; nothing for any other text, which ICU then reads (and judges).
std::optional<double> parseNumericLocal(const std::vector<NumericPart>& parts, std::string_view text) {
    int fields[128] = {};
    bool seen[128] = {};
    std::size_t at = 0;
    for (const NumericPart& part : parts) {
        if (part.letter == 0) {
            if (text.substr(at, part.literal.size()) != part.literal) return std::nullopt;
            at += part.literal.size();
            continue;
        }
        const auto letter = static_cast<unsigned char>(part.letter);
        const int width = part.letter == 'y' ? 4 : part.letter == 'S' ? 3 : 2;
        if (part.width != width || seen[letter] || at + static_cast<std::size_t>(width) > text.size()) return std::nullopt;
        int value = 0;
        for (int i = 0; i < width; ++i) {
            const char c = text[at++];
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        fields[letter] = value;
        seen[letter] = true;
    }
    if (at != text.size() || !seen['y'] || !seen['M'] || !seen['d']) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{fields['y']}, std::chrono::month{static_cast<unsigned>(fields['M'])},
                                           std::chrono::day{static_cast<unsigned>(fields['d'])}};
    if (fields['y'] < 1600 || !date.ok() || fields['H'] > 23 || fields['m'] > 59 || fields['s'] > 59) return std::nullopt;
    const double days = std::chrono::sys_days{date}.time_since_epoch().count();
    return days * 86400000.0 + fields['H'] * 3600000.0 + fields['m'] * 60000.0 + fields['s'] * 1000.0 + fields['S'];
}

}  // namespace platform::datefields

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

// Whether ICU prints the numeric Gregorian fields as the numeric route does in a locale,
// calendar and zone, by key; probed once per process with every field, so that a process's
// second formatter of the same settings (a request's time stamp after the status bar's clock)
// builds no ICU formatter of its own to print.
struct NumericRouteChecks {
    std::mutex mutex;
    std::map<std::string, bool> holds;
};

NumericRouteChecks& numericRouteChecks() {
    static auto* checks = new NumericRouteChecks;  // used by formatters that may outlive statics
    return *checks;
}

// The probe's pattern: every field the numeric route prints.
constexpr std::string_view kNumericProbePattern = "yyyy-MM-dd HH:mm:ss";

}  // namespace

struct NSDateFormatter::Impl {
    std::mutex mutex;
    std::string format;
    std::shared_ptr<NSTimeZone> zone;
    std::shared_ptr<NSLocale> locale;
    std::shared_ptr<NSCalendar> calendar;  // our own copy; null: the locale's calendar

    // Made on first use after any change, when a route needs it; null while the pattern is
    // empty or unusable.
    std::unique_ptr<icu::SimpleDateFormat> icu;
    bool icuBuilt = false;
    // For a pattern of abutting numeric fields: their widths, and the twin parser (made on
    // the first parse).
    std::vector<std::size_t> digitWidths;
    std::unique_ptr<icu::SimpleDateFormat> separatedParser;
    // For a pattern of numeric fields that prints here as ICU prints it.
    std::optional<std::vector<platform::datefields::NumericPart>> numeric;
    bool stale = true;

    void refresh() {
        if (!stale) return;
        icu.reset();
        icuBuilt = false;
        digitWidths = abuttingDigitWidths(format);
        separatedParser.reset();
        numeric = platform::datefields::numericParts(format);
        if (numeric && !numericRouteHolds()) numeric.reset();
        stale = false;
    }

    icu::SimpleDateFormat* formatter() {
        refresh();
        if (!icuBuilt) {
            icu = build(format);
            icuBuilt = true;
        }
        return icu.get();
    }

    static std::string icuString(icu::SimpleDateFormat& with, double seconds) {
        icu::UnicodeString text;
        with.format(platform::icutime::toUDate(seconds), text);
        if (text.endsWith(icu::UnicodeString(kEndMark))) text.truncate(text.length() - 1);
        return toUtf8(text);
    }

    std::optional<std::string> numericString(const std::vector<platform::datefields::NumericPart>& parts, double seconds) const {
        const double millis = platform::icutime::toUDate(seconds);
        const long offset = zone->secondsFromGMTForDate(NSDate::dateWithTimeIntervalSince1970(seconds));
        return platform::datefields::formatNumeric(parts, millis, static_cast<int32_t>(offset * 1000));
    }

    // Whether ICU prints two probe instants with every numeric field as the numeric route does:
    // a calendar that is not the Gregorian one, or digits that are not ASCII, show in both.
    bool numericRouteHolds() const {
        const std::string key = locale->localeIdentifier() + "\n" + (calendar ? calendar->calendarIdentifier() : "") + "\n" + zone->name();
        auto& checks = numericRouteChecks();
        std::lock_guard lock(checks.mutex);
        if (auto it = checks.holds.find(key); it != checks.holds.end()) return it->second;
        const auto parts = platform::datefields::numericParts(kNumericProbePattern);
        auto probe = build(kNumericProbePattern);
        bool holds = parts && probe;
        for (double seconds : {1469665805.0, 946684799.0}) {
            holds = holds && numericString(*parts, seconds) == icuString(*probe, seconds);
        }
        checks.holds.emplace(key, holds);
        return holds;
    }

    // The text read by the numeric route where it is plain: a local time the zone's offset
    // stands still around (no change of offset within a day either side, where ICU's rules for
    // skipped and repeated hours would apply). Nothing otherwise, for ICU to read.
    std::optional<NSDate> numericDate(std::string_view text) const {
        const auto local = platform::datefields::parseNumericLocal(*numeric, text);
        if (!local) return std::nullopt;
        auto offsetAt = [&](double millis) {
            return static_cast<double>(zone->secondsFromGMTForDate(NSDate::dateWithTimeIntervalSince1970(millis / 1000))) * 1000;
        };
        constexpr double kDay = 86400000.0;
        const double offset = offsetAt(*local);
        const double utc = *local - offset;
        if (offsetAt(utc) != offset || offsetAt(utc - kDay) != offset || offsetAt(utc + kDay) != offset) return std::nullopt;
        return NSDate::dateWithTimeIntervalSince1970(utc / 1000);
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
    impl_->refresh();
    if (impl_->numeric) {
        if (auto text = impl_->numericString(*impl_->numeric, seconds)) return std::move(*text);
    }
    icu::SimpleDateFormat* formatter = impl_->formatter();
    if (!formatter) return {};
    return Impl::icuString(*formatter, seconds);
}

std::optional<NSDate> NSDateFormatter::dateFromString(std::string_view text) const {
    if (text.empty()) return std::nullopt;
    std::lock_guard lock(impl_->mutex);
    impl_->refresh();
    if (impl_->numeric) {
        if (auto date = impl_->numericDate(text)) return date;
    }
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
