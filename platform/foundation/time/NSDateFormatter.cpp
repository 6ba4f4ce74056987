#include "platform/foundation/time/NSDateFormatter.h"

#include <cmath>
#include <mutex>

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

}  // namespace

struct NSDateFormatter::Impl {
    std::mutex mutex;
    std::string format;
    std::shared_ptr<NSTimeZone> zone;
    std::shared_ptr<NSLocale> locale;
    std::shared_ptr<NSCalendar> calendar;  // our own copy; null: the locale's calendar

    // Made on first use after any change; null while the pattern is empty or unusable.
    std::unique_ptr<icu::SimpleDateFormat> icu;
    bool stale = true;

    icu::SimpleDateFormat* formatter() {
        if (stale) {
            icu = build();
            stale = false;
        }
        return icu.get();
    }

    std::unique_ptr<icu::SimpleDateFormat> build() const {
        if (format.empty()) return nullptr;
        const icu::Locale& icuLocale = platform::icutime::localeOf(*locale);
        const icu::TimeZone& icuZone = platform::icutime::zoneOf(*zone);
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(toUnicode(icuDatePattern(format)),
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
    icu::UnicodeString input = toUnicode(text);
    input.append(kEndMark);
    std::lock_guard lock(impl_->mutex);
    icu::SimpleDateFormat* formatter = impl_->formatter();
    if (!formatter) return std::nullopt;
    icu::ParsePosition position(0);
    const UDate millis = formatter->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return NSDate::dateWithTimeIntervalSince1970(platform::icutime::fromUDate(millis));
}

std::string NSDateFormatter::description() const {
    std::lock_guard lock(impl_->mutex);
    return "<NSDateFormatter: \"" + impl_->format + "\" " + impl_->zone->name() + " " +
           impl_->locale->localeIdentifier() + ">";
}
