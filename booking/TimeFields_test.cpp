// The departure field and its sheet, the time-type row, the go-and-return field and the
// one-way / round-trip tabs.

#include "booking/BookingTest_test.h"
#include "booking/KLRoundTimeTabView.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"

namespace bookingtest {
namespace {

// Drives the booking time controls directly or by taps in a test window and compares the times,
// types, titles and callbacks they end up with. A test builds a new view, mostly through field(),
// registers blocks that count calls, acts on the view and reads its state back. A sheet edits its
// own wheel and type row; the field takes them over only on confirm and then tells its owner
// through the change block. Times are 14-digit strings from year to seconds. Expected defaults
// depend on the test clock, so the order of settling, advancing and opening a picker matters.
class TimeFieldsTest : public BookingTest {
protected:
    // The view joins the window before settling, so it is laid out and can be tapped on return. It
    // stays there until the caller removes it; loops do so because every view gets the same
    // origin.
    template <class T>
    std::shared_ptr<T> field(CGFloat height = 45) {
        auto view = alloc<T>();
        view->initWithFrame(CGRectMake(0, 100, 375, height));
        window->addSubview(view);
        ui.settle();
        return view;
    }
    // Confirms (or cancels) the sheet with its own button.
    void press(const KLDatePickerRef& sheet, bool confirm) {
        // A failed ASSERT leaves only this helper, not the calling test, so a null sheet is
        // reported without being dereferenced and the caller carries on.
        ASSERT_TRUE(sheet);
        check(ui.tap(UIViewRef(confirm ? sheet->sureBtn : sheet->cancelBtn)));
        ui.settle();
    }
};

TEST_F(TimeFieldsTest, TheTimeTypeRowKeepsAtMostOneChoice) {
    struct Case {
        std::vector<int> taps;  // 1 any time, 2 within 15 minutes
        // Type after the last tap. Tapping the other option replaces the choice, tapping the
        // chosen one again clears it: {1, 2} ends at 2, {2, 2} at 0. The empty list pins the
        // starting value.
        std::int32_t type;
    } cases[] = {{{1}, 1}, {{2}, 2}, {{1, 2}, 2}, {{2, 1}, 1}, {{2, 2}, 0}, {{1, 1}, 0}, {{}, 0}};
    for (const auto& c : cases) {
        auto row = alloc<KLTripTimeTypeChooseView>();
        row->initWithFrame(CGRectMake(0, 0, 375, 50));
        for (int tap : c.taps) row->handleTimeTypeChoose(tap == 1 ? row->anyTimeBtn() : row->timeBeforeAfterBtn());
        EXPECT_EQ(row->timeType(), c.type);
        // Both buttons are compared with the type, so a switch that leaves the old button lit
        // fails, as does a cleared row that still shows a choice.
        EXPECT_EQ(row->anyTimeBtn()->isSelected(), c.type == 1);
        EXPECT_EQ(row->timeBeforeAfterBtn()->isSelected(), c.type == 2);
    }
    // Laid out: three equal gaps, the badge 4 points before the 15-minute option.
    auto row = alloc<KLTripTimeTypeChooseView>();
    row->initWithFrame(CGRectMake(0, 0, 375, 50));
    // This row is in no window, so the layout pass is forced here; the frames read below depend on
    // it.
    row->layoutIfNeeded();
    const CGRect fifteen = row->timeBeforeAfterBtn()->frame();
    const CGRect any = row->anyTimeBtn()->frame();
    // The width left over by the two options is split into left, middle and right gaps. Widths of
    // 100 and 125 would leave 150, so 50 each. Only the outer two are checked; the middle one
    // follows from them.
    const CGFloat gap = (375 - fifteen.size.width - any.size.width) / 3;
    EXPECT_DOUBLE_EQ(fifteen.origin.x, gap);
    EXPECT_DOUBLE_EQ(375 - CGRectGetMaxX(any), gap);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(fifteen), 25 + 6);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(row->suggestLabel()->frame()), fifteen.origin.x - 4);
    EXPECT_EQ(row->suggestLabel()->text(), "荐");
}

TEST_F(TimeFieldsTest, TheFieldShowsTheTimeOrThePlaceholderAndTellsEverySet) {
    auto view = field<KLTimeView>();
    int changes = 0;
    // Registered before the first write, so the count of 3 covers the new time, the same time
    // again and nil.
    view->setBlockTimeChanged([&] { ++changes; });
    EXPECT_EQ(view->timeChooseBtn->currentTitle(), "何时出发？");
    view->setPlanStartTime("20160727120000");
    EXPECT_EQ(view->timeChooseBtn->currentTitle(), "今天(周三)12:00");
    view->setPlanStartTime("20160727120000");
    view->setPlanStartTime(std::nullopt);
    EXPECT_EQ(changes, 3) << "an unchanged value and nil tell too";
    EXPECT_EQ(view->timeChooseBtn->currentTitle(), "何时出发？");
    view->setPlaceHolder("何时取件？");
    EXPECT_EQ(view->timeChooseBtn->currentTitle(), "何时取件？");
    EXPECT_FALSE(view->isTimeSetted());

    // The type icon: none for 0 and 3, kept for 4 and above.
    struct Icon {
        std::int32_t type;
        const char* image;
    } icons[] = {{1, "icon_timeselection_anytime"}, {4, "icon_timeselection_anytime"}, {2, "icon_timeselection_15minute"},
                 {3, nullptr}, {2, "icon_timeselection_15minute"}, {0, nullptr}};
    // All rows act on one view, so their order matters: 4 follows 1 and must keep its picture,
    // while 3 and 0 each follow a 2 and must clear one.
    for (const auto& i : icons) {
        view->setTimeType(i.type);
        EXPECT_EQ(view->timeTypeImageView->image(), i.image ? UIImage::imageNamed(i.image) : nullptr) << i.type;
        EXPECT_EQ(view->timeType(), i.type);
    }

    int touches = 0;
    view->setBlockTimeTouched([&] { ++touches; });
    // The time is still nil from the setter call above, which is why this check fails and runs the
    // touch block.
    EXPECT_FALSE(view->checkAndSetTime());
    EXPECT_EQ(touches, 1) << "a check without a time acts as a tap";
    view->setPlanStartTime("20160727120000");
    EXPECT_TRUE(view->checkAndSetTime());
    EXPECT_EQ(touches, 1);
}

TEST_F(TimeFieldsTest, TheSheetOpensOnAFreshTimeOrTheDefaultAndConfirmsTheWheel) {
    struct Case {
        const char* what;
        std::optional<std::string> stored;  // the field's time when the sheet first opens
        // With the clock at 10:36 a stored time counts from 20 minutes ahead, limit included:
        // 10:56 opens as it is, while 10:55 gives way to 11:20, the same value as with no time.
        std::string wheel;                  // where the wheel opens
    } cases[] = {
        {"no time: the default", std::nullopt, "20160727112000"},
        {"10 minutes ahead is stale", "20160727104600", "20160727112000"},
        {"past", "20160727090000", "20160727112000"},
        {"19 minutes ahead is stale", "20160727105500", "20160727112000"},
        {"20 minutes ahead is fresh", "20160727105600", "20160727105600"},
        {"tomorrow", "20160728083000", "20160728083000"},
    };
    for (const auto& c : cases) {
        // A new field for each case, because a field keeps its sheet after the first opening and
        // the wheel's first position is what is compared.
        auto view = field<KLTimeView>();
        view->setPlanStartTime(c.stored);
        // Has to follow field(). If even a minute had passed, 10:56 would be less than 20 minutes
        // ahead and the fresh case would turn stale.
        setNow(2016, 7, 27, 10, 36);  // exactly: laying the field out let time pass
        view->showPickerWithRideType(3, true);
        ui.settle();
        ASSERT_TRUE(view->datePicker()) << c.what;
        EXPECT_TRUE(view->hideDatePickerTF()->isFirstResponder()) << c.what;
        EXPECT_EQ(view->datePicker()->selectedDateString(), c.wheel) << c.what;
        EXPECT_EQ(view->planStartTime(), c.stored) << c.what << ": the field keeps its time until confirmed";
        view->removeFromSuperview();
        ui.settle();
        // Taking the field out of its superview must also end the text field's first-responder
        // state, which is what marks the sheet as up.
        EXPECT_FALSE(view->hideDatePickerTF()->isFirstResponder()) << c.what;
    }
}

TEST_F(TimeFieldsTest, CancelKeepsConfirmTakesTheTimeAndTheTypeWithItsEvent) {
    struct Case {
        std::int32_t chosenType;
        const char* event;
    } cases[] = {{0, "p_subscribe_ontimesaway"}, {1, "p_subscribe_anytimesaway"}, {2, "p_subscribe_15minute"}};
    for (const auto& c : cases) {
        auto view = field<KLTimeView>();
        view->setPlanStartTime("20160727120000");
        int changes = 0;
        view->setBlockTimeChanged([&] { ++changes; });
        // The second argument asks for the time-type row, which adds its own height to the sheet;
        // the next test passes false and gets the bare sheet height.
        view->showPickerWithRideType(3, true);
        ui.settle();
        auto sheet = view->datePicker();
        EXPECT_EQ(sheet->frame().size.height, KLDatePicker::kSheetHeight + KLTripTimeTypeChooseView::kRowHeight);
        // Drops whatever was reported up to here, so events() holds only what the sheet's buttons
        // cause.
        UsageAnalytics::primary()->clearReports();
        sheet->pickerModel()->pickerViewScrollToTime(sheet->wheel(), "20160727150500");
        sheet->tripTimeTypeChooseView->updateTimeTypeBtnByType(c.chosenType);
        // Cancel comes first, with wheel and type already changed, to prove that neither leaks
        // into the field and no event is reported.
        press(sheet, false);
        EXPECT_FALSE(view->hideDatePickerTF()->isFirstResponder());
        EXPECT_EQ(view->planStartTime(), std::optional<std::string>("20160727120000"));
        EXPECT_EQ(view->timeType(), 0);
        EXPECT_EQ(changes, 0);
        EXPECT_TRUE(events().empty());

        view->showPickerWithRideType(3, true);
        ui.settle();
        EXPECT_EQ(view->datePicker(), sheet) << "the sheet is kept";
        // Nothing is set again after reopening, so this confirm also shows that the kept sheet
        // still holds 15:05 and the chosen type after a cancel.
        press(sheet, true);
        EXPECT_EQ(view->planStartTime(), std::optional<std::string>("20160727150500"));
        EXPECT_EQ(view->timeType(), c.chosenType);
        // Time and type are both taken over, yet the owner hears of one change.
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(events(), std::vector<std::string>{c.event});
        view->removeFromSuperview();
    }
}

TEST_F(TimeFieldsTest, WithoutTheRowTheSheetIs210HighAndKeepsTheTypeItWasGiven) {
    auto view = field<KLTimeView>();
    // Must precede the first opening, when the sheet receives the type. With the row hidden the
    // user can't alter it, so confirming hands back 2.
    view->setTimeType(2);
    view->showPickerWithRideType(7, false);
    ui.settle();
    auto sheet = view->datePicker();
    EXPECT_EQ(sheet->frame().size.height, KLDatePicker::kSheetHeight);
    EXPECT_TRUE(sheet->tripTimeTypeChooseView->isHidden());
    EXPECT_EQ(sheet->titleLabel->text(), "出发时间");
    EXPECT_EQ(sheet->pickerModel()->minutesSpan(), 10) << "the intercity rules";
    // Remembered to compare after the second opening: the field's time becomes 11:20 in between,
    // and confirming then overwrites it with this wheel value.
    const std::string wheel = sheet->selectedDateString();
    // A new default for the field does not move the wheel.
    view->updateDefaultPlanTimeWithType(3);
    EXPECT_EQ(view->planStartTime(), std::optional<std::string>("20160727112000"));
    view->showPickerWithRideType(7, false);
    ui.settle();
    EXPECT_EQ(sheet->selectedDateString(), wheel);
    press(sheet, true);
    EXPECT_EQ(view->timeType(), 2) << "the type the sheet received at its first opening";
    EXPECT_EQ(view->planStartTime(), std::optional<std::string>(wheel));
}

TEST_F(TimeFieldsTest, TheRoundTripFieldAsksTheReturnAfterTheGoingTime) {
    auto view = field<KLRoundTimeView>();
    EXPECT_FALSE(view->timeSetBtn->isHidden());
    EXPECT_EQ(view->timeSetBtn->currentTitle(), "往返程时间？");
    int changes = 0;
    view->setBlockTimeChanged([&] { ++changes; });
    // The owner answers a touch by opening the picker, as the tourism form does.
    int touches = 0;
    view->setBlockTimeTouched([&] {
        ++touches;
        view->showPickerWithRideType(21, false);
    });
    check(ui.tap(UIViewRef(view->timeSetBtn)));
    ui.settle();
    EXPECT_EQ(touches, 1);
    auto going = view->datePicker();
    ASSERT_TRUE(going);
    EXPECT_EQ(going->titleLabel->text(), "选择去程时间");
    EXPECT_EQ(view->selectType(), KLRoundTimeView::SelectGoing);
    going->pickerModel()->pickerViewScrollToTime(going->wheel(), "20160727143000");
    // Index 1 confirms, 0 cancels. Calling the handler directly leaves the clock alone, whereas
    // press() settles and could use up part of the 0.4 s measured below.
    view->KLDatePickerClickedButtonIndex(going, 1);
    EXPECT_EQ(view->roundwayStartTime(), std::optional<std::string>("20160727143000"));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(view->timeSetBtn->isHidden());
    EXPECT_EQ(view->roundwayStartTimeBtn->currentTitle(), "今天14:30");
    EXPECT_EQ(view->roundwayReturnTimeBtn->currentTitle(), "选择返程时间");

    // 0.39 and then 0.41 s in total bracket the delay after which the field touches itself again
    // to ask for the return.
    advance(0.39);
    EXPECT_EQ(touches, 1) << "not before 0.4 s";
    advance(0.02);
    EXPECT_EQ(touches, 2);
    ui.settle();
    auto back = view->datePicker();
    // Going and return have separate sheets, so the one kept for the going time must not come back
    // here.
    ASSERT_NE(back, going);
    EXPECT_EQ(back->titleLabel->text(), "选择返程时间");
    EXPECT_EQ(back->selectedDateString(), "20160727153000") << "the going time plus 60 minutes";
    press(back, true);
    EXPECT_EQ(view->roundwayReturnTime(), std::optional<std::string>("20160727153000"));
    EXPECT_TRUE(view->isTimeSetted());
    EXPECT_TRUE(view->checkAndSetTime());
}

TEST_F(TimeFieldsTest, AStaleReturnIsReplacedAndAMissingOneIsAskedFirst) {
    auto view = field<KLRoundTimeView>();
    int touches = 0;
    view->setBlockTimeTouched([&] { ++touches; });
    view->setRoundwayStartTime("20160727110000");
    EXPECT_FALSE(view->checkAndSetTime()) << "only the going time";
    EXPECT_EQ(touches, 1);
    // The failed check also selects the missing half, so a picker opened next would ask for the
    // return.
    EXPECT_EQ(view->selectType(), KLRoundTimeView::SelectReturn);
    // A stored return less than 60 minutes ahead of now gives way to the computed default.
    view->setRoundwayReturnTime("20160727112000");
    // Without a touch block, timeAction only selects the half to edit, and the picker is opened by
    // hand on the next line.
    view->setBlockTimeTouched(nullptr);
    view->timeAction(view->roundwayReturnTimeBtn);
    view->showPickerWithRideType(21, false);
    ui.settle();
    // 11:20 is only 44 minutes after 10:36, so it is passed over for the going time plus 60
    // minutes: 11:00 becomes 12:00.
    EXPECT_EQ(view->datePicker()->selectedDateString(), "20160727120000");
    view->KLDatePickerClickedButtonIndex(view->datePicker(), 0);
    // One an hour and more ahead is proposed as it is.
    view->setRoundwayReturnTime("20160727180000");
    view->timeAction(view->roundwayReturnTimeBtn);
    view->showPickerWithRideType(21, false);
    ui.settle();
    EXPECT_EQ(view->datePicker()->selectedDateString(), "20160727180000");
    // Defaults: the going time by the tourism rules, no return.
    view->updateDefaultPlanTimeWithType(21);
    EXPECT_EQ(view->roundwayStartTime(), std::optional<std::string>("20160727112000"));
    EXPECT_EQ(view->roundwayReturnTime(), std::nullopt);
}

// A new going time makes the return picker propose a fresh default, even over a stored return
// that is still ahead; the picker after it proposes the stored one again.
TEST_F(TimeFieldsTest, ANewGoingTimeProposesAFreshReturnOnce) {
    auto view = field<KLRoundTimeView>();
    view->setBlockTimeTouched([&] { view->showPickerWithRideType(21, false); });
    view->setRoundwayStartTime("20160727120000");
    view->setRoundwayReturnTime("20160727180000");
    view->timeAction(view->roundwayStartTimeBtn);
    ui.settle();
    auto going = view->datePicker();
    ASSERT_TRUE(going);
    going->pickerModel()->pickerViewScrollToTime(going->wheel(), "20160727143000");
    view->KLDatePickerClickedButtonIndex(going, 1);
    // Just past the 0.4 s delay, so the touch block has run again and opened the return picker.
    advance(0.41);
    ui.settle();
    auto back = view->datePicker();
    ASSERT_NE(back, going);
    EXPECT_EQ(back->titleLabel->text(), "选择返程时间");
    EXPECT_EQ(back->selectedDateString(), "20160727153000") << "not the stored 18:00";
    // Cancelling leaves the stored 18:00 in place and still uses up the one fresh proposal, so the
    // next picker goes back to 18:00.
    view->KLDatePickerClickedButtonIndex(back, 0);
    EXPECT_EQ(view->roundwayReturnTime(), std::optional<std::string>("20160727180000"));
    view->timeAction(view->roundwayReturnTimeBtn);
    ui.settle();
    EXPECT_EQ(view->datePicker()->selectedDateString(), "20160727180000");
}

TEST_F(TimeFieldsTest, TabsReapplyTheThreeTimesOncePerChange) {
    auto tabs = field<KLRoundTimeTabView>(78);
    int changes = 0, tabChanges = 0;
    tabs->setBlockTimeChanged([&] { ++changes; });
    tabs->setBlockTabChanged([&] { ++tabChanges; });
    tabs->setRoundwayStartTime("20160727120000");
    tabs->setOnewayStartTime("20160727130000");
    // The two setters above have already told the block, so the count starts again for the tap
    // alone.
    changes = 0;
    // A tap on the other tab: three writes, then the tab block.
    check(ui.tap(UIViewRef(tabs->tabView()->tabAtIndex(1))));
    ui.settle();
    EXPECT_FALSE(tabs->isRoundway());
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(tabChanges, 1);
    // setIsRoundway selects (three writes and the tab block), then writes the three once more.
    changes = tabChanges = 0;
    tabs->setIsRoundway(true);
    EXPECT_TRUE(tabs->isRoundway());
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(tabChanges, 1);
    EXPECT_EQ(tabs->roundwayStartTime(), std::optional<std::string>("20160727120000"));
    EXPECT_EQ(tabs->onewayStartTime(), std::optional<std::string>("20160727130000"));

    // The round-trip tab checks only its own field: go before return.
    int touches = 0;
    tabs->setBlockTimeTouched([&] { ++touches; });
    // The round trip has its going time but no return, so it counts as unset although the one-way
    // time is there.
    EXPECT_FALSE(tabs->isTimeSetted());
    EXPECT_FALSE(tabs->checkAndSetTime());
    EXPECT_EQ(tabs->roundTimeView()->selectType(), KLRoundTimeView::SelectReturn);
    // Now both halves are missing, and the going time is the one asked for.
    tabs->setRoundwayStartTime(std::nullopt);
    EXPECT_FALSE(tabs->checkAndSetTime());
    EXPECT_EQ(tabs->roundTimeView()->selectType(), KLRoundTimeView::SelectGoing);
    EXPECT_EQ(touches, 2);
    tabs->setIsRoundway(false);
    EXPECT_TRUE(tabs->isTimeSetted()) << "the one-way time is set";

    // Defaults go to both fields, whichever tab shows.
    tabs->updateDefaultPlanTimeWithType(21);
    // The one-way field held 13:00 and the round trip had no going time; both end at the same
    // default, so existing values are overwritten.
    EXPECT_EQ(tabs->onewayStartTime(), std::optional<std::string>("20160727112000"));
    EXPECT_EQ(tabs->roundwayStartTime(), std::optional<std::string>("20160727112000"));
    // The order of the writes: the round trip's two times, then the one-way time.
    std::vector<std::string> order;
    tabs->roundTimeView()->setBlockTimeChanged([&] { order.push_back("round trip"); });
    tabs->timeView()->setBlockTimeChanged([&] { order.push_back("one way"); });
    // Called directly with index 0, the round-trip tab, so the list records just the writes of one
    // tab change.
    tabs->tabChanged(0);
    EXPECT_EQ(order, (std::vector<std::string>{"round trip", "round trip", "one way"}));
    EXPECT_EQ(tabs->timeView()->iconLeadingConstraint->constant(), 27);
    EXPECT_EQ(tabs->timeView()->iconTrailingConstraint->constant(), 20);
}

}  // namespace
}  // namespace bookingtest
