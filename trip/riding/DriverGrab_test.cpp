// The driver's order content and the grab: the bottom part by status, holder and watch state,
// the 1+1 title and the dialog's height and texts, the grab's path and parameters, the trimmed
// stack and a refusal, following and unfollowing by reply, the map's legs by from-type, the
// position button of a paid order, the floating panel's text, and the confirmation view's day
// badges, time and start.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/time/NSCalendar.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/ExpectProblem.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/detail/KLDriverOrderController.h"
#include "trip/detail/KLOrderInfoFactory.h"
#include "trip/riding/KLDriverConfirmView.h"
#include "trip/riding/KLDriverRidingActionController.h"
#include "trip/riding/KLDriverRidingMainController.h"
#include "trip/riding/KLOrderRouteController.h"
#include "trip/riding/KLOrderStatusNotice.h"
#include "ui/KLAlertManager.h"
#include "ui/KLPalette.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/overlays/KLFloatingAdsController.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/TripTest_test.h"

namespace {

using triptest::detail;
using triptest::kMe;
using triptest::kThird;

// The passenger is kThird, whose cid the follow and unfollow requests must carry as passenger_cid,
// as opposed to kMe, the driver who sends them.
const Json kGrabPassenger = {{"cid", kThird}, {"name", "乘客小张"}};
// The ride to be combined with the shown one in a 1+1 grab. Its passenger's name appears in the
// grab button and in the dialog's subtitle.
const Json kGrabInsertRide = {{"id", 7001}, {"status", "paid"}, {"passenger_user_info", {{"cid", "5005"}, {"name", "乘客小王"}}}};

// Another passenger's ride 8812 with the changes (a null value removes a key).
Json grabRide(const Json& changes = Json::object()) {
    Json c = changes;
    // The default passenger is filled in just when the key is missing. A null counts as present,
    // so a test can still remove the passenger by passing null.
    if (!c.contains("passenger_user_info")) c["passenger_user_info"] = kGrabPassenger;
    return triptest::ride(c);
}

// Reads the direct button children in subview order, skipping other views. An attributed title
// takes precedence over the plain one. A null container gives an empty list, which is how the rows
// without a bottom part are compared.
std::vector<std::string> buttonTitles(const UIViewRef& container) {
    std::vector<std::string> titles;
    if (!container) return titles;
    for (const auto& v : container->subviews()) {
        if (auto b = std::dynamic_pointer_cast<UIButton>(v)) {
            auto attributed = b->attributedTitleForState(UIControlStateNormal);
            titles.push_back(attributed ? attributed->string() : b->titleForState(UIControlStateNormal));
        }
    }
    return titles;
}

// Counts buttons and passes over other views, so index 1 is the second button wherever it stands
// among the subviews. An index past the last button gives null; the container itself must not be
// null.
std::shared_ptr<UIButton> buttonAt(const UIViewRef& container, std::size_t index) {
    std::size_t seen = 0;
    for (const auto& v : container->subviews()) {
        if (auto b = std::dynamic_pointer_cast<UIButton>(v)) {
            if (seen++ == index) return b;
        }
    }
    return nullptr;
}

class DriverGrabTest : public triptest::TripTest {
protected:
    // The driver's order screen for the ride, opened through the entry as a list opens it, and
    // its content.
    std::shared_ptr<KLDriverRidingMainController> open(const Json& ride, const Json& more = Json::object(),
                                                       const std::string& insert = "", long fromType = 0) {
        // Registered before the push, because opening the entry starts the request for the order.
        answer("BookingDriver/getRideOrderDetail", detail(ride, more));
        auto entry = alloc<KLOrderInfoGKController>();
        entry->init();
        // The entry's id stays 8812 even where a row's ride has another one: the answer is matched
        // by path, and what the screen then shows and sends comes from the ride in the reply.
        entry->setRid("8812");
        // Role 2 is the driver's side: it leads to the BookingDriver request and to
        // KLDriverOrderController.
        entry->setRole(2);
        entry->setInsert(insert);
        entry->setFromType(fromType);
        push(entry);
        settle();
        // By now the entry has given its place on the stack to the order screen, so the screen
        // counts once in the stack sizes below.
        screen = top<KLDriverOrderController>();
        EXPECT_TRUE(screen);
        // Null when the order screen or its content is of another kind, so callers assert the
        // result before using it.
        return screen ? std::dynamic_pointer_cast<KLDriverRidingMainController>(screen->factory()->contentController()) : nullptr;
    }
    // Returns to the root between two rows. The 10 seconds outlast a toast, which other tests here
    // allow 3 seconds to go, so the next row starts with nothing lying over its buttons.
    void closeAll() {
        nav->popToRootViewControllerAnimated(false);
        advance(10);
        settle();
    }
    // Writes a moment relative to the current clock as the ride's time fields hold it; a negative
    // number lies in the past, so in(-600) is ten minutes ago.
    static std::string in(double seconds) {
        return NSDate_Stringfied::stringWithFormatter(NSDate::date().dateByAddingTimeInterval(seconds), "yyyyMMddHHmmss");
    }
    static std::vector<std::string> toasts() { return KLNotifyViewManager::defaultManager()->shownMessages(); }
    std::shared_ptr<KLAlertView> alert() { return KLAlertManager::defaultManager()->currentAlert(); }

    // Set by open() and kept so that tests can read its reload count and check that the same
    // object is still on the stack.
    std::shared_ptr<KLDriverOrderController> screen;
};

TEST_F(DriverGrabTest, TheBottomPartFollowsStatusHolderAndWatching) {
    const Json me = {{"cid", kMe}};
    const Json someone = {{"cid", "4004"}};
    struct Row {
        const char* label;
        Json changes;
        Json more;
        std::vector<std::string> buttons;  // of the bottom container; empty: none
        // True where the driver's own action bar takes the place of the bottom container. In these
        // rows one of the two exists and not the other, and a height of 0 stands for no container.
        bool actions;
        CGFloat containerHeight;
    };
    // The near misses matter most: an insert ride does not change the button of an intercity ride
    // (type 7), one without a passenger falls back to the plain title, and an empty watch_time
    // counts as not followed.
    const std::vector<Row> rows = {
        {"new", {}, {}, {"抢单"}, false, 60},
        {"new, 1+1", {}, {{"insert_ride_info", kGrabInsertRide}}, {"1+1抢单(与乘客小王合拼)"}, false, 60},
        {"new intercity with an insert ride", {{"type", 7}}, {{"insert_ride_info", kGrabInsertRide}}, {"抢单"}, false, 60},
        {"new, insert ride without its passenger", {}, {{"insert_ride_info", {{"id", 7001}}}}, {"抢单"}, false, 60},
        {"mine, replied", {{"status", "replied"}, {"driver_user_info", me}}, {}, {}, true, 0},
        {"mine, paid", {{"status", "paid"}, {"driver_user_info", me}}, {}, {}, true, 0},
        {"taken by another", {{"status", "paid"}, {"driver_user_info", someone}}, {}, {"他人已抢，下次要快哦", "关注Ta"}, false, 65},
        {"taken, followed", {{"status", "replied"}, {"driver_user_info", someone}, {"watch_time", "20300101000000"}}, {},
         {"他人已抢，下次要快哦", "已关注"}, false, 65},
        {"taken, an empty follow time", {{"status", "replied"}, {"driver_user_info", someone}, {"watch_time", ""}}, {},
         {"他人已抢，下次要快哦", "关注Ta"}, false, 65},
        {"cancelled without a driver", {{"status", "cancelled"}}, {}, {"订单已取消，下次要快哦", "关注Ta"}, false, 65},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto content = open(grabRide(row.changes), row.more);
        ASSERT_TRUE(content);
        const CGFloat width = content->contentView()->bounds().size.width;
        EXPECT_EQ(buttonTitles(content->bidContainer()), row.buttons);
        EXPECT_EQ(content->actionController() != nullptr, row.actions);
        // The map is given the very same view as its bottom part, and none when there is no
        // container.
        EXPECT_EQ(content->routeController()->bottomView(), content->bidContainer());
        if (content->bidContainer()) {
            EXPECT_EQ(content->bidContainer()->frame(), CGRectMake(0, 0, width, row.containerHeight));
            auto first = buttonAt(content->bidContainer(), 0);
            // For a width of 320, a lone button is 300 wide. With two, the first spans 10 to 200
            // and the second 210 to 300, leaving a gap of 10 between them.
            if (row.buttons.size() == 1) {
                EXPECT_EQ(first->frame(), CGRectMake(10, 10, width - 20, 40));
                EXPECT_TRUE(first->isEnabled());
            } else {
                EXPECT_EQ(first->frame(), CGRectMake(10, 10, width - 130, 40));
                // The first of two buttons just states that the order is gone, so it cannot be
                // pressed; the second one is the follow button.
                EXPECT_FALSE(first->isEnabled());
                EXPECT_EQ(buttonAt(content->bidContainer(), 1)->frame(), CGRectMake(width - 110, 10, 90, 40));
            }
        }
        if (row.actions) {
            // The actions take the 80 points under the map.
            const CGRect bounds = content->view()->bounds();
            EXPECT_EQ(content->actionController()->view()->frame(),
                      CGRectMake(0, bounds.size.height - 80, bounds.size.width, 80));
            EXPECT_EQ(content->routeController()->view()->frame().size.height, bounds.size.height - 80);
        } else {
            EXPECT_EQ(content->routeController()->view()->frame(), content->view()->bounds());
        }
        // The floating panel lies over everything.
        EXPECT_EQ(content->contentView()->subviews().back(), content->adsController()->view());
        closeAll();
    }
}

// Covers statuses that have neither a grab, a follow nor an action bar. The bottom part is then a
// KLOrderStatusNotice, and its refresh button asks the server for the order again.
TEST_F(DriverGrabTest, AStatusWithoutActionsShowsItsStateAndARefreshOnly) {
    const Json me = {{"cid", kMe}};
    const Json someone = {{"cid", "4004"}};
    const Json price = {{"mride_price", 24}};
    struct Row {
        const char* label;
        Json changes;
        const char* shown;
        // Whether opening must report the status as a problem. "refunding" is not a status the
        // screen knows; "offride" is known and has its own text.
        bool unknown;
    };
    const std::vector<Row> rows = {
        {"mine, a status added later", {{"id", 9201}, {"status", "refunding"}, {"driver_user_info", me}, {"mride_price_info", price}},
         "订单状态未知", true},
        {"another's, a status added later", {{"id", 9202}, {"status", "refunding"}, {"driver_user_info", someone}}, "订单状态未知", true},
        {"mine, off the car", {{"id", 9203}, {"status", "offride"}, {"driver_user_info", me}, {"mride_price_info", price}}, "已下车", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Created before the screen opens, since the report comes while the content is built. An
        // unknown status must be reported once. For a known one any number passes here, and the
        // check of seen() below demands none.
        kelotest::ExpectProblem unknown("is unknown", row.unknown ? 1 : kelotest::ExpectProblem::kAnyNumber);
        auto content = open(grabRide(row.changes));
        ASSERT_TRUE(content);
        EXPECT_FALSE(content->actionController()) << "no pay state, no 1+1";
        auto notice = std::dynamic_pointer_cast<KLOrderStatusNotice>(content->bidContainer());
        ASSERT_TRUE(notice) << "no grab, no follow";
        EXPECT_EQ(content->routeController()->bottomView(), notice);
        EXPECT_EQ(notice->stateLabel()->text(), row.shown);
        // Counted after opening, which has already loaded the order, so the press must add exactly
        // one request.
        const std::size_t loads = sent("BookingDriver/getRideOrderDetail").size();
        notice->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        settle();
        EXPECT_EQ(sent("BookingDriver/getRideOrderDetail").size(), loads + 1) << "刷新 reloads the order";
        if (!row.unknown) {
            EXPECT_TRUE(unknown.seen().empty());
        }
        closeAll();
    }
}

TEST_F(DriverGrabTest, TheDialogFollowsTheInsertRideAndType) {
    struct Row {
        const char* label;
        Json changes;
        Json more;
        // The insert id handed to the entry, separate from the insert_ride_info in the server's
        // reply; a reload may bring the one without the other.
        std::string insert;
        CGFloat height;
        const char* title;
        const char* subtitle;
        const char* note;
    };
    // The height follows the insert id and the texts follow the insert ride: with "7001" but no
    // insert ride the dialog is planned 125 high yet keeps the plain title. Type 7 overrides both
    // and gives the ordinary 110.
    const std::vector<Row> rows = {
        {"ordinary", {}, {}, "", 110, "确认抢单", "", ""},
        {"1+1", {}, {{"insert_ride_info", kGrabInsertRide}}, "7001", 125, "确认1+1抢单", "与乘客小王合拼", "若合拼成功，可获双份收入"},
        {"1+1 after a reload (no insert ride)", {}, {}, "7001", 125, "确认抢单", "", ""},
        {"intercity with an insert", {{"type", 7}}, {{"insert_ride_info", kGrabInsertRide}}, "7001", 110, "确认抢单", "", ""},
        {"an insert ride without its passenger", {}, {{"insert_ride_info", {{"id", 7001}}}}, "7001", 125, "确认1+1抢单", "",
         "若合拼成功，可获双份收入"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto content = open(grabRide(row.changes), row.more, row.insert);
        ASSERT_TRUE(content);
        // Called directly because the button's title differs from row to row, while the dialog is
        // the subject here.
        content->bidOrder();
        settle();
        auto a = alert();
        ASSERT_TRUE(a);
        auto view = std::dynamic_pointer_cast<KLDriverConfirmView>(a->customContentView());
        ASSERT_TRUE(view);
        // At least the stated height, and tall enough for its last line.
        EXPECT_EQ(view->frame().size.width, 280);
        EXPECT_GE(view->frame().size.height, row.height);
        // Without a note the content label is the lowest line; with one it is the note. Whichever
        // applies has to end inside the view.
        const auto& last = std::string(row.note).empty() ? view->contentLabel() : view->desLabel();
        EXPECT_LE(CGRectGetMaxY(last->frame()), view->frame().size.height);
        EXPECT_EQ(view->titleLabel()->text(), row.title);
        EXPECT_EQ(view->subTitleLabel()->text(), row.subtitle);
        EXPECT_EQ(view->desLabel()->text(), row.note);
        EXPECT_EQ(a->cancelText().value_or(""), "取消");
        EXPECT_EQ(a->confirmText().value_or(""), "确认");
        // Cancel sends nothing.
        tap("取消");
        settle();
        // "bidBooking" is part of the ordinary and of the intercity path, so neither kind of grab
        // went out.
        EXPECT_TRUE(sent("bidBooking").empty());
        closeAll();
    }
}

TEST_F(DriverGrabTest, TheGrabSendsItsParametersAndTrimsTheStack) {
    struct Row {
        const char* label;
        Json changes;
        std::string insert;
        // Passed through to the server unchanged as from_type, also when it is 0.
        long fromType;
        const char* path;
    };
    // Two ids lie above 2147483647, the insert ride's in the second row and the ride's own in the
    // third, so a cut to 32 bits anywhere on the way would show in the parameters.
    const std::vector<Row> rows = {
        {"from a list, no insert", {}, "", 0, "/BookingDriver/bidBookingRide"},
        {"1+1", {}, "3000000123", 4, "/BookingDriver/bidBookingRide"},
        {"intercity", {{"type", 7}, {"id", 3000000124LL}}, "", 7, "/BookingDriver/bidBookingInterCityRide"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Starts the row with an empty log and no answers, so the count of one grab holds for this
        // row. The standing answer for the notified drivers has to be given again for the same
        // reason.
        net().reset();
        net().install();
        answerNotifiedDrivers();
        answer("bidBooking", Json{{"code", 0}, {"message", "成功"}});
        // A screen between the first one and the order: the grab cuts it out.
        auto between = alloc<KLBaseController>();
        between->init();
        push(between);
        auto content = open(grabRide(row.changes), Json::object(), row.insert, row.fromType);
        ASSERT_TRUE(content);
        // Read after opening, so that loads made by the opening itself do not pass for the reload
        // that follows a grab.
        const int reloads = screen->reloadCount();
        tap("抢单");
        settle();
        tap("确认");
        settle();
        std::vector<ValueDictionary> grabs;
        for (const auto& r : net().requestLog()) {
            // The ordinary path is not contained in the intercity one, so matching by substring
            // keeps the two apart.
            if (r.url.find(row.path) != std::string::npos) grabs.push_back(NSDictionary_URLEncoding::decodeString(r.bodyString()));
        }
        ASSERT_EQ(grabs.size(), 1u);
        EXPECT_EQ(param(grabs[0], "user_cid"), kMe);
        // The expected id is taken from the same ride the screen was given: 8812 unless the row
        // changes it. dump() writes the number out as plain digits.
        EXPECT_EQ(param(grabs[0], "ride_id"), triptest::ride(row.changes).value("id", Json(0)).dump());
        EXPECT_EQ(param(grabs[0], "from_type"), std::to_string(row.fromType));
        EXPECT_EQ(param(grabs[0], "last_ride_id"), row.insert.empty() ? "<none>" : row.insert);
        EXPECT_GT(screen->reloadCount(), reloads);
        // Before the grab the stack was root, between, order. The screen in the middle is gone, so
        // going back from the order leads to the root.
        EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLDriverOrderController"}));
        EXPECT_EQ(nav->viewControllers().back(), screen);
        closeAll();
    }
}

// The counterpart of the accepted grab: no reload and no trimming, so root, between and order are
// all still there.
TEST_F(DriverGrabTest, ARefusedGrabShowsWhyAndLeavesTheScreen) {
    refuse("bidBookingRide", 215, "订单已被抢走啦");
    auto between = alloc<KLBaseController>();
    between->init();
    push(between);
    auto content = open(grabRide());
    ASSERT_TRUE(content);
    const int reloads = screen->reloadCount();
    tap("抢单");
    settle();
    tap("确认");
    settle();
    EXPECT_EQ(toasts().back(), "订单已被抢走啦");
    EXPECT_EQ(screen->reloadCount(), reloads);
    EXPECT_EQ(stack().size(), 3u);
    // The button stays usable: a second grab goes out (once the toast has gone).
    advance(3);
    settle();
    tap("抢单");
    settle();
    tap("确认");
    settle();
    // Counts both attempts, the refused first one and the second.
    EXPECT_EQ(sent("bidBookingRide").size(), 2u);
}

TEST_F(DriverGrabTest, FollowingAndUnfollowingByReply) {
    const Json taken = {{"status", "paid"}, {"driver_user_info", {{"cid", "4004"}}}};
    // The ride is held by another driver, the state in which the follow button appears; the copy
    // below adds a follow time and so turns that button into unfollow.
    Json followed = taken;
    followed["watch_time"] = "20300101000000";
    struct Row {
        const char* label;
        Json changes;
        const char* button;
        const char* path;
        // Registers the server's answer; called after the network reset, which would otherwise
        // discard it.
        std::function<void()> reply;
        const char* toast;  // "" none
        bool reloads;
    };
    const std::vector<Row> rows = {
        {"follow", taken, "关注Ta", "addWatchedPassenger", [] { answer("addWatchedPassenger", Json{{"code", 0}}); }, "关注成功", true},
        {"follow refused", taken, "关注Ta", "addWatchedPassenger", [] { refuse("addWatchedPassenger", 1632, "您的关注人数已满"); },
         "您的关注人数已满", false},
        {"unfollow", followed, "已关注", "removeWatchedPassenger", [] { answer("removeWatchedPassenger", Json{{"code", 0}}); },
         "取消关注成功", true},
        {"unfollow refused", followed, "已关注", "removeWatchedPassenger", [] { refuse("removeWatchedPassenger", 215, "操作失败"); },
         "操作失败", false},
        {"unfollow without a link", followed, "已关注", "removeWatchedPassenger",
         [] { net().on("POST", "*removeWatchedPassenger*").fail(-1009); }, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        net().reset();
        net().install();
        answerNotifiedDrivers();
        row.reply();
        auto content = open(grabRide(row.changes));
        ASSERT_TRUE(content);
        const int reloads = screen->reloadCount();
        // Taken after opening, so that a message shown while the screen loads is not counted as
        // the reply's.
        const auto toastsBefore = toasts().size();
        // Button 1 stands beside the disabled text and serves both directions; which request it
        // sends depends on whether the ride carries a follow time.
        buttonAt(content->bidContainer(), 1)->sendActionsForControlEvents(UIControlEventTouchUpInside);
        settle();
        const auto requests = sent(row.path);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(param(requests[0], "passenger_cid"), kThird);
        EXPECT_EQ(param(requests[0], "user_cid"), kMe);
        // An accepted change reloads the order, which brings the new follow time. After a refusal
        // or a lost connection the old state still holds, so nothing is reloaded.
        EXPECT_EQ(screen->reloadCount() > reloads, row.reloads);
        if (std::string(row.toast).empty()) {
            // A failed connection while unfollowing passes silently, unlike a refusal, which shows
            // the server's text.
            EXPECT_EQ(toasts().size(), toastsBefore);
        } else {
            ASSERT_GT(toasts().size(), toastsBefore);
            // The first toast after the press is the one checked, at the index the old count
            // gives; later ones do not disturb it.
            EXPECT_EQ(toasts()[toastsBefore], row.toast);
        }
        closeAll();
    }
}

TEST_F(DriverGrabTest, TheMapsLegsFollowTheFromType) {
    struct Row {
        long fromType;
        long current, home, work;
    };
    // From-type 1 sets home to 1 and work to 2, and 2 swaps them. Types 3 and 4 set the current
    // position alone, and 0 and 5 set none of the three.
    const Row rows[] = {{0, 0, 0, 0}, {1, 0, 1, 2}, {2, 0, 2, 1}, {3, 1, 0, 0}, {4, 1, 0, 0}, {5, 0, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fromType);
        auto content = open(grabRide(), Json::object(), "", row.fromType);
        ASSERT_TRUE(content);
        auto map = content->routeController();
        EXPECT_EQ(map->showCurrent(), row.current);
        EXPECT_EQ(map->showHome(), row.home);
        EXPECT_EQ(map->showWork(), row.work);
        EXPECT_EQ(map->order()["id"], 8812);
        closeAll();
    }
}

TEST_F(DriverGrabTest, APaidOrderAboutToLeaveShowsThePositionButton) {
    struct Row {
        const char* label;
        const char* status;
        double startIn;
        bool shown;
    };
    // The rows place the limit between 29 and 31 minutes before the start, with enough distance
    // that the time spent opening the screen cannot tip a result. A start already past still shows
    // the button, while a replied order does not show it even within the limit.
    const Row rows[] = {
        {"paid, 29 minutes ahead", "paid", 29 * 60, true},
        {"paid, 31 minutes ahead", "paid", 31 * 60, false},
        {"paid, 10 minutes ago", "paid", -600, true},
        {"replied, 29 minutes ahead", "replied", 29 * 60, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The start is worked out anew for each row, because closeAll moves the clock on by 10
        // seconds.
        auto content = open(grabRide({{"status", row.status}, {"plan_start_time", in(row.startIn)}, {"driver_user_info", {{"cid", kMe}}}}));
        ASSERT_TRUE(content);
        auto button = content->routeController()->positionBtn();
        // The button may be missing or merely hidden; both count as not shown.
        EXPECT_EQ(button && !button->isHidden(), row.shown);
        closeAll();
    }
}

TEST_F(DriverGrabTest, ThePanelsNoticeJoinsPriceAndComment) {
    struct Row {
        const char* label;
        Json changes;
        const char* content;
    };
    // The separator "；" appears between two non-empty parts and nowhere else: an empty price
    // leaves no separator in front of the comment.
    const std::vector<Row> rows = {
        {"price and comment", {{"priceText", "含感谢费5元"}, {"initiator_comment", "有行李"}}, "含感谢费5元；有行李"},
        {"comment alone", {{"initiator_comment", "有行李"}}, "有行李"},
        {"price alone", {{"priceText", "含感谢费5元"}}, "含感谢费5元"},
        {"an empty price", {{"priceText", ""}, {"initiator_comment", "有行李"}}, "有行李"},
        {"neither", {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const Json message = KLDriverRidingMainController::panelMessage(grabRide(row.changes));
        EXPECT_EQ(message.value("content", std::string("<none>")), row.content);
    }
    // The voice note and the ad reach the panel.
    const Json voice = {{"url", "http://files.kelo.test/v.amr"}, {"duration_seconds", 4}};
    auto content = open(grabRide({{"voice_msg", voice}, {"initiator_comment", "有行李"}}), {{"ad_entity", {{"image_url", "x"}}}});
    ASSERT_TRUE(content);
    EXPECT_EQ(content->adsController()->message().value("content", std::string()), "有行李");
    EXPECT_EQ(content->adsController()->voiceMsg(), voice);
    EXPECT_EQ(content->adsController()->ads().value("image_url", std::string()), "x");
}

TEST_F(DriverGrabTest, TheConfirmationsDayBadgeTimeAndStart) {
    auto calendar = NSCalendar::currentCalendar();
    // 23:59 is the last minute that still belongs to today, so the badge has to go by the calendar
    // date and not by the hours left.
    const NSDate today = calendar->startOfDayForDate(NSDate::date()).dateByAddingTimeInterval(23 * 3600 + 59 * 60);
    const NSDate tomorrow = calendar->startOfDayForDate(NSDate::date()).dateByAddingTimeInterval(86400 + 8 * 3600 + 5 * 60);
    // Two dates ahead can be less than 48 hours away: at 10:00, 08:00 on that day is 46 hours off.
    // It must still get no badge.
    const NSDate later = calendar->startOfDayForDate(NSDate::date()).dateByAddingTimeInterval(2 * 86400 + 8 * 3600);
    struct Row {
        const char* label;
        NSDate when;
        const char* badge;
        CGFloat width;
        UIColorRef colour;
    };
    const std::vector<Row> rows = {
        {"today", today, "今天", 30, UIColor::colorWithRed(254 / 255.0, 114 / 255.0, 87 / 255.0, 1)},
        {"tomorrow", tomorrow, "明天", 30, UIColor::colorWithRed(97 / 255.0, 178 / 255.0, 235 / 255.0, 1)},
        {"two days ahead", later, "", 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto view = alloc<KLDriverConfirmView>();
        view->initWithFrame(CGRectMake(0, 0, 280, 110));
        // An empty insert ride gives the plain title and leaves the subtitle and the note empty,
        // as checked at the end of the loop.
        view->setRideWithInsertRide(grabRide({{"plan_start_time", NSDate_Stringfied::stringWithFormatter(row.when, "yyyyMMddHHmmss")}}), Json());
        // Frames are read below, so the layout has to be carried out first.
        view->layoutIfNeeded();
        EXPECT_EQ(view->dayLabel()->text(), row.badge);
        EXPECT_EQ(view->dayWidth(), row.width);
        // The badge keeps its height even when there is no text; its width alone shrinks to 0, and
        // the time moves left with it.
        EXPECT_EQ(view->dayLabel()->frame().size.height, 20);
        if (row.colour) {
            ASSERT_TRUE(view->dayLabel()->backgroundColor());
            EXPECT_TRUE(view->dayLabel()->backgroundColor()->isEqual(row.colour.get()));
        }
        // The two leading spaces are part of the label's text and stand in front of the date
        // whether or not there is a badge.
        const std::string expected = "  " + NSDate_Stringfied::stringWithFormatter(row.when, "M月d日") + "(" +
                                     NSDate_Stringfied::weekString(row.when) + ")" + NSDate_Stringfied::stringWithFormatter(row.when, "HH:mm");
        EXPECT_EQ(view->timeLabel()->attributedText()->string(), expected);
        // The time starts 2 right of the badge.
        EXPECT_NEAR(view->timeLabel()->frame().origin.x, view->dayLabel()->frame().origin.x + row.width + 2, 0.5);
        EXPECT_EQ(view->titleLabel()->text(), "确认抢单");
        EXPECT_EQ(view->subTitleLabel()->text(), "");
        EXPECT_EQ(view->desLabel()->text(), "");
    }
    // "从<start>出发", the start in orange.
    auto view = alloc<KLDriverConfirmView>();
    view->initWithFrame(CGRectMake(0, 0, 280, 125));
    // The same view with an insert ride: the title and subtitle change to the 1+1 wording.
    view->setRideWithInsertRide(grabRide(), kGrabInsertRide);
    auto content = view->contentLabel()->attributedText();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->string(), "从天安门出发");
    bool orange = false;
    // Goes through the text run by run. The coloured run has to be exactly the start's name, so a
    // colour that also covered "从" or "出发" would leave orange false.
    content->enumerateAttributesInRange(NSMakeRange(0, content->length()), {}, [&](const ValueDictionary& a, NSRange r, bool&) {
        auto colour = a[NSForegroundColorAttributeName].object<UIColor>();
        if (content->attributedSubstringFromRange(r)->string() == "天安门") orange = colour && colour->isEqual(KLPalette::accent().get());
    });
    EXPECT_TRUE(orange);
    EXPECT_EQ(view->titleLabel()->text(), "确认1+1抢单");
    EXPECT_EQ(view->subTitleLabel()->text(), "与乘客小王合拼");
}

}  // namespace
