/*
 * Implements calendar arithmetic on one ICU calendar per NSCalendar. That calendar is a scratch
 * object: an operation locks the state's mutex, sets the calendar to an instant or to fields, and
 * reads the answer back, so nothing may rely on the time an earlier call left in it. The helpers
 * in the unnamed namespace expect the lock to be held, while the public methods take it themselves
 * and must not call each other under it. ICU works in whole milliseconds, so finer parts of an
 * instant travel beside the calendar as a separate fraction.
 */
#include "platform/foundation/time/NSCalendar.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

#include "platform/foundation/time/IcuTime.h"
#include "platform/foundation/time/NSLocale.h"
#include "platform/foundation/time/NSTimeZone.h"

namespace platform::icutime {

// Everything a calendar holds. One ICU calendar is kept and reused under the mutex: setting
// its time and reading fields is cheap, making one is not.
struct CalendarState {
    // Guards all the fields below, including for const methods, since even a read moves the ICU
    // calendar to another time.
    std::mutex mutex;
    std::string identifier;
    std::shared_ptr<NSTimeZone> zone;
    std::shared_ptr<NSLocale> locale;
    std::optional<NSUInteger> firstWeekday;         // set by hand, else the locale's
    std::optional<NSUInteger> minimumDaysInFirstWeek;
    std::unique_ptr<icu::Calendar> calendar;

    // (Re)makes the ICU calendar from the fields above; false when ICU does not know the
    // identifier.
    bool rebuild() {
        // Made aside first, so an unknown identifier leaves the present calendar in use.
        auto made = makeCalendar(identifier, zoneOf(*zone), localeOf(*locale));
        if (!made) return false;
        // Week settings made by hand are applied again to the new calendar; without them it
        // follows the week rules of its locale.
        if (firstWeekday) made->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(*firstWeekday));
        if (minimumDaysInFirstWeek) made->setMinimalDaysInFirstWeek(static_cast<uint8_t>(*minimumDaysInFirstWeek));
        calendar = std::move(made);
        return true;
    }

    // The caller holds this state's mutex; the copy gets a mutex of its own. Zone and locale
    // objects are shared between the two, but the ICU calendar has to be cloned because each
    // operation changes it.
    std::unique_ptr<CalendarState> clone() const {
        auto copy = std::make_unique<CalendarState>();
        copy->identifier = identifier;
        copy->zone = zone;
        copy->locale = locale;
        copy->firstWeekday = firstWeekday;
        copy->minimumDaysInFirstWeek = minimumDaysInFirstWeek;
        copy->calendar.reset(calendar->clone());
        return copy;
    }
};

std::unique_ptr<icu::Calendar> makeCalendar(std::string_view identifier, const icu::TimeZone& zone,
                                            const icu::Locale& locale) {
    const std::string name(identifier);
    if (name.empty()) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale withCalendar(locale);
    // The keyword overrides the calendar the locale would choose, while the locale's language and
    // region still supply the week rules.
    withCalendar.setKeywordValue("calendar", name.c_str(), status);
    if (U_FAILURE(status)) return nullptr;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone, withCalendar, status));
    // ICU falls back to the Gregorian calendar for a keyword it does not know.
    if (U_FAILURE(status) || !calendar || name != calendar->getType()) return nullptr;
    // Lenient calendars carry fields that are out of range instead of refusing them: 32 January
    // becomes 1 February. dateFromComponents builds on this.
    calendar->setLenient(true);
    return calendar;
}

}  // namespace platform::icutime

using platform::icutime::CalendarState;
using platform::icutime::fromUDate;
using platform::icutime::toUDate;

namespace {

constexpr double kMillisPerHour = 3600000.0;
constexpr double kMillisPerMinute = 60000.0;
constexpr double kMillisPerSecond = 1000.0;

// Takes the device's zone and locale as they are at this moment. Null means that ICU does not know
// the identifier.
std::unique_ptr<CalendarState> deviceState(const std::string& identifier) {
    auto state = std::make_unique<CalendarState>();
    state->identifier = identifier;
    state->zone = NSTimeZone::defaultTimeZone();
    state->locale = NSLocale::currentLocale();
    if (!state->rebuild()) return nullptr;
    return state;
}

// ICU fields are 32-bit; a wider amount is refused before the cast, which would otherwise turn it
// into another number.
bool fitsInt32(NSInteger value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

bool usable(NSDate date) {
    return std::isfinite(date.timeIntervalSince1970());
}

// Sets the calendar to the instant; false when the instant is no usable number. ICU keeps
// whole milliseconds through field arithmetic, so the rest is handed back in *fraction for
// callers that keep the instant's precision.
bool setTime(icu::Calendar& calendar, NSDate date, double* fraction = nullptr) {
    if (!usable(date)) return false;
    const double millis = toUDate(date.timeIntervalSince1970());
    // floor rather than truncation, so the fraction is never negative, also before 1970: -0.25 ms
    // splits into -1 and 0.75.
    const double whole = std::floor(millis);
    if (fraction) *fraction = millis - whole;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(whole, status);
    return U_SUCCESS(status);
}

// Reading the time makes ICU work out the instant from fields set just before. extraMillis gives
// back what setTime split off.
std::optional<NSDate> timeOf(const icu::Calendar& calendar, double extraMillis = 0) {
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return NSDate::dateWithTimeIntervalSince1970(fromUDate(millis + extraMillis));
}

int32_t field(const icu::Calendar& calendar, UCalendarDateFields which) {
    UErrorCode status = U_ZERO_ERROR;
    return calendar.get(which, status);
}

// The whole-field units and the ICU fields they read, largest first. Hours and smaller are
// plain durations and handled apart.
struct UnitField {
    NSCalendarUnit unit;
    UCalendarDateFields field;
};

// The order matters to the loops that add or count, as each unit starts from where the one before
// it left the calendar.
constexpr UnitField kDateFields[] = {
    {NSCalendarUnitEra, UCAL_ERA},
    {NSCalendarUnitYear, UCAL_YEAR},
    {NSCalendarUnitYearForWeekOfYear, UCAL_YEAR_WOY},
    {NSCalendarUnitMonth, UCAL_MONTH},
    {NSCalendarUnitWeekOfYear, UCAL_WEEK_OF_YEAR},
    {NSCalendarUnitWeekOfMonth, UCAL_WEEK_OF_MONTH},
    {NSCalendarUnitWeekdayOrdinal, UCAL_DAY_OF_WEEK_IN_MONTH},
    {NSCalendarUnitDay, UCAL_DATE},
    {NSCalendarUnitWeekday, UCAL_DAY_OF_WEEK},
};

constexpr UnitField kTimeFields[] = {
    {NSCalendarUnitHour, UCAL_HOUR_OF_DAY},
    {NSCalendarUnitMinute, UCAL_MINUTE},
    {NSCalendarUnitSecond, UCAL_SECOND},
};

// Called with the units of kTimeFields only, so the default case is the second.
double millisPerUnit(NSCalendarUnit unit) {
    switch (unit) {
        case NSCalendarUnitHour: return kMillisPerHour;
        case NSCalendarUnitMinute: return kMillisPerMinute;
        default: return kMillisPerSecond;
    }
}

std::shared_ptr<NSDateComponents> fieldsOf(icu::Calendar& calendar, unsigned long units, NSDate date) {
    auto components = std::make_shared<NSDateComponents>();
    // An unusable date gives components in which no field was set here.
    if (!setTime(calendar, date)) return components;
    for (const auto& [unit, which] : kDateFields) {
        if (!(units & unit)) continue;
        NSInteger value = field(calendar, which);
        // ICU counts months from 0, the components from 1.
        if (which == UCAL_MONTH) value += 1;
        components->setValueForComponent(value, unit);
    }
    for (const auto& [unit, which] : kTimeFields) {
        if (units & unit) components->setValueForComponent(field(calendar, which), unit);
    }
    // April is month 3 in ICU, and 3 / 3 + 1 makes it quarter 2.
    if (units & NSCalendarUnitQuarter) components->setQuarter(field(calendar, UCAL_MONTH) / 3 + 1);
    if (units & NSCalendarUnitNanosecond) {
        // The calendar holds whole milliseconds, so the finer part comes from the date again: at
        // 1500.25 ms the field reads 500 and the fraction is 0.25, together 500250000 ns.
        const double millis = toUDate(date.timeIntervalSince1970());
        const double fraction = millis - std::floor(millis);
        components->setNanosecond(static_cast<NSInteger>(field(calendar, UCAL_MILLISECOND)) * 1000000 +
                                  static_cast<NSInteger>(std::llround(fraction * 1e6)));
    }
    return components;
}

bool sameDay(icu::Calendar& calendar, NSDate a, NSDate b) {
    if (!setTime(calendar, a)) return false;
    // The first date's fields are copied out before the same calendar moves to the second date. A
    // year number repeats across eras and a day number across years, so all three have to match.
    const int32_t era = field(calendar, UCAL_ERA);
    const int32_t year = field(calendar, UCAL_YEAR);
    const int32_t dayOfYear = field(calendar, UCAL_DAY_OF_YEAR);
    if (!setTime(calendar, b)) return false;
    return era == field(calendar, UCAL_ERA) && year == field(calendar, UCAL_YEAR) &&
           dayOfYear == field(calendar, UCAL_DAY_OF_YEAR);
}

// Sets wall-clock fields and lets ICU find the instant, instead of subtracting the time of day,
// which would be wrong on a day with 23 or 25 hours.
std::optional<NSDate> startOfDay(icu::Calendar& calendar, NSDate date) {
    if (!setTime(calendar, date)) return std::nullopt;
    // A day whose midnight was skipped by a clock change starts at the first wall time after it.
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    return timeOf(calendar);
}

std::optional<NSDate> addFields(icu::Calendar& calendar, const NSDateComponents& amounts, NSDate date,
                                unsigned long options) {
    double extraMillis = 0;
    if (!setTime(calendar, date, &extraMillis)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    auto apply = [&](UCalendarDateFields which, NSInteger amount) {
        // An unset component holds a marker value, not an amount, so it must be skipped before the
        // range check and the cast.
        if (amount == NSDateComponentUndefined || amount == 0) return true;
        if (!fitsInt32(amount)) return false;
        if (options & NSCalendarWrapComponents) {
            // Rolling changes one field without carrying into larger ones: December 2015 plus one
            // month is January 2015, where add gives January 2016.
            calendar.roll(which, static_cast<int32_t>(amount), status);
        } else {
            calendar.add(which, static_cast<int32_t>(amount), status);
        }
        return U_SUCCESS(status) != 0;
    };
    // Larger units go first. 30 January 2015 plus one month and one day goes to 28 February, then
    // 1 March; the day first would end on 28 February.
    for (const auto& [unit, which] : kDateFields) {
        if (!apply(which, amounts.valueForComponent(unit))) return std::nullopt;
    }
    // ICU adds these as elapsed time, but days so that the wall time stays. Across a clock change,
    // 24 hours and one day can therefore end at different times.
    for (const auto& [unit, which] : kTimeFields) {
        if (!apply(which, amounts.valueForComponent(unit))) return std::nullopt;
    }
    // Nanoseconds are too fine for the calendar, so they join the fraction kept from the starting
    // date and are added to the final instant.
    if (amounts.nanosecond() != NSDateComponentUndefined) extraMillis += amounts.nanosecond() / 1e6;
    return timeOf(calendar, extraMillis);
}

}  // namespace

NSCalendar::NSCalendar() : state_(deviceState(NSCalendarIdentifierGregorian)) {}

// Takes a state whose ICU calendar already exists, because the methods use it without a null
// check. Callers test the result of deviceState first or clone a live state.
NSCalendar::NSCalendar(std::unique_ptr<CalendarState> state) : state_(std::move(state)) {}

NSCalendar::~NSCalendar() = default;

std::shared_ptr<NSCalendar> NSCalendar::currentCalendar() {
    // A new object for each call, so setters used on one do not reach another caller's calendar.
    return std::make_shared<NSCalendar>();
}

std::shared_ptr<NSCalendar> NSCalendar::calendarWithIdentifier(const std::string& identifier) {
    auto state = deviceState(identifier);
    if (!state) return nullptr;
    return std::shared_ptr<NSCalendar>(new NSCalendar(std::move(state)));
}

std::shared_ptr<NSCalendar> NSCalendar::initWithCalendarIdentifier(const std::string& identifier) {
    // Tried on a separate state before the lock is taken, so an unknown identifier returns null
    // and leaves this object as it was.
    auto state = deviceState(identifier);
    if (!state) return nullptr;
    {
        std::lock_guard lock(state_->mutex);
        state_->identifier = state->identifier;
        state_->calendar = std::move(state->calendar);
    }
    return self<NSCalendar>();
}

std::shared_ptr<NSCalendar> NSCalendar::copy() const {
    std::lock_guard lock(state_->mutex);
    return std::shared_ptr<NSCalendar>(new NSCalendar(state_->clone()));
}

std::string NSCalendar::calendarIdentifier() const {
    std::lock_guard lock(state_->mutex);
    return state_->identifier;
}

std::shared_ptr<NSTimeZone> NSCalendar::timeZone() const {
    std::lock_guard lock(state_->mutex);
    return state_->zone;
}

void NSCalendar::setTimeZone(std::shared_ptr<NSTimeZone> zone) {
    if (!zone) zone = NSTimeZone::defaultTimeZone();
    std::lock_guard lock(state_->mutex);
    state_->zone = std::move(zone);
    // The ICU calendar can change its zone in place, so it needs no rebuild and keeps its week
    // settings.
    state_->calendar->setTimeZone(platform::icutime::zoneOf(*state_->zone));
}

std::shared_ptr<NSLocale> NSCalendar::locale() const {
    std::lock_guard lock(state_->mutex);
    return state_->locale;
}

void NSCalendar::setLocale(std::shared_ptr<NSLocale> locale) {
    if (!locale) locale = NSLocale::currentLocale();
    std::lock_guard lock(state_->mutex);
    state_->locale = std::move(locale);
    // Week rules come from the locale at creation, so the calendar is made anew; the first weekday
    // and minimum days set by hand carry over.
    state_->rebuild();
}

NSUInteger NSCalendar::firstWeekday() const {
    std::lock_guard lock(state_->mutex);
    // Read from ICU rather than from the optional field, which is empty while the locale's own
    // value applies. 1 is Sunday, 7 Saturday.
    return static_cast<NSUInteger>(state_->calendar->getFirstDayOfWeek());
}

void NSCalendar::setFirstWeekday(NSUInteger weekday) {
    // Values outside 1 to 7 are ignored and the former setting stays.
    if (weekday < 1 || weekday > 7) return;
    std::lock_guard lock(state_->mutex);
    // Stored twice: in the state for a later rebuild, and in the ICU calendar for the calls until
    // then.
    state_->firstWeekday = weekday;
    state_->calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(weekday));
}

NSUInteger NSCalendar::minimumDaysInFirstWeek() const {
    std::lock_guard lock(state_->mutex);
    return state_->calendar->getMinimalDaysInFirstWeek();
}

void NSCalendar::setMinimumDaysInFirstWeek(NSUInteger days) {
    // A week has seven days, so other values are ignored, as in setFirstWeekday.
    if (days < 1 || days > 7) return;
    std::lock_guard lock(state_->mutex);
    state_->minimumDaysInFirstWeek = days;
    state_->calendar->setMinimalDaysInFirstWeek(static_cast<uint8_t>(days));
}

std::shared_ptr<NSDateComponents> NSCalendar::components(unsigned long units, NSDate date) const {
    std::lock_guard lock(state_->mutex);
    auto components = fieldsOf(*state_->calendar, units, date);
    if (units & NSCalendarUnitTimeZone) components->setTimeZone(state_->zone);
    // Clones the state directly instead of calling copy(), which would lock the same mutex again;
    // a std::mutex cannot be locked twice by one thread. The clone is a snapshot, so later setters
    // here do not alter the components.
    if (units & NSCalendarUnitCalendar) components->setCalendar(std::shared_ptr<NSCalendar>(new NSCalendar(state_->clone())));
    return components;
}

std::shared_ptr<NSDateComponents> NSCalendar::components(unsigned long units, NSDate fromDate, NSDate toDate,
                                                         unsigned long /*options*/) const {
    auto components = std::make_shared<NSDateComponents>();
    // Tested for both dates up front: the second is never passed to setTime, and a result that is
    // not finite must not reach the integer casts below.
    if (!usable(fromDate) || !usable(toDate)) return components;
    std::lock_guard lock(state_->mutex);
    icu::Calendar& calendar = *state_->calendar;
    double fromFraction = 0;
    setTime(calendar, fromDate, &fromFraction);
    const UDate target = toUDate(toDate.timeIntervalSince1970());
    // Whole calendar units first, each moving the calendar on by what it counted, so a day
    // count after a month count is what is left of the last month.
    for (const auto& [unit, which] : kDateFields) {
        if (!(units & unit)) continue;
        UErrorCode status = U_ZERO_ERROR;
        // fieldDifference also moves the calendar. From 15 January to 20 March 2015, months give 2
        // and leave it at 15 March, so days give 5; asked for days alone it gives 64. A target in
        // the past gives negative counts.
        const int32_t difference = calendar.fieldDifference(target, which, status);
        if (U_SUCCESS(status)) components->setValueForComponent(difference, unit);
    }
    // Hours and smaller are durations: what remains, cut down unit by unit.
    UErrorCode status = U_ZERO_ERROR;
    // The start's fraction is added back because the calendar lost it, while the target was never
    // rounded.
    double remaining = target - (calendar.getTime(status) + fromFraction);
    for (const auto& [unit, which] : kTimeFields) {
        if (!(units & unit)) continue;
        const double step = millisPerUnit(unit);
        // Truncation towards zero keeps the signs alike: -90 minutes gives -1 hour and -30
        // minutes. A unit that was not asked for is skipped, so its share stays for the smaller
        // ones, and minutes alone give -90.
        const double count = std::trunc(remaining / step);
        components->setValueForComponent(static_cast<NSInteger>(count), unit);
        remaining -= count * step;
    }
    // What is left is in milliseconds, hence the factor of a million.
    if (units & NSCalendarUnitNanosecond) components->setNanosecond(static_cast<NSInteger>(std::llround(remaining * 1e6)));
    return components;
}

NSInteger NSCalendar::component(NSCalendarUnit unit, NSDate date) const {
    return components(unit, date)->valueForComponent(unit);
}

std::optional<NSDate> NSCalendar::dateFromComponents(const NSDateComponents& c) const {
    const NSInteger values[] = {c.era(), c.year(), c.month(), c.day(), c.hour(), c.minute(), c.second(),
                                c.weekday(), c.weekdayOrdinal(), c.weekOfMonth(), c.weekOfYear(),
                                c.yearForWeekOfYear()};
    for (NSInteger value : values) {
        // Checked for all values before the shared calendar is touched, so the later casts cannot
        // lose digits.
        if (value != NSDateComponentUndefined && !fitsInt32(value)) return std::nullopt;
    }
    auto given = [](NSInteger value) { return value != NSDateComponentUndefined; };
    auto value32 = [](NSInteger value) { return static_cast<int32_t>(value); };

    std::lock_guard lock(state_->mutex);
    icu::Calendar& calendar = *state_->calendar;
    // Removes the fields of the previous operation. ICU prefers the fields set most recently when
    // they conflict, so leftovers could otherwise affect the result, and milliseconds start at
    // zero.
    calendar.clear();
    // Borrows the components' zone for this one calculation; it is put back before returning, so
    // no early return may come in between.
    if (c.timeZone()) calendar.setTimeZone(platform::icutime::zoneOf(*c.timeZone()));

    // Week-based fields first, so that month and day (set later) win where both are given.
    if (given(c.yearForWeekOfYear())) calendar.set(UCAL_YEAR_WOY, value32(c.yearForWeekOfYear()));
    if (given(c.weekOfYear())) calendar.set(UCAL_WEEK_OF_YEAR, value32(c.weekOfYear()));
    if (given(c.weekOfMonth())) calendar.set(UCAL_WEEK_OF_MONTH, value32(c.weekOfMonth()));
    if (given(c.weekdayOrdinal())) calendar.set(UCAL_DAY_OF_WEEK_IN_MONTH, value32(c.weekdayOrdinal()));
    if (given(c.weekday())) calendar.set(UCAL_DAY_OF_WEEK, value32(c.weekday()));
    // Tells whether a week field picks the day. If so, the defaults for month and day below stay
    // away, since being set later they would win over the week fields.
    const bool weekBased = given(c.weekday()) || given(c.weekOfYear()) || given(c.weekOfMonth());

    if (given(c.era())) calendar.set(UCAL_ERA, value32(c.era()));
    if (given(c.year())) {
        // Year 1 is the default only if no week year was given either, as a year set here would
        // compete with it.
        calendar.set(UCAL_YEAR, value32(c.year()));
    } else if (!given(c.yearForWeekOfYear())) {
        calendar.set(UCAL_YEAR, 1);
    }
    // Out-of-range values carry: with year 2015, month 3 and day 0, ICU gets month 2 and date 0,
    // which is 28 February.
    if (given(c.month()) || !weekBased) calendar.set(UCAL_MONTH, given(c.month()) ? value32(c.month()) - 1 : 0);
    if (given(c.day()) || !weekBased) calendar.set(UCAL_DATE, given(c.day()) ? value32(c.day()) : 1);
    calendar.set(UCAL_HOUR_OF_DAY, given(c.hour()) ? value32(c.hour()) : 0);
    calendar.set(UCAL_MINUTE, given(c.minute()) ? value32(c.minute()) : 0);
    calendar.set(UCAL_SECOND, given(c.second()) ? value32(c.second()) : 0);
    const double extraMillis = given(c.nanosecond()) ? c.nanosecond() / 1e6 : 0;

    // Read before the zone is put back: ICU resolves the fields here, and must do so in the
    // components' zone.
    auto result = timeOf(calendar, extraMillis);
    if (c.timeZone()) calendar.setTimeZone(platform::icutime::zoneOf(*state_->zone));
    return result;
}

std::optional<NSDate> NSCalendar::dateByAddingComponents(const NSDateComponents& components, NSDate date,
                                                         unsigned long options) const {
    std::lock_guard lock(state_->mutex);
    return addFields(*state_->calendar, components, date, options);
}

std::optional<NSDate> NSCalendar::dateByAddingUnit(NSCalendarUnit unit, NSInteger value, NSDate date,
                                                   unsigned long options) const {
    NSDateComponents amount;
    amount.setValueForComponent(value, unit);
    // Takes no lock itself, since dateByAddingComponents does.
    return dateByAddingComponents(amount, date, options);
}

std::optional<NSDate> NSCalendar::dateBySettingHour(NSInteger hour, NSInteger minute, NSInteger second, NSDate date,
                                                    unsigned long /*options*/) const {
    // Refused here because the lenient calendar would carry them: hour 24 would quietly give the
    // next day.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    std::lock_guard lock(state_->mutex);
    icu::Calendar& calendar = *state_->calendar;
    if (!setTime(calendar, date)) return std::nullopt;
    calendar.set(UCAL_HOUR_OF_DAY, static_cast<int32_t>(hour));
    calendar.set(UCAL_MINUTE, static_cast<int32_t>(minute));
    calendar.set(UCAL_SECOND, static_cast<int32_t>(second));
    // Cleared along with the fraction that setTime was not asked to return, so the result falls on
    // a whole second.
    calendar.set(UCAL_MILLISECOND, 0);
    return timeOf(calendar);
}

NSRange NSCalendar::rangeOfUnit(NSCalendarUnit smaller, NSCalendarUnit larger, NSDate date) const {
    constexpr NSRange kNone{NSNotFound, 0};
    const bool inWeek = larger == NSCalendarUnitWeekOfMonth || larger == NSCalendarUnitWeekOfYear;
    // These four answers are fixed and returned before the date is looked at, so they also hold
    // for an unusable date and for days with a clock change.
    if (smaller == NSCalendarUnitHour && larger == NSCalendarUnitDay) return {0, 24};
    if (smaller == NSCalendarUnitMinute && larger == NSCalendarUnitHour) return {0, 60};
    if (smaller == NSCalendarUnitSecond && larger == NSCalendarUnitMinute) return {0, 60};
    if (smaller == NSCalendarUnitWeekday && inWeek) return {1, 7};

    UCalendarDateFields which;
    if (smaller == NSCalendarUnitDay && larger == NSCalendarUnitMonth) {
        which = UCAL_DATE;
    } else if (smaller == NSCalendarUnitDay && larger == NSCalendarUnitYear) {
        which = UCAL_DAY_OF_YEAR;
    } else if (smaller == NSCalendarUnitMonth && larger == NSCalendarUnitYear) {
        which = UCAL_MONTH;
    } else if (smaller == NSCalendarUnitWeekOfMonth && larger == NSCalendarUnitMonth) {
        which = UCAL_WEEK_OF_MONTH;
    } else {
        // Any other pair of units has no range here and gives {NSNotFound, 0}.
        return kNone;
    }
    std::lock_guard lock(state_->mutex);
    icu::Calendar& calendar = *state_->calendar;
    if (!setTime(calendar, date)) return kNone;
    UErrorCode status = U_ZERO_ERROR;
    // The actual limits depend on the date: for days in February 2016 they are 1 and 29, so the
    // range is {1, 29}.
    int32_t low = calendar.getActualMinimum(which, status);
    int32_t high = calendar.getActualMaximum(which, status);
    if (U_FAILURE(status) || high < low) return kNone;
    if (which == UCAL_MONTH) {
        // Shifted from ICU's 0 to 11 to the 1 to 12 the components use, which gives {1, 12} for a
        // Gregorian year.
        low += 1;
        high += 1;
    }
    return {static_cast<NSUInteger>(low), static_cast<NSUInteger>(high - low + 1)};
}

NSDate NSCalendar::startOfDayForDate(NSDate date) const {
    std::lock_guard lock(state_->mutex);
    // An unusable date comes back unchanged, since this method has no way to report failure.
    return startOfDay(*state_->calendar, date).value_or(date);
}

bool NSCalendar::isDateInSameDayAsDate(NSDate date1, NSDate date2) const {
    std::lock_guard lock(state_->mutex);
    return sameDay(*state_->calendar, date1, date2);
}

bool NSCalendar::isDateInDayFromToday(NSDate date, int days) const {
    const NSDate now = NSDate::date();
    std::lock_guard lock(state_->mutex);
    icu::Calendar& calendar = *state_->calendar;
    // The helpers are used instead of the public methods because the lock is already held. Moving
    // today's start by calendar days, not by multiples of 24 hours, lands on the right day across
    // a clock change too.
    auto today = startOfDay(calendar, now);
    if (!today) return false;
    NSDateComponents amount;
    amount.setDay(days);
    auto day = addFields(calendar, amount, *today, 0);
    return day && sameDay(calendar, date, *day);
}

bool NSCalendar::isDateInToday(NSDate date) const {
    return isDateInDayFromToday(date, 0);
}

bool NSCalendar::isDateInTomorrow(NSDate date) const {
    return isDateInDayFromToday(date, 1);
}

bool NSCalendar::isDateInYesterday(NSDate date) const {
    return isDateInDayFromToday(date, -1);
}

bool NSCalendar::isEqual(const NSObject* other) const {
    auto calendar = dynamic_cast<const NSCalendar*>(other);
    if (!calendar) return false;
    // Beyond this shortcut, each getter locks and releases one mutex at a time. No thread holds
    // both, so comparing two calendars in opposite orders on two threads cannot deadlock. The week
    // settings compared are those in effect, whether set by hand or taken from the locale.
    if (calendar == this) return true;
    return calendarIdentifier() == calendar->calendarIdentifier() && timeZone()->isEqual(calendar->timeZone().get()) &&
           locale()->isEqual(calendar->locale().get()) && firstWeekday() == calendar->firstWeekday() &&
           minimumDaysInFirstWeek() == calendar->minimumDaysInFirstWeek();
}

std::string NSCalendar::description() const {
    std::lock_guard lock(state_->mutex);
    // Reads the fields directly, since the getters would lock the mutex a second time.
    return "<NSCalendar: " + state_->identifier + " " + state_->zone->name() + " " +
           state_->locale->localeIdentifier() + ">";
}
