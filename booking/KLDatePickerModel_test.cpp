// The departure-time rules: earliest and default departures, the days and rows offered, the
// commute defaults, the return rules, and the wheel's columns as the user moves them.

#include "booking/BookingTest_test.h"
#include "booking/KLDatePickerModel.h"
#include "platform/uikit/picker/UIPickerView.h"

namespace bookingtest {
namespace {

// Checks the departure-time rules and the wheel of KLDatePickerModel against a set clock, with
// Wednesday 27 July 2016 as the usual present day. The tables set the clock, and the configuration
// or commute times where they matter, then build a new model and compare its times and lists as
// text. That order matters, because the model works from the clock when it is made and its lists
// stay fixed until they are rebuilt. The wheel tests join a picker view to the model and compare
// the selected text with the rows and row counts the picker reports.
class DatePickerModelTest : public BookingTest {
protected:
    // Returns at most the first n entries. The end is cut to the list's length, so a list with one
    // entry comes back whole instead of being read past its end.
    static std::vector<std::string> firsts(const std::vector<std::string>& list, std::size_t n = 2) {
        return {list.begin(), list.begin() + static_cast<long>(std::min(n, list.size()))};
    }
};

// Follows the rounding and the day window through their edges. At 23:50 the urban advance of 20
// minutes gives 00:10 on the 28th, already a whole step; two days counted from the 27th end on the
// 28th, so one day is left. At 10:36 the same advance gives 10:56, which moves up to 11:00.
// Intercity adds 60 minutes, 11:36, and moves up to 11:40; tourism adds 25, 11:01, and moves up to
// 11:05.
TEST_F(DatePickerModelTest, EarliestDefaultAndDaysAtTheEdges) {
    struct Case {
        const char* what;
        int hour, minute;
        std::int64_t rideType;
        ValueDictionary configs;
        std::string earliest;                  // availableStartDate
        std::string planned;                   // calculatePlanStartTimeByRideType
        std::vector<std::string> days;         // the day labels
        std::vector<std::string> firstHours;   // the first two of the first day's hours
        std::vector<std::string> firstMinutes; // the first two of its first hour's minutes
        std::size_t fullMinutes;
    } cases[] = {
        {"urban at 23:50: tomorrow alone", 23, 50, 3, {}, "20160728001000", "20160728003000", {"明天(周四)"}, {"00", "01"}, {"10", "15"}, 12},
        {"urban at 10:36: 10:56 up to 11:00", 10, 36, 3, {}, "20160727110000", "20160727112000", {"今天(周三)", "明天(周四)"},
         {"11", "12"}, {"00", "05"}, 12},
        {"intercity: steps of 10, the default is the earliest", 10, 36, 7, {}, "20160727114000", "20160727114000",
         {"今天(周三)", "明天(周四)", "后天(周五)"}, {"11", "12"}, {"40", "50"}, 6},
        {"intercity with 5 days configured", 10, 36, 7, {{"intercity_request_days", 5}}, "20160727114000", "20160727114000",
         {"今天(周三)", "明天(周四)", "后天(周五)", "07月30日", "07月31日"}, {"11", "12"}, {"40", "50"}, 6},
        {"tourism with 0 days configured: 7", 10, 36, 21, {{"tourism_request_days", 0}}, "20160727110500", "20160727112000",
         {"今天(周三)", "明天(周四)", "后天(周五)", "07月30日", "07月31日", "08月01日", "08月02日"}, {"11", "12"}, {"05", "10"}, 12},
        {"goods take the urban rules", 10, 36, 22, {}, "20160727110000", "20160727112000", {"今天(周三)", "明天(周四)"}, {"11", "12"},
         {"00", "05"}, 12},
    };
    for (const auto& c : cases) {
        setNow(2016, 7, 27, c.hour, c.minute);
        setConfigs(c.configs);
        auto model = KLDatePickerModel::modelWithRideType(c.rideType);
        EXPECT_EQ(platform::stringFromDate(model->availableStartDate(), "yyyyMMddHHmmss"), c.earliest) << c.what;
        // None of the ride types in this table reads a commute time, so the planned start is the
        // earliest departure plus the gap between the two advances: 20 minutes for urban, 0 for
        // intercity, 15 for tourism.
        EXPECT_EQ(model->calculatePlanStartTimeByRideType(c.rideType), c.planned) << c.what;
        EXPECT_EQ(model->daysSelectArr(), c.days) << c.what;
        EXPECT_EQ(firsts(model->hoursArrInStartDate()), c.firstHours) << c.what;
        EXPECT_EQ(firsts(model->minutesArrInStartDate()), c.firstMinutes) << c.what;
        // An hour without a lower limit has 60 / step rows: 12 at steps of 5 and 6 at steps of 10.
        EXPECT_EQ(model->minutesArrInOtherDates().size(), c.fullMinutes) << c.what;
        EXPECT_EQ(model->hoursArrInOtherDates().size(), 24u) << c.what;
    }
}

TEST_F(DatePickerModelTest, OneDayLateInTheEveningStillOffersTheEarliestDay) {
    setNow(2016, 7, 27, 23, 50);
    auto model = alloc<KLDatePickerModel>();
    model->initWithUrbanConfig();
    // Replaces the urban count of 2 and rebuilds the lists from now. 23:50 plus 20 minutes falls
    // on the 28th, while a window of one day ends on the 27th.
    model->setDaysCount(1);
    // The window of one day holds no day of its own; the earliest departure's day is offered.
    EXPECT_EQ(model->daysSelectArr(), (std::vector<std::string>{"明天(周四)"}));
    // The entries behind the labels are full times, not bare dates: this one carries the earliest
    // departure's 00:10.
    EXPECT_EQ(model->daysArr(), (std::vector<std::string>{"20160728001000"}));
    // Moving the clock alone leaves the lists as they were; the second setDaysCount rebuilds them.
    // 22:00 plus 20 minutes is still the 27th, so today is offered.
    setNow(2016, 7, 27, 22, 0);
    model->setDaysCount(1);
    EXPECT_EQ(model->daysSelectArr(), (std::vector<std::string>{"今天(周三)"}));
}

// The rows sit on both sides of each limit. At 07:00 an on-work time of 08:00 is 60 minutes away
// and is used; at 07:30 it is 30 away, so now plus 40 gives 08:10. At 13:59, one minute inside the
// six hours, 14:39 is rounded up to 14:40; at 14:01 tomorrow's 08:00 takes over. Without a usable
// time the urban default applies: 07:00 plus 20 plus 20 is 07:40.
TEST_F(DatePickerModelTest, CommuteDefaultsFromTheProfile) {
    struct Case {
        const char* what;
        std::string onwork, offwork;
        int hour, minute;
        std::int64_t rideType;
        std::string planned;
    } cases[] = {
        {"on-work 08:00 at 07:00", "08:00", "18:00", 7, 0, 1, "20160727080000"},
        {"at 07:30: now plus 40", "08:00", "18:00", 7, 30, 1, "20160727081000"},
        {"at 13:59: plus 40, up to 5", "08:00", "18:00", 13, 59, 1, "20160727144000"},
        {"at 14:01: tomorrow's", "08:00", "18:00", 14, 1, 1, "20160728080000"},
        {"type 4 reads on-work too", "08:00", "18:00", 7, 0, 4, "20160727080000"},
        {"off-work 18:00 at 17:00", "08:00", "18:00", 17, 0, 2, "20160727180000"},
        {"off-work at 23:50: no move to tomorrow's time", "08:00", "18:00", 23, 50, 2, "20160728003000"},
        {"type 5 reads off-work too", "08:00", "18:00", 17, 0, 5, "20160727180000"},
        {"a time not HH:mm counts as absent", "0830", "1800", 7, 0, 1, "20160727074000"},
        {"other types keep the rules", "08:00", "18:00", 7, 0, 3, "20160727074000"},
    };
    for (const auto& c : cases) {
        setNow(2016, 7, 27, c.hour, c.minute);
        setCommuteTimes(c.onwork, c.offwork);
        EXPECT_EQ(KLDatePickerModel::modelWithRideType(c.rideType)->calculatePlanStartTimeByRideType(c.rideType), c.planned) << c.what;
    }
    // Empty texts are not of the form HH:mm, so both getters must answer nullopt and not some
    // default time.
    setCommuteTimes("", "");
    EXPECT_EQ(KLDatePickerModel::modelWithRideType(1)->defaultOnworkTime(), std::nullopt);
    EXPECT_EQ(KLDatePickerModel::modelWithRideType(2)->defaultOffworkTime(), std::nullopt);
}

// Both windows hold three days counted from the start, not from the earliest departure. A start at
// 23:30 on the 27th gives 00:30 on the 28th, so the 27th drops out and two days remain. A start at
// 14:32 gives 15:32, moved up to 15:35 on the same day, and three remain.
TEST_F(DatePickerModelTest, TheReturnRulesCountFromTheStart) {
    struct Case {
        int day, hour, minute;
        std::string earliest;
        std::vector<std::string> days;
    } cases[] = {
        {27, 23, 30, "20160728003000", {"明天(周四)", "后天(周五)"}},
        {27, 14, 32, "20160727153500", {"今天(周三)", "明天(周四)", "后天(周五)"}},
    };
    for (const auto& c : cases) {
        setNow(2016, 7, 27, 9, 0);  // the present moment plays no part
        auto model = alloc<KLDatePickerModel>();
        model->initWithTourismReturnDateConfigWithDateBased(kelotest::wallClock(2016, 7, c.day, c.hour, c.minute));
        EXPECT_EQ(platform::stringFromDate(model->availableStartDate(), "yyyyMMddHHmmss"), c.earliest);
        EXPECT_EQ(model->daysSelectArr(), c.days);
        EXPECT_EQ(model->minutesInAdvance(), 60);
        // The advance and the default advance are both 60 here, so the planned start is the
        // earliest departure itself.
        EXPECT_EQ(model->calculatePlanStartTimeByRideType(21), c.earliest);
    }
    // The start of the tourism rules: 25 minutes ahead, 40 by default.
    setNow(2016, 7, 27, 10, 3, 27);
    auto start = alloc<KLDatePickerModel>();
    start->initWithTourismStartDateConfig();
    // 10:03:27 plus 25 minutes is 10:28:27. The minutes go up to 30 and the 27 seconds stay.
    EXPECT_EQ(platform::stringFromDate(start->availableStartDate(), "yyyyMMddHHmmss"), "20160727103027") << "seconds kept";
    EXPECT_EQ(start->minutesInAdvance(), 25);
}

// Each case scrolls to a start time, then moves columns one at a time as a user would. At 10:52
// the earliest departure is 11:15, so hour 11 offers 15 to 55 in 9 rows. Going from 12:05 back to
// hour 11 is expected to keep minute row 1, which read 05 under hour 12 and reads 20 under hour
// 11. At 10:36 the earliest is 11:00, so 15:20 lies on hour row 15 - 11 = 4 and minute row 20 / 5
// = 4.
TEST_F(DatePickerModelTest, MovingTheColumnsKeepsTheSelectionOnOfferedTimes) {
    struct Step {
        long row;
        long component;
    };
    struct Case {
        const char* what;
        int hour, minute;
        std::string start;  // scrolled to first
        std::vector<Step> moves;
        std::string selected;
        long hourRow, minuteRow;
        std::size_t hourRows, minuteRows;
    } cases[] = {
        {"away to tomorrow: full lists, same time of day", 10, 36, "20160727110000", {{1, 0}}, "20160728110000", 11, 0, 24, 12},
        {"back to today before the earliest snaps to it", 10, 36, "20160728090500", {{0, 0}}, "20160727110000", 0, 0, 13, 12},
        {"back to today at a later hour keeps the time", 10, 36, "20160728152000", {{0, 0}}, "20160727152000", 4, 4, 13, 12},
        {"an hour on the first day, then the earliest hour again", 10, 52, "20160727120500", {{0, 1}}, "20160727112000", 0, 1, 13, 9},
        {"a later hour on the first day shows every minute", 10, 52, "20160727111500", {{2, 1}}, "20160727131500", 2, 3, 13, 12},
        {"a later day's hour", 10, 36, "20160728090500", {{20, 1}, {3, 2}}, "20160728201500", 20, 3, 24, 12},
    };
    for (const auto& c : cases) {
        setNow(2016, 7, 27, c.hour, c.minute);
        auto model = KLDatePickerModel::modelWithRideType(3);
        auto picker = alloc<UIPickerView>();
        picker->initWithFrame(CGRectMake(0, 0, 375, 165));
        // The picker takes its rows from the model, so both links are made before the scroll that
        // sets the starting selection.
        picker->setDataSource(model);
        picker->setDelegate(model);
        model->pickerViewScrollToTime(picker, c.start);
        for (const auto& move : c.moves) {
            // As in UIKit, a selection made by code does not call the delegate, so the test calls
            // it by hand after each move. The picker is moved first, so that it already stands on
            // the new row when the model answers.
            picker->selectRow(move.row, move.component, false);
            model->pickerViewDidSelectRowInComponent(picker, move.row, move.component);
        }
        EXPECT_EQ(model->selectedDateString(), c.selected) << c.what;
        EXPECT_EQ(picker->selectedRowInComponent(1), c.hourRow) << c.what;
        EXPECT_EQ(picker->selectedRowInComponent(2), c.minuteRow) << c.what;
        // The row counts tell which lists are on show: 13 hours (11 to 23) on the first day
        // against 24 on a later one, and 9 minutes in a cut first hour against 12 in a full one.
        EXPECT_EQ(picker->numberOfRowsInComponent(1), static_cast<NSInteger>(c.hourRows)) << c.what;
        EXPECT_EQ(picker->numberOfRowsInComponent(2), static_cast<NSInteger>(c.minuteRows)) << c.what;
    }
}

// Sets no time of its own, so the expected rows rest on the clock the test starts with: hour row 1
// reads 12, which means the first hour offered is 11.
TEST_F(DatePickerModelTest, TheWheelsRowsAndScrollingToATime) {
    auto model = KLDatePickerModel::modelWithRideType(3);
    auto picker = alloc<UIPickerView>();
    picker->initWithFrame(CGRectMake(0, 0, 300, 165));
    EXPECT_EQ(model->numberOfComponentsInPickerView(picker), 3);
    // The day column takes half of the 300 points and the minute column a quarter.
    EXPECT_EQ(model->pickerViewWidthForComponent(picker, 0), 150);
    EXPECT_EQ(model->pickerViewWidthForComponent(picker, 2), 75);
    EXPECT_EQ(model->pickerViewRowHeightForComponent(picker, 1), 36);
    picker->setDataSource(model);
    picker->setDelegate(model);
    model->pickerViewScrollToTime(picker, "20160727123533");
    EXPECT_EQ(model->selectedDateString(), "20160727123500") << "seconds become 00";
    auto label = std::dynamic_pointer_cast<UILabel>(*model->pickerViewViewForRowForComponentReusingView(picker, 1, 1, nullptr));
    // Stops the test here if the row view is not a label, before the pointer is used below.
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "12时");
    EXPECT_EQ(label->tag(), 101);
    EXPECT_EQ(label->font()->pointSize(), 20);
    auto minute = std::dynamic_pointer_cast<UILabel>(*model->pickerViewViewForRowForComponentReusingView(picker, 7, 2, nullptr));
    // Hour 12 is not the earliest hour, so the full minute list is on show and row 7 is 7 * 5 =
    // 35.
    EXPECT_EQ(minute->text(), "35分");
    // A time the columns do not offer puts them on their first rows; the text stays as given.
    model->pickerViewScrollToTime(picker, "20160801070300");
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    // Minute 03 lies between two steps of 5, so no row matches it.
    EXPECT_EQ(picker->selectedRowInComponent(2), 0);
    EXPECT_EQ(model->selectedDateString(), "20160801070300");
}

}  // namespace
}  // namespace bookingtest
