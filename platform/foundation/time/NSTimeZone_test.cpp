/*
 * Checks time zone lookup, offsets and naming, and locale lookup, mostly through tables of cases
 * run in a loop. Zones found by name are shared for the life of the process and remember the span
 * between two transitions, so a test may meet a zone that has already answered other questions;
 * the expected values hold whatever span it remembers. The device zone and locale come from the
 * platform settings, which some tests change midway, so the order of steps inside those tests
 * matters.
 */
#include "platform/foundation/time/NSTimeZone.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/time/NSLocale.h"
#include "tests/support/Dates.h"
#include "tests/support/PlatformTest.h"

namespace {

using kelotest::wallClock;

using TimeZoneTest = kelotest::PlatformTest;

TEST_F(TimeZoneTest, NamedZonesGiveTheirOffsetAtEachInstant) {
    struct Case {
        const char* name;
        NSDate at;
        // Seconds east of GMT with daylight saving included: Shanghai in July 1988 is 28800 + 3600
        // = 32400.
        long offset;
        bool daylightSaving;
    };
    const Case cases[] = {
        {"Asia/Shanghai", wallClock(2016, 3, 7, 8, 30), 28800, false},
        {"Asia/Shanghai", wallClock(2016, 7, 1), 28800, false},
        // China kept summer time from 1986 to 1991.
        {"Asia/Shanghai", wallClock(1988, 7, 1), 32400, true},
        {"UTC", wallClock(2016, 7, 1), 0, false},
        {"GMT", wallClock(2016, 7, 1), 0, false},
        {"America/New_York", wallClock(2016, 1, 15), -18000, false},
        {"America/New_York", wallClock(2016, 7, 15), -14400, true},
        // Summer time begins at 02:00 local standard time on 13 March 2016.
        {"America/New_York", wallClock(2016, 3, 13, 1, 59, 59, -5), -18000, false},
        {"America/New_York", wallClock(2016, 3, 13, 2, 0, 0, -5), -14400, true},
        {"Asia/Kolkata", wallClock(2016, 7, 1), 19800, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.at.timeIntervalSince1970()));
        auto zone = NSTimeZone::timeZoneWithName(c.name);
        // ASSERT rather than EXPECT, because the next lines dereference the zone; a failure ends
        // the whole test, not just this row.
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->name(), c.name);
        EXPECT_EQ(zone->secondsFromGMTForDate(c.at), c.offset);
        // This answer comes from ICU directly, while secondsFromGMTForDate goes through the
        // remembered span, so each row checks both paths.
        EXPECT_EQ(zone->isDaylightSavingTimeForDate(c.at), c.daylightSaving);
    }
}

// A zone keeps the offset of the last instant it was asked about until the next transition:
// instants asked for out of order, on both sides of transitions, still get their own offset.
TEST_F(TimeZoneTest, OffsetsFollowInstantsAskedOutOfOrder) {
    auto zone = NSTimeZone::timeZoneWithName("America/New_York");
    ASSERT_NE(zone, nullptr);
    const NSDate summerStarts = wallClock(2016, 3, 13, 2, 0, 0, -5);
    // Still given in summer time (-4), so this is 06:00 UTC; the span that ends here excludes it,
    // and the instant itself already reads as -18000.
    const NSDate summerEnds = wallClock(2016, 11, 6, 2, 0, 0, -4);
    struct Case {
        NSDate at;
        long offset;
    } cases[] = {
        {summerStarts, -14400},
        {NSDate::dateWithTimeIntervalSince1970(summerStarts.timeIntervalSince1970() - 1), -18000},
        {NSDate::dateWithTimeIntervalSince1970(summerStarts.timeIntervalSince1970() - 0.001), -18000},
        {summerStarts, -14400},
        {NSDate::dateWithTimeIntervalSince1970(summerEnds.timeIntervalSince1970() - 0.001), -14400},
        {summerEnds, -18000},
        {wallClock(1883, 1, 1, 0, 0, 0, 0), -17762},  // local mean time before the time zones
        {wallClock(2200, 7, 1), -14400},
        {wallClock(2200, 1, 1), -18000},
        {summerStarts, -14400},
    };
    // The row order is the point. The second row lies one second before the summer span and forces
    // a new one; the third, a millisecond before the change, is answered from that winter span;
    // the fourth forces summer again, which then serves the fifth. The 1883 row expects 4 h 56 min
    // 2 s west: 14400 + 3360 + 2 = 17762.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.timeIntervalSince1970()));
        EXPECT_EQ(zone->secondsFromGMTForDate(c.at), c.offset);
    }
    // Goes from a span inside 1988 to one holding 2016 and back, so the third question must not be
    // answered with the offset left by the second.
    auto shanghai = NSTimeZone::timeZoneWithName("Asia/Shanghai");
    EXPECT_EQ(shanghai->secondsFromGMTForDate(wallClock(1988, 7, 1)), 32400);
    EXPECT_EQ(shanghai->secondsFromGMTForDate(wallClock(2016, 7, 1)), 28800);
    EXPECT_EQ(shanghai->secondsFromGMTForDate(wallClock(1988, 7, 2)), 32400);
}

TEST_F(TimeZoneTest, UnknownNamesGiveNothing) {
    // The empty name is turned away before ICU is asked. The name with a trailing space fails
    // because names are not trimmed, and "GMT+99" because its hours are out of range. Misses are
    // not stored in the zone table.
    for (const char* name : {"", "Nowhere/Atlantis", "Asia/Shanghai ", "GMT+99", "Etc/Unknown"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(NSTimeZone::timeZoneWithName(name), nullptr);
    }
}

TEST_F(TimeZoneTest, FixedOffsetsAreNamedByTheirOffset) {
    struct Case {
        long seconds;
        const char* name;
    };
    // The sign is written apart from the magnitude, so -19800 becomes 5 h 30 min after a minus.
    // 3630 is 1 h 0 min 30 s, and its leftover seconds add a third pair of digits. 64800 is 18
    // hours, the last offset accepted on either side.
    const Case cases[] = {
        {0, "GMT"}, {28800, "GMT+0800"}, {-19800, "GMT-0530"}, {64800, "GMT+1800"}, {-64800, "GMT-1800"}, {3630, "GMT+010030"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        auto zone = NSTimeZone::timeZoneForSecondsFromGMT(c.seconds);
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->name(), c.name);
        EXPECT_EQ(zone->secondsFromGMTForDate(wallClock(2016, 7, 1)), c.seconds);
        EXPECT_EQ(zone->secondsFromGMT(), c.seconds);
    }
    EXPECT_EQ(NSTimeZone::timeZoneForSecondsFromGMT(64801), nullptr);
    EXPECT_EQ(NSTimeZone::timeZoneForSecondsFromGMT(-64801), nullptr);

    // Offset names read back as the same fixed zone.
    auto named = NSTimeZone::timeZoneWithName("GMT+8");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->name(), "GMT+0800");
    // A fixed zone has no summer time: Asia/Shanghai gives 32400 for this same instant.
    EXPECT_EQ(named->secondsFromGMTForDate(wallClock(1988, 7, 1)), 28800);
    // These are two separate objects, since timeZoneForSecondsFromGMT builds a new one at each
    // call; they are equal because their names match.
    EXPECT_TRUE(named->isEqual(NSTimeZone::timeZoneForSecondsFromGMT(28800).get()));
    EXPECT_FALSE(named->isEqual(NSTimeZone::timeZoneWithName("Asia/Shanghai").get()));
}

TEST_F(TimeZoneTest, DeviceZoneComesFromTheSettingsAtEachCall) {
    // Needs the settings to name Asia/Shanghai when the test starts.
    EXPECT_EQ(NSTimeZone::defaultTimeZone()->name(), "Asia/Shanghai");
    EXPECT_EQ(NSTimeZone::localTimeZone()->name(), "Asia/Shanghai");
    EXPECT_EQ(NSTimeZone::systemTimeZone()->secondsFromGMT(), 28800);

    platform::settings().timeZoneName = "America/New_York";
    EXPECT_EQ(NSTimeZone::localTimeZone()->name(), "America/New_York");
    EXPECT_EQ(NSTimeZone::systemTimeZone()->secondsFromGMTForDate(wallClock(2016, 1, 15)), -18000);

    // Only the zone's name reaches the settings, not the object, so the next lookup has to read
    // "GMT-0530" back into the same offset.
    NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(-19800));
    EXPECT_EQ(platform::settings().timeZoneName, "GMT-0530");
    EXPECT_EQ(NSTimeZone::defaultTimeZone()->secondsFromGMT(), -19800);

    // A setting the zone database does not know falls back to GMT instead of failing.
    platform::settings().timeZoneName = "Mars/Olympus_Mons";
    EXPECT_EQ(NSTimeZone::defaultTimeZone()->name(), "GMT");
}

TEST_F(TimeZoneTest, InstantsThatAreNoNumberReadAsStandardTime) {
    auto zone = NSTimeZone::timeZoneWithName("America/New_York");
    // NaN is caught before the remembered span is consulted. The offset is then the zone's raw
    // one, -18000 for New York, and the daylight saving part stays 0.
    const NSDate bad = NSDate::dateWithTimeIntervalSince1970(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(zone->secondsFromGMTForDate(bad), -18000);
    EXPECT_FALSE(zone->isDaylightSavingTimeForDate(bad));
}

TEST_F(TimeZoneTest, LocalesByIdentifier) {
    struct Case {
        std::shared_ptr<NSLocale> locale;
        const char* identifier;
        const char* language;
        const char* country;
    };
    // The currentLocale row is evaluated here, before the setting changes below, so it expects the
    // starting "zh_CN".
    const Case cases[] = {
        {NSLocale::currentLocale(), "zh_CN", "zh", "CN"},
        {NSLocale::localeWithLocaleIdentifier("en_US_POSIX"), "en_US_POSIX", "en", "US"},
        {NSLocale::localeWithLocaleIdentifier("zh-Hans_CN"), "zh-Hans_CN", "zh", "CN"},
        {NSLocale::systemLocale(), "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        ASSERT_NE(c.locale, nullptr);
        EXPECT_EQ(c.locale->localeIdentifier(), c.identifier);
        EXPECT_EQ(c.locale->languageCode(), c.language);
        EXPECT_EQ(c.locale->countryCode(), c.country);
    }
    // Locales already handed out keep their identifier; only a new call to currentLocale sees the
    // change.
    platform::settings().localeIdentifier = "en_US";
    EXPECT_EQ(NSLocale::currentLocale()->localeIdentifier(), "en_US");
    EXPECT_TRUE(NSLocale::currentLocale()->isEqual(NSLocale::localeWithLocaleIdentifier("en_US").get()));
}

}  // namespace
