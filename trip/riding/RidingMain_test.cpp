// The passenger's riding content: the 1+1 switch offered only to orders that qualify, its
// dialogue (cancel turns it off, confirm accepts and reloads, off sends nothing), the position
// button of a paid order about to leave, the layout and the floating panel on top.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UISwitch.h"
#include "trip/riding/KLMultiSwitchView.h"
#include "trip/riding/KLOrderRouteController.h"
#include "trip/riding/KLPassengerRidingMainController.h"
#include "ui/KLAlertManager.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/overlays/KLFloatingAdsController.h"
#include "ui/screens/TripTest_test.h"

namespace {

bool ridingMainLogged(const std::string& event) {
    const auto events = UsageAnalytics::primary()->events();
    return std::find(events.begin(), events.end(), event) != events.end();
}

using triptest::detail;
using triptest::ride;

const Json kRidingMainDriver = {{"cid", triptest::kOther}, {"name", "车主老李"}, {"phone", "13800000002"}};

class RidingMainTest : public triptest::TripTest {
protected:
    // Shows the content controller alone on the stack. The infos are the whole detail reply, with
    // the ride inside it, not the bare ride, and they are set before the push so that the switch
    // is decided when the view loads. A null value is accepted and stands for no order.
    std::shared_ptr<KLPassengerRidingMainController> open(const Json& infos) {
        auto content = alloc<KLPassengerRidingMainController>();
        content->init();
        content->setOrderInfos(infos);
        push(content);
        settle();
        return content;
    }
    // An accepted ride with a driver, the starting point for the orders here. As values are laid
    // over it a null removes its key, and any other value replaces the whole top-level entry.
    static Json taken(const Json& changes = Json::object()) {
        Json r = ride({{"status", "replied"}, {"driver_user_info", kRidingMainDriver}, {"reply_time", "20300105070000"}});
        for (const auto& [k, v] : changes.items()) {
            if (v.is_null()) r.erase(k);
            else r[k] = v;
        }
        return r;
    }
    // Writes a time relative to now in the fourteen-digit form that the ride's time fields use, so
    // that rows such as 29 minutes ahead hold whenever the test runs. A negative number gives a
    // past time.
    static std::string in(double seconds) {
        return NSDate_Stringfied::stringWithFormatter(NSDate::date().dateByAddingTimeInterval(seconds), "yyyyMMddHHmmss");
    }
    std::shared_ptr<KLAlertView> alert() { return KLAlertManager::defaultManager()->currentAlert(); }
    // Sets the control and then calls switchChanged() itself, so that the change is handled as
    // after a user's flip, and lets the dialogue or the request that follows come through.
    void flip(const std::shared_ptr<KLPassengerRidingMainController>& c, bool on) {
        c->switchView()->switchControl()->setOn(on);
        c->switchView()->switchChanged();
        settle();
    }
};

TEST_F(RidingMainTest, TheSwitchIsOfferedOnlyToOrdersThatQualify) {
    struct Row {
        const char* label;
        Json changes;
        bool offered;
    };
    // Up to 3 persons may be offered the switch, 4 may not. Each refused row differs from the
    // basic ride in one entry, so a failure points to one rule: the number of persons, the ride
    // type, a package, or a price showing that the order is already 1+1.
    const std::vector<Row> rows = {
        {"same city, 3 persons", {{"person_num", 3}}, true},
        {"same city, 1 person", {{"person_num", 1}}, true},
        {"4 persons", {{"person_num", 4}}, false},
        {"intercity", {{"type", 7}}, false},
        {"tourism", {{"type", 21}}, false},
        {"goods type", {{"type", 22}}, false},
        {"goods delivery", {{"pkg_info", {{"pkg_desc", "文件"}}}}, false},
        {"already 1+1", {{"mride_price_info", {{"mride_price", 24}}}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto content = open(detail(taken(row.changes)));
        EXPECT_EQ(content->switchView() != nullptr, row.offered);
        if (row.offered) {
            // The switch sits in the map controller as its bottom view, so an order that does not
            // qualify must leave that place empty as well.
            EXPECT_EQ(content->routeController()->bottomView(), content->switchView());
            EXPECT_FALSE(content->switchView()->swithInOn());
            // 50 high, or as much more as its two lines need: the subtitle ends above the
            // action bar, whole.
            const auto& offer = content->switchView();
            EXPECT_GE(offer->frame().size.height, 50);
            EXPECT_EQ(offer->frame().size.width, content->view()->bounds().size.width);
            // Measuring in a 1000 × 1000 space gives the height the text needs when nothing
            // squeezes it, and ceil() turns a fraction into a full point. The subtitle and the
            // action bar are in different parts of the view tree, so both are converted to window
            // coordinates before they are compared.
            const auto& subtitle = offer->subtitleLabel();
            EXPECT_GE(subtitle->frame().size.height, std::ceil(subtitle->sizeThatFits(CGSizeMake(1000, 1000)).height));
            const UIViewRef bar = content->actionController()->view();
            EXPECT_LE(CGRectGetMaxY(subtitle->convertRectToView(subtitle->bounds(), nullptr)),
                      CGRectGetMinY(bar->convertRectToView(bar->bounds(), nullptr)));
            EXPECT_LE(CGRectGetMaxY(subtitle->frame()), offer->bounds().size.height);
            EXPECT_EQ(content->switchView()->titleLabel()->text(), "拼车1+1");
            EXPECT_EQ(content->switchView()->subtitleLabel()->text(), "拼成可返20%");
        } else {
            EXPECT_EQ(content->routeController()->bottomView(), nullptr);
        }
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
    // Without an order: no switch, the map and bar still there.
    auto empty = open(Json());
    EXPECT_FALSE(empty->switchView());
    EXPECT_TRUE(empty->routeController() && empty->actionController());
}

TEST_F(RidingMainTest, TheOffersDialogue) {
    answer("updateBookingRide", Json{{"code", 0}});
    auto content = open(detail(taken()));
    // Off sends nothing and asks nothing.
    flip(content, false);
    EXPECT_FALSE(alert() && alert()->isVisible());
    // On, then "取消": off again, nothing sent.
    flip(content, true);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title().value_or(""), "确认接受”拼车1+1“");
    // The event is logged when the question appears, before either answer is given.
    EXPECT_TRUE(ridingMainLogged("p_orderdetail_carpool"));
    tap("取消");
    settle();
    EXPECT_FALSE(content->switchView()->swithInOn());
    EXPECT_TRUE(sent("updateBookingRide").empty());
    // On, then "确认": the offer accepted for the ride; the switch stays on.
    flip(content, true);
    tap("确认");
    settle();
    const auto requests = sent("updateBookingRide");
    // The count covers the whole test, so exactly one request also confirms that switching off and
    // cancelling sent none.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(param(requests[0], "multi_ride"), "1");
    EXPECT_EQ(param(requests[0], "ride_id"), "8812");
    EXPECT_EQ(param(requests[0], "user_cid"), triptest::kMe);
    EXPECT_TRUE(content->switchView()->swithInOn());
}

TEST_F(RidingMainTest, APaidOrderAboutToLeaveShowsThePositionButton) {
    struct Row {
        const char* label;
        const char* status;
        double startIn;
        bool shown;
    };
    // The rows at 29 and 31 minutes lie on either side of a half-hour limit, with a minute to
    // spare so that a slow run does not tip them over. A start already past still shows the
    // button, while a replied order does not, however near it is.
    const Row rows[] = {
        {"paid, 29 minutes ahead", "paid", 29 * 60, true},
        {"paid, 31 minutes ahead", "paid", 31 * 60, false},
        {"paid, past", "paid", -60, true},
        {"replied, 29 minutes ahead", "replied", 29 * 60, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto content = open(detail(taken({{"status", row.status}, {"plan_start_time", in(row.startIn)}})));
        auto button = content->routeController()->positionBtn();
        // The button exists in every row and is merely hidden, so its presence says nothing about
        // whether it is offered.
        ASSERT_TRUE(button);
        EXPECT_EQ(!button->isHidden(), row.shown);
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(RidingMainTest, LayoutAndTheFloatingPanel) {
    const Json voice = {{"url", "http://files.kelo.test/v.amr"}, {"duration_seconds", 4}};
    // The comment and the voice note are part of the ride, while the advertisement stands beside
    // the ride in the reply. The floating panel gathers all three, with the comment under the key
    // "content".
    auto content = open(detail(taken({{"initiator_comment", "带了行李"}, {"voice_msg", voice}}), {{"ad_entity", {{"image_url", "x"}}}}));
    const CGRect bounds = content->view()->bounds();
    EXPECT_EQ(content->actionController()->view()->frame().size.height, KLPassengerRidingMainController::kActionHeight);
    EXPECT_EQ(content->routeController()->view()->frame().size.height, bounds.size.height - KLPassengerRidingMainController::kActionHeight);
    EXPECT_EQ(content->actionController()->view()->frame().origin.y, bounds.size.height - KLPassengerRidingMainController::kActionHeight);
    EXPECT_EQ(content->adsController()->message().value("content", std::string()), "带了行李");
    EXPECT_EQ(content->adsController()->voiceMsg(), voice);
    EXPECT_EQ(content->adsController()->ads().value("image_url", std::string()), "x");
    // The last subview is drawn on top, so the panel has to be added after the map and the action
    // bar or they would cover it.
    EXPECT_EQ(content->contentView()->subviews().back(), content->adsController()->view());
}

}  // namespace
