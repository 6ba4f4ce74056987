// The driver's order screen: the bar item by ownership and watch state, the menu by status and
// block state, watching from the button and the menu (the full list, refusals, the analytics
// event from the button only), the cancel notice, the complaint, blocking's replies, and the
// other passenger's screen without a bar item.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "shell/links/LinkRecorder_test.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/detail/KLDriverOrderController.h"
#include "trip/detail/KLOrderInfoFactory.h"
#include "trip/detail/KLToPassengerOrderController.h"
#include "trip/riding/KLOrderRouteController.h"
#include "ui/KLAlertManager.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPopDownMenuView.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/TripTest_test.h"

namespace {

using triptest::detail;
using triptest::kMe;
using triptest::kThird;
using triptest::ride;

// The cid here is the one the watch and block tests expect back in "passenger_cid" and
// "black_user_cids". Keep it different from kMe, or those checks could no longer tell the
// passenger from the driver.
const Json kDriverOrderPassenger = {{"cid", kThird}, {"name", "乘客小王"}};
// Put under "driver_user_info", this record makes a ride the driver's own, so the screen shows the
// menu icon instead of the watch button.
const Json kDriverOrderMe = {{"cid", kMe}, {"name", "车主老李"}};

// Answers whether the event is among the logged ones, not how often. Tests call clearReports()
// just before the action they examine, so that events logged while the screen was opening don't
// count.
bool driverOrderLogged(const std::string& event) {
    const auto events = UsageAnalytics::primary()->events();
    return std::find(events.begin(), events.end(), event) != events.end();
}

// Fixture that opens the order screen through its real entry controller with a canned order reply.
// Tests then act by tapping texts or by calling the screen's methods, and read the outcome from
// the requests sent, the messages shown, the current alert and the navigation stack.
class DriverOrderTest : public triptest::TripTest {
protected:
    void SetUp() override {
        TripTest::SetUp();
        // Installed before a screen is opened, so that a complaint raised from the menu ends in
        // links.complaints, where a test can read its role and ride.
        links.installOrderServices();
    }
    // Ride 8812 of another passenger, as this driver opens it (role 2).
    std::shared_ptr<KLDriverOrderController> open(const Json& changes) {
        // Works on a copy, and the default passenger goes in only if the row brings none of its
        // own. A null value, as a row's {} gives, is fine: contains() is false on it and the first
        // assignment by key turns it into an object.
        Json c = changes;
        if (!c.contains("passenger_user_info")) c["passenger_user_info"] = kDriverOrderPassenger;
        answer("BookingDriver/getRideOrderDetail", detail(ride(c)));
        auto entry = alloc<KLOrderInfoGKController>();
        entry->init();
        entry->setRid("8812");
        entry->setRole(2);
        push(entry);
        settle();
        // EXPECT is used because gtest's ASSERT macros can't be used in a function that returns a
        // value. The null pointer is passed on, so each caller has to assert the result before
        // using it.
        auto screen = top<KLDriverOrderController>();
        EXPECT_TRUE(screen) << "the driver's order screen is on top";
        return screen;
    }
    // The keys in more are written last and so win over the two set here. For example,
    // openOwn("replied", {{"feedback_state", 1}}) gives an own ride in "replied" with that one key
    // added.
    std::shared_ptr<KLDriverOrderController> openOwn(const char* status, const Json& more = Json::object()) {
        Json c = {{"status", status}, {"driver_user_info", kDriverOrderMe}};
        for (const auto& [key, value] : more.items()) c[key] = value;
        return open(c);
    }
    // Called between openings so that the next ride starts from the root controller. Without it
    // the screens of earlier rows would pile up under the new one.
    void closeAll() {
        nav->popToRootViewControllerAnimated(false);
        advance(10);
        settle();
    }
    // Returns the messages by value, as they stand at the call. The list carries over from row to
    // row, so tests note its size first and look only at what was added after that.
    static std::vector<std::string> toasts() { return KLNotifyViewManager::defaultManager()->shownMessages(); }
    std::shared_ptr<KLAlertView> alert() { return KLAlertManager::defaultManager()->currentAlert(); }
    // Searches depth first from the window, so the menu is found whichever view it was attached
    // to, and gives nullptr if there is none. The lambda is held in a std::function because it
    // calls itself; capturing by reference is fine as it doesn't outlive this call.
    std::shared_ptr<KLPopDownMenuView> menu() {
        std::function<std::shared_ptr<KLPopDownMenuView>(const UIViewRef&)> find = [&](const UIViewRef& v) -> std::shared_ptr<KLPopDownMenuView> {
            if (auto m = std::dynamic_pointer_cast<KLPopDownMenuView>(v)) return m;
            for (const auto& sub : v->subviews()) {
                if (auto m = find(sub)) return m;
            }
            return nullptr;
        };
        return find(window);
    }

    kelotest::LinkRecorder links;
};

// Ownership picks the kind of bar item, while status picks the factory for own orders alone. The
// last row shows the second half: "onride" with another driver still gets KLDriverRidingFactory
// and the watch button.
TEST_F(DriverOrderTest, TheBarItemAndFactoryFollowOwnershipAndWatching) {
    // The same fractions as in configRightItem. The comparison is by isEqual, so a shade changed
    // there has to be changed here too.
    const UIColorRef grey = UIColor::colorWithRed(132 / 255.0, 132 / 255.0, 132 / 255.0, 1);
    const UIColorRef orange = UIColor::colorWithRed(1, 139 / 255.0, 15 / 255.0, 1);
    struct Row {
        const char* label;
        Json changes;
        const char* item;  // "更多": the menu icon
        const char* factory;
        bool watched;
    };
    const std::vector<Row> rows = {
        {"own, replied", {{"status", "replied"}, {"driver_user_info", kDriverOrderMe}}, "更多", "KLDriverRidingFactory", false},
        {"own, paid, watched", {{"status", "paid"}, {"driver_user_info", kDriverOrderMe}, {"watch_time", "20300101000000"}}, "更多",
         "KLDriverRidingFactory", true},
        {"own, onride", {{"status", "onride"}, {"driver_user_info", kDriverOrderMe}}, "更多", "KLDriverFinishedFactory", false},
        {"own, cancelled", {{"status", "cancelled"}, {"driver_user_info", kDriverOrderMe}}, "更多", "KLDriverFinishedFactory", false},
        {"new", {}, "关注", "KLDriverRidingFactory", false},
        {"new, followed", {{"watch_time", "20300101000000"}}, "已关注", "KLDriverRidingFactory", true},
        {"followed with an empty time", {{"watch_time", ""}}, "关注", "KLDriverRidingFactory", false},
        {"another's, onride", {{"status", "onride"}, {"driver_user_info", {{"cid", "4004"}}}}, "关注", "KLDriverRidingFactory", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto screen = open(row.changes);
        ASSERT_TRUE(screen && screen->factory());
        EXPECT_EQ(screen->factory()->className(), row.factory);
        EXPECT_EQ(screen->watched(), row.watched);
        auto item = screen->rightItem();
        ASSERT_TRUE(item && item->realButton());
        // The menu item is an icon without a title, so its accessibility label identifies it. The
        // watch button is known by its title, font size and colour.
        if (std::string(row.item) == "更多") {
            EXPECT_EQ(item->realButton()->accessibilityLabel(), "更多");
        } else {
            EXPECT_EQ(item->title(), row.item);
            EXPECT_EQ(item->realButton()->titleLabel()->font()->pointSize(), 15);
            const UIColorRef colour = item->realButton()->titleColorForState(UIControlStateNormal);
            // The colour follows the watched flag: a row with "watch_time" expects grey, the
            // others orange.
            EXPECT_TRUE(colour && colour->isEqual((row.watched ? grey : orange).get()));
        }
        closeAll();
    }
}

// Opens the menu for real and compares the buttons with the row's titles by position. The
// positions matter as much as the words, since the click handler receives nothing but an index.
TEST_F(DriverOrderTest, TheMenuFollowsStatusWatchingAndBlocking) {
    struct Row {
        const char* label;
        const char* status;
        Json more;
        std::vector<std::string> titles;
        bool blockOpen;
    };
    // "取消订单" appears for "replied" and "paid", so those rows have four titles and the other two
    // have three. The watched and blocked rows change the wording of items 0 and 2 without moving
    // them.
    const std::vector<Row> rows = {
        {"replied", "replied", {}, {"关注Ta", "匿名投诉", "屏蔽对方", "取消订单"}, true},
        {"paid, watched", "paid", {{"watch_time", "20300101000000"}}, {"已关注", "匿名投诉", "屏蔽对方", "取消订单"}, true},
        {"onride", "onride", {}, {"关注Ta", "匿名投诉", "屏蔽对方"}, true},
        {"cancelled, blocked", "cancelled", {{"black_state", 1}}, {"关注Ta", "匿名投诉", "已屏蔽"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto screen = openOwn(row.status, row.more);
        ASSERT_TRUE(screen);
        UsageAnalytics::primary()->clearReports();
        screen->showPopMenu();
        settle();
        auto m = menu();
        ASSERT_TRUE(m);
        ASSERT_EQ(m->btnAry().size(), row.titles.size());
        for (std::size_t i = 0; i < row.titles.size(); ++i) {
            EXPECT_EQ(m->btnAry()[i]->titleForState(UIControlStateNormal), row.titles[i]) << i;
            // Item 2 is the one that can be disabled. With blockOpen false, index 2 gives false ||
            // false and must be disabled, while indexes 0, 1 and 3 must be enabled whatever the
            // row says.
            EXPECT_EQ(m->btnAry()[i]->isEnabled(), i != 2 || row.blockOpen) << i;
        }
        // The icon is checked on the static entry list, built from the same ride and the same
        // watched flag that showPopMenu used.
        const auto entries = KLDriverOrderController::menuEntries(*screen->getRide(), screen->watched());
        EXPECT_EQ(entries[0].second, screen->watched() ? "icon_yes_attention" : "icon_add_attention");
        EXPECT_TRUE(driverOrderLogged("p_dealdetail_more"));
        // Dismissed before the next row because menu() returns the first menu it finds, and one
        // left in the window could be mistaken for the new one.
        m->dismiss();
        closeAll();
    }
}

// Follows from the button under four replies. In each case exactly one request goes out; what
// differs is the message, the alert and whether the screen reloads.
TEST_F(DriverOrderTest, WatchingAnswersByReply) {
    struct Row {
        const char* label;
        std::function<void()> reply;
        const char* toast;  // "" none, "*" the error's text
        bool fullAlert;
        bool reloads;
    };
    // Code 0 reaches the success callback, the other three the failure callback. There, 1632 opens
    // the alert, 215 shows the server's message and the failed connection shows the error's own
    // text.
    const std::vector<Row> rows = {
        {"accepted", [] { answer("addWatchedPassenger", Json{{"code", 0}, {"message", "关注成功"}}); }, "关注成功", false, true},
        {"the list is full", [] { refuse("addWatchedPassenger", 1632, "您的关注人数已满"); }, "", true, false},
        {"refused", [] { refuse("addWatchedPassenger", 215, "用户不存在"); }, "用户不存在", false, false},
        {"no network", [] { net().on("POST", "*addWatchedPassenger*").fail(-1009); }, "*", false, false},
    };
    // The followed passengers' list is social's scene; a plain page stands in where it is absent.
    auto& driverBoard = platform::registerStoryboard("BookDriver");
    if (!driverBoard.findScene("KLMyAttention")) {
        driverBoard.scene("KLMyAttention", [] {
            auto list = alloc<KLBaseController>();
            list->setTitle("我的关注");
            return list;
        });
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Drops the previous row's replies and recorded requests, so that the count of one below
        // belongs to this row. The common answers and the row's reply must be set again before the
        // screen opens.
        net().reset();
        net().install();
        answerNotifiedDrivers();
        row.reply();
        auto screen = open(Json::object());
        ASSERT_TRUE(screen);
        UsageAnalytics::primary()->clearReports();
        const auto toastsBefore = toasts().size();
        // Opening the screen may itself have reloaded it, so the test compares with the count at
        // this point instead of expecting a fixed number.
        const int reloads = screen->reloadCount();
        tap("关注");
        settle();
        const auto requests = sent("addWatchedPassenger");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(param(requests[0], "passenger_cid"), kThird);
        // The button's tap is the one that counts as following an order.
        EXPECT_TRUE(driverOrderLogged("d_followorder"));
        // The success callback logs this second event, so it goes together with the reload: a
        // refused follow has "d_followorder" but not this one.
        EXPECT_EQ(driverOrderLogged("d_personalhome_follow"), row.reloads);
        EXPECT_EQ(screen->reloadCount() > reloads, row.reloads);
        if (std::string(row.toast).empty()) {
            EXPECT_EQ(toasts().size(), toastsBefore);
        } else {
            // The first message added after the tap is at index toastsBefore. The number of new
            // messages is not checked here, only that there is at least one.
            ASSERT_GT(toasts().size(), toastsBefore);
            if (std::string(row.toast) != "*") {
                EXPECT_EQ(toasts()[toastsBefore], row.toast);
            }
        }
        auto a = alert();
        // The null check comes first, so a row without an alert yields false, as does an alert
        // with another title.
        EXPECT_EQ(a && a->title().value_or("") == "您的关注人数已满", row.fullAlert);
        if (row.fullAlert) {
            EXPECT_TRUE(shows("您的关注列表已经装不下了，快去管理下吧"));
            EXPECT_EQ(a->tag(), kDriverWatchFullAlertTag);
            // The confirm button reaches alertDissmissedBy with index 1 and tag 100, which leads
            // to goToWatchedList.
            tap("去关注列表");
            settle();
            auto board = UIStoryboard::storyboardWithName("BookDriver", nullptr);
            auto expected = board ? board->instantiateViewControllerWithIdentifier("KLMyAttention") : nullptr;
            ASSERT_TRUE(expected);
            EXPECT_EQ(nav->topViewController()->className(), expected->className());
        }
        closeAll();
    }
}

// The first half follows through menu item 0 on an own order, the second unfollows through the bar
// button on an order that isn't the driver's. Together they cover both ways into the add and
// remove calls.
TEST_F(DriverOrderTest, TheMenuWatchesWithoutTheButtonsEventAndUnwatches) {
    answer("addWatchedPassenger", Json{{"code", 0}});
    answer("removeWatchedPassenger", Json{{"code", 0}});
    auto screen = openOwn("paid");
    ASSERT_TRUE(screen);
    UsageAnalytics::primary()->clearReports();
    screen->popMenuClickedButtonAtIndex(nullptr, 0);
    settle();
    EXPECT_EQ(sent("addWatchedPassenger").size(), 1u);
    // Item 0 calls addWatchedList directly and bypasses watchPassenger, the place where this event
    // is logged.
    EXPECT_FALSE(driverOrderLogged("d_followorder"));
    // The reply carries no "message", so this shows that the success text is fixed in the
    // controller and not taken from the server.
    EXPECT_EQ(toasts().back(), "关注成功");
    closeAll();

    auto watched = open(Json{{"watch_time", "20300101000000"}});
    ASSERT_TRUE(watched);
    const int reloads = watched->reloadCount();
    tap("已关注");
    settle();
    const auto requests = sent("removeWatchedPassenger");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(param(requests[0], "passenger_cid"), kThird);
    EXPECT_EQ(toasts().back(), "已取消关注");
    EXPECT_GT(watched->reloadCount(), reloads);
    closeAll();
}

TEST_F(DriverOrderTest, ADriverCannotCancelAndTheMenuOpensComplaintAndRoute) {
    // "replied" makes item 3 the cancel notice, and "feedback_state" 1 is what the complaint check
    // further down sees as filed.
    auto screen = openOwn("replied", {{"feedback_state", 1}});
    ASSERT_TRUE(screen);
    screen->popMenuClickedButtonAtIndex(nullptr, 3);
    settle();
    auto a = alert();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->title().value_or(""), "提示");
    EXPECT_EQ(a->content().value_or(""),
              "车主不能直接取消订单。\n\r非正常抢单然后退单的车主，我们会依据车主公约扣减相应分数。\n\r若您确实有事不能完成订单，请联系乘客，说明情况后，由乘客取消。");
    // With the confirm button hidden, "知道了" is the one way offered to close the notice, and no
    // cancel request may follow it.
    EXPECT_TRUE(a->hideConfirm());
    tap("知道了");
    settle();
    EXPECT_TRUE(sent("cancel").empty());

    screen->popMenuClickedButtonAtIndex(nullptr, 1);
    settle();
    // The ratings' complaint form, through the links.
    ASSERT_EQ(links.complaints.size(), 1u);
    EXPECT_EQ(links.complaints[0].role, 2);
    EXPECT_EQ(links.complaints[0].rideId, 8812);
    EXPECT_TRUE(links.complaints[0].filed);
    // The complaint screen must really be pushed on this navigation controller, not merely asked
    // for from the links.
    EXPECT_EQ(nav->topViewController(), links.last());
    closeAll();

    // Item 3 of a finished order (three items) is the route map.
    auto finished = openOwn("onride");
    ASSERT_TRUE(finished);
    finished->popMenuClickedButtonAtIndex(nullptr, 3);
    settle();
    EXPECT_TRUE(top<KLOrderRouteController>());
    closeAll();
}

// Each row goes from menu item 2 through the alert's confirm button to the request, then checks
// the ride record and the messages. The record may change in the accepted row alone.
TEST_F(DriverOrderTest, BlockingMarksThePassengerOnlyWhenTheServerAgrees) {
    struct Row {
        const char* label;
        std::function<void()> reply;
        const char* toast;  // "" none, "*" the error's text
        int blackState;
    };
    const std::vector<Row> rows = {
        {"accepted", [] { answer("add2BlackList", Json{{"code", 0}}); }, "", 1},
        {"refused with a message", [] { refuse("add2BlackList", 215, "用户不存在"); }, "用户不存在", 0},
        {"refused without one", [] { answer("add2BlackList", Json{{"code", 215}}); }, "", 0},
        {"no network", [] { net().on("POST", "*add2BlackList*").fail(-1009); }, "*", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        net().reset();
        net().install();
        answerNotifiedDrivers();
        row.reply();
        auto screen = openOwn("paid");
        ASSERT_TRUE(screen);
        const auto toastsBefore = toasts().size();
        // Choosing the item only opens the alert. The request is sent after "确定", when the alert
        // reports index 1 with the blocking tag.
        screen->popMenuClickedButtonAtIndex(nullptr, 2);
        settle();
        auto a = alert();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->tag(), kDriverBlockAlertTag);
        EXPECT_EQ(a->titleImageName().value_or(""), "icon_notice_mask");
        tap("确定");
        settle();
        const auto requests = sent("add2BlackList");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(param(requests[0], "black_user_cids"), kThird);
        // value() falls back to 0 when the key is missing, so a ride never marked and one marked 0
        // both pass as not blocked.
        EXPECT_EQ(screen->getRide()->value("black_state", 0), row.blackState);
        if (std::string(row.toast).empty()) {
            EXPECT_EQ(toasts().size(), toastsBefore);
        } else {
            ASSERT_EQ(toasts().size(), toastsBefore + 1);
            if (std::string(row.toast) != "*") {
                EXPECT_EQ(toasts().back(), row.toast);
            }
        }
        // Only the confirm button acts.
        screen->_blackDirver();
        settle();
        tap("取消");
        settle();
        // The count is still the one from the confirmed alert: cancelling the second alert must
        // stop in alertDissmissedBy before blackRequest.
        EXPECT_EQ(sent("add2BlackList").size(), 1u);
        closeAll();
    }
}

// The entry and the ride number are the same as in open(), but role 1 instead of 2 leads to
// KLToPassengerOrderController. It has a factory of its own and must leave the right bar item
// unset.
TEST_F(DriverOrderTest, AnotherPassengersOrderHasNoBarItem) {
    answer("BookingDriver/getRideOrderDetail", detail(ride({{"passenger_user_info", kDriverOrderPassenger}})));
    auto entry = alloc<KLOrderInfoGKController>();
    entry->init();
    entry->setRid("8812");
    entry->setRole(1);
    push(entry);
    settle();
    auto screen = top<KLToPassengerOrderController>();
    ASSERT_TRUE(screen && screen->factory());
    EXPECT_EQ(screen->factory()->className(), "KLToPassengerFactory");
    EXPECT_FALSE(screen->rightItem());
}

}  // namespace
