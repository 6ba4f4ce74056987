// The number choosers: the numbers and tips of the metadata, the strip (snapping, scaling,
// the lowest selectable number, taps), the sheet around it, and the person-count field.

#include "booking/BookingTest_test.h"
#include "booking/KLPersonCountView.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"
#include "ui/KLSwitchControl.h"

namespace bookingtest {
namespace {

// Notes what the sheet tells its delegate. A confirm is stored as the pair of style and number, so
// a test can check both at once, and an empty list proves that a tap was not passed on.
class SheetRecorder : public KLSettingChooseDelegate {
public:
    void chooseViewDidSelectWithStyle(const std::shared_ptr<KLSettingChooseView>& view, long style) override {
        // The number is read from the sheet during the call, so a later change of the chooser
        // cannot alter what was recorded.
        selected.emplace_back(style, view->currentNum());
    }
    void chooseViewDidCancel(const std::shared_ptr<KLSettingChooseView>&) override { ++cancels; }
    std::vector<std::pair<long, std::int64_t>> selected;
    int cancels = 0;
};

// Counts the strip's drag and scroll messages. Tests reset the counts themselves when they need a
// fresh start.
class StripRecorder : public KLNumberChooseViewDelegate {
public:
    void numberChooseViewWillBeginDragging() override { ++drags; }
    void numberChooseViewDidEndScrolling(const std::shared_ptr<KLNumberChooseView>&) override { ++ends; }
    int drags = 0;
    int ends = 0;
};

class NumberChooserTest : public BookingTest {
protected:
    // The current number is taken as given and need not be in the list.
    // ANumberNotOfTheListBecomesTheNextListedOne passes 7, 25 and -3 on purpose.
    static KLNumberChooseMetaDataRef range(std::int64_t min, std::int64_t max, std::int64_t step, bool zero, std::int64_t current) {
        auto meta = alloc<KLNumberChooseMetaData>();
        meta->setMinNum(min);
        meta->setMaxNum(max);
        meta->setGranularity(step);
        meta->setIncludeZero(zero);
        meta->setCurrentNum(current);
        return meta;
    }
    // A strip 300 wide (cells of 60) in the window.
    KLNumberChooseViewRef strip(const KLNumberChooseMetaDataRef& meta) {
        // The frame spans y 200 to 260, so the taps at y 230 land in its middle. At 60 a cell five
        // cells show, with the ring over the third, which is why the strip needs two empty cells
        // before its first number and two after its last. Settling lets the first scroll to the
        // current number finish before a test reads offsets.
        auto view = alloc<KLNumberChooseView>();
        view->initWithFrame(CGRectMake(0, 200, 300, 60));
        window->addSubview(view);
        view->setMetaData(meta);
        ui.settle();
        return view;
    }
    // A missing colour counts as a mismatch, not a crash. Colours are compared by value, since two
    // equal ones need not be the same object.
    static bool isColour(const UIColorRef& colour, const UIColorRef& expected) { return colour && colour->isEqual(expected.get()); }
};

// Zero depends on the flag alone. With it, min 3 gives 0, 3, 4 and so on: zero is put in front and
// 1 and 2 are not filled in. Without it, min 0 starts at 1. A minimum of 0 with the flag set must
// not list zero twice, and a maximum below the minimum gives an empty list.
TEST_F(NumberChooserTest, TheNumbersOfAChooser) {
    struct Case {
        std::int64_t min, max, step;
        bool zero;
        std::vector<std::int64_t> numbers;
    } cases[] = {
        {0, 20, 5, true, {0, 5, 10, 15, 20}},
        {3, 10, 1, true, {0, 3, 4, 5, 6, 7, 8, 9, 10}},
        {1, 4, 1, false, {1, 2, 3, 4}},
        {0, 3, 1, false, {1, 2, 3}},
        {5, 100, 5, true, {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100}},
        {4, 2, 1, false, {}},
        {1, 3, 0, false, {1, 2, 3}},  // a step below 1 counts as 1
    };
    for (const auto& c : cases) {
        auto meta = range(c.min, c.max, c.step, c.zero, 0);
        EXPECT_EQ(meta->numbers(), c.numbers) << c.min << ".." << c.max;
        EXPECT_EQ(meta->numberOfData(), static_cast<std::int64_t>(c.numbers.size()));
    }
    // The widest range an int64 allows. Without the cap the list would grow until memory ran out,
    // so the count has to stop at the limit.
    auto huge = range(0, std::numeric_limits<std::int64_t>::max(), 1, true, 0);
    EXPECT_EQ(huge->numberOfData(), static_cast<std::int64_t>(KLNumberChooseMetaData::kMaxNumberCount)) << "bad fee rules stay bounded";
    // The defaults the sheets rely on when nobody sets the flag: a fee may be nothing, but a ride
    // needs at least one person.
    EXPECT_TRUE(alloc<KLNumberChoosePriceMetaData>()->includeZero());
    EXPECT_FALSE(alloc<KLNumberChoosePeopleMetaData>()->includeZero());
}

TEST_F(NumberChooserTest, EveryRowOfTheTipTablesOnBothSides) {
    const std::string many = "多人同行，推荐增加感谢费提高成功率";
    auto people = alloc<KLNumberChoosePeopleMetaData>();
    // The tip covers 2 to 4 persons, so 1 and 5 are the neighbours that must stay silent.
    for (auto [n, tip] : std::vector<std::pair<std::int64_t, std::string>>{{0, ""}, {1, ""}, {2, many}, {3, many}, {4, many}, {5, ""}}) {
        EXPECT_EQ(people->peopleTipByPeople(n), tip) << n;
    }
    auto small = alloc<KLNumberChoosePriceMetaData>();
    // The bands join without a gap from 3 upward: 3 to 5, 6 to 10, 11 to 15, 16 to 20, then 21 and
    // more. Both edges of a band are listed, so a limit moved by one fails here. The largest int64
    // shows that the last band has no upper end.
    const std::vector<std::pair<std::int64_t, std::string>> smallRows = {
        {0, "增加暖心感谢费，给车主大动力"}, {1, ""}, {2, ""}, {3, "3块5块都是爱"}, {5, "3块5块都是爱"},
        {6, "有了你，天空都变蓝了"}, {10, "有了你，天空都变蓝了"}, {11, "中国好乘客，好想去接你喔"}, {15, "中国好乘客，好想去接你喔"},
        {16, "小可洛也感动了，请收下我的膝盖"}, {20, "小可洛也感动了，请收下我的膝盖"}, {21, "土豪，等我，我们一定要做盆友"},
        {std::numeric_limits<std::int64_t>::max(), "土豪，等我，我们一定要做盆友"}};
    for (const auto& [n, tip] : smallRows) EXPECT_EQ(small->priceTipByPrice(n), tip) << "small " << n;
    // Unlike the small table this one says nothing at 0 and has silent gaps between its bands, at
    // 11 to 14, 31 to 34 and 56 to 59. A value in a gap must give an empty tip and not fall
    // through to a neighbouring band.
    const std::vector<std::pair<std::int64_t, std::string>> largeRows = {
        {0, ""}, {4, ""}, {5, "5块10块也是爱"}, {10, "5块10块也是爱"}, {11, ""}, {14, ""}, {15, "有了你，天空都变蓝了"},
        {30, "有了你，天空都变蓝了"}, {31, ""}, {34, ""}, {35, "中国好乘客，好想去接你喔"}, {55, "中国好乘客，好想去接你喔"}, {56, ""},
        {59, ""}, {60, "小可洛也感动了，请收下我的膝盖"}, {80, "小可洛也感动了，请收下我的膝盖"}, {81, "土豪，等我，我们一定要做盆友"}};
    // Both kinds share one table. They are called through the base type, whose own rows differ, so
    // the derived table has to be reached through a base pointer.
    for (auto meta : std::vector<std::shared_ptr<KLNumberChoosePriceMetaData>>{alloc<KLNumberChooseInterCityPriceMetaData>(),
                                                                                alloc<KLNumberChooseTourismPriceMetaData>()}) {
        for (const auto& [n, tip] : largeRows) EXPECT_EQ(meta->priceTipByPrice(n), tip) << "large " << n;
    }
    // The tip without an argument follows the current number. Switching tips off silences it, and
    // for prices the lookup by value too: 0 had a text in the table above.
    people->setCurrentNum(3);
    EXPECT_EQ(people->peopleTip(), many);
    people->setShowTip(false);
    EXPECT_EQ(people->peopleTip(), "");
    small->setShowTip(false);
    EXPECT_EQ(small->priceTipByPrice(0), "");
}

TEST_F(NumberChooserTest, TheStripLaysOutItsNumbersAndSnapsToTheNearest) {
    auto view = strip(range(0, 20, 1, true, 7));
    const CGFloat w = view->numberViewCellWidth();
    ASSERT_EQ(w, 60);
    // 21 numbers and the four empty cells make 25 cells, or 1500 points.
    EXPECT_EQ(view->scrollView()->contentSize().width, (21 + 4) * w);
    auto label = view->labelAtIndex(7);
    ASSERT_TRUE(label);
    // Index 7 stands in cell 9 because of the two lead cells, so it starts at 540. The tag is 100
    // plus the index, not the number shown; here the two happen to agree because the list starts
    // at 0 with step 1.
    EXPECT_EQ(label->frame(), CGRectMake(9 * w, 10, w, 40));
    EXPECT_EQ(label->tag(), 107);
    EXPECT_EQ(label->text(), "7");
    // At offset 420 the middle of the strip is content x 570, the centre of the label that spans
    // 540 to 600. The lead cells make index times cell width the resting offset.
    EXPECT_EQ(view->scrollView()->contentOffset().x, 7 * w) << "the chosen number in the ring";
    EXPECT_EQ(view->circleView()->frame().size.width, w + 18);
    EXPECT_EQ(view->circleView()->center(), CGPointMake(150, 30));

    // The turning point lies just past half a cell. From 300, a rest of 29, 30 or even 30.7 stays
    // on 5, and 31 moves on to 6. Offsets before the first or beyond the last number stop at the
    // ends, 0 and 20.
    struct Case {
        CGFloat x;
        std::int64_t number;
    } cases[] = {{5 * w + 29, 5}, {5 * w + 30, 5}, {5 * w + 30.7, 5}, {5 * w + 31, 6}, {-40, 0}, {30 * w, 20}};
    auto recorder = alloc<StripRecorder>();
    view->setDelegate(recorder);
    for (const auto& c : cases) {
        recorder->ends = 0;
        view->returnToBasicPositionWithDistance(c.x);
        EXPECT_EQ(view->metaData()->currentNum(), c.number) << c.x;
        // The number and the message are checked before the clock moves, the offset after it: the
        // choice must not wait for the scroll animation. More than one message is allowed, so the
        // check is for at least one.
        EXPECT_GE(recorder->ends, 1) << "told at once";
        advance(1);
        EXPECT_EQ(view->scrollView()->contentOffset().x, c.number * w) << c.x;
    }
    // While moving, the number nearest the ring grows from 18 to 30.
    view->scrollView()->setContentOffset(CGPointMake(4 * w, 0));
    EXPECT_EQ(view->labelAtIndex(4)->font()->pointSize(), 30);
    EXPECT_EQ(view->labelAtIndex(5)->font()->pointSize(), 18);
    // A quarter cell is 15 points away from 4, which gives 24, halfway between 30 and 18. The
    // sizes fit a straight fall over half a cell, so 5, still 45 points away, keeps 18.
    view->scrollView()->setContentOffset(CGPointMake(4 * w + w / 4, 0));
    EXPECT_DOUBLE_EQ(view->labelAtIndex(4)->font()->pointSize(), 24);
    EXPECT_EQ(view->labelAtIndex(5)->font()->pointSize(), 18);
}

TEST_F(NumberChooserTest, NumbersBelowTheLowestSelectableAreGreyAndOutOfReach) {
    auto meta = range(1, 4, 1, false, 3);
    meta->setMinNumberCanSelect(3);
    auto view = strip(meta);
    const CGFloat w = view->numberViewCellWidth();
    // The limit is the number, not its index. 3 sits at index 2, so the left inset is minus two
    // cells, which keeps a drag from bringing 1 or 2 into the ring.
    view->setMinNumCanSelect(3);
    EXPECT_TRUE(isColour(view->labelAtIndex(0)->textColor(), KLPalette::textPlaceholder()));
    EXPECT_TRUE(isColour(view->labelAtIndex(1)->textColor(), KLPalette::textPlaceholder()));
    EXPECT_TRUE(isColour(view->labelAtIndex(2)->textColor(), KLPalette::accent()));
    EXPECT_EQ(view->scrollView()->contentInset().left, -2 * w);
    // Offset 0 would be the number 1. The inset limits dragging, but this call passes a distance
    // directly, so the snapping has to apply the limit by itself.
    view->returnToBasicPositionWithDistance(0);
    EXPECT_EQ(meta->currentNum(), 3) << "a fling to 1 snaps to 3";
    advance(1);

    // Taps: on a grey number nothing, on 4 it scrolls there. The strip rests on 3 (offset 2w):
    // content x = screen x + 2w.
    ui.tap(CGPointMake(5, 230));  // content 2w + 5: the number 1
    advance(1);
    EXPECT_EQ(meta->currentNum(), 3);
    // Cell 5 less the two lead cells is index 3, the number 4.
    ui.tap(CGPointMake(3 * w + 10, 230));  // content 5w + 10: the number 4
    advance(1);
    EXPECT_EQ(meta->currentNum(), 4);
}

// A tap at content x 90 is in cell 1, which less the two lead cells gives index -1. Dragging past
// the start is pulled back to the first number, but a tap there must be dropped, or touching blank
// space would choose 0.
TEST_F(NumberChooserTest, TapsOnTheEmptyLeadCellsAreIgnored) {
    auto meta = range(0, 20, 5, true, 5);
    auto view = strip(meta);
    const CGFloat w = view->numberViewCellWidth();
    ASSERT_EQ(view->scrollView()->contentOffset().x, w);
    // Content x = screen x + w; 30 on screen is 90 in the strip, the second empty cell.
    ui.tap(CGPointMake(30, 230));
    advance(1);
    EXPECT_EQ(meta->currentNum(), 5) << "not the number 0 of index 0";
    ui.tap(CGPointMake(w + 30, 230));  // content 2w + 30: index 0
    advance(1);
    EXPECT_EQ(meta->currentNum(), 0);
}

TEST_F(NumberChooserTest, ANumberNotOfTheListBecomesTheNextListedOne) {
    // A number between two listed ones goes up, 7 to 10; one above the end comes down to 20 and
    // one below the start becomes 0. The lowest selectable number is rounded up the same way, 12
    // to 15. In that row the current number stays 5: it is listed, and being under the limit does
    // not change it here.
    struct Case {
        std::int64_t current, least;
        std::int64_t current2, least2;
    } cases[] = {{7, 0, 10, 0}, {25, 0, 20, 0}, {-3, 0, 0, 0}, {5, 12, 5, 15}};
    for (const auto& c : cases) {
        auto meta = range(0, 20, 5, true, c.current);
        meta->setMinNumberCanSelect(c.least);
        auto view = strip(meta);
        // The strip has already taken this metadata once. The second pass must leave the corrected
        // numbers as they are, and they are read from the metadata because the strip writes them
        // back there.
        view->updateViewWithMetaData(meta);
        EXPECT_EQ(meta->currentNum(), c.current2) << c.current;
        EXPECT_EQ(meta->minNumberCanSelect(), c.least2) << c.least;
        view->removeFromSuperview();
    }
}

TEST_F(NumberChooserTest, TheSheetDeadensItsButtonsWhileDraggingAndShowsTheNewTip) {
    // The zero flag is left at its default, so the list is 0 and then 3 to 30.
    auto meta = alloc<KLNumberChoosePriceMetaData>();
    meta->setMinNum(3);
    meta->setMaxNum(30);
    meta->setCurrentNum(5);
    auto sheet = KLSettingChooseView::initWithNumberChooseMetaDataStyle(meta, KLSettingChooseView::StyleThanksFee);
    ASSERT_TRUE(sheet);
    window->addSubview(sheet);
    auto recorder = alloc<SheetRecorder>();
    sheet->setDelegate(recorder);
    EXPECT_EQ(sheet->frame().size.height, 195);
    EXPECT_EQ(sheet->titleLabel->text(), "感谢费");
    EXPECT_EQ(sheet->explanatinoLabel->text(), "3块5块都是爱");
    // 355 is the 375 of the screen less 10 on either side.
    EXPECT_EQ(sheet->chooseView()->frame(), CGRectMake(10, KLSettingChooseView::kTitleHeight + 25, 355, 60));

    // The strip's messages are called by hand, so the test controls exactly when a drag starts and
    // ends without playing touches.
    sheet->numberChooseViewWillBeginDragging();
    EXPECT_FALSE(sheet->cancelBtn->isEnabled());
    EXPECT_FALSE(sheet->confirmBtn->isEnabled());
    check(ui.tap(UIViewRef(sheet->confirmBtn)));
    EXPECT_TRUE(recorder->selected.empty()) << "dead while dragging";

    // The same tip: no emphasis.
    meta->setCurrentNum(4);
    // 4 and 5 share the band 3 to 5, so the text does not change. The label must stay fully
    // visible and at rest, otherwise it would flicker on small moves.
    sheet->numberChooseViewDidEndScrolling(sheet->chooseView());
    EXPECT_TRUE(sheet->confirmBtn->isEnabled());
    EXPECT_EQ(sheet->explanatinoLabel->alpha(), 1);
    EXPECT_EQ(sheet->explationLabelBottomConstraint->constant(), KLSettingChooseView::kTipRestingBottom);
    // A new tip fades in while it springs into place.
    meta->setCurrentNum(12);
    sheet->numberChooseViewDidEndScrolling(sheet->chooseView());
    EXPECT_EQ(sheet->explanatinoLabel->text(), "中国好乘客，好想去接你喔");
    // The presentation value is what the screen shows during an animation; the label's own alpha
    // would not reveal that the fade has just begun.
    EXPECT_LT(sheet->explanatinoLabel->layer()->presentationValueForKeyPath("opacity").number(), 0.5);
    advance(0.5);
    EXPECT_EQ(sheet->explanatinoLabel->alpha(), 1);
    EXPECT_EQ(sheet->explationLabelBottomConstraint->constant(), KLSettingChooseView::kTipRestingBottom);

    check(ui.tap(UIViewRef(sheet->confirmBtn)));
    ASSERT_EQ(recorder->selected.size(), 1u);
    // The thanks fee style arrives as 0, together with the number last set on the metadata.
    EXPECT_EQ(recorder->selected[0], (std::pair<long, std::int64_t>(0, 12)));
    check(ui.tap(UIViewRef(sheet->cancelBtn)));
    EXPECT_EQ(recorder->cancels, 1);
}

TEST_F(NumberChooserTest, TheGoodsSwitchReportsStyleTwoAndTurnsBack) {
    auto meta = alloc<KLNumberChoosePeopleMetaData>();
    meta->setMinNum(1);
    meta->setMaxNum(4);
    meta->setCurrentNum(1);
    auto sheet = KLSettingChooseView::initWithNumberChooseMetaDataStyle(meta, KLSettingChooseView::StylePersonCount);
    auto recorder = alloc<SheetRecorder>();
    sheet->setDelegate(recorder);
    EXPECT_EQ(sheet->titleLabel->text(), "选择人数");
    // The switch takes the place of the title inside the title view, so the title text has to be
    // emptied.
    sheet->setIsSupportTransport(true);
    ASSERT_TRUE(sheet->segment());
    EXPECT_EQ(sheet->segment()->superview(), sheet->titleView);
    EXPECT_EQ(sheet->segment()->frame().size, CGSizeMake(160, 30));
    EXPECT_EQ(sheet->titleLabel->text(), "");
    // Choosing goods is reported through the same delegate call as a confirm, told apart by style
    // 2. The sheet then sets the switch back to index 0, and the single entry in the list shows
    // that turning back is not reported as another choice.
    sheet->segment()->setSelectedIndex(1);
    ASSERT_EQ(recorder->selected.size(), 1u);
    EXPECT_EQ(recorder->selected[0].first, 2);
    EXPECT_EQ(sheet->segment()->selectedIndex(), 0) << "shows 选择人数 again";
    sheet->setIsSupportTransport(false);
    EXPECT_EQ(sheet->segment()->superview(), nullptr);
}

TEST_F(NumberChooserTest, ThePersonFieldsBoundsByScene) {
    // A maximum of 0 means no limit was given and leaves the usual four. The goods switch needs
    // both a same-city ride type and the pkg_enable setting: types 7 and 21 stay without it
    // although the setting is on. Tips are missing for intercity alone.
    struct Case {
        const char* what;
        std::int64_t rideType;
        long maxPersons;
        bool pkgEnable;
        std::vector<std::int64_t> numbers;
        bool tips;
        bool goods;
    } cases[] = {
        {"same city", 3, 0, true, {1, 2, 3, 4}, true, true},
        {"same city, goods off", 1, 0, false, {1, 2, 3, 4}, true, false},
        {"same city invitation", 3, 3, true, {1, 2, 3}, true, true},
        {"intercity", 7, 0, true, {1, 2, 3, 4}, false, false},
        {"tourism", 21, 0, true, {1, 2, 3, 4}, true, false},
    };
    for (const auto& c : cases) {
        // The setting and the limit are in place before the chooser opens, since the chooser's
        // contents are checked right after opening.
        setConfigs({{"pkg_enable", c.pkgEnable ? 1 : 0}});
        auto view = alloc<KLPersonCountView>();
        view->initWithFrame(CGRectMake(0, 100, 375, 45));
        window->addSubview(view);
        view->setMaxPersonCount(c.maxPersons);
        view->showPickerWithRideType(c.rideType);
        ui.settle();
        auto sheet = view->personCountPicker();
        ASSERT_TRUE(sheet) << c.what;
        // The hidden text field carries the chooser: it is first responder while the sheet is up
        // and gives that up when the sheet closes.
        EXPECT_TRUE(view->hidePersonPickerTF()->isFirstResponder()) << c.what;
        EXPECT_EQ(sheet->metaData()->numbers(), c.numbers) << c.what;
        EXPECT_EQ(sheet->metaData()->currentNum(), 1) << c.what << ": opens on 1 without a count";
        EXPECT_EQ(sheet->metaData()->minNumberCanSelect(), 1) << c.what;
        EXPECT_EQ(sheet->explanatinoLabel->text(), "") << c.what;
        auto people = std::dynamic_pointer_cast<KLNumberChoosePeopleMetaData>(sheet->metaData());
        ASSERT_TRUE(people);
        // 3 lies inside the band that has a tip, so an empty answer means tips are switched off.
        // The label says nothing in any scene yet because the chooser opens on 1.
        EXPECT_EQ(people->peopleTipByPeople(3).empty(), !c.tips) << c.what;
        EXPECT_EQ(sheet->isSupportTransport(), c.goods) << c.what;
        // Two cells from the start is index 2, which is the number 3 in all five lists, even the
        // one that ends at 3.
        sheet->chooseView()->returnToBasicPositionWithDistance(2 * sheet->chooseView()->numberViewCellWidth());
        sheet->sureclicked();
        EXPECT_EQ(view->personCount(), 3) << c.what;
        EXPECT_FALSE(view->hidePersonPickerTF()->isFirstResponder()) << c.what;
        ui.settle();
        EXPECT_FALSE(sheet->window()) << c.what << ": the sheet has slid away";
        view->removeFromSuperview();
    }
}

TEST_F(NumberChooserTest, TheOneToOneSwitchFollowsTheCount) {
    auto view = alloc<KLPersonCountView>();
    view->initWithFrame(CGRectMake(0, 100, 375, 45));
    window->addSubview(view);
    int changes = 0;
    view->setBlockPersonCountChanged([&] { ++changes; });
    EXPECT_EQ(view->personChooseButton->currentTitle(), "同行几人？");
    EXPECT_TRUE(view->multiRideButton->isHidden());
    view->setNeedShowMultiRide(true);

    // The rows run on one view, so their order matters: 4 switches 1+1 off and going back to 3
    // switches it on again. The change block runs twice for a new count even from 3 to 1, where
    // the switch stays on, so a listener must not take one call for one change.
    struct Case {
        long count;
        bool multi;
        int changes;
    } cases[] = {{3, true, 2}, {4, false, 2}, {3, true, 2}, {1, true, 2}, {0, false, 2}};
    for (const auto& c : cases) {
        changes = 0;
        view->setPersonCount(c.count);
        EXPECT_EQ(view->isMultiRide(), c.multi) << c.count;
        EXPECT_EQ(changes, c.changes) << c.count;
        EXPECT_EQ(view->multiRideButton->isHidden(), c.count == 0) << c.count;
        EXPECT_EQ(view->personChooseButton->currentTitle(), c.count ? std::to_string(c.count) + "人" : "同行几人？");
    }
    EXPECT_EQ(view->multiRideButton->imageForState(UIControlStateNormal), UIImage::imageNamed("icon_1+1_gray"));

    // The user's switch: refused for four, toggled (and logged) for three.
    view->setPersonCount(4);
    // Cleared here so that the events read below come from the taps and not from the count changes
    // above.
    UsageAnalytics::primary()->clearReports();
    view->multiRideAction();
    ui.settle();
    EXPECT_FALSE(view->isMultiRide());
    EXPECT_TRUE(shows("同行人数过多，无法选择拼车1+1哦"));
    EXPECT_TRUE(events().empty());
    // Coming down from 4 switches 1+1 on by itself, so the first tap turns it off and the second
    // on. Both directions log the same event, while the refused tap at four logged nothing.
    view->setPersonCount(3);
    view->multiRideAction();
    EXPECT_FALSE(view->isMultiRide()) << "3 turned it on; the tap turns it off";
    view->multiRideAction();
    EXPECT_TRUE(view->isMultiRide());
    EXPECT_EQ(view->multiRideButton->imageForState(UIControlStateNormal), UIImage::imageNamed("icon_1+1_orange"));
    EXPECT_EQ(events(), (std::vector<std::string>{"p_sub_carpool", "p_sub_carpool"}));

    // Locked (an invitation): no taps, the orange picture.
    view->setMultiRideButtonEnable(false);
    EXPECT_FALSE(view->multiRideButton->isEnabled());
    // A disabled button draws the picture of its disabled state, so the orange one has to be set
    // for that state as well.
    EXPECT_EQ(view->multiRideButton->imageForState(UIControlStateDisabled), UIImage::imageNamed("icon_1+1_orange"));

    // A check without a count opens the chooser.
    int touches = 0;
    view->setBlockPersonCountTouched([&] { ++touches; });
    view->setPersonCount(0);
    // With no count the check fails and runs the touched block once; with a count it just passes.
    EXPECT_FALSE(view->checkAndSetPersonCount());
    EXPECT_EQ(touches, 1);
    view->setPersonCount(2);
    EXPECT_TRUE(view->checkAndSetPersonCount());

    // The sheet's goods switch runs the goods block and leaves the count.
    setConfigs({{"pkg_enable", 1}});
    int goods = 0;
    view->setBlockTransportTouched([&] { ++goods; });
    view->showPickerWithRideType(3);
    ui.settle();
    auto sheet = view->personCountPicker();
    // Goods is not a person count: the goods block runs, the count stays 2 and the chooser closes
    // as it does after a confirm.
    sheet->segment()->setSelectedIndex(1);
    EXPECT_EQ(goods, 1);
    EXPECT_EQ(view->personCount(), 2);
    EXPECT_FALSE(view->hidePersonPickerTF()->isFirstResponder());
    ui.settle();
    EXPECT_FALSE(sheet->window()) << "the sheet has slid away";
}

}  // namespace
}  // namespace bookingtest
