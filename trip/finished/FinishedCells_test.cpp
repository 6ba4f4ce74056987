// The finished-order cells: the title row's 1+1 mark and height, the review row by role and
// what the ride holds (stars, flags, the flag row, the go-rate button and its closed state),
// and the review row's heights.

#include <gtest/gtest.h>

#include "core/model/RideEntity.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/view/CALayer.h"
#include "tests/support/UIKitTest.h"
#include "trip/finished/KLOrderFinishedMyJudgeCell.h"
#include "trip/finished/KLOrderFinishedTitleCell.h"
#include "ui/KLLabel.h"
#include "ui/KLPalette.h"
#include "ui/screens/TripTest_test.h"

namespace {

// Builds the ride entity the cells take, from an "onride" record with the changes laid over it. A
// null change would be stored as null here, not removed. The check is an EXPECT because the
// function returns a value, which an ASSERT does not allow.
std::shared_ptr<RideEntity> finishedRide(const Json& changes) {
    Json r = triptest::ride({{"status", "onride"}});
    for (const auto& [key, value] : changes.items()) r[key] = value;
    auto e = RideEntity::fromDictionary(r);
    EXPECT_TRUE(e);
    return e;
}

using FinishedCellsTest = kelotest::UIKitTest;

TEST_F(FinishedCellsTest, TheTitleRowShowsTheMarkOnlyForASuccessfulOnePlusOne) {
    struct Row {
        const char* label;
        Json changes;
        bool mark;
    };
    const Json price = {{"mride_price", 20}, {"mride_save_price", 5}};
    // The mark needs two things at once, the price info and a multi_ride with status "onride". The
    // third row spoils the status and the fourth leaves out the price, so each condition is shown
    // to matter by itself.
    const std::vector<Row> rows = {
        {"single", Json::object(), false},
        {"1+1 boarded", {{"mride_price_info", price}, {"multi_ride", {{"status", "onride"}}}}, true},
        {"1+1 paid", {{"mride_price_info", price}, {"multi_ride", {{"status", "paid"}}}}, false},
        {"a pair without the price", {{"multi_ride", {{"status", "onride"}}}}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto cell = KLOrderFinishedTitleCell::loadCell();
        ASSERT_TRUE(cell);
        auto ride = finishedRide(row.changes);
        cell->configCellWithRideEntityRoleType(ride, 1);
        // Compares the pointers: the cell holds the very entity it was given.
        EXPECT_EQ(cell->rideEntity(), ride);
        EXPECT_EQ(cell->stateTitleLabel()->text(), "订单已完成");
        EXPECT_EQ(cell->multiRideSuccessImageView()->isHidden(), !row.mark);
        EXPECT_EQ(cell->checkCostBreakdownBtn()->titleForState(UIControlStateNormal), "费用详情");
    }
    // The height: the ride-less layout, one point over the fitting height.
    auto cell = KLOrderFinishedTitleCell::loadCell();
    // A fresh cell is measured, since the cells above already carry rides and this height has to
    // come from the layout without one.
    const CGFloat height = cell->heightOfCellByRoleType(2);
    EXPECT_FALSE(cell->rideEntity());
    EXPECT_TRUE(cell->multiRideSuccessImageView()->isHidden());
    cell->contentView()->setFrame(CGRectMake(0, 0, cell->bounds().size.width, height - 1));
    cell->contentView()->layoutIfNeeded();
    // The content is laid out one point lower than the reported height, and the button's foot plus
    // 15 has to meet that: a foot at 65 means a height of 65 + 15 + 1 = 81.
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(cell->checkCostBreakdownBtn()->frame()) + 15 + 1, height);
}

TEST_F(FinishedCellsTest, TheReviewRowShowsTheViewersOwnReviewByRole) {
    const UIColorRef grey = KLPalette::rgb(179, 179, 179);
    const UIColorRef orange = KLPalette::rgb(255, 139, 15);
    const Json ofDriver = {{"score", 3}, {"content", "车主很准时"}, {"one2one", 1}, {"ontime", 0}, {"clean", 1}};
    const Json ofPassenger = {{"score", 5}, {"content", "乘客很守时"}};
    struct Row {
        const char* label;
        long role;
        Json changes;
        const char* text;  // nullptr: no review, the button
        int stars;
        std::vector<bool> flags;  // one2one, ontime, clean orange; empty: no flag row
    };
    // The lists are named after the person reviewed, not the writer. A passenger's own review of
    // the driver is therefore in driver_review_list, and a driver's own review in
    // passenger_review_list; where both are given, the row proves the right one is taken. A score
    // of 0 still counts as a review: the button stays away and five grey stars show.
    const std::vector<Row> rows = {
        {"passenger, flags 1 0 1", 1, {{"driver_review_list", {ofDriver}}, {"passenger_review_list", {ofPassenger}}}, "车主很准时", 3,
         {true, false, true}},
        {"any other role reads the driver list", 0, {{"driver_review_list", {ofDriver}}}, "车主很准时", 3, {true, false, true}},
        {"driver", 2, {{"driver_review_list", {ofDriver}}, {"passenger_review_list", {ofPassenger}}}, "乘客很守时", 5, {}},
        {"driver, no review of the passenger", 2, {{"driver_review_list", {ofDriver}}}, nullptr, 0, {}},
        {"passenger, none", 1, {{"passenger_review_list", {ofPassenger}}}, nullptr, 0, {}},
        {"a score of 0", 1, {{"driver_review_list", {{{"score", 0}, {"content", "一般般吧还行"}}}}}, "一般般吧还行", 0, {false, false, false}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto cell = KLOrderFinishedMyJudgeCell::loadCell();
        ASSERT_TRUE(cell);
        const auto& o = cell->outlets();
        cell->configCellWithRideEntityRoleType(finishedRide(row.changes), row.role);
        EXPECT_EQ(o.notJudgeView.lock()->isHidden(), row.text != nullptr);
        EXPECT_EQ(o.judgeView.lock()->isHidden(), row.text == nullptr);
        if (!row.text) {
            EXPECT_EQ(o.goJudgeButton.lock()->titleForState(UIControlStateNormal), "评价对方有积分");
            EXPECT_TRUE(o.goJudgeButton.lock()->isEnabled());
            continue;
        }
        EXPECT_EQ(o.myJudgeLabel.lock()->text(), row.text);
        auto stars = o.starsView.lock();
        // Tags 100 to 104 mark the five stars. With a score of 3, those tagged 100 to 102 are
        // orange, 103 and 104 grey.
        for (int i = 0; i < 5; ++i) {
            auto star = std::dynamic_pointer_cast<UIImageView>(stars->viewWithTag(100 + i));
            ASSERT_TRUE(star);
            EXPECT_EQ(star->image(), UIImage::imageNamed(i < row.stars ? "b28_icon_star_orange" : "b28_icon_star_gray")) << i;
        }
        // Hiding the flag row alone would leave its space behind, so its height and the space
        // above it have to be 0 too.
        if (row.flags.empty()) {
            EXPECT_TRUE(o.serviceView.lock()->isHidden());
            EXPECT_EQ(o.serviceViewHeightConstraint.lock()->constant(), 0);
            EXPECT_EQ(o.serviceViewTopSpaceConstraint.lock()->constant(), 0);
            continue;
        }
        EXPECT_FALSE(o.serviceView.lock()->isHidden());
        EXPECT_EQ(o.serviceViewHeightConstraint.lock()->constant(), 30);
        EXPECT_EQ(o.serviceViewTopSpaceConstraint.lock()->constant(), 16);
        // Same order as the flags in the table: 1, 0, 1 must give orange, grey, orange. Flags
        // missing from the review, as in the last row, count as grey.
        const std::shared_ptr<UILabel> labels[] = {o.isOneToOneServiceLabel.lock(), o.isOnTimeLabel.lock(), o.isCleanLabel.lock()};
        for (int i = 0; i < 3; ++i) {
            const UIColorRef expected = row.flags[static_cast<std::size_t>(i)] ? orange : grey;
            EXPECT_TRUE(labels[i]->textColor()->isEqual(expected.get())) << i;
            // The layer keeps a CGColor, which is wrapped into a UIColor again so that it can be
            // compared by value.
            EXPECT_TRUE(UIColor::colorWithCGColor(labels[i]->layer()->borderColor())->isEqual(expected.get())) << i;
            EXPECT_EQ(labels[i]->layer()->borderWidth(), 0.5);
            EXPECT_EQ(labels[i]->layer()->cornerRadius(), 3);
        }
    }
}

TEST_F(FinishedCellsTest, TheGoRateButtonFollowsTheRatingTime) {
    for (int closed : {0, 1}) {
        SCOPED_TRACE(closed);
        auto cell = KLOrderFinishedMyJudgeCell::loadCell();
        auto go = cell->outlets().goJudgeButton.lock();
        EXPECT_EQ(go->layer()->cornerRadius(), 4);
        cell->configCellWithRideEntityRoleType(finishedRide({{"reviewClosed", closed}}), 1);
        EXPECT_EQ(go->isEnabled(), closed == 0);
        // Each state is read with its own title, because the disabled text is stored apart from
        // the normal one.
        if (closed) {
            EXPECT_EQ(go->titleForState(UIControlStateDisabled), "评价超时，评价要趁早哦");
            EXPECT_TRUE(go->backgroundColor()->isEqual(KLPalette::rgb(236, 236, 236).get()));
        } else {
            EXPECT_EQ(go->titleForState(UIControlStateNormal), "评价对方有积分");
            EXPECT_TRUE(go->backgroundColor()->isEqual(KLPalette::rgb(255, 139, 15).get()));
        }
    }
}

TEST_F(FinishedCellsTest, ARowWithoutAReviewIsAHundredHighAndOneWithAReviewFollowsItsLayout) {
    const Json ofDriver = {{"score", 4}, {"content", "车主很准时，车内干净，一路聊得很开心"}, {"one2one", 1}, {"ontime", 1}, {"clean", 1}};
    const Json ofPassenger = {{"score", 4}, {"content", "乘客很守时"}};
    auto cell = KLOrderFinishedMyJudgeCell::loadCell();
    // Each role gets the other side's list here, so neither viewer has a review of their own and
    // the fixed 100 applies, although the ride does hold a review.
    EXPECT_EQ(cell->heightOfCellByRideEntityRoleType(finishedRide({{"passenger_review_list", {ofPassenger}}}), 1), 100);
    EXPECT_EQ(cell->heightOfCellByRideEntityRoleType(finishedRide({{"driver_review_list", {ofDriver}}}), 2), 100);
    for (long role : {1L, 2L}) {
        SCOPED_TRACE(role);
        // A new cell for each role, so that texts and constraints set for one cannot carry over
        // into the other's height.
        auto fresh = KLOrderFinishedMyJudgeCell::loadCell();
        const CGFloat height =
            fresh->heightOfCellByRideEntityRoleType(finishedRide({{"driver_review_list", {ofDriver}}, {"passenger_review_list", {ofPassenger}}}), role);
        fresh->contentView()->setFrame(CGRectMake(0, 0, fresh->bounds().size.width, height - 1));
        fresh->contentView()->layoutIfNeeded();
        auto text = fresh->outlets().myJudgeLabel.lock();
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(text->frame()) + 15 + 1, height);
        // The flag row adds its 30 points and 16 of space for a passenger's review of the driver only.
        const CGFloat aboveText = text->frame().origin.y;
        // For a driver the text starts at 15 + 15 + 10 = 40, for a passenger at 15 + 15 + 16 + 30
        // + 10 = 86; the 46 between them is the flag row and its space, which the driver's view
        // collapses.
        EXPECT_DOUBLE_EQ(aboveText, role == 2 ? 15 + 15 + 10 : 15 + 15 + 16 + 30 + 10);
    }
}

}  // namespace
