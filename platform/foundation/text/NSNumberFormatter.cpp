/*
 * Formats and parses numbers through an ICU decimal formatter that is built on first use and then
 * kept. Public methods work on the settings in Impl under its mutex, and each setter ends by
 * dropping the kept formatter. The next stringFromNumber or numberFromString builds a new one from
 * the settings as they stand. Impl's own methods do not lock; their callers hold the mutex.
 */
#include "platform/foundation/text/NSNumberFormatter.h"

#include <cmath>
#include <mutex>

#include <unicode/decimfmt.h>
#include <unicode/numfmt.h>

#include "platform/foundation/time/IcuTime.h"
#include "platform/foundation/time/NSLocale.h"

struct NSNumberFormatter::Impl {
    mutable std::mutex mutex;
    NSNumberFormatterStyle style = NSNumberFormatterNoStyle;
    std::shared_ptr<NSLocale> locale;  // nullptr: the device's
    long minimumFractionDigits = 0;
    long maximumFractionDigits = 0;
    bool grouping = false;
    // Rebuilt when a setting changed; the locale it was built for.
    mutable std::unique_ptr<icu::NumberFormat> format;
    mutable std::string builtFor;

    std::shared_ptr<NSLocale> effectiveLocale() const { return locale ? locale : NSLocale::currentLocale(); }

    // Returns the kept formatter or builds one; nullptr when ICU cannot make it. Hold the mutex
    // for as long as the pointer is in use, because a setter on another thread would destroy the
    // formatter.
    icu::NumberFormat* icuFormat() const {
        auto current = effectiveLocale();
        // The identifier is compared on each call because, with no locale set, the device's locale
        // can change without a setter running.
        if (format && builtFor == current->localeIdentifier()) return format.get();
        UErrorCode status = U_ZERO_ERROR;
        format.reset(icu::NumberFormat::createInstance(platform::icutime::localeOf(*current), UNUM_DECIMAL, status));
        if (U_FAILURE(status) || !format) {
            // A failed build leaves nothing kept, so the next call tries again.
            format.reset();
            return nullptr;
        }
        format->setMinimumFractionDigits(static_cast<int32_t>(minimumFractionDigits));
        format->setMaximumFractionDigits(static_cast<int32_t>(maximumFractionDigits));
        format->setGroupingUsed(grouping);
        format->setRoundingMode(icu::NumberFormat::kRoundHalfEven);
        builtFor = current->localeIdentifier();
        return format.get();
    }
    void changed() { format.reset(); }
};

NSNumberFormatter::NSNumberFormatter() : impl_(std::make_unique<Impl>()) {}
NSNumberFormatter::~NSNumberFormatter() = default;

NSNumberFormatterStyle NSNumberFormatter::numberStyle() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->style;
}

void NSNumberFormatter::setNumberStyle(NSNumberFormatterStyle style) {
    std::lock_guard lock(impl_->mutex);
    impl_->style = style;
    // These assignments overwrite digits set earlier, so a caller with digits of its own must set
    // the style first.
    impl_->minimumFractionDigits = 0;
    impl_->maximumFractionDigits = style == NSNumberFormatterDecimalStyle ? 3 : 0;
    impl_->grouping = style == NSNumberFormatterDecimalStyle;
    impl_->changed();
}

std::shared_ptr<NSLocale> NSNumberFormatter::locale() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->effectiveLocale();
}

void NSNumberFormatter::setLocale(std::shared_ptr<NSLocale> locale) {
    std::lock_guard lock(impl_->mutex);
    impl_->locale = std::move(locale);
    impl_->changed();
}

long NSNumberFormatter::minimumFractionDigits() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->minimumFractionDigits;
}

void NSNumberFormatter::setMinimumFractionDigits(long digits) {
    std::lock_guard lock(impl_->mutex);
    impl_->minimumFractionDigits = std::max(0L, digits);
    // Raising the minimum pulls the maximum up with it: with the decimal style's 0 and 3, a
    // minimum of 5 gives 5 and 5.
    impl_->maximumFractionDigits = std::max(impl_->maximumFractionDigits, impl_->minimumFractionDigits);
    impl_->changed();
}

long NSNumberFormatter::maximumFractionDigits() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->maximumFractionDigits;
}

void NSNumberFormatter::setMaximumFractionDigits(long digits) {
    std::lock_guard lock(impl_->mutex);
    impl_->maximumFractionDigits = std::max(0L, digits);
    // Lowering the maximum pulls the minimum down, so minimum <= maximum holds after either
    // setter: 2 and 3 with a new maximum of 1 become 1 and 1.
    impl_->minimumFractionDigits = std::min(impl_->minimumFractionDigits, impl_->maximumFractionDigits);
    impl_->changed();
}

bool NSNumberFormatter::usesGroupingSeparator() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->grouping;
}

void NSNumberFormatter::setUsesGroupingSeparator(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->grouping = on;
    impl_->changed();
}

std::string NSNumberFormatter::stringFromNumber(double number) const {
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number > 0 ? "∞" : "-∞";
    std::lock_guard lock(impl_->mutex);
    icu::NumberFormat* format = impl_->icuFormat();
    if (!format) return {};
    icu::UnicodeString out;
    format->format(number, out);
    return platform::icutime::toUtf8(out);
}

std::optional<double> NSNumberFormatter::numberFromString(std::string_view text) const {
    std::lock_guard lock(impl_->mutex);
    icu::NumberFormat* format = impl_->icuFormat();
    if (!format || text.empty()) return std::nullopt;
    const icu::UnicodeString source = platform::icutime::toUnicode(text);
    icu::Formattable result;
    icu::ParsePosition position(0);
    format->parse(source, result, position);
    // Parsing stops at the first character that does not fit, so the end position is compared with
    // the whole length. Where the decimal sign is a point, "12.5元" stops at 4 of 5 and gives
    // nullopt, not 12.5.
    if (position.getIndex() != source.length() || position.getErrorIndex() >= 0) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const double value = result.getDouble(status);
    if (U_FAILURE(status)) return std::nullopt;
    return value;
}

std::string NSNumberFormatter::localizedStringFromNumber(double number, NSNumberFormatterStyle style) {
    NSNumberFormatter formatter;
    formatter.setNumberStyle(style);
    return formatter.stringFromNumber(number);
}
