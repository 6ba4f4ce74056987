// The commute time wheel and its row: what setTime: selects for well-formed, uneven, short,
// out-of-range and colon-less texts, the text read back, and the row's hairlines (the top one
// only on the to-work row, once, kept when the cell is reused).

#include <gtest/gtest.h>

#include "platform/uikit/controls/UILabel.h"
#include "profile/pages/KLTimePicker.h"
#include "profile/pages/KLWorkTimeCell.h"
#include "tests/support/UIDriverTest.h"

namespace {

// Gives the tests a ready picker and a way to count top lines; the screen width they compare
// against comes from the driver's window.
class WorkTimeTest : public kelotest::UIDriverTest {
protected:
    // A new wheel is built at each call, so a selection made in one case cannot carry over into
    // the next.
    static KLTimePickerRef makePicker() {
        auto picker = alloc<KLTimePicker>();
        picker->init();
        return picker;
    }
    // Walks the direct subviews and counts the tag, because viewWithTag returns a single view and
    // a line added twice would go unnoticed.
    static int topLines(const UIViewRef& cell) {
        int n = 0;
        for (const auto& view : cell->subviews()) n += view->tag() == KLWorkTimeCell::kTopLineTag ? 1 : 0;
        return n;
    }
};

// Each case sets the wheel twice: first to a known start, then to the text under test. A part that
// is ignored therefore shows up as the start's value staying. With "25:00" over "12:30", 25 has no
// row among the 24 hours, so 12 stays, while 00 selects minute row 0 and gives "12:00".
TEST_F(WorkTimeTest, SetTimeSelectsWhatItCanAndTimeReadsTheWheel) {
    struct Row {
        const char* given;
        const char* start;  // the wheel before
        const char* after;
    } const rows[] = {
        {"07:45", "12:30", "07:45"},
        {"07:47", "12:30", "07:45"},  // between steps: the step below
        {"7:5", "12:30", "07:05"},
        {"25:00", "12:30", "12:00"},  // the hour out of range stays, the minutes move
        {"08:75", "12:30", "08:30"},  // minutes out of range stay
        {"0730", "12:30", "12:30"},   // no colon: nothing
        {"07:30:00", "12:30", "12:30"},  // three parts: nothing
        {"", "12:30", "12:30"},
        {"00:00", "12:30", "00:00"},
        {"23:59", "00:00", "23:55"},
    };
    for (const Row& r : rows) {
        auto picker = makePicker();
        picker->setTime(r.start);
        // The start must have been taken, or a later "unchanged" result would prove nothing.
        ASSERT_EQ(picker->time(), r.start);
        picker->setTime(r.given);
        // The given text is printed on failure, since all cases share this one line.
        EXPECT_EQ(picker->time(), r.after) << r.given;
    }
}

// Minute rows are steps and not minutes: row 1 reads "05" and row 11 reads "55", which is 11 * 5.
TEST_F(WorkTimeTest, TheWheelHasHoursAndFiveMinuteSteps) {
    auto picker = makePicker();
    const auto& wheel = picker->view();
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->frame().size.height, KLTimePicker::kHeight);
    EXPECT_EQ(wheel->frame().size.width, window->bounds().size.width);
    EXPECT_EQ(wheel->numberOfComponents(), 2);
    EXPECT_EQ(wheel->numberOfRowsInComponent(0), 24);
    EXPECT_EQ(wheel->numberOfRowsInComponent(1), 12);
    EXPECT_EQ(picker->pickerViewTitleForRowForComponent(wheel, 7, 0), "07");
    EXPECT_EQ(picker->pickerViewTitleForRowForComponent(wheel, 1, 1), "05");
    EXPECT_EQ(picker->pickerViewTitleForRowForComponent(wheel, 11, 1), "55");
    // Rows are selected on the wheel itself, past setTime:, so time() has to read the wheel and
    // cannot return a remembered text.
    wheel->selectRow(23, 0, false);
    wheel->selectRow(11, 1, false);
    EXPECT_EQ(picker->time(), "23:55");
}

// One cell goes through all the steps in order, as a table would reuse it, so each count depends
// on the calls before it.
TEST_F(WorkTimeTest, OnlyTheToWorkRowHasItsTopLineOnceAndAReusedRowKeepsIt) {
    auto cell = alloc<KLWorkTimeCell>();
    cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, KLWorkTimeCell::kReuseIdentifier);
    cell->onWorkTimeWithleftLableAndTime("下班时间", "18:00");
    EXPECT_EQ(topLines(cell), 0);
    EXPECT_EQ(cell->leftLable()->text(), "下班时间");
    EXPECT_EQ(cell->rightLable()->text(), "18:00");

    // Two fills as the to-work row and a type change must still leave one line.
    cell->onWorkTimeWithleftLableAndTime("上班时间", "08:30");
    cell->onWorkTimeWithleftLableAndTime("上班时间", "08:35");
    cell->setType(1);
    EXPECT_EQ(topLines(cell), 1);
    const auto line = cell->viewWithTag(KLWorkTimeCell::kTopLineTag);
    EXPECT_EQ(line->frame(), CGRectMake(0, 0, window->bounds().size.width, 0.5));

    cell->onWorkTimeWithleftLableAndTime("下班时间", "18:00");
    EXPECT_EQ(topLines(cell), 1) << "reused for the off-work row, the line stays";
    cell->setType(0);
    EXPECT_EQ(topLines(cell), 1);

    cell->setFrame(CGRectMake(0, 0, window->bounds().size.width, 45));
    // The bottom hairline is placed while drawing, so drawRect is called by hand after each change
    // of frame. Its top is the height less its own 0.5: 45 gives 44.5 and 60 gives 59.5.
    cell->drawRect(cell->bounds());
    ASSERT_TRUE(cell->lines());
    EXPECT_EQ(cell->lines()->frame(), CGRectMake(0, 44.5, window->bounds().size.width, 0.5));
    cell->setFrame(CGRectMake(0, 0, window->bounds().size.width, 60));
    cell->drawRect(cell->bounds());
    EXPECT_EQ(cell->lines()->frame().origin.y, 59.5) << "placed again at each drawing";
}

}  // namespace
