/*
 * Checks the date texts, weekday names, elapsed times and distances of ApplicationUtils against
 * tables of inputs and exact results. The date tests run on a virtual clock that the fixture sets
 * to one fixed moment before each of them, so that today, tomorrow and "ago" have settled answers;
 * a test that needs another moment moves the clock itself. The distance tests depend on no clock
 * and use no fixture. Most tables are walked by a loop that prints the input with a failure, which
 * names the failing row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "core/util/ApplicationUtils.h"
#include "tests/support/Dates.h"
#include "tests/support/VirtualClockTest.h"

namespace {

class ApplicationUtilsDatesTest : public kelotest::VirtualClockTest {
protected:
    void SetUp() override {
        // The base fixture goes first, so that nothing in its set-up can overwrite the moment
        // chosen on the next line.
        kelotest::VirtualClockTest::SetUp();
        at(2016, 12, 5, 9, 0, 0);  // a Monday
    }
    // Moves the present moment. It may be called again in the middle of a test, and the
    // expectations after it then see the new time.
    static void at(int year, int month, int day, int hour, int minute, int second) {
        platform::VirtualClock::setWallTime(kelotest::wallClock(year, month, day, hour, minute, second));
    }
};

TEST_F(ApplicationUtilsDatesTest, DayWordWeekdayAndClock) {
    struct Case {
        const char* time;
        const char* withWeekday;
        const char* smart;
        const char* withoutWeekday;
    };
    const Case cases[] = {
        {"20161205083000", "今天(周一)08:30", "今天(周一)08:30", "今天08:30"},
        {"20161206000000", "明天(周二)00:00", "明天(周二)00:00", "明天00:00"},
        {"20161207235900", "后天(周三)23:59", "后天(周三)23:59", "后天23:59"},
        {"20161209083000", "12月9日(周五)08:30", "12月9日08:30", "12月9日08:30"},
        {"20161204083000", "12月4日(周日)08:30", "12月4日08:30", "12月4日08:30"},
        {"20170105083000", "1月5日(周四)08:30", "1月5日08:30", "1月5日08:30"},
        // Too short, or no time at all.
        {"2016120", "", "", ""},
        {"", "", "", ""},
        {"20161305083000", "", "", ""},
        {"2016120508300x", "", "", ""},
    };
    // The rows part the three formatters. 9 December is four days ahead, past the last day word,
    // so only the first column keeps its weekday; yesterday has no day word either. 5 January lies
    // in the next year, yet none of the three shows a year. "20161305083000" has the right length
    // but month 13, so it must come out empty.
    for (const auto& c : cases) {
        EXPECT_EQ(ApplicationUtils::staticDateFormatWithTimeString(c.time), c.withWeekday) << c.time;
        EXPECT_EQ(ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString(c.time), c.smart) << c.time;
        EXPECT_EQ(ApplicationUtils::staticDateFormatWithoutWeekdayWithTimeString(c.time), c.withoutWeekday) << c.time;
    }

    at(2016, 12, 1, 10, 0, 0);  // four days before 5 December
    EXPECT_EQ(ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString("20161205083000"), "12月5日08:30");
    // Day words follow calendar dates, not spans of 24 hours. The time asked for is only 8 hours
    // 30 minutes and 1 second ahead here, yet it is tomorrow; one second later, at midnight, the
    // same text turns into today.
    at(2016, 12, 5, 23, 59, 59);  // the last second of the day
    EXPECT_EQ(ApplicationUtils::staticDateFormatWithoutWeekdayWithTimeString("20161206083000"), "明天08:30");
    at(2016, 12, 6, 0, 0, 0);
    EXPECT_EQ(ApplicationUtils::staticDateFormatWithoutWeekdayWithTimeString("20161206083000"), "今天08:30");
}

TEST_F(ApplicationUtilsDatesTest, Today) {
    EXPECT_TRUE(ApplicationUtils::isTodayFromStaticDateFormatWithTimeString("20161205235959"));
    // The date part alone is enough, so 8 characters count as today, while the 7 characters below
    // do not.
    EXPECT_TRUE(ApplicationUtils::isTodayFromStaticDateFormatWithTimeString("20161205"));
    EXPECT_FALSE(ApplicationUtils::isTodayFromStaticDateFormatWithTimeString("20161206000000"));
    EXPECT_FALSE(ApplicationUtils::isTodayFromStaticDateFormatWithTimeString("2016120"));
}

TEST_F(ApplicationUtilsDatesTest, Weekdays) {
    const char* const longNames[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    const char* const shortNames[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    for (int i = 0; i < 7; ++i) {
        // Builds 4 to 10 December 2016, a Sunday to a Saturday, in step with the name tables. The
        // day's tens digit is 0 until i is 6, when 4 + 6 = 10 gives "1" and "0".
        const std::string time = "201612" + std::to_string(4 + i < 10 ? 0 : 1) + std::to_string((4 + i) % 10) + "120000";
        EXPECT_EQ(ApplicationUtils::formatWeekDayWithDate(time), longNames[i]) << time;
        EXPECT_EQ(ApplicationUtils::formatWeekDayWithDate(time, 0), longNames[i]) << time;
        EXPECT_EQ(ApplicationUtils::formatWeekDayWithDate(time, 1), shortNames[i]) << time;
        // 5 stands for the types other than 0 and 1: it must give the short names too.
        EXPECT_EQ(ApplicationUtils::formatWeekDayWithDate(time, 5), shortNames[i]) << time;
    }
    EXPECT_EQ(ApplicationUtils::formatWeekDayWithDate("not a time"), std::nullopt);
    // 30 February has 14 digits but is no date, and must not roll over into March.
    EXPECT_EQ(ApplicationUtils::formatWeekDayWithDate("20160230120000"), std::nullopt);
}

TEST_F(ApplicationUtilsDatesTest, BasicFormatWithoutLeadingZeros) {
    const std::pair<const char*, const char*> cases[] = {
        {"yyyy-MM-dd", "2016-3-7"},
        {"MM月dd日", "3月7日"},
        {"HH:mm", "09:05"},
        {"*MM/dd* HH:mm*", "3/7 09:05"},
        {"yyyy", "2016"},
    };
    // Month and day lose their leading zero while hour and minute keep theirs: 7 March, 09:05
    // gives "3/7 09:05", with the three asterisks of that format gone.
    for (const auto& [format, text] : cases) {
        EXPECT_EQ(ApplicationUtils::formatBasicTime("20160307090500", format), text) << format;
    }
    // 13 characters, one short of a server time.
    EXPECT_EQ(ApplicationUtils::formatBasicTime("2016030709050", "yyyy-MM-dd"), "");
    EXPECT_EQ(ApplicationUtils::formatBasicTime("", "yyyy-MM-dd"), "");
}

TEST_F(ApplicationUtilsDatesTest, HowLongAgo) {
    // Now is 2016-12-05 09:00:00.
    const std::pair<const char*, const char*> cases[] = {
        {"20161205090000", ""},
        {"20161205090001", ""},
        {"20171205090000", ""},
        {"20161205085959", "刚刚"},
        {"20161205085930", "刚刚"},
        {"20161205085900", "1分钟前"},
        {"20161205080001", "59分钟前"},
        {"20161205080000", "1小时前"},
        {"20161204090001", "23小时前"},
        {"20161204090000", "1天前"},
        {"20161125090000", "10天前"},
        {"2016120", ""},
        {"20161299000000", ""},
    };
    // The largest whole unit is shown, cut and not rounded: 3599 seconds are 59 minutes and 3600
    // an hour; 86399 seconds are 23 hours and 86400 a day. The present second and the future give
    // the empty text, as do malformed times.
    for (const auto& [time, text] : cases) {
        EXPECT_EQ(ApplicationUtils::getTimeIntervalWithBeforeTimeString(time), text) << time;
    }
}

TEST_F(ApplicationUtilsDatesTest, FreeStyle) {
    using Opt = std::optional<std::string>;
    const std::pair<const char*, Opt> cases[] = {
        {"20161205083000", "08:30"},
        {"20161205235900", "23:59"},
        {"20161201083000", "12月1日"},
        {"20160101000000", "1月1日"},
        {"20151231235900", "2015年12月31日"},
        {"20171205083000", "2017年12月5日"},
        {"20161205", std::nullopt},
        {"20161205083", std::nullopt},
        {"201612050830", std::nullopt},
        {"2016120508300x", std::nullopt},
    };
    // The calendar year decides, not the distance: 1 January 2016 is eleven months back and shows
    // no year, while 31 December 2015, a minute before it, does. "201612050830" has 12 characters,
    // enough for the length rule, and is refused because it does not parse.
    for (const auto& [time, text] : cases) {
        EXPECT_EQ(ApplicationUtils::getTimeFreestyleWithString(time), text) << time;
    }
}

TEST_F(ApplicationUtilsDatesTest, ReformattedServerTexts) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"2016-12-05 08:30:15", "yyyy年M月d日 HH:mm", "2016年12月5日 08:30"},
        {"2016-12-05T08:30:15", "MM-dd HH:mm:ss", "12-05 08:30:15"},
        {"2016-12-05T08:30:15.250+08:00", "MM-dd HH:mm", "12-05 08:30"},
        {"2016-12-05 08:30:15+0800", "HH:mm", "08:30"},
        {"2016-12-05 08:30:15.5", "HH:mm:ss", "08:30:15"},
        // Zones west of Greenwich and UTC's "Z" are suffixes too: the written time is kept.
        {"2016-12-05T08:30:15-05:00", "HH:mm", "08:30"},
        {"2016-12-05T08:30:15.250-0500", "HH:mm", "08:30"},
        {"2016-12-05T08:30:15Z", "MM-dd HH:mm", "12-05 08:30"},
        {"2016-12-05 08:30:15 junk", "HH:mm", ""},
        {"2016-12-05", "HH:mm", ""},
        {"", "HH:mm", ""},
    };
    // A fraction is cut off, so 15.5 seconds stay 15. Trailing text that is neither fraction nor
    // zone empties the whole result.
    for (const auto& [time, format, text] : cases) {
        EXPECT_EQ(ApplicationUtils::formatTimeWithFormat(time, format), text) << time;
    }
}

TEST_F(ApplicationUtilsDatesTest, YearsSecondsAndWeekdayLists) {
    // 29 February 2016 lies in between, hence 1096 days. As a year counts 365 days, the third is
    // full one day before the anniversary, and one second less than 1095 days gives 2.
    EXPECT_EQ(ApplicationUtils::getDriverYearsWithDate("20131205090000"), "3");  // 1096 days
    EXPECT_EQ(ApplicationUtils::getDriverYearsWithDate("20131206090000"), "3");  // 1095 days
    EXPECT_EQ(ApplicationUtils::getDriverYearsWithDate("20131206090001"), "2");
    EXPECT_EQ(ApplicationUtils::getDriverYearsWithDate("20161205090000"), "0");
    EXPECT_EQ(ApplicationUtils::getDriverYearsWithDate("nonsense"), "");

    EXPECT_EQ(ApplicationUtils::timetriverWithEarlyTime("20161205083000", "20161205090000"), 1800);
    // The sign is kept when the arguments are swapped; a text that does not parse gives 0, as
    // below.
    EXPECT_EQ(ApplicationUtils::timetriverWithEarlyTime("20161205090000", "20161205083000"), -1800);
    EXPECT_EQ(ApplicationUtils::timetriverWithEarlyTime("20161231235959", "20170101000001"), 2);
    EXPECT_EQ(ApplicationUtils::timetriverWithEarlyTime("x", "20170101000001"), 0);

    const std::pair<const char*, const char*> lists[] = {
        {"1|3|7", "周一、三、日"}, {"7", "周日"}, {"8|0|2|x|5", "周二、五"}, {"", "周"}, {"1|2|3|4|5|6|7", "周一、二、三、四、五、六、日"}};
    // Entries outside 1 to 7 are skipped without leaving a separator, so "8|0|2|x|5" keeps 2 and
    // 5. The leading 周 is written even for an empty list.
    for (const auto& [numbers, text] : lists) EXPECT_EQ(ApplicationUtils::arabicToChineseNumber(numbers), text) << numbers;
}

TEST(ApplicationUtilsDistance, RoughKilometres) {
    // The arc of one degree on that sphere, about 111.32 km. Longitude is not narrowed by
    // latitude, so a degree each way at 30 north adds up to 222.64 km.
    const double degree = std::numbers::pi / 180 * 6378.138;
    EXPECT_DOUBLE_EQ(ApplicationUtils::distanceByKmBetweenA({30, 120}, {31, 121}), degree + degree);
    EXPECT_NEAR(ApplicationUtils::distanceByKmBetweenA({30, 120}, {31, 121}), 222.64, 0.005);
    EXPECT_DOUBLE_EQ(ApplicationUtils::distanceByKmBetweenA({31, 121}, {30, 120}), degree + degree);
    EXPECT_EQ(ApplicationUtils::distanceByKmBetweenA({30, 120}, {30, 120}), 0);
    EXPECT_NEAR(ApplicationUtils::distanceByKmBetweenA({30, 120}, {30, 120.5}), degree / 2, 1e-12);
}

TEST(ApplicationUtilsDistance, GeodesicMetres) {
    // One degree of longitude along the equator, one of latitude from it (WGS-84).
    EXPECT_NEAR(ApplicationUtils::distanceBetween(0, 0, 0, 1), 111319.491, 0.01);
    EXPECT_NEAR(ApplicationUtils::distanceBetween(0, 0, 1, 0), 110574.389, 0.01);
    EXPECT_EQ(ApplicationUtils::distanceBetween(31.23, 121.47, 31.23, 121.47), 0);
    const double there = ApplicationUtils::distanceBetween(39.9042, 116.4074, 31.2304, 121.4737);
    EXPECT_DOUBLE_EQ(there, ApplicationUtils::distanceBetween(31.2304, 121.4737, 39.9042, 116.4074));
    EXPECT_NEAR(there, 1067000, 3000);
    // Nearly antipodal points, where the iteration gives up, still get a distance.
    const double half = ApplicationUtils::distanceBetween(0, 0, 0.5, 179.7);
    EXPECT_TRUE(std::isfinite(half));
    // Only a rough value can be asked for here: the tolerance is 200 km, one percent.
    EXPECT_NEAR(half, 2.0e7, 0.02e7);
}

TEST(ApplicationUtilsDistance, DistanceTexts) {
    const std::pair<double, const char*> cases[] = {
        {0, ""}, {1, "1m"}, {500, "500m"}, {999.6, "1000m"}, {1000, "1000m"}, {1000.1, "1.0km"}, {1500, "1.5km"},
        {10000, "10.0km"}, {10001, "10km"}, {25000, "25km"}, {100000, "100km"}, {100001, ">100km"}, {1e9, ">100km"},
    };
    // Each limit belongs to the smaller form: 1000 is still metres and 10000 still has a decimal.
    // The form is chosen before rounding, so 999.6 reads "1000m" and not "1.0km".
    for (const auto& [metres, text] : cases) EXPECT_EQ(ApplicationUtils::distanceFormat(metres), text) << metres;
}

}  // namespace
