// The licence date picker on a fixed day (20 March 2027): the window of years, the month and day
// columns that stop at today, the starting dates, confirm and cancel.

#include <gtest/gtest.h>

#include "certification/KLLicenseDatePicker.h"
#include "certification/KLSelfInfoCellFM.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "tests/support/Dates.h"
#include "tests/support/UIKitTest.h"

namespace {

// Keeps every report in the order it arrives, so a test can check both the number of calls and
// their values; std::nullopt in the list stands for a cancel.
class RecordingDateDelegate : public NSObject, public KLLicenseDatePickerDelegate {
public:
    void datePickerViewDidSelectedDateStr(const std::shared_ptr<KLLicenseDatePicker>&, const std::optional<std::string>& date) override {
        dates.push_back(date);
    }
    std::vector<std::optional<std::string>> dates;
};

class LicenseDatePickerTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        // The clock moves before the picker is built, because WindowOfYears expects year() to be
        // 2027 straight after set-up, with no row set yet.
        platform::VirtualClock::advanceTo(kelotest::wallClock(2027, 3, 20, 12));
        picker = alloc<KLLicenseDatePicker>();
        picker->initWithFrame(CGRectMake(0, 0, 375, 260));
        delegate = alloc<RecordingDateDelegate>();
        // The picker keeps only a weak pointer to its delegate, so the fixture's own member is
        // what holds the recorder alive during a test.
        picker->setDelegate(delegate);
    }
    static KLSelfInfoCellFMRef row(const std::string& date = {}, bool minusOneYear = false) {
        auto fm = alloc<KLSelfInfoCellFM>();
        fm->setBaseModel(KLSelfInfoCellModel::modelWithTitleAndStyle("初次领证日期", 1));
        fm->onlyForDate = date;
        fm->needMinusOneYear = minusOneYear;
        return fm;
    }
    NSInteger rows(NSInteger component) { return picker->pickerViewNumberOfRowsInComponent(picker->pickerV(), component); }
    std::string title(NSInteger r, NSInteger component) {
        return picker->pickerViewTitleForRowForComponent(picker->pickerV(), r, component).value_or("");
    }
    // Turns the wheel and then calls the selection callback by hand, since in UIKit a selection
    // made by code is not reported to the delegate. Both halves are needed: one moves the wheel,
    // the other updates the picker's date strings.
    void choose(NSInteger r, NSInteger component) {
        picker->pickerV()->selectRow(r, component, false);
        picker->pickerViewDidSelectRowInComponent(picker->pickerV(), r, component);
    }
    NSInteger selected(NSInteger component) { return picker->pickerV()->selectedRowInComponent(component); }

    std::shared_ptr<KLLicenseDatePicker> picker;
    std::shared_ptr<RecordingDateDelegate> delegate;
};

TEST_F(LicenseDatePickerTest, WindowOfYears) {
    EXPECT_EQ(picker->year(), 2027);
    struct Row {
        int gap;
        NSInteger rows;
        const char* first;
    };
    // The first year is 2027 - gap + 1, so 10 rows begin at 2018 and 11 at 2017. A gap of 0 runs
    // from 1970 to 2027 inclusive, which makes 58 rows.
    for (const Row& r : {Row{10, 10, "2018年"}, Row{11, 11, "2017年"}, Row{0, 58, "1970年"}}) {
        picker->setMinGapYears(r.gap);
        EXPECT_EQ(rows(0), r.rows) << r.gap;
        EXPECT_EQ(title(0, 0), r.first) << r.gap;
        EXPECT_EQ(title(rows(0) - 1, 0), "2027年") << r.gap;
    }
}

TEST_F(LicenseDatePickerTest, ColumnsStopAtToday) {
    picker->setMinGapYears(10);
    picker->setModelFM(row("20250715"));
    EXPECT_EQ(rows(1), 12);
    EXPECT_EQ(rows(2), 31);
    // December of a past year, then the current year: the month comes down to March.
    choose(11, 1);
    EXPECT_EQ(picker->monthStr(), "12");
    // Row 9 of a window that starts in 2018 is 2027. December has not come yet in that year, so
    // the picker must pull the month back by itself.
    choose(9, 0);
    EXPECT_EQ(picker->yearStr(), "2027");
    EXPECT_EQ(rows(1), 3);
    EXPECT_EQ(picker->monthStr(), "3");
    EXPECT_EQ(rows(2), 20) << "March of this year ends today";
    choose(1, 1);
    EXPECT_EQ(rows(2), 28) << "February 2027";
    EXPECT_EQ(title(0, 1), "1月");
    EXPECT_EQ(title(19, 2), "20日");
}

// Expected values are zero-based rows: with a first year of 2018, 20240611 gives 2024 - 2018 = 6,
// June = 5 and the 11th = 10. With a gap of 11 the window starts in 2017, so the same date moves
// to year row 7.
TEST_F(LicenseDatePickerTest, StartingDates) {
    struct Row {
        const char* what;
        std::string stored;
        bool minusOneYear;
        int gap;
        NSInteger year, month, day;  // selected rows
    };
    const Row rows[] = {
        {"stored", "20240611", false, 10, 6, 5, 10},
        {"empty opens on today", "", false, 10, 9, 2, 19},
        {"empty a year back", "", true, 10, 8, 2, 19},
        {"after today opens on today", "20290101", false, 10, 9, 2, 19},
        {"wider window", "20240611", false, 11, 7, 5, 10},
        {"before the window opens on its first year", "20100101", false, 10, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // One picker serves all cases, so the gap is set before the row: the starting year's
        // position is counted from the window's first year.
        picker->setMinGapYears(r.gap);
        picker->setModelFM(row(r.stored, r.minusOneYear));
        EXPECT_EQ(selected(0), r.year);
        EXPECT_EQ(selected(1), r.month);
        EXPECT_EQ(selected(2), r.day);
    }
}

TEST_F(LicenseDatePickerTest, ConfirmAndCancel) {
    picker->setMinGapYears(10);
    auto fm = row("20240611");
    picker->setModelFM(fm);
    choose(8, 0);  // 2026
    choose(2, 1);  // March
    choose(4, 2);  // the 5th
    picker->confirm();
    // The stored date pads month and day to two digits, while monthStr() in ColumnsStopAtToday is
    // the bare "3".
    EXPECT_EQ(fm->onlyForDate, "20260305");
    ASSERT_EQ(delegate->dates.size(), 1u);
    EXPECT_EQ(delegate->dates[0], "2026年03月05日");

    // The year wheel is moved to 2027 first, so that the cancel has a pending change to drop.
    choose(9, 0);
    picker->cancel();
    ASSERT_EQ(delegate->dates.size(), 2u);
    EXPECT_EQ(delegate->dates[1], std::nullopt);
    EXPECT_EQ(fm->onlyForDate, "20260305") << "cancel leaves the row alone";
}

}  // namespace
