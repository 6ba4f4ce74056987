// The driver's order state panel and the riding actions under it: the panel by status and 1+1
// pair (texts, icon, clock, ring, buttons and their area's width), the clock from the first tick
// to "00秒" on both sides of the end, the badge by count, the fellow passenger's photo by ids,
// the clock ending with the panel; "再接一单" opening the 1+1 list, and switching to the other
// order of a pair by 64-bit ids in place of the order screen.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/RideEntity.h"
#include "matching/KLMultiRideListController.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CALayer.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/riding/KLDriverRidingActionController.h"
#include "trip/riding/KLOrderStateViewWithMap.h"
#include "trip/waiting/KLTripCountDownView.h"
#include "ui/KLPalette.h"
#include "ui/screens/TripTest_test.h"

namespace {

using triptest::kMe;

// The two differ in gender, so the placeholder picture tells which of them the panel chose: the
// male one for gender 1, the female one for gender 2.
const Json kPanelFellow1 = {{"cid", "5005"}, {"name", "乘客小王"}, {"gender", 1}, {"logourl", ""}};
const Json kPanelFellow2 = {{"cid", "6006"}, {"name", "乘客小李"}, {"gender", 2}, {"logourl", ""}};

// The driver's own ride 3000000123 (above 2^31) in the status, with the changes.
Json panelRide(const char* status, const Json& changes = Json::object()) {
    // By default 300 of 900 seconds are left, the numbers the clock test counts from. The id needs
    // its LL suffix as it does not fit a 32-bit int.
    Json r = triptest::ride({{"id", 3000000123LL},
                             {"status", status},
                             {"passenger_user_info", {{"cid", "5005"}, {"name", "乘客小王"}}},
                             {"driver_user_info", {{"cid", kMe}}},
                             {"order_remaining_seconds", 300},
                             {"order_total_seconds", 900}});
    // A null among the changes removes the key instead of storing a null, so a test can also ask
    // for a ride that lacks an entry.
    for (const auto& [key, value] : changes.items()) {
        if (value.is_null()) r.erase(key);
        else r[key] = value;
    }
    return r;
}

// The first id goes with passenger1 and the second with passenger2. Tests put the own ride
// 3000000123 in either place, or in neither, to see which side counts as the other.
Json pairOf(long long first, long long second) {
    return {{"id", 1}, {"ride_id1", first}, {"ride_id2", second}, {"passenger1", kPanelFellow1}, {"passenger2", kPanelFellow2}};
}

// Offers two ways in: panel() puts the bare state view into the window, for texts and frames,
// while bar() pushes the whole action controller, for buttons that have to navigate.
class OrderStatePanelTest : public triptest::TripTest {
protected:
    std::shared_ptr<KLOrderStateViewWithMap> panel(const Json& ride) {
        auto view = KLOrderStateViewWithMap::stateView();
        // A fatal ASSERT needs a void function, so this helper reports the failure and returns
        // null; callers assert on the result before using it.
        EXPECT_TRUE(view);
        if (!view) return nullptr;
        window->addSubview(view);
        view->initViewWithRideEntityRoleType(RideEntity::fromDictionary(ride), 2);
        // Forces the layout now, so that the tests can read frames straight away.
        view->layoutIfNeeded();
        return view;
    }
    std::shared_ptr<KLDriverRidingActionController> bar(const Json& ride) {
        auto actions = alloc<KLDriverRidingActionController>();
        actions->init();
        // The ride goes in before the push makes the view load.
        actions->setRideInfo(ride);
        pushNow(actions);
        return actions;
    }
};

TEST_F(OrderStatePanelTest, ThePanelByStatusAndPair) {
    // Only the 12.5 turns up in the expected texts; the saved amount does not.
    const Json mride = {{"mride_price", 12.5}, {"mride_save_price", 5.5}};
    // The flags say what is visible: clock is the countdown label, ring the countdown view,
    // another the area for one more order and switching the area for the pair's other order. The
    // width is that of the button area.
    struct Row {
        const char* label;
        Json ride;
        const char* title;
        const char* text;
        bool icon, clock, ring, another, switching;
        CGFloat width;
    };
    // Two choices are crossed here. The status decides between clock with ring (replied) and check
    // icon (paid). The price entry and the pair decide the buttons: both together give the switch
    // at 90 points, the price entry alone gives one more order at 105, and neither gives width 0.
    // The price 1e308 is a finite double but no usable amount, so the text stays empty while the
    // switch remains.
    const std::vector<Row> rows = {
        {"replied", panelRide("replied"), "等待乘客支付", "乘客支付后即可出发", false, true, true, false, false, 0},
        {"paid", panelRide("paid"), "乘客已支付", "请按时到达上车地点", true, false, false, false, false, 0},
        {"paid, pair formed", panelRide("paid", {{"mride_price_info", mride}, {"multi_ride", pairOf(3000000123LL, 3000000124LL)}}),
         "等待乘客确认搭乘", "拼车成功后，车费按12.5元计算，剩余返还乘客", true, false, false, false, true, 90},
        {"paid, pair formed, a price that is no amount",
         panelRide("paid", {{"mride_price_info", {{"mride_price", 1e308}}}, {"multi_ride", pairOf(3000000123LL, 3000000124LL)}}),
         "等待乘客确认搭乘", "", true, false, false, false, true, 90},
        {"replied, not formed", panelRide("replied", {{"mride_price_info", mride}}), "等待乘客支付",
         "乘客小王接受“拼车1+1”，还可再接一单哦！", false, true, true, true, false, 105},
        {"paid, not formed", panelRide("paid", {{"mride_price_info", mride}}), "等待乘客确认搭乘",
         "乘客小王接受“拼车1+1”，还可再接一单哦！", true, false, false, true, false, 105},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto view = panel(row.ride);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->orderPayStatusTitleLable()->text(), row.title);
        EXPECT_EQ(view->orderPayStatusDescLable()->text(), row.text);
        EXPECT_EQ(!view->orderPayStatusImage()->isHidden(), row.icon);
        if (row.icon) {
            EXPECT_EQ(view->orderPayStatusImage()->image(), UIImage::imageNamed("e21_icon_grey_check"));
        }
        EXPECT_EQ(!view->tiemDownLable()->isHidden(), row.clock);
        EXPECT_EQ(!view->countdownView()->isHidden(), row.ring);
        // Compared with the same flag as the label, so a clock ticking behind a hidden label fails
        // the row.
        EXPECT_EQ(view->clockRunning(), row.clock);
        EXPECT_EQ(!view->anotherView()->isHidden(), row.another);
        EXPECT_EQ(!view->switchOrderView()->isHidden(), row.switching);
        EXPECT_EQ(view->buttonViewWidth(), row.width);
        // The reported width and the laid-out frame are checked apart: a width that is stored but
        // never reaches the layout fails here.
        EXPECT_EQ(view->buttonView()->frame().size.width, row.width);
        EXPECT_EQ(view->roleType(), 2);
        // Keeps the panels of earlier rows from piling up in the shared window, and ends a clock
        // that is still running.
        view->removeFromSuperview();
    }
    // The strings come from the app's table.
    EXPECT_EQ(NSLocalizedString("E20_context_title_waitPaid"), "等待乘客支付");
}

TEST_F(OrderStatePanelTest, AFormedPairsPriceStandsOutAndThePhotoIsTheOtherPassengers) {
    const Json mride = {{"mride_price", 12.5}};
    struct Row {
        const char* label;
        long long first, second;
        const char* placeholder;  // the other passenger's gender placeholder
    };
    // With 3000000123 in first place the other passenger is passenger2, of gender 2, hence the
    // female picture. In second place it is passenger1, which is also the choice when the pair
    // names neither.
    const Row rows[] = {
        {"this order first: passenger2", 3000000123LL, 3000000124LL, "F0_default_female_colour"},
        {"this order second: passenger1", 3000000122LL, 3000000123LL, "F0_default_male_colour"},
        {"neither: passenger1", 1, 2, "F0_default_male_colour"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto view = panel(panelRide("paid", {{"mride_price_info", mride}, {"multi_ride", pairOf(row.first, row.second)}}));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->userPhotoImageView()->image(), UIImage::imageNamed(row.placeholder));
        // A radius of half the height makes the photo round.
        EXPECT_EQ(view->userPhotoImageView()->layer()->cornerRadius(), view->userPhotoImageView()->frame().size.height / 2);
        auto text = view->orderPayStatusDescLable()->attributedText();
        ASSERT_TRUE(text);
        // Starts false, so the test also fails when no run of the text reads exactly "12.5".
        bool orange = false;
        text->enumerateAttributesInRange(NSMakeRange(0, text->length()), {}, [&](const ValueDictionary& a, NSRange r, bool&) {
            auto colour = a[NSForegroundColorAttributeName].object<UIColor>();
            // Runs break where the attributes change, so a run of exactly "12.5" shows that the
            // price is styled apart from the words around it. The colours are compared by value,
            // as they may be different objects.
            if (text->attributedSubstringFromRange(r)->string() == "12.5") orange = colour && colour->isEqual(KLPalette::accent().get());
        });
        EXPECT_TRUE(orange);
        view->removeFromSuperview();
    }
}

TEST_F(OrderStatePanelTest, TheClockCountsDownToZeroAndStops) {
    auto view = panel(panelRide("replied"));
    ASSERT_TRUE(view);
    auto ring = std::dynamic_pointer_cast<CABasicAnimation>(view->countdownView()->countdownLayer()->animationForKey("countdown"));
    ASSERT_TRUE(ring);
    // A third of the time is left, so the ring starts at 1 - 300/900, about 0.667, and takes the
    // remaining 300 seconds to close.
    EXPECT_NEAR(ring->fromValue().doubleValue(), 1 - 300.0 / 900, 1e-9);
    EXPECT_EQ(ring->duration(), 300);
    // The label stays empty until the first tick.
    EXPECT_EQ(view->tiemDownLable()->text(), "");
    // 300 - 1 leaves 299 seconds, which is 4 minutes and 59 seconds.
    advance(1);
    EXPECT_EQ(view->tiemDownLable()->text(), "04分59秒");
    // 1 + 298 = 299 seconds have passed and one is left; below a minute the minutes part is
    // dropped.
    advance(298);
    EXPECT_EQ(view->tiemDownLable()->text(), "01秒");
    EXPECT_TRUE(view->clockRunning());
    // The 300th second writes the zero and stops the clock in the same tick.
    advance(1);
    EXPECT_EQ(view->tiemDownLable()->text(), "00秒");
    EXPECT_FALSE(view->clockRunning());
    // Five more seconds must change nothing: no negative time and no restart.
    advance(5);
    EXPECT_EQ(view->tiemDownLable()->text(), "00秒");
    view->removeFromSuperview();

    // No time left: no ring, and the first tick shows "00秒" and ends the clock.
    auto late = panel(panelRide("replied", {{"order_remaining_seconds", -20}}));
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->countdownView()->countdownLayer()->animationForKey("countdown"));
    // The clock starts even for a negative time, since it is the tick that writes the zero text.
    EXPECT_TRUE(late->clockRunning());
    advance(1);
    EXPECT_EQ(late->tiemDownLable()->text(), "00秒");
    EXPECT_FALSE(late->clockRunning());

    // Leaving its superview ends the clock.
    auto leaving = panel(panelRide("replied"));
    ASSERT_TRUE(leaving);
    // The test still holds the view, so the clock has to end through the removal and not through
    // destruction. The label that is still empty three seconds later shows that no tick came
    // through.
    leaving->removeFromSuperview();
    EXPECT_FALSE(leaving->clockRunning());
    advance(3);
    EXPECT_EQ(leaving->tiemDownLable()->text(), "");
}

TEST_F(OrderStatePanelTest, TheBadgeByCount) {
    struct Row {
        long count;
        bool shown;
        const char* text;
    };
    // 99 is the last count shown as a number and 100 the first shown as dots, so both sides of the
    // limit are covered; zero hides the badge.
    const Row rows[] = {{0, false, ""}, {5, true, "5"}, {99, true, "99"}, {100, true, "···"}, {120, true, "···"}};
    // A price entry without a pair, the case in which the area for one more order is visible.
    auto view = panel(panelRide("paid", {{"mride_price_info", {{"mride_price", 10}}}}));
    ASSERT_TRUE(view);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        view->showOneMoreOrderViewWithNum(row.count);
        // The badge's size follows its text, so the frame is only worth reading after a new
        // layout.
        view->layoutIfNeeded();
        auto badge = view->oneMoreOrderNumsLabel();
        EXPECT_EQ(!badge->isHidden(), row.shown);
        if (!row.shown) continue;
        EXPECT_EQ(badge->text(), row.text);
        const CGRect frame = badge->frame();
        // Equal sides and a radius of half the width make the badge a circle, whatever its text.
        EXPECT_EQ(frame.size.width, frame.size.height);
        EXPECT_EQ(badge->layer()->cornerRadius(), frame.size.width / 2);
        EXPECT_EQ(badge->layer()->borderWidth(), 1);
        // As wide as its text and 6 more.
        auto fitted = alloc<UILabel>();
        fitted->init();
        fitted->setFont(badge->font());
        fitted->setText(row.text);
        fitted->sizeToFit();
        // The longer side of the bare text counts, so a narrow digit does not squeeze the circle:
        // a text of 9 by 17 points gives 17 + 6 = 23. The tolerance of 0.5 allows for rounding to
        // pixels.
        EXPECT_NEAR(frame.size.width, std::max(fitted->frame().size.width, fitted->frame().size.height) + 6, 0.5);
    }
    // The ride's count is shown when the panel is filled.
    auto counted = panel(panelRide("paid", {{"multi_ride_count", 5}}));
    // Here the count comes from "multi_ride_count" in the ride, without the test calling
    // showOneMoreOrderViewWithNum.
    EXPECT_EQ(counted->oneMoreOrderNumsLabel()->text(), "5");
    EXPECT_FALSE(counted->oneMoreOrderNumsLabel()->isHidden());
}

TEST_F(OrderStatePanelTest, SwitchingTargetsTheOtherOrderByItsLongId) {
    struct Row {
        const char* label;
        Json changes;
        const char* target;
    };
    // The ids are chosen to break on 32 bits: 4294967296 is 2^32 and would be cut to 0, and
    // 3000000122 does not fit a signed int. Ids stored as texts have to match as well, and a ride
    // without a pair has an empty target.
    const std::vector<Row> rows = {
        {"this order first", {{"multi_ride", pairOf(3000000123LL, 4294967296LL)}}, "4294967296"},
        {"this order second", {{"multi_ride", pairOf(3000000122LL, 3000000123LL)}}, "3000000122"},
        {"neither", {{"multi_ride", pairOf(3000000120LL, 3000000121LL)}}, "3000000120"},
        {"ids as texts", {{"multi_ride", {{"ride_id1", "3000000123"}, {"ride_id2", "9000000000"}}}}, "9000000000"},
        {"no pair", {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // switchTarget is static, so the rows need no controller on the stack.
        EXPECT_EQ(KLDriverRidingActionController::switchTarget(panelRide("paid", row.changes)), row.target);
    }
    // The entry replaces the order screen: back leads under it.
    auto between = alloc<KLBaseController>();
    between->init();
    pushNow(between);
    auto actions = bar(panelRide("paid", {{"mride_price_info", {{"mride_price", 10}}}, {"multi_ride", pairOf(3000000123LL, 4294967296LL)}}));
    actions->stateView()->switchButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Lets the queued work of the tap run before the stack is read.
    ui.runUntilIdle();
    // The root, the plain screen and the new entry: the entry took the place of the tapped screen,
    // where an ordinary push would have left four.
    ASSERT_EQ(nav->viewControllers().size(), 3u);
    EXPECT_EQ(nav->viewControllers()[1], between);
    auto entry = std::dynamic_pointer_cast<KLOrderInfoGKController>(nav->viewControllers()[2]);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->rid(), "4294967296");
    EXPECT_EQ(entry->role(), 0);
    // Clears the stack without animation, so the last part starts from the root again.
    nav->popToRootViewControllerAnimated(false);
    settleNow();

    // Without a pair the switch does nothing.
    auto single = bar(panelRide("paid"));
    // Called directly, because the switch area is hidden for a paid ride without a pair and offers
    // no button to tap.
    single->switchOrder();
    ui.runUntilIdle();
    EXPECT_EQ(nav->topViewController(), single);
}

TEST_F(OrderStatePanelTest, AnotherOrderOpensTheListForThisRide) {
    // The price entry without a pair brings up the button for another order, and the count of 3
    // has to reach its badge through the controller.
    auto actions = bar(panelRide("paid", {{"mride_price_info", {{"mride_price", 10}}}, {"multi_ride_count", 3}}));
    ASSERT_TRUE(actions->stateView());
    EXPECT_EQ(actions->stateView()->oneMoreOrderNumsLabel()->text(), "3");
    // Earlier reports are dropped, so the event found below can only come from this tap.
    UsageAnalytics::primary()->clearReports();
    actions->stateView()->anotherOrderBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settleNow();
    auto list = std::dynamic_pointer_cast<KLMultiRideListController>(nav->topViewController());
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->rideItem());
    // The list must receive the full 64-bit id; cut to a signed 32-bit int it would be negative.
    EXPECT_EQ(list->rideItem()->_id, 3000000123LL);
    const auto events = UsageAnalytics::primary()->events();
    EXPECT_NE(std::find(events.begin(), events.end(), "d_orderdetail_again"), events.end());
    // The state view fills the bar and its badge is shown again on appearing.
    EXPECT_EQ(actions->stateView()->frame().size, actions->contentView()->bounds().size);
}

}  // namespace
