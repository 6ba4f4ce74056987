// The order page's review views: the service marks in their colours and order, no mark row
// (and no gap) for a review without "one2one", the text cut at 60 points, and the other side's
// text picked by the viewer's role with its fitted height.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/RideEntity.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "ratings/KLOrderFinishedOthersJudgeCell.h"
#include "ratings/KLRideJudgeView.h"
#include "tests/support/UIKitTest.h"
#include "ui/KLHorizoneLayoutView.h"
#include "ui/KLPalette.h"
#include "ui/KLStarView.h"

namespace {

class RideJudgeViewTest : public kelotest::UIKitTest {
protected:
    // Puts a judge view on screen with its review and gives it the height its content asks for at
    // a fixed width of 375. The final layout pass makes the subviews' frames current, so tests can
    // read them at once.
    std::shared_ptr<KLRideJudgeView> shown(const Json& judge) {
        auto view = addView<KLRideJudgeView>(CGRectMake(0, 100, 375, 60));
        view->setJudge(judge);
        // The order page sizes it by its content: the same as letting it fit.
        const CGSize fit = view->systemLayoutSizeFittingSize(CGSizeMake(375, 0), UILayoutPriorityRequired,
                                                             UILayoutPriorityFittingSizeLevel);
        view->setFrame(CGRectMake(0, 100, 375, fit.height));
        view->layoutIfNeeded();
        return view;
    }
};

TEST_F(RideJudgeViewTest, MarksShowInOrderOrangeWhenTrueGreyWhenFalse) {
    struct Case {
        Json judge;
        // Whether each mark is orange, in the order of the titles below. The second case sends its
        // flags as text, so "0" must count as false although it is not an empty string.
        bool lit[3];
    } const cases[] = {
        {{{"score", 4}, {"one2one", 1}, {"ontime", 0}, {"clean", 1}, {"content", "不错"}}, {true, false, true}},
        {{{"score", 2}, {"one2one", "0"}, {"ontime", "1"}, {"clean", "0"}, {"content", "一般"}}, {false, true, false}},
        {{{"score", 5}, {"one2one", true}, {"content", "好"}}, {true, false, false}},  // missing flags are false
    };
    const char* titles[] = {"一对一服务", "准时到达", "车辆整洁"};
    for (const Case& c : cases) {
        auto view = shown(c.judge);
        EXPECT_EQ(view->starView()->number(), c.judge["score"].get<int>());
        auto row = view->judgeList();
        EXPECT_EQ(row->frame().size.height, KLRideJudgeView::kMarkRowHeight);
        EXPECT_EQ(row->frame().origin.y, 40);
        EXPECT_EQ(row->frame().size.width, 375 - 40);
        ASSERT_EQ(row->subviews().size(), 3u) << c.judge.dump();
        // The row is 335 wide, so a slot is about 111.67. Each mark is inset 3 on both sides,
        // which leaves 6 between neighbours: the second one starts at about 114.67 and is about
        // 105.67 wide.
        const CGFloat slot = (375 - 40) / 3.0;
        for (std::size_t i = 0; i < 3; ++i) {
            auto mark = std::dynamic_pointer_cast<UIButton>(row->subviews()[i]);
            ASSERT_TRUE(mark);
            EXPECT_EQ(mark->currentTitle(), titles[i]);
            const CGRect place = CGRectMake(slot * static_cast<CGFloat>(i) + 3, 10, slot - 6, 25);
            // Thirds of 335 have no exact binary form, so x and width get a tolerance while y and
            // height are compared exactly.
            EXPECT_NEAR(mark->frame().origin.x, place.origin.x, 1e-6);
            EXPECT_EQ(mark->frame().origin.y, place.origin.y);
            EXPECT_NEAR(mark->frame().size.width, place.size.width, 1e-6);
            EXPECT_EQ(mark->frame().size.height, place.size.height);
            const UIColorRef want = c.lit[i] ? KLPalette::accent() : KLPalette::textSecondary();
            // Colours are compared by value, as the view may hold another object of the same
            // colour.
            EXPECT_TRUE(mark->currentTitleColor()->isEqual(want.get())) << c.judge.dump() << " " << titles[i];
            // The layer keeps a Core Graphics colour, so it is wrapped again before the
            // comparison; the border has to follow the title's colour.
            EXPECT_TRUE(UIColor::colorWithCGColor(mark->layer()->borderColor())->isEqual(want.get()));
            EXPECT_EQ(mark->layer()->cornerRadius(), 4);
            EXPECT_EQ(mark->layer()->borderWidth(), 1);
            EXPECT_EQ(mark->titleLabel()->font()->pointSize(), 12);
        }
        // The text starts 10 below the row.
        EXPECT_EQ(view->judgeContent()->frame().origin.y, 40 + KLRideJudgeView::kMarkRowHeight + 10);
        EXPECT_EQ(view->judgeContent()->text(), c.judge["content"].get<std::string>());
        // Each case places its view at the same frame, so the finished one is taken out before the
        // next is shown.
        view->removeFromSuperview();
    }
}

// One view is given four reviews in a row, as a reused view would be, so each step also checks
// that nothing of the review before it remains.
TEST_F(RideJudgeViewTest, AReviewWithoutServiceMarksLeavesNoGapAndAnotherReviewReplacesTheMarks) {
    auto view = shown({{"score", 4}, {"one2one", 1}, {"ontime", 1}, {"clean", 1}, {"content", "准时"}});
    ASSERT_EQ(view->judgeList()->subviews().size(), 3u);

    view->setJudge(Json{{"score", 3}, {"content", "乘客很准时"}});
    view->layoutIfNeeded();
    EXPECT_TRUE(view->judgeList()->subviews().empty());
    EXPECT_EQ(view->judgeList()->frame().size.height, 0);
    EXPECT_EQ(view->starView()->number(), 3);
    // The row still starts at 40 but has no height, so the text moves up to 50, keeping only the
    // gap of 10 after the row.
    EXPECT_EQ(view->judgeContent()->frame().origin.y, 30 + 10 + 0 + 10);
    EXPECT_EQ(view->judgeContent()->textColor()->isEqual(KLPalette::textSecondary().get()), true);

    // All three flags are 0 here and the marks still appear: it is the presence of "one2one" that
    // brings the row, not its value.
    view->setJudge(Json{{"score", 5}, {"one2one", 0}, {"ontime", 0}, {"clean", 0}, {"content", "x"}});
    EXPECT_EQ(view->judgeList()->subviews().size(), 3u) << "marks are replaced, not added";

    // A null review clears the view: no stars, no marks and an empty text.
    view->setJudge(Json());
    EXPECT_EQ(view->starView()->number(), 0);
    EXPECT_TRUE(view->judgeList()->subviews().empty());
    EXPECT_EQ(view->judgeContent()->text(), "");
}

TEST_F(RideJudgeViewTest, ALongTextIsCutAtSixtyPointsAShortOneKeepsItsHeight) {
    std::string longText;
    for (int i = 0; i < 40; ++i) longText += "司机师傅非常准时，车内干净整洁，";
    auto view = shown({{"score", 5}, {"content", longText}});
    EXPECT_EQ(view->judgeContent()->frame().size.height, KLRideJudgeView::kTextMaxHeight);
    // The view is the text's top at 50, the limited text and a bottom margin of 10, so the limit
    // holds down the whole view's height as well.
    EXPECT_EQ(view->frame().size.height, 50 + KLRideJudgeView::kTextMaxHeight + 10);

    // A separate label with the same width and a 14 point font measures what one line needs, so
    // the expected height does not depend on fixed font metrics.
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setFont(UIFont::systemFontOfSize(14));
    label->setNumberOfLines(0);
    label->setText("好");
    const CGFloat line = label->sizeThatFits(CGSizeMake(335, 10000)).height;
    auto shortView = shown({{"score", 5}, {"content", "好"}});
    EXPECT_NEAR(shortView->judgeContent()->frame().size.height, line, 1);
}

TEST_F(RideJudgeViewTest, ATypedReviewShowsItsMarksOnlyForADriver) {
    auto driverSide = RideDriverReviewEntity::fromDictionary({{"score", 4}, {"one2one", 1}, {"ontime", 0}, {"clean", 1}, {"content", "a"}});
    auto passengerSide = RidePassengerReviewEntity::fromDictionary({{"score", 4}, {"content", "b"}});
    ASSERT_TRUE(driverSide && passengerSide);
    // Starts from a null review, so the marks checked below can only come from the typed calls.
    auto view = shown(Json());
    // The pointer is converted to the base class by hand, which names the typed overload of
    // setJudge rather than the JSON one.
    view->setJudge(std::shared_ptr<RideReviewEntity>(driverSide));
    EXPECT_EQ(view->judgeList()->subviews().size(), 3u);
    // The same view still carries the driver review's marks at this point, so the passenger review
    // has to remove them.
    view->setJudge(std::shared_ptr<RideReviewEntity>(passengerSide));
    EXPECT_TRUE(view->judgeList()->subviews().empty());
    EXPECT_EQ(view->judgeContent()->text(), "b");
}

class OthersJudgeCellTest : public kelotest::UIKitTest {
protected:
    // Loads a new cell from its nib, and returns null if the nib gives no object or its first one
    // is of another class. The width of 375 matters to the height test, which wraps its text for
    // that width.
    std::shared_ptr<KLOrderFinishedOthersJudgeCell> cell() {
        auto objects = UINib::nibWithNibName(KLOrderFinishedOthersJudgeCell::kNibName, nullptr)->instantiateWithOwner(nullptr, {});
        auto made = objects.empty() ? nullptr : std::dynamic_pointer_cast<KLOrderFinishedOthersJudgeCell>(objects.front());
        if (made) made->setFrame(CGRectMake(0, 0, 375, 44));
        return made;
    }
};

TEST_F(OthersJudgeCellTest, TheViewersRolePicksTheOtherSidesText) {
    const Json ride = {{"id", 8823},
                       {"driver_review_list", {{{"score", 5}, {"content", "乘客给司机"}, {"one2one", 1}}}},
                       {"passenger_review_list", {{{"score", 4}, {"content", "司机给乘客"}}}}};
    auto typed = RideEntity::fromDictionary(ride);
    ASSERT_TRUE(typed);
    struct Case {
        long role;
        // Role 2 reads "driver_review_list"; role 1 and the unset role 0 read
        // "passenger_review_list".
        const char* text;
    } const cases[] = {{2, "乘客给司机"}, {1, "司机给乘客"}, {0, "司机给乘客"}};
    for (const Case& c : cases) {
        auto judged = cell();
        ASSERT_TRUE(judged);
        judged->configCellWithRideEntityRoleType(ride, c.role);
        EXPECT_EQ(judged->othersJudgeLabel.lock()->text(), c.text) << c.role;
        // The same ride goes in once as JSON and once as a RideEntity, and both overloads must
        // pick the same text.
        judged->configCellWithRideEntityRoleType(typed, c.role);
        EXPECT_EQ(judged->othersJudgeLabel.lock()->text(), c.text) << "typed " << c.role;
    }
    auto judged = cell();
    // An empty review list gives an empty text rather than a failure on its missing first entry.
    judged->configCellWithRideEntityRoleType(Json{{"driver_review_list", Json::array()}}, 2);
    EXPECT_EQ(judged->othersJudgeLabel.lock()->text(), "");
}

TEST_F(OthersJudgeCellTest, TheHeightIsTheWrappedTextPlusItsMarginsAndOne) {
    std::string longText;
    for (int i = 0; i < 12; ++i) longText += "师傅人很好，";
    // One text fits a single line and the other, 72 characters long, has to wrap, so the height
    // must really be measured.
    for (const std::string& text : {std::string("好评"), longText}) {
        auto judged = cell();
        // Role 1 reads the passenger list, so this list alone is enough for the cell.
        const Json ride = {{"passenger_review_list", {{{"content", text}}}}};
        const CGFloat height = judged->heightOfCellByRideEntityRoleType(ride, 1);
        auto label = judged->othersJudgeLabel.lock();
        // The text is measured 30 narrower than the cell, with a height limit too large to matter.
        // The cell then adds 20 for its margins and 1 more, within a point of rounding.
        const CGFloat textHeight = label->sizeThatFits(CGSizeMake(375 - 30, 10000)).height;
        EXPECT_NEAR(height, textHeight + 20 + 1, 1) << text;
    }
}

}  // namespace
