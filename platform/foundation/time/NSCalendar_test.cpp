/*
 * Checks calendar arithmetic by running tables of instants, zones and expected results through
 * NSCalendar. Inputs are mostly built by wallClock, whose time is Shanghai time (+8) unless a last
 * argument gives another offset in hours, so one instant can be read back in several zones. Cases
 * either fix the zone through calendarIn or take the device calendar, which the expectations
 * assume to be Gregorian, Asia/Shanghai and zh_CN when a test starts. The fixture installs a
 * virtual clock, and the tests about today and the day words set it before asking, because those
 * answers depend on the current instant. The day words are worked out in two independent ways that
 * must agree.
 */
#include "platform/foundation/time/NSCalendar.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/foundation/time/NSLocale.h"
#include "platform/foundation/time/NSTimeZone.h"
#include "tests/support/Dates.h"
#include "tests/support/PlatformTest.h"

namespace {

using kelotest::wallClock;

// Lists the same six units that fieldsOf reads. Weekday is left out, so a test that needs it adds
// the unit itself.
constexpr unsigned long kAllFields = NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay |
                                     NSCalendarUnitHour | NSCalendarUnitMinute | NSCalendarUnitSecond;

// Year, month, day, hour, minute, second.
using Fields = std::array<NSInteger, 6>;

// Copies the six values in the order of Fields without asking whether they are set. A field that
// was not requested comes through as NSDateComponentUndefined, so a comparison with real numbers
// fails instead of passing by chance.
Fields fieldsOf(const NSDateComponents& c) {
    return {c.year(), c.month(), c.day(), c.hour(), c.minute(), c.second()};
}

// Wraps each test in the platform set-up and a virtual clock, so the current instant can be chosen
// by a test.
class CalendarTest : public kelotest::PlatformTest {
protected:
    // The base class goes first, so the clock is installed on a platform that is already set up.
    void SetUp() override {
        PlatformTest::SetUp();
        platform::VirtualClock::install();
    }
    // Undoes SetUp in reverse: the clock goes while the base set-up still stands.
    void TearDown() override {
        platform::VirtualClock::uninstall();
        PlatformTest::TearDown();
    }

    // Returns a new calendar per call, so a zone set for one case cannot leak into the next. The
    // name must be one the zone lookup knows, since setTimeZone(nullptr) means the device's zone
    // and would quietly test something else.
    static std::shared_ptr<NSCalendar> calendarIn(const char* zone) {
        auto calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
        calendar->setTimeZone(NSTimeZone::timeZoneWithName(zone));
        return calendar;
    }
};

// Reads the same instants in several zones; both the date and the weekday have to follow the
// calendar's zone and not the offset the instant was written in.
TEST_F(CalendarTest, FieldsOfAnInstantInTheCalendarsZone) {
    struct Case {
        NSDate date;
        const char* zone;
        Fields fields;
        NSInteger weekday;  // 1 = Sunday
    };
    // Shanghai 08:30:05 on 7 March is 00:30:05 UTC, and five hours earlier in New York: 19:30:05
    // on 6 March. The weekday moves with it, from Monday (2) to Sunday (1).
    const Case cases[] = {
        {wallClock(2016, 3, 7, 8, 30, 5), "Asia/Shanghai", {2016, 3, 7, 8, 30, 5}, 2},
        {wallClock(2016, 3, 6, 23, 59, 59), "Asia/Shanghai", {2016, 3, 6, 23, 59, 59}, 1},
        {wallClock(2016, 3, 12, 12), "Asia/Shanghai", {2016, 3, 12, 12, 0, 0}, 7},
        {wallClock(2016, 2, 29), "Asia/Shanghai", {2016, 2, 29, 0, 0, 0}, 2},
        {wallClock(2015, 12, 31, 23, 59, 59), "Asia/Shanghai", {2015, 12, 31, 23, 59, 59}, 5},
        {wallClock(2017, 1, 1), "Asia/Shanghai", {2017, 1, 1, 0, 0, 0}, 1},
        // One second before 1970 in UTC is already 1970 in Shanghai.
        {wallClock(1970, 1, 1, 7, 59, 59), "Asia/Shanghai", {1970, 1, 1, 7, 59, 59}, 5},
        {wallClock(1970, 1, 1, 7, 59, 59), "UTC", {1969, 12, 31, 23, 59, 59}, 4},
        {wallClock(2016, 3, 7, 7), "UTC", {2016, 3, 6, 23, 0, 0}, 1},
        {wallClock(2016, 3, 7, 8, 30, 5), "America/New_York", {2016, 3, 6, 19, 30, 5}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.date.timeIntervalSince1970()));
        auto calendar = calendarIn(c.zone);
        auto components = calendar->components(kAllFields | NSCalendarUnitWeekday, c.date);
        EXPECT_EQ(fieldsOf(*components), c.fields);
        EXPECT_EQ(components->weekday(), c.weekday);
        // The single-field call must agree with the weekday taken from the full set of components.
        EXPECT_EQ(calendar->component(NSCalendarUnitWeekday, c.date), c.weekday);
        // Fields not asked for stay undefined.
        EXPECT_EQ(calendar->components(NSCalendarUnitDay, c.date)->month(), NSDateComponentUndefined);
    }
}

// A device calendar takes its zone from the settings when it is made and keeps it when they change
// later.
TEST_F(CalendarTest, DeviceCalendarUsesTheSettingsOfItsMaking) {
    auto shanghai = NSCalendar::currentCalendar();
    EXPECT_EQ(shanghai->calendarIdentifier(), NSCalendarIdentifierGregorian);
    EXPECT_EQ(shanghai->timeZone()->name(), "Asia/Shanghai");
    EXPECT_EQ(shanghai->locale()->localeIdentifier(), "zh_CN");

    // The change must come after the first calendar is made and before the second, or the two
    // would not differ.
    platform::settings().timeZoneName = "UTC";
    auto utc = NSCalendar::currentCalendar();
    // 07:00 in Shanghai is 23:00 UTC on the day before, so the day number alone tells the two
    // calendars apart: 7 and 6.
    const NSDate date = wallClock(2016, 3, 7, 7);
    EXPECT_EQ(utc->component(NSCalendarUnitDay, date), 6);
    EXPECT_EQ(shanghai->component(NSCalendarUnitDay, date), 7);

    // An unknown identifier gives nullptr both from the factory and from the two-phase form.
    EXPECT_EQ(NSCalendar::calendarWithIdentifier("no-such-calendar"), nullptr);
    EXPECT_EQ(alloc<NSCalendar>()->initWithCalendarIdentifier("no-such-calendar"), nullptr);
    auto buddhist = alloc<NSCalendar>()->initWithCalendarIdentifier(NSCalendarIdentifierBuddhist);
    // Stops the test here on nullptr, because the next line dereferences the pointer.
    ASSERT_NE(buddhist, nullptr);
    // Buddhist years run 543 ahead of Gregorian ones: 2016 + 543 = 2559.
    EXPECT_EQ(buddhist->component(NSCalendarUnitYear, date), 2559);
}

// Each unit takes as many whole steps as fit, and the rest passes down to the next smaller unit.
TEST_F(CalendarTest, DifferencesCountWholeUnitsFromTheLargest) {
    struct Case {
        NSDate from;
        NSDate to;
        Fields difference;
    };
    // From 2015-03-07 08:30 to 2016-03-07 08:29:59, a year is one second too long. Eleven months
    // reach 7 February 08:30, 28 days reach 6 March 08:30 (February has 29 days), and 23:59:59 is
    // left. Pinning counts as a whole step: 29 February 2016 plus a year is 28 February 2017.
    // Backwards, 1 March less a month is 1 February, and one more day back is 31 January.
    const Case cases[] = {
        {wallClock(2015, 12, 31, 23, 59, 59), wallClock(2016, 1, 1), {0, 0, 0, 0, 0, 1}},
        {wallClock(2016, 1, 31), wallClock(2016, 3, 1), {0, 1, 1, 0, 0, 0}},
        {wallClock(2016, 11, 30), wallClock(2016, 12, 31), {0, 1, 1, 0, 0, 0}},
        {wallClock(2016, 12, 31, 12), wallClock(2017, 1, 1, 11, 59, 59), {0, 0, 0, 23, 59, 59}},
        {wallClock(2015, 3, 7, 8, 30), wallClock(2016, 3, 7, 8, 29, 59), {0, 11, 28, 23, 59, 59}},
        {wallClock(2015, 3, 7, 8, 30), wallClock(2016, 3, 7, 8, 30), {1, 0, 0, 0, 0, 0}},
        {wallClock(2016, 2, 29), wallClock(2017, 2, 28), {1, 0, 0, 0, 0, 0}},
        {wallClock(2016, 3, 7, 8, 30), wallClock(2015, 3, 7, 8, 30), {-1, 0, 0, 0, 0, 0}},
        {wallClock(2016, 3, 1), wallClock(2016, 1, 31), {0, -1, -1, 0, 0, 0}},
        // Ages as the lists print them: 59 s, 61 s and 25 hours ago.
        {wallClock(2016, 3, 7, 8, 29, 1), wallClock(2016, 3, 7, 8, 30), {0, 0, 0, 0, 0, 59}},
        {wallClock(2016, 3, 7, 8, 28, 59), wallClock(2016, 3, 7, 8, 30), {0, 0, 0, 0, 1, 1}},
        {wallClock(2016, 3, 6, 7, 30), wallClock(2016, 3, 7, 8, 30), {0, 0, 1, 1, 0, 0}},
        {wallClock(2016, 3, 7, 8, 30), wallClock(2016, 3, 7, 8, 30), {0, 0, 0, 0, 0, 0}},
    };
    // One calendar serves all cases, since taking a difference does not change it.
    auto calendar = NSCalendar::currentCalendar();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.timeIntervalSince1970()) + " -> " +
                     std::to_string(c.to.timeIntervalSince1970()));
        EXPECT_EQ(fieldsOf(*calendar->components(kAllFields, c.from, c.to)), c.difference);
    }
}

// With a single unit requested there is no larger one to absorb part of the span, so the count may
// exceed its usual range, such as 13 months or 367 days.
TEST_F(CalendarTest, DifferencesInOneUnit) {
    struct Case {
        NSCalendarUnit unit;
        NSDate from;
        NSDate to;
        const char* zone;
        NSInteger count;
    };
    // Remainders are cut towards zero: 08:30:59 back to 08:29:00 is 119 seconds, which gives -1
    // minute. From 1 January to 7 March 2016 08:30:05 is 66 days (31 + 29 + 6), so 66 * 86400 +
    // 30605 = 5733005 seconds. From 31 January, one month lands on 29 February, which is past 28
    // February, so the count is 0.
    const Case cases[] = {
        {NSCalendarUnitDay, wallClock(2015, 12, 31), wallClock(2017, 1, 1), "Asia/Shanghai", 367},
        {NSCalendarUnitDay, wallClock(2016, 2, 28), wallClock(2016, 3, 1), "Asia/Shanghai", 2},
        {NSCalendarUnitDay, wallClock(2015, 2, 28), wallClock(2015, 3, 1), "Asia/Shanghai", 1},
        // A second before midnight is not a whole day.
        {NSCalendarUnitDay, wallClock(2016, 3, 6, 23, 59, 59), wallClock(2016, 3, 7), "Asia/Shanghai", 0},
        {NSCalendarUnitMonth, wallClock(2016, 1, 31), wallClock(2016, 2, 28), "Asia/Shanghai", 0},
        {NSCalendarUnitMonth, wallClock(2015, 12, 15), wallClock(2017, 1, 15), "Asia/Shanghai", 13},
        {NSCalendarUnitYear, wallClock(2016, 3, 8), wallClock(2017, 3, 7, 23, 59, 59), "Asia/Shanghai", 0},
        {NSCalendarUnitSecond, wallClock(2016, 1, 1), wallClock(2016, 3, 7, 8, 30, 5), "Asia/Shanghai", 5733005},
        {NSCalendarUnitMinute, wallClock(2016, 3, 7, 8, 30, 59), wallClock(2016, 3, 7, 8, 29), "Asia/Shanghai", -1},
        // The night summer time begins has 23 hours; the day is still one calendar day.
        {NSCalendarUnitDay, wallClock(2016, 3, 12, 12, 0, 0, -5), wallClock(2016, 3, 13, 12, 0, 0, -4),
         "America/New_York", 1},
        {NSCalendarUnitHour, wallClock(2016, 3, 12, 12, 0, 0, -5), wallClock(2016, 3, 13, 12, 0, 0, -4),
         "America/New_York", 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.timeIntervalSince1970()) + " -> " +
                     std::to_string(c.to.timeIntervalSince1970()));
        // The unit is used twice, to request the difference and to read it back; reading another
        // unit would give an undefined field.
        EXPECT_EQ(calendarIn(c.zone)->components(c.unit, c.from, c.to)->valueForComponent(c.unit), c.count);
    }
}

// Tests the length of the larger unit that holds the instant, so the zone can decide which month
// is measured.
TEST_F(CalendarTest, DaysInMonth) {
    struct Case {
        NSDate date;
        const char* zone;
        NSUInteger days;
    };
    // Century years are leap years only when divisible by 400: 2000 has 29 days in February, 1900
    // and 2100 have 28. The last seconds of a month must still count as that month.
    const Case cases[] = {
        {wallClock(2016, 2, 15), "Asia/Shanghai", 29},
        {wallClock(2015, 2, 15), "Asia/Shanghai", 28},
        {wallClock(2000, 2, 15), "Asia/Shanghai", 29},
        {wallClock(1900, 2, 15), "Asia/Shanghai", 28},
        {wallClock(2100, 2, 15), "Asia/Shanghai", 28},
        {wallClock(2016, 1, 15), "Asia/Shanghai", 31},
        {wallClock(2016, 4, 15), "Asia/Shanghai", 30},
        {wallClock(2016, 6, 30, 23, 59, 59), "Asia/Shanghai", 30},
        {wallClock(2016, 12, 31, 23, 59, 59), "Asia/Shanghai", 31},
        {wallClock(2016, 2, 29, 23, 59, 59), "Asia/Shanghai", 29},
        {wallClock(2016, 3, 1), "Asia/Shanghai", 31},
        // The first hours of 1 March in Shanghai are still February in UTC.
        {wallClock(2016, 3, 1, 7), "UTC", 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.date.timeIntervalSince1970()));
        // The range starts at 1 because days of the month are numbered from 1; its length is the
        // number of days.
        EXPECT_EQ(calendarIn(c.zone)->rangeOfUnit(NSCalendarUnitDay, NSCalendarUnitMonth, c.date), NSMakeRange(1, c.days));
    }

    auto calendar = NSCalendar::currentCalendar();
    EXPECT_EQ(calendar->rangeOfUnit(NSCalendarUnitDay, NSCalendarUnitYear, wallClock(2016, 6, 1)), NSMakeRange(1, 366));
    EXPECT_EQ(calendar->rangeOfUnit(NSCalendarUnitDay, NSCalendarUnitYear, wallClock(2015, 6, 1)), NSMakeRange(1, 365));
    EXPECT_EQ(calendar->rangeOfUnit(NSCalendarUnitMonth, NSCalendarUnitYear, wallClock(2016, 6, 1)), NSMakeRange(1, 12));
    // Hours are numbered from 0, so this range starts at 0, unlike those for days, months and
    // weekdays.
    EXPECT_EQ(calendar->rangeOfUnit(NSCalendarUnitHour, NSCalendarUnitDay, wallClock(2016, 6, 1)), NSMakeRange(0, 24));
    EXPECT_EQ(calendar->rangeOfUnit(NSCalendarUnitWeekday, NSCalendarUnitWeekOfYear, wallClock(2016, 6, 1)),
              NSMakeRange(1, 7));
    // A larger unit inside a smaller one is not a supported pair, and found() reports that.
    EXPECT_FALSE(calendar->rangeOfUnit(NSCalendarUnitYear, NSCalendarUnitDay, wallClock(2016, 6, 1)).found());
}

// Out-of-range fields move the larger units up or down, and unset fields take their defaults.
TEST_F(CalendarTest, InstantsFromFieldsCarryOverflowIntoLargerUnits) {
    struct Case {
        Fields fields;  // NSDateComponentUndefined where not set
        NSDate date;
    };
    // Short name that keeps the table readable; a field given this value counts as not set.
    constexpr NSInteger u = NSDateComponentUndefined;
    // February 2016 has 29 days, so day 30 is one too many and becomes 1 March. Hour -1 on 7 March
    // is 23:00 on 6 March, and 90 seconds become 1 minute 30. Day 0 of March gives 29 or 28
    // February depending on the year.
    const Case cases[] = {
        {{2016, 3, 7, 8, 30, 5}, wallClock(2016, 3, 7, 8, 30, 5)},
        {{2016, 13, 1, 0, 0, 0}, wallClock(2017, 1, 1)},
        {{2016, 3, 0, 0, 0, 0}, wallClock(2016, 2, 29)},
        {{2015, 3, 0, 0, 0, 0}, wallClock(2015, 2, 28)},
        {{2016, 2, 30, 0, 0, 0}, wallClock(2016, 3, 1)},
        {{2016, 3, 7, 24, 0, 0}, wallClock(2016, 3, 8)},
        {{2016, 3, 7, -1, 0, 0}, wallClock(2016, 3, 6, 23)},
        {{2016, 1, 1, 0, 0, 90}, wallClock(2016, 1, 1, 0, 1, 30)},
        {{2016, u, u, u, u, u}, wallClock(2016, 1, 1)},
        {{2016, 3, u, 8, u, u}, wallClock(2016, 3, 1, 8)},
    };
    auto calendar = NSCalendar::currentCalendar();
    for (const auto& c : cases) {
        // A new object per case, so no field carries over from the case before.
        NSDateComponents components;
        components.setYear(c.fields[0]);
        components.setMonth(c.fields[1]);
        components.setDay(c.fields[2]);
        components.setHour(c.fields[3]);
        components.setMinute(c.fields[4]);
        components.setSecond(c.fields[5]);
        SCOPED_TRACE(components.description());
        // The left side is an optional; an empty one never equals a date, so a missing result
        // fails here too.
        EXPECT_EQ(calendar->dateFromComponents(components), c.date);
    }
}

TEST_F(CalendarTest, InstantsFromFieldsHonourTheirOwnZoneAndRejectHugeValues) {
    auto calendar = NSCalendar::currentCalendar();
    NSDateComponents components;
    components.setYear(2016);
    components.setMonth(3);
    components.setDay(7);
    // A zone set on the components takes precedence over the calendar's own, so the fields mean
    // midnight UTC and not midnight in Shanghai.
    components.setTimeZone(NSTimeZone::timeZoneWithName("UTC"));
    EXPECT_EQ(calendar->dateFromComponents(components), wallClock(2016, 3, 7, 0, 0, 0, 0));
    // The calendar's own zone is untouched.
    EXPECT_EQ(calendar->component(NSCalendarUnitDay, wallClock(2016, 3, 7, 7)), 7);

    // Only a time of day: the first day of year 1.
    NSDateComponents timeOnly;
    timeOnly.setHour(8);
    timeOnly.setMinute(30);
    auto date = calendar->dateFromComponents(timeOnly);
    // Must hold before the optional is dereferenced below.
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(fieldsOf(*calendar->components(kAllFields, *date)), (Fields{1, 1, 1, 8, 30, 0}));

    NSDateComponents huge;
    // 2^40 is about 1.1 trillion years, far beyond what 32 bits can hold. The call has to return
    // nullopt rather than a date from a truncated year.
    huge.setYear(NSInteger{1} << 40);
    EXPECT_FALSE(calendar->dateFromComponents(huge).has_value());
}

// Covers pinning to the end of a month, carrying into larger units, the order of the steps and
// wrapping.
TEST_F(CalendarTest, AddingCalendarAmounts) {
    struct Case {
        NSDate date;
        Fields amounts;  // 0 where nothing is added
        unsigned long options;
        NSDate result;
    };
    // The order of steps shows in 30 January + 1 month 2 days: months first gives 29 February and
    // then 2 March, while days first would give 1 February and then 1 March. With wrapping, 08:30
    // + 20 hours is hour 28, which becomes 04:30 on the same day, and 31 December + 1 day becomes
    // 1 December of the same year.
    const Case cases[] = {
        {wallClock(2016, 1, 31), {0, 1, 0, 0, 0, 0}, 0, wallClock(2016, 2, 29)},
        {wallClock(2015, 1, 31), {0, 1, 0, 0, 0, 0}, 0, wallClock(2015, 2, 28)},
        {wallClock(2016, 3, 31, 8, 30), {0, -1, 0, 0, 0, 0}, 0, wallClock(2016, 2, 29, 8, 30)},
        {wallClock(2016, 2, 29), {1, 0, 0, 0, 0, 0}, 0, wallClock(2017, 2, 28)},
        {wallClock(2015, 12, 31, 23, 59, 59), {0, 0, 0, 0, 0, 1}, 0, wallClock(2016, 1, 1)},
        {wallClock(2015, 12, 31, 12), {0, 0, 1, 0, 0, 0}, 0, wallClock(2016, 1, 1, 12)},
        {wallClock(2016, 3, 1), {0, 0, -1, 0, 0, 0}, 0, wallClock(2016, 2, 29)},
        {wallClock(2016, 3, 7, 8, 30), {0, 0, 0, 48, 0, 0}, 0, wallClock(2016, 3, 9, 8, 30)},
        {wallClock(2016, 3, 7, 8, 30), {0, 0, 0, 0, -1440, 0}, 0, wallClock(2016, 3, 6, 8, 30)},
        // Months before days: 30 January + 1 month is 29 February, then 2 days on.
        {wallClock(2016, 1, 30), {0, 1, 2, 0, 0, 0}, 0, wallClock(2016, 3, 2)},
        // Wrapping keeps the larger units.
        {wallClock(2015, 12, 31), {0, 0, 1, 0, 0, 0}, NSCalendarWrapComponents, wallClock(2015, 12, 1)},
        {wallClock(2016, 3, 7, 8, 30), {0, 0, 0, 20, 0, 0}, NSCalendarWrapComponents, wallClock(2016, 3, 7, 4, 30)},
    };
    auto calendar = NSCalendar::currentCalendar();
    for (const auto& c : cases) {
        // All six amounts are set, with 0 for those that add nothing, so this table does not
        // exercise unset amounts.
        NSDateComponents amounts;
        amounts.setYear(c.amounts[0]);
        amounts.setMonth(c.amounts[1]);
        amounts.setDay(c.amounts[2]);
        amounts.setHour(c.amounts[3]);
        amounts.setMinute(c.amounts[4]);
        amounts.setSecond(c.amounts[5]);
        SCOPED_TRACE(std::to_string(c.date.timeIntervalSince1970()) + " + " + amounts.description());
        EXPECT_EQ(calendar->dateByAddingComponents(amounts, c.date, c.options), c.result);
    }

    // The one-unit form has to pin and carry like the general one: 31 March less a month is 29
    // February.
    EXPECT_EQ(calendar->dateByAddingUnit(NSCalendarUnitMonth, -1, wallClock(2016, 3, 31)), wallClock(2016, 2, 29));
    EXPECT_EQ(calendar->dateByAddingUnit(NSCalendarUnitDay, 7, wallClock(2016, 12, 28)), wallClock(2017, 1, 4));
    // An amount too large to apply gives nullopt, not a wrapped date.
    EXPECT_FALSE(calendar->dateByAddingUnit(NSCalendarUnitDay, NSInteger{1} << 40, wallClock(2016, 1, 1)).has_value());
    // Fractions of a second survive.
    EXPECT_EQ(calendar->dateByAddingUnit(NSCalendarUnitDay, 1, wallClock(2016, 3, 7, 8, 30, 5.25)),
              wallClock(2016, 3, 8, 8, 30, 5.25));
}

// A day is a calendar step that keeps the clock time, while 24 hours is elapsed time. Noon at -5
// is 17:00 UTC; 24 hours later it is 17:00 UTC again, which reads 13:00 at -4.
TEST_F(CalendarTest, AddingDaysKeepsTheWallClockAcrossSummerTime) {
    auto newYork = calendarIn("America/New_York");
    const NSDate noon = wallClock(2016, 3, 12, 12, 0, 0, -5);
    EXPECT_EQ(newYork->dateByAddingUnit(NSCalendarUnitDay, 1, noon), wallClock(2016, 3, 13, 12, 0, 0, -4));
    EXPECT_EQ(newYork->dateByAddingUnit(NSCalendarUnitHour, 24, noon), wallClock(2016, 3, 13, 13, 0, 0, -4));
}

// The zone decides where a day begins, and so whether two instants share one.
TEST_F(CalendarTest, StartOfDayAndSameDay) {
    struct Case {
        NSDate date;
        const char* zone;
        NSDate start;
    };
    // 07:59:59 on 7 March in Shanghai is 23:59:59 UTC on 6 March, so the UTC day starts at 00:00
    // UTC on the 6th. An instant already at midnight is its own start, and a fraction such as
    // 59.999 seconds must not round up into the next day.
    const Case cases[] = {
        {wallClock(2016, 3, 7, 8, 30, 5), "Asia/Shanghai", wallClock(2016, 3, 7)},
        {wallClock(2016, 3, 7), "Asia/Shanghai", wallClock(2016, 3, 7)},
        {wallClock(2016, 3, 6, 23, 59, 59.999), "Asia/Shanghai", wallClock(2016, 3, 6)},
        {wallClock(2016, 3, 7, 7, 59, 59), "UTC", wallClock(2016, 3, 6, 0, 0, 0, 0)},
        {wallClock(2016, 3, 7, 8, 30, 5), "America/New_York", wallClock(2016, 3, 6, 0, 0, 0, -5)},
        // Summer time began at midnight: that day started at 01:00.
        {wallClock(2016, 10, 16, 12, 0, 0, -2), "America/Sao_Paulo", wallClock(2016, 10, 16, 1, 0, 0, -2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.date.timeIntervalSince1970()));
        EXPECT_EQ(calendarIn(c.zone)->startOfDayForDate(c.date), c.start);
    }

    auto shanghai = calendarIn("Asia/Shanghai");
    auto utc = calendarIn("UTC");
    EXPECT_FALSE(shanghai->isDateInSameDayAsDate(wallClock(2016, 3, 6, 23, 59, 59), wallClock(2016, 3, 7)));
    EXPECT_TRUE(shanghai->isDateInSameDayAsDate(wallClock(2016, 3, 7), wallClock(2016, 3, 7, 23, 59, 59)));
    // This pair lies on either side of midnight UTC, so the same two instants share a day in
    // Shanghai but not in UTC.
    EXPECT_TRUE(shanghai->isDateInSameDayAsDate(wallClock(2016, 3, 7, 7, 59, 59), wallClock(2016, 3, 7, 8)));
    EXPECT_FALSE(utc->isDateInSameDayAsDate(wallClock(2016, 3, 7, 7, 59, 59), wallClock(2016, 3, 7, 8)));
    // Equal month and day are not enough; the year has to match as well.
    EXPECT_FALSE(shanghai->isDateInSameDayAsDate(wallClock(2015, 3, 7), wallClock(2016, 3, 7)));
}

// The day words of the booking and order screens, by calendar day against the current instant.
std::string dayLabel(NSDate date) {
    auto calendar = NSCalendar::currentCalendar();
    const NSDate now = NSDate::date();
    // Both instants are moved to the start of their day first, so the difference counts calendar
    // days and not spans of 24 hours. From 6 March 23:59:59 to 7 March 00:00 is one second, which
    // would count as 0 days, but the two day starts are 1 day apart.
    const NSInteger days =
        calendar->components(NSCalendarUnitDay, calendar->startOfDayForDate(now), calendar->startOfDayForDate(date))->day();
    static const char* const kWords[] = {"今天", "明天", "后天"};
    static const char* const kWeekdays[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    // The range check guards the array index. Past days give a negative count and, like days from
    // the third on, are shown as month and day.
    const std::string word = days >= 0 && days <= 2 ? kWords[days] : platform::stringFromDate(date, "M月d日");
    // Weekdays run from 1 (Sunday) to 7, while the array starts at 0 with Sunday.
    const std::string weekday = kWeekdays[calendar->component(NSCalendarUnitWeekday, date) - 1];
    // Cross-checks the formatter's weekday against the calendar's. The check is not fatal, so the
    // label is still returned when it fails.
    EXPECT_EQ(platform::stringFromDate(date, "EEE"), weekday);
    return word + "(" + weekday + ")";
}

// The same words by the "yyyyMMdd" keys of now, now + 86400 s and now + 172800 s.
std::string dayLabelByKeys(NSDate date) {
    const NSDate now = NSDate::date();
    const std::string key = platform::stringFromDate(date, "yyyyMMdd");
    // The date is the default word, replaced below when the key matches one of the three days.
    std::string word = platform::stringFromDate(date, "M月d日");
    if (key == platform::stringFromDate(now, "yyyyMMdd")) word = "今天";
    // Adding 86400 seconds reaches the same time on the next day only where that day has 24 hours,
    // so this method suits days without a clock change.
    if (key == platform::stringFromDate(now.dateByAddingTimeInterval(86400), "yyyyMMdd")) word = "明天";
    if (key == platform::stringFromDate(now.dateByAddingTimeInterval(172800), "yyyyMMdd")) word = "后天";
    return word + "(" + platform::stringFromDate(date, "EEE") + ")";
}

// Compares the calendar route and the key route at the edges of a day, month and year.
TEST_F(CalendarTest, DayWordsAroundMidnightInShanghai) {
    struct Case {
        NSDate now;
        NSDate date;
        const char* label;
    };
    // The same dates differ by leap year: from 28 February, 1 March is two days ahead in 2016 and
    // one day ahead in 2015.
    const Case cases[] = {
        {wallClock(2016, 3, 6, 23, 59, 59), wallClock(2016, 3, 6), "今天(周日)"},
        {wallClock(2016, 3, 6, 23, 59, 59), wallClock(2016, 3, 6, 23, 59, 59), "今天(周日)"},
        {wallClock(2016, 3, 6, 23, 59, 59), wallClock(2016, 3, 7), "明天(周一)"},
        {wallClock(2016, 3, 6, 23, 59, 59), wallClock(2016, 3, 8), "后天(周二)"},
        {wallClock(2016, 3, 6, 23, 59, 59), wallClock(2016, 3, 8, 23, 59, 59), "后天(周二)"},
        {wallClock(2016, 3, 6, 23, 59, 59), wallClock(2016, 3, 9), "3月9日(周三)"},
        {wallClock(2016, 3, 7), wallClock(2016, 3, 6, 23, 59, 59), "3月6日(周日)"},
        {wallClock(2016, 3, 7), wallClock(2016, 3, 7, 23, 59, 59), "今天(周一)"},
        {wallClock(2016, 3, 7), wallClock(2016, 3, 8), "明天(周二)"},
        {wallClock(2016, 3, 7), wallClock(2016, 3, 9, 23, 59, 59), "后天(周三)"},
        {wallClock(2016, 3, 7), wallClock(2016, 3, 10), "3月10日(周四)"},
        // Before 08:00 in Shanghai it is still the day before in UTC.
        {wallClock(2016, 3, 7, 7, 59, 59), wallClock(2016, 3, 7, 8), "今天(周一)"},
        {wallClock(2016, 3, 7, 7, 59, 59), wallClock(2016, 3, 8, 0, 30), "明天(周二)"},
        // Month and year ends, leap and common Februaries.
        {wallClock(2016, 12, 31, 23, 59, 59), wallClock(2017, 1, 1), "明天(周日)"},
        {wallClock(2016, 12, 31, 23, 59, 59), wallClock(2017, 1, 2), "后天(周一)"},
        {wallClock(2016, 2, 28, 12), wallClock(2016, 3, 1), "后天(周二)"},
        {wallClock(2015, 2, 28, 12), wallClock(2015, 3, 1), "明天(周日)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Has to precede both helpers, since each reads the current instant for itself.
        platform::VirtualClock::setWallTime(c.now);
        EXPECT_EQ(dayLabel(c.date), c.label);
        EXPECT_EQ(dayLabelByKeys(c.date), c.label);
    }
}

// The calendar is made once, before the clock is set, so the answers must come from the clock at
// the time of each call.
TEST_F(CalendarTest, TodayTomorrowAndYesterdayFollowTheClock) {
    auto calendar = NSCalendar::currentCalendar();
    struct Case {
        NSDate now;
        NSDate date;
        bool today, tomorrow, yesterday;
    };
    // The three answers exclude one another, and all are false two days ahead. At midnight on 7
    // March, the second just past is already yesterday, and the last second of 8 March is still
    // tomorrow.
    const Case cases[] = {
        {wallClock(2016, 3, 6, 23, 59, 59), wallClock(2016, 3, 6), true, false, false},
        {wallClock(2016, 3, 6, 23, 59, 59), wallClock(2016, 3, 7), false, true, false},
        {wallClock(2016, 3, 7), wallClock(2016, 3, 6, 23, 59, 59), false, false, true},
        {wallClock(2016, 3, 7), wallClock(2016, 3, 8, 23, 59, 59), false, true, false},
        {wallClock(2016, 3, 7), wallClock(2016, 3, 9), false, false, false},
        {wallClock(2016, 12, 31, 12), wallClock(2017, 1, 1, 0, 0, 1), false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.now.timeIntervalSince1970()) + " / " +
                     std::to_string(c.date.timeIntervalSince1970()));
        platform::VirtualClock::setWallTime(c.now);
        EXPECT_EQ(calendar->isDateInToday(c.date), c.today);
        EXPECT_EQ(calendar->isDateInTomorrow(c.date), c.tomorrow);
        EXPECT_EQ(calendar->isDateInYesterday(c.date), c.yesterday);
    }
}

// Covers what a copy shares with its original, which settings survive a change of another, and
// instants that are not numbers.
TEST_F(CalendarTest, CopiesAndSettingsAreIndependent) {
    auto original = NSCalendar::currentCalendar();
    auto copy = original->copy();
    // Equality is tested before and after the zone changes, which shows that the zone takes part
    // in isEqual and that the copy has state of its own.
    EXPECT_TRUE(copy->isEqual(original.get()));
    copy->setTimeZone(NSTimeZone::timeZoneWithName("UTC"));
    EXPECT_FALSE(copy->isEqual(original.get()));
    EXPECT_EQ(original->timeZone()->name(), "Asia/Shanghai");

    // 2 is Monday. The value is set by hand so that the later locale change has something it must
    // not overwrite.
    original->setFirstWeekday(2);
    EXPECT_EQ(original->firstWeekday(), 2u);
    // Valid weekdays are 1 to 7; a value outside leaves the earlier one in place.
    original->setFirstWeekday(9);  // ignored
    EXPECT_EQ(original->firstWeekday(), 2u);
    // A locale change keeps a first weekday that was set by hand.
    original->setLocale(NSLocale::localeWithLocaleIdentifier("en_US"));
    EXPECT_EQ(original->firstWeekday(), 2u);
    original->setTimeZone(nullptr);
    EXPECT_EQ(original->timeZone()->name(), "Asia/Shanghai");

    // Instants that are no number give empty fields and no arithmetic.
    const NSDate bad = NSDate::dateWithTimeIntervalSince1970(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(original->component(NSCalendarUnitYear, bad), NSDateComponentUndefined);
    // One bad end is enough to leave the whole difference undefined, even though the other end is
    // a valid date.
    EXPECT_EQ(original->components(NSCalendarUnitDay, bad, wallClock(2016, 1, 1))->day(), NSDateComponentUndefined);
    EXPECT_FALSE(original->dateByAddingUnit(NSCalendarUnitDay, 1, bad).has_value());
    EXPECT_FALSE(original->isDateInToday(bad));
}

}  // namespace
