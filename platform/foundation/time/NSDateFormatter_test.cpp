/*
 * Tests date formatters by sending instants to text and text to instants, with wallClock as the
 * independent source of the expected moments. Fixed tables pin exact results for patterns,
 * literals, offsets and names. Two larger grids hold no expected values and compare a formatter
 * with a second one whose pattern carries an extra marker, which sends it down ICU's own route.
 * The remaining tests cover state: setters called after use, device settings, the shared cache and
 * use from several threads. wallClock reads its fields at UTC+8 unless a last argument gives
 * another offset in hours, so its default agrees with Asia/Shanghai for the 2016 dates used
 * throughout.
 */
#include "platform/foundation/time/NSDateFormatter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <limits>
#include <thread>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/foundation/time/NSCalendar.h"
#include "platform/foundation/time/NSLocale.h"
#include "platform/foundation/time/NSTimeZone.h"
#include "tests/support/Dates.h"
#include "tests/support/PlatformTest.h"

namespace {

using kelotest::wallClock;

// The tests rely on starting with a device zone of Asia/Shanghai and a device locale of zh_CN. Two
// of them change timeZoneName and do not put it back themselves, so that start has to be set up
// anew for each test.
class DateFormatterTest : public kelotest::PlatformTest {
protected:
    // Overrides both the zone and the locale that the constructor took from the settings, so a
    // test using this helper gives the same result whatever the device zone is. Each call makes a
    // new formatter, never a cached one, so a test may change it freely.
    static std::shared_ptr<NSDateFormatter> formatter(const std::string& pattern, const char* zone = "Asia/Shanghai",
                                                      const char* locale = "zh_CN") {
        auto f = std::make_shared<NSDateFormatter>();
        f->setDateFormat(pattern);
        f->setTimeZone(NSTimeZone::timeZoneWithName(zone));
        f->setLocale(NSLocale::localeWithLocaleIdentifier(locale));
        return f;
    }
};

// 2016-03-07 08:30:05 China Standard Time, a Monday.
const NSDate kMorning = wallClock(2016, 3, 7, 8, 30, 5);

// Runs each row both ways: the date must print as text, and that text must parse to readBack.
// Fields the pattern lacks fall back to the start of 1970, so "HH:mm" turns 2016-03-07 08:30:05
// into "08:30" and then into 1970-01-01 08:30:00.
TEST_F(DateFormatterTest, PatternsFormatAndReadBack) {
    struct Case {
        const char* pattern;
        NSDate date;
        const char* zone;
        const char* text;
        NSDate readBack;  // what the text parses to: the date less what the pattern leaves out
    };
    // Digits in a pattern are literal text, not fields. "HH:mm:00.000" therefore prints
    // "08:30:00.000" although the instant has 5 seconds, and reading it back loses those 5
    // seconds.
    const Case cases[] = {
        {"yyyyMMddHHmmss", kMorning, "Asia/Shanghai", "20160307083005", kMorning},
        {"yyyyMMddHHmmss", kMorning, "UTC", "20160307003005", kMorning},
        {"yyyyMMdd", kMorning, "Asia/Shanghai", "20160307", wallClock(2016, 3, 7)},
        {"HH:mm", kMorning, "Asia/Shanghai", "08:30", wallClock(1970, 1, 1, 8, 30)},
        {"M月d日", kMorning, "Asia/Shanghai", "3月7日", wallClock(1970, 3, 7)},
        {"MM月dd日", kMorning, "Asia/Shanghai", "03月07日", wallClock(1970, 3, 7)},
        {"yyyy年M月d日", kMorning, "Asia/Shanghai", "2016年3月7日", wallClock(2016, 3, 7)},
        {"yyyy年MM月dd日  HH:mm", kMorning, "Asia/Shanghai", "2016年03月07日  08:30", wallClock(2016, 3, 7, 8, 30)},
        {"yyyy-MM-dd HH:mm:ss", kMorning, "Asia/Shanghai", "2016-03-07 08:30:05", kMorning},
        {"yyyy-MM-dd HH:mm:ss", kMorning, "America/New_York", "2016-03-06 19:30:05", kMorning},
        {"yyyy-MM-dd HH:mm", kMorning, "Asia/Shanghai", "2016-03-07 08:30", wallClock(2016, 3, 7, 8, 30)},
        {"yyyy-MM-dd HH:mm:ss.000", kMorning, "Asia/Shanghai", "2016-03-07 08:30:05.000", kMorning},
        {"yyyy-MM-dd HH:mm:00.000", kMorning, "Asia/Shanghai", "2016-03-07 08:30:00.000", wallClock(2016, 3, 7, 8, 30)},
        {"yyyy-MM-dd 00:00:00.000", kMorning, "Asia/Shanghai", "2016-03-07 00:00:00.000", wallClock(2016, 3, 7)},
        {"yy/MM/dd", kMorning, "Asia/Shanghai", "16/03/07", wallClock(2016, 3, 7)},
        {"MM-dd HH:mm", kMorning, "Asia/Shanghai", "03-07 08:30", wallClock(1970, 3, 7, 8, 30)},
        {"yyyy", kMorning, "Asia/Shanghai", "2016", wallClock(2016, 1, 1)},
        {"最新刷新：yyyy-MM-dd HH:mm", kMorning, "Asia/Shanghai", "最新刷新：2016-03-07 08:30",
         wallClock(2016, 3, 7, 8, 30)},
        {"屏蔽时间 yyyy年MM月dd日 HH:mm", kMorning, "Asia/Shanghai", "屏蔽时间 2016年03月07日 08:30",
         wallClock(2016, 3, 7, 8, 30)},
        {"MM月dd日 HH:mm订单已取消", kMorning, "Asia/Shanghai", "03月07日 08:30订单已取消",
         wallClock(1970, 3, 7, 8, 30)},
        {"MM月dd日 HH:mm， 您取消了订单", kMorning, "Asia/Shanghai", "03月07日 08:30， 您取消了订单",
         wallClock(1970, 3, 7, 8, 30)},
        // The last second of a year and the first of the next, across the zone's midnight.
        {"yyyy-MM-dd HH:mm:ss", wallClock(2015, 12, 31, 23, 59, 59), "Asia/Shanghai", "2015-12-31 23:59:59",
         wallClock(2015, 12, 31, 23, 59, 59)},
        {"yyyy-MM-dd HH:mm:ss", wallClock(2016, 1, 1), "Asia/Shanghai", "2016-01-01 00:00:00", wallClock(2016, 1, 1)},
        {"yyyyMMddHHmmss", wallClock(2016, 2, 29, 12), "Asia/Shanghai", "20160229120000", wallClock(2016, 2, 29, 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.zone);
        auto f = formatter(c.pattern, c.zone);
        EXPECT_EQ(f->stringFromDate(c.date), c.text);
        auto back = f->dateFromString(c.text);
        // Stops the test here on a failed parse, because the lines below dereference the optional.
        ASSERT_TRUE(back.has_value());
        // Patterns without a year read back in 1970 by the zone's calendar.
        const NSDate expected = std::string(c.zone) == "Asia/Shanghai" ? c.readBack : c.date;
        // readBack is written in Shanghai time, so rows in other zones are compared with the full
        // date instead. A new row outside Asia/Shanghai must therefore use a pattern that keeps
        // every field down to the second, or this check fails.
        EXPECT_EQ(back->timeIntervalSince1970(), expected.timeIntervalSince1970());
    }
}

// Each row breaks one rule of strict reading: too few or too many digits, a day the month lacks,
// an hour of 24, a wrong or cut literal, trailing text, a missing offset or bytes that are not
// UTF-8. A lenient reader would roll 2016-02-30 over to 1 March; here it has to give nullopt.
TEST_F(DateFormatterTest, TextThatDoesNotMatchTheWholePatternReadsAsNothing) {
    struct Case {
        const char* pattern;
        const char* text;
    };
    // The ".000" row fails because those zeros are literal: "05.123" does not contain the text
    // ".000", and no field is there to take the milliseconds.
    const Case cases[] = {
        {"yyyyMMddHHmmss", "2016030708300"},      // a digit short
        {"yyyyMMddHHmmss", "201603070830051"},    // a digit over
        {"yyyyMMddHHmmss", "2016-03-07 08:30:05"},
        {"yyyyMMddHHmmss", ""},
        {"yyyyMMddHHmmss", "abc"},
        {"yyyy-MM-dd", "2016-02-30"},             // no such day
        {"yyyy-MM-dd", "2015-02-29"},             // not a leap year
        {"yyyy-MM-dd", "2016-13-01"},
        {"yyyy-MM-dd", "2016/03/07"},
        {"yyyy-MM-dd", "2016-03-07x"},
        {"yyyy-MM-dd", "2016-03-07 "},
        {"HH:mm", "24:00"},
        {"HH:mm", "08:60"},
        {"M月d日", "3月7号"},
        {"M月d日", "3月7"},
        {"最新刷新：yyyy-MM-dd HH:mm", "最近刷新：2016-03-07 08:30"},
        {"最新刷新：yyyy-MM-dd HH:mm", "2016-03-07 08:30"},
        {"MM月dd日 HH:mm订单已取消", "03月07日 08:30订单已"},
        {"yyyy-MM-dd HH:mm:ss.000", "2016-03-07 08:30:05.123"},
        {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "2016-03-07T08:30:05"},  // zone missing
        {"yyyy-MM-dd", "\xff\xfe"},                             // not UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " <- " + c.text);
        EXPECT_FALSE(formatter(c.pattern)->dateFromString(c.text).has_value());
    }
}

// Patterns made only of abutting digit fields are read by a quicker route; a literal in front
// sends the same fields down ICU's own route, and both must agree on every text.
TEST_F(DateFormatterTest, DigitRunsReadTheSameByBothRoutes) {
    struct Case {
        const char* pattern;
        const char* text;
        std::optional<NSDate> date;
    };
    // "2016030708300x" and "-2016030708300" are both 14 characters long, just as the pattern asks,
    // so a check of length alone would let them through. Every character has to be a digit.
    const Case cases[] = {
        {"yyyyMMddHHmmss", "20160307083005", kMorning},
        {"yyyyMMddHHmmss", "20160229235959", wallClock(2016, 2, 29, 23, 59, 59)},
        {"yyyyMMddHHmmss", "20160230120000", std::nullopt},
        {"yyyyMMddHHmmss", "20150229120000", std::nullopt},
        {"yyyyMMddHHmmss", "20161301000000", std::nullopt},
        {"yyyyMMddHHmmss", "20160307240000", std::nullopt},
        {"yyyyMMddHHmmss", "20160307086000", std::nullopt},
        {"yyyyMMddHHmmss", "2016030708300", std::nullopt},
        {"yyyyMMddHHmmss", "2016030708300x", std::nullopt},
        {"yyyyMMddHHmmss", "-2016030708300", std::nullopt},
        {"yyyyMMdd", "20160307", wallClock(2016, 3, 7)},
        {"yyyyMMdd", "00000000", std::nullopt},
        {"yyMMdd", "160307", wallClock(2016, 3, 7)},
        {"HHmm", "0830", wallClock(1970, 1, 1, 8, 30)},
        {"HHmm", "2400", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " <- " + c.text);
        // Compares optionals, so a row with nullopt demands a failed parse and a row with a date
        // demands exactly that instant.
        EXPECT_EQ(formatter(c.pattern)->dateFromString(c.text), c.date);
        // The quoted '@' is put in front of the pattern and the same character in front of the
        // text, which leaves the fields and their digits unchanged. Only the route differs, so a
        // failure on one of these two lines alone shows which route is wrong.
        EXPECT_EQ(formatter(std::string("'@'") + c.pattern)->dateFromString(std::string("@") + c.text), c.date);
    }
}

// Covers offsets in both directions. In printing, one to three Z letters give "+0800" and five
// give "+08:00", and for UTC the five-letter form shrinks to a bare "Z" while the short form stays
// "+0000".
TEST_F(DateFormatterTest, Iso8601UnderThePosixLocale) {
    const NSDate date = wallClock(2016, 3, 7, 8, 30, 5);
    struct Format {
        const char* pattern;
        const char* zone;
        const char* text;
    };
    const Format formats[] = {
        {"yyyy-MM-dd'T'HH:mm:ssZZZ", "Asia/Shanghai", "2016-03-07T08:30:05+0800"},
        {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "Asia/Shanghai", "2016-03-07T08:30:05+08:00"},
        {"yyyy-MM-dd'T'HH:mm:ssZ", "UTC", "2016-03-07T00:30:05+0000"},
        {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "UTC", "2016-03-07T00:30:05Z"},
        {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "America/New_York", "2016-03-06T19:30:05-05:00"},
    };
    for (const auto& c : formats) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.zone);
        EXPECT_EQ(formatter(c.pattern, c.zone, "en_US_POSIX")->stringFromDate(date), c.text);
    }
    // The description is in UTC whatever the device zone, so 08:30:05 at +08:00 appears as
    // 00:30:05 +0000.
    EXPECT_EQ(platform::dateDescription(date), "2016-03-07 00:30:05 +0000");

    // The same instant however the offset is written, with or without its colon, whatever
    // zone the reading formatter is in.
    const char* texts[] = {
        "2016-03-07T08:30:05+0800", "2016-03-07T08:30:05+08:00", "2016-03-07T00:30:05Z",
        "2016-03-07T00:30:05+0000", "2016-03-06T19:30:05-0500",  "2016-03-06T19:30:05-05:00",
    };
    // Crosses two patterns, two reader zones and six texts, 24 parses that must all give one
    // instant. An offset in the text has to win over the reader's own zone: "19:30:05-0500" on 6
    // March is 00:30:05 UTC on 7 March, even for a reader in Shanghai.
    for (const char* pattern : {"yyyy-MM-dd'T'HH:mm:ssZZZ", "yyyy-MM-dd'T'HH:mm:ssZZZZZ"}) {
        for (const char* zone : {"Asia/Shanghai", "UTC"}) {
            auto reader = formatter(pattern, zone, "en_US_POSIX");
            for (const char* text : texts) {
                SCOPED_TRACE(std::string(pattern) + " in " + zone + " <- " + text);
                auto parsed = reader->dateFromString(text);
                ASSERT_TRUE(parsed.has_value());
                EXPECT_EQ(parsed->timeIntervalSince1970(), date.timeIntervalSince1970());
            }
        }
    }
}

// Separates what is fixed when a formatter is made from what is looked up again on each call. The
// free functions in platform take up a changed zone at once, while an existing NSDateFormatter
// does not.
TEST_F(DateFormatterTest, DeviceZoneAndLocaleComeFromTheSettings) {
    NSDateFormatter shanghai;
    shanghai.setDateFormat("yyyyMMddHHmmss");
    EXPECT_EQ(shanghai.timeZone()->name(), "Asia/Shanghai");
    EXPECT_EQ(shanghai.locale()->localeIdentifier(), "zh_CN");
    EXPECT_EQ(shanghai.stringFromDate(kMorning), "20160307083005");
    EXPECT_EQ(platform::stringFromDate(kMorning, "yyyyMMddHHmmss"), "20160307083005");
    EXPECT_EQ(platform::dateFromString("20160307083005", "yyyyMMddHHmmss"), kMorning);

    // London is still on UTC in early March, so 08:30:05 in Shanghai becomes 00:30:05.
    platform::settings().timeZoneName = "Europe/London";
    NSDateFormatter london;
    london.setDateFormat("yyyyMMddHHmmss");
    EXPECT_EQ(london.stringFromDate(kMorning), "20160307003005");
    EXPECT_EQ(platform::stringFromDate(kMorning, "yyyyMMddHHmmss"), "20160307003005");
    EXPECT_EQ(platform::dateFromString("20160307003005", "yyyyMMddHHmmss"), kMorning);
    // A formatter made earlier keeps the zone it was made with.
    EXPECT_EQ(shanghai.stringFromDate(kMorning), "20160307083005");
}

// The first and last seconds of a day are included because a weekday worked out in UTC would be
// wrong there: Sunday 6 March 00:00 in Shanghai is still Saturday 16:00 in UTC.
TEST_F(DateFormatterTest, WeekdayAndDayPeriodNamesFollowTheLocale) {
    struct Case {
        NSDate date;
        const char* longName;
        const char* shortName;
        const char* english;
    };
    // 6 to 12 March 2016, Sunday to Saturday, each at its first and last second.
    const Case cases[] = {
        {wallClock(2016, 3, 6), "星期日", "周日", "Sun"},
        {wallClock(2016, 3, 6, 23, 59, 59), "星期日", "周日", "Sun"},
        {wallClock(2016, 3, 7), "星期一", "周一", "Mon"},
        {wallClock(2016, 3, 8, 12), "星期二", "周二", "Tue"},
        {wallClock(2016, 3, 9, 12), "星期三", "周三", "Wed"},
        {wallClock(2016, 3, 10, 12), "星期四", "周四", "Thu"},
        {wallClock(2016, 3, 11, 12), "星期五", "周五", "Fri"},
        {wallClock(2016, 3, 12, 23, 59, 59), "星期六", "周六", "Sat"},
    };
    auto longNames = formatter("EEEE");
    auto shortNames = formatter("EEE");
    auto english = formatter("EEE", "Asia/Shanghai", "en_US_POSIX");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.longName);
        EXPECT_EQ(longNames->stringFromDate(c.date), c.longName);
        EXPECT_EQ(shortNames->stringFromDate(c.date), c.shortName);
        EXPECT_EQ(english->stringFromDate(c.date), c.english);
    }
    // 15:05 prints as 3:05 under the 12-hour letter h, so only the day-period text tells it from
    // the morning, and that text comes from the locale.
    EXPECT_EQ(formatter("a h:mm")->stringFromDate(wallClock(2016, 3, 7, 15, 5)), "下午 3:05");
    EXPECT_EQ(formatter("a h:mm", "Asia/Shanghai", "en_US_POSIX")->stringFromDate(wallClock(2016, 3, 7, 15, 5)),
              "PM 3:05");
}

TEST_F(DateFormatterTest, LiteralTextIsPrintedAsWritten) {
    struct Case {
        const char* pattern;
        const char* text;
    };
    // In "HH 'mm" the open quote makes mm plain text, so the minutes never appear. In "''HH''"
    // each doubled quote prints one quote and opens no quoted stretch, so HH remains a field.
    const Case cases[] = {
        {"'at' HH:mm", "at 08:30"},
        {"HH 'o''clock'", "08 o'clock"},
        {"''HH''", "'08'"},
        {"HH 'mm", "08 mm"},                    // an unclosed quote runs to the end
        {"yyyy-MM-ddTHH:mm", "2016-03-07T08:30"},  // a letter that names no field
        {"HH时mm分", "08时30分"},
        {"yyyy.MM.dd", "2016.03.07"},
        {"HH:mm:ss 🚗", "08:30:05 🚗"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        auto f = formatter(c.pattern);
        EXPECT_EQ(f->stringFromDate(kMorning), c.text);
        // Checks only that the printed text is accepted again, not which instant it gives, since
        // many of these patterns carry no date.
        EXPECT_TRUE(f->dateFromString(c.text).has_value());
    }
}

// Patterns of numeric Gregorian fields are printed without ICU; whatever route a formatter
// takes, it prints what ICU prints. ICU's own answer comes from the same pattern with a
// millisecond field after a marker, which no quicker route takes.
TEST_F(DateFormatterTest, NumericPatternsPrintWhatIcuPrints) {
    // A pattern without a year first: what it shows of a locale must not let a later pattern
    // print Gregorian years where the locale has others.
    const char* patterns[] = {"HH:mm", "yyyyMMddHHmmss", "yyyy-MM-dd HH:mm:ss.SSS", "yyyy-MM-dd HH:mm:ss", "yy/M/d H:m:s", "M月d日", "yyyy年MM月dd日 HH:mm",
                              "HH:mm:ss 🚗"};
    // The zones are picked for awkward offsets: Kolkata is 5 hours 30 minutes ahead of UTC, and
    // Lord Howe moves its clock by only 30 minutes for summer time. Arithmetic in whole hours
    // would pass for Shanghai and fail here.
    const char* zones[] = {"Asia/Shanghai", "America/New_York", "Asia/Kolkata", "Australia/Lord_Howe", "UTC"};
    const char* locales[] = {"zh_CN", "en_US_POSIX", "th_TH", "ar_EG"};  // Buddhist years, Arabic digits
    // Several instants catch rounding in the wrong direction. Half a second before 1970 must show
    // 23:59:59 on 31 December 1969 in UTC, where cutting toward zero would show midnight, and
    // 59.999 seconds on 29 February must not round up into March.
    const NSDate instants[] = {
        kMorning,
        wallClock(2016, 3, 13, 1, 59, 59, -5),  // New York: the second before summer time
        wallClock(2016, 3, 13, 2, 0, 0, -5),    // and the one it starts with
        wallClock(2016, 11, 6, 1, 59, 59, -4),  // the last second of summer time
        wallClock(2016, 2, 29, 23, 59, 59.999),
        wallClock(1999, 12, 31, 23, 59, 59.5, 0),
        wallClock(1988, 7, 1, 12),              // China's summer time
        NSDate::dateWithTimeIntervalSince1970(-0.5),
        wallClock(1600, 1, 1, 0, 0, 0, 0),
        wallClock(1599, 12, 31, 23, 59, 59, 0),  // before the range printed here
        wallClock(9999, 12, 31, 23, 59, 59, 0),
        wallClock(10000, 1, 1, 12, 0, 0, 0),
    };
    // The loops nest as locale, zone, pattern, so the yearless "HH:mm" comes before the patterns
    // with years in each locale and zone. Moving the pattern loop outward or reordering the list
    // would lose that check.
    for (const char* locale : locales) {
        for (const char* zone : zones) {
            for (const char* pattern : patterns) {
                auto f = formatter(pattern, zone, locale);
                // For "HH:mm" this pattern is "HH:mm'|'SSS" and prints "08:30|000" under zh_CN.
                // Cutting at the last '|' leaves "08:30", the text to compare with.
                auto icu = formatter(std::string(pattern) + "'|'SSS", zone, locale);
                for (const NSDate& at : instants) {
                    SCOPED_TRACE(std::string(pattern) + " " + zone + " " + locale + " " +
                                 std::to_string(at.timeIntervalSince1970()));
                    const std::string expected = icu->stringFromDate(at);
                    // Without this guard, an empty answer from both formatters would count as
                    // agreement, because cutting an empty text at npos leaves it empty.
                    ASSERT_NE(expected.rfind('|'), std::string::npos);
                    EXPECT_EQ(f->stringFromDate(at), expected.substr(0, expected.rfind('|')));
                }
            }
        }
    }
    // A calendar set on the formatter is followed by either route.
    auto f = formatter("yyyyMMdd");
    // Formats once before the calendar changes, so that the formatter has already settled on a way
    // of printing and must give it up. The Buddhist year is the Gregorian one plus 543: 2016
    // becomes 2559.
    EXPECT_EQ(f->stringFromDate(kMorning), "20160307");
    f->setCalendar(NSCalendar::calendarWithIdentifier(NSCalendarIdentifierBuddhist));
    EXPECT_EQ(f->stringFromDate(kMorning), "25590307");
}

// Texts of a pattern of numeric fields are read by the numeric route where the text is plain;
// whatever route a text takes, it reads as ICU reads it (ICU's own answer through the same
// pattern with a marker after it, which no quicker route takes): hours a zone skips or repeats,
// fields out of range or short, the ends of the years read here, text left over.
TEST_F(DateFormatterTest, NumericTextsReadWhatIcuReads) {
    struct Case {
        const char* pattern;
        std::vector<const char*> texts;
    };
    // Some texts are special in one zone only. 2016-03-13 02:30 is skipped and 2016-11-06 01:30
    // comes twice in New York; 2016-10-02 02:15 is skipped and 2016-04-03 01:45 comes twice on
    // Lord Howe. Since each text is read in all four zones, it is an ordinary time in the others.
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm:ss",
         {"2016-03-07 08:30:05", "2016-03-13 02:30:00", "2016-11-06 01:30:00", "2016-03-12 02:30:00", "2016-10-02 02:15:00",
          "2016-04-03 01:45:00", "1988-07-01 12:00:00", "2016-02-29 23:59:59", "2015-02-29 12:00:00", "2016-13-01 00:00:00",
          "2016-00-10 00:00:00", "2016-03-07 24:00:00", "2016-03-07 23:60:00", "2016-03-07 23:59:60", "2016-3-07 08:30:05",
          "2016-03-07 08:30:05x", "2016-03-07", "1600-01-01 00:00:00", "1599-12-31 23:59:59", "9999-12-31 23:59:59",
          "1970-01-01 07:59:59"}},
        {"yyyy-MM-dd HH:mm:ss.SSS", {"2016-03-07 08:30:05.123", "2016-03-07 08:30:05.000", "2016-03-07 08:30:05.12", "2016-03-07 08:30:05.1234"}},
        {"yyyyMMddHHmmss", {"20160307083005", "20160313023000", "20160230120000", "2016030708300"}},
        {"yyyy年MM月dd日", {"2016年03月07日", "2016年3月7日", "2016年02月30日"}},
        {"dd/MM/yyyy HH:mm", {"07/03/2016 08:30", "31/12/1999 23:59"}},
        {"HH:mm", {"08:30"}},
    };
    for (const char* zone : {"Asia/Shanghai", "America/New_York", "Australia/Lord_Howe", "UTC"}) {
        for (const Case& c : cases) {
            auto f = formatter(c.pattern, zone);
            auto icu = formatter(std::string(c.pattern) + "'|'", zone);
            for (const char* text : c.texts) {
                SCOPED_TRACE(std::string(c.pattern) + " <- " + text + " in " + zone);
                // Two nullopt results also count as equal, so this line shows agreement and not
                // that a text was read. The check after the loops ties the numeric route to a
                // known instant, with .250 adding a quarter of a second.
                EXPECT_EQ(f->dateFromString(text), icu->dateFromString(std::string(text) + "|"));
            }
        }
    }
    EXPECT_EQ(formatter("yyyy-MM-dd HH:mm:ss.SSS")->dateFromString("2016-03-07 08:30:05.250"), wallClock(2016, 3, 7, 8, 30, 5.25));
}

// Formats before each group of changes, so that a formatter which went on using its earlier ICU
// state would show the old zone, pattern or locale.
TEST_F(DateFormatterTest, ChangesAfterUseTakeEffect) {
    auto f = formatter("yyyy-MM-dd HH:mm");
    EXPECT_EQ(f->stringFromDate(kMorning), "2016-03-07 08:30");
    f->setTimeZone(NSTimeZone::timeZoneWithName("UTC"));
    EXPECT_EQ(f->stringFromDate(kMorning), "2016-03-07 00:30");
    EXPECT_EQ(f->dateFromString("2016-03-07 00:30"), wallClock(2016, 3, 7, 8, 30));
    f->setDateFormat("EEE HH:mm");
    EXPECT_EQ(f->dateFormat(), "EEE HH:mm");
    EXPECT_EQ(f->stringFromDate(kMorning), "周一 00:30");
    f->setLocale(NSLocale::localeWithLocaleIdentifier("en_US_POSIX"));
    EXPECT_EQ(f->stringFromDate(kMorning), "Mon 00:30");
    // Clearing both returns to the device's Asia/Shanghai and zh_CN, while the pattern "EEE HH:mm"
    // stays: the English name and 00:30 turn back into 周一 and 08:30.
    f->setTimeZone(nullptr);
    f->setLocale(nullptr);
    EXPECT_EQ(f->stringFromDate(kMorning), "周一 08:30");
}

TEST_F(DateFormatterTest, CalendarIsCopiedAndFollowsTheFormattersZone) {
    auto f = formatter("yyyy-MM-dd", "UTC");
    auto calendar = f->calendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->calendarIdentifier(), NSCalendarIdentifierGregorian);
    EXPECT_EQ(calendar->timeZone()->name(), "UTC");

    auto buddhist = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierBuddhist);
    f->setCalendar(buddhist);
    EXPECT_EQ(f->stringFromDate(kMorning), "2559-03-07");
    // The formatter kept its own copy.
    buddhist->setTimeZone(NSTimeZone::timeZoneWithName("Pacific/Kiritimati"));
    // 23:00 UTC on 7 March is already 13:00 on 8 March in Kiritimati, 14 hours ahead. Printing
    // 03-07 shows that the change to the caller's calendar did not get through and that the
    // formatter's UTC still rules.
    EXPECT_EQ(f->stringFromDate(wallClock(2016, 3, 7, 23, 0, 0, 0)), "2559-03-07");
    EXPECT_EQ(f->calendar()->calendarIdentifier(), NSCalendarIdentifierBuddhist);
    f->setCalendar(nullptr);
    EXPECT_EQ(f->stringFromDate(kMorning), "2016-03-07");
}

// With no pattern even the empty text reads as nullopt, although it matches in full. The pattern
// "yyyy" is set before the last two checks so that their empty output can come only from the NaN
// or infinite instant.
TEST_F(DateFormatterTest, NothingToFormatGivesEmptyText) {
    NSDateFormatter f;
    EXPECT_EQ(f.stringFromDate(kMorning), "");
    EXPECT_FALSE(f.dateFromString("").has_value());
    EXPECT_FALSE(f.dateFromString("2016").has_value());
    f.setDateFormat("yyyy");
    EXPECT_EQ(f.stringFromDate(NSDate::dateWithTimeIntervalSince1970(std::numeric_limits<double>::quiet_NaN())), "");
    EXPECT_EQ(f.stringFromDate(NSDate::dateWithTimeIntervalSince1970(std::numeric_limits<double>::infinity())), "");
}

// Two digits leave the century open, and putting a fixed 19 or 20 in front would fail one of these
// rows: 16 has to be 2016 and 99 has to be 1999.
TEST_F(DateFormatterTest, TwoDigitYearsFallNearTheProcessClock) {
    auto f = formatter("yy/MM/dd");
    EXPECT_EQ(f->dateFromString("16/03/07"), wallClock(2016, 3, 7));
    EXPECT_EQ(f->dateFromString("99/12/31"), wallClock(1999, 12, 31));
}

// Comparing the returned pointers tests identity, not equal settings: the same pattern, zone and
// locale must give the very same object.
TEST_F(DateFormatterTest, SharedFormattersAreKeptPerPatternZoneAndLocale) {
    auto first = platform::cachedDateFormatter("yyyyMMddHHmmss");
    EXPECT_EQ(platform::cachedDateFormatter("yyyyMMddHHmmss"), first);
    EXPECT_NE(platform::cachedDateFormatter("yyyyMMdd"), first);

    auto posix = platform::cachedDateFormatter("yyyyMMddHHmmss", NSLocale::localeWithLocaleIdentifier("en_US_POSIX"));
    EXPECT_NE(posix, first);
    EXPECT_EQ(posix->locale()->localeIdentifier(), "en_US_POSIX");
    EXPECT_EQ(posix->timeZone()->name(), "Asia/Shanghai");
    // A null locale stands for the device's locale, as the zh_CN check below confirms.
    auto utc = platform::cachedDateFormatter("yyyyMMddHHmmss", nullptr, NSTimeZone::timeZoneWithName("UTC"));
    EXPECT_EQ(utc->stringFromDate(kMorning), "20160307003005");
    EXPECT_EQ(utc->locale()->localeIdentifier(), "zh_CN");

    platform::settings().timeZoneName = "UTC";
    auto afterChange = platform::cachedDateFormatter("yyyyMMddHHmmss");
    EXPECT_NE(afterChange, first);
    // The default zone is now UTC, and asking without a zone finds the formatter made earlier for
    // an explicit UTC. The cache must therefore key on the zone in force, not on whether one was
    // passed.
    EXPECT_EQ(afterChange, utc);
    // The caller's pointer outlives the settings change, and its formatter goes on printing
    // Shanghai time.
    EXPECT_EQ(first->stringFromDate(kMorning), "20160307083005");

    // Many patterns stay correct when the table has to let old entries go.
    for (int i = 0; i < 200; ++i) {
        const std::string pattern = "'" + std::to_string(i) + "' yyyy";
        EXPECT_EQ(platform::stringFromDate(kMorning, pattern), std::to_string(i) + " 2016");
    }
    // Whether this entry survived the 200 patterns or is built again, it must use the device zone
    // in force now, so the hour is 00 and not 08.
    EXPECT_EQ(platform::cachedDateFormatter("yyyyMMddHHmmss")->stringFromDate(kMorning), "20160307003005");
}

// One shared formatter serves threads that format and parse different instants at once.
TEST_F(DateFormatterTest, SharedFormatterServesManyThreads) {
    auto shared = platform::cachedDateFormatter("yyyy-MM-dd HH:mm:ss");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run. The shared
        // formatter and the counter are captured by reference, which holds because both outlive
        // the joins.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Years 2000, 2005, 2010 and 2015 and seconds 0 to 3 differ by thread, so a result
                // that leaks from one thread into another shows up as wrong. Days stop at 28 to
                // exist in every month, and these years lie after China's last summer time, so the
                // fixed +8 of wallClock fits the device zone.
                const NSDate date = wallClock(2000 + t * 5, 1 + i % 12, 1 + i % 28, i % 24, i % 60, t);
                char expected[32];
                std::snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d", 2000 + t * 5, 1 + i % 12,
                              1 + i % 28, i % 24, i % 60, t);
                // A failed parse counts as wrong too, since an empty optional is unequal to every
                // date. The text to match comes from snprintf, so the formatter is not checked
                // against itself.
                if (shared->stringFromDate(date) != expected || shared->dateFromString(expected) != date) ++wrong;
            }
        });
    }
    // Every thread must be joined before the count is read, or late failures would be missed.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
