// The passenger's own order screen: the cancel sheet by the order's age and fee, a grab while the
// sheet is up, the quick cancellation's path by type and its outcomes, rebooking, the thanks-fee
// chooser's starting values and its request, the menu by status, the shared trip address, the
// complaint, blocking's replies and the call to the driver.

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "booking/KLNumberChooseMetaData.h"
#include "booking/KLProxyChooseController.h"
#include "core/api/KLBundleSettings.h"
#include "core/api/KLServerConfig.h"
#include "core/model/RideEntity.h"
#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/text/Base64.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/links/KLLinks.h"
#include "shell/links/LinkRecorder_test.h"
#include "shell/routing/KLWebViewController.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/detail/KLPassengerOrderController.h"
#include "trip/riding/KLCancelTripViewController.h"
#include "trip/riding/KLOrderRouteController.h"
#include "trip/riding/KLPassengerRidingActionController.h"
#include "trip/riding/PayView.h"
#include "ui/KLAlertManager.h"
#include "ui/KLPopDownMenuView.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/TripTest_test.h"

namespace {

// Matches the whole event name anywhere in what has been recorded, so an earlier report would
// satisfy it too; a test that needs a fresh one clears the reports first. The list is held in a
// local so that both iterators belong to the same container.
bool passengerOrderLogged(const std::string& event) {
    const auto events = UsageAnalytics::primary()->events();
    return std::find(events.begin(), events.end(), event) != events.end();
}

using triptest::detail;
using triptest::kOther;
using triptest::ride;

const Json kPassengerOrderDriver = {{"cid", kOther}, {"name", "车主老李"}, {"phone", "13800000002"}};
// Fee rules as they arrive under "tip_info", beside the ride in the detail reply. The chooser test
// copies them and changes only "recommend_price".
const Json kPassengerOrderTips = {{"min", 3}, {"max", 30}, {"incrby", 1}, {"recommend_price", 5}};

// Ties the shared trip set-up to a recorder of opened links. Tests go through open(), which takes
// the real entry instead of building the order screen directly, then tap by title or call the
// screen's own methods and settle before looking.
class PassengerOrderTest : public triptest::TripTest {
protected:
    void SetUp() override {
        TripTest::SetUp();
        links.installOrderServices();
    }
    // The order screen of ride 8812 opened through the entry as the passenger.
    std::shared_ptr<KLPassengerOrderController> open(const Json& r, const Json& more = Json::object()) {
        // The detail reply is registered before the entry is pushed, so it is there when the entry
        // loads the order. The extra fields go beside the ride in the reply, not inside it.
        answer("BookingDriver/getRideOrderDetail", detail(r, more));
        auto entry = alloc<KLOrderInfoGKController>();
        entry->init();
        // dump() of an integer gives its bare digits, so 3000000123 becomes "3000000123". A string
        // id would keep its JSON quotes and no longer match.
        entry->setRid(triptest::ride(r).value("id", Json(8812)).dump());
        entry->setRole(1);
        push(entry);
        settle();
        // top() gives null when another kind of screen is on top. ASSERT cannot be used in a
        // function that returns a value, so this only records the failure and callers that go on
        // to use the screen have to check it.
        auto screen = top<KLPassengerOrderController>();
        EXPECT_TRUE(screen) << "the passenger's order screen is on top";
        return screen;
    }
    // "yyyyMMddHHmmss" of the clock's now less the seconds.
    static std::string ago(double seconds) {
        // The negative interval moves back in time: ago(60) is a creation time one minute old. The
        // format carries whole seconds only, so 59 and 60 are as close as two ages can usefully
        // be.
        return NSDate_Stringfied::stringWithFormatter(NSDate::date().dateByAddingTimeInterval(-seconds), "yyyyMMddHHmmss");
    }
    // The list belongs to the shared manager and grows as messages appear. Compare its size before
    // and after, or look at its last entry, but don't expect it to start empty.
    static std::vector<std::string> toasts() { return KLNotifyViewManager::defaultManager()->shownMessages(); }
    std::shared_ptr<KLPopDownMenuView> menu() {
        // Depth-first search that stops at the first menu found and gives null when there is none.
        // A lambda cannot name itself, so it is stored in a std::function and captured by
        // reference to call itself.
        std::function<std::shared_ptr<KLPopDownMenuView>(const UIViewRef&)> find = [&](const UIViewRef& v) -> std::shared_ptr<KLPopDownMenuView> {
            if (auto m = std::dynamic_pointer_cast<KLPopDownMenuView>(v)) return m;
            for (const auto& sub : v->subviews()) {
                if (auto m = find(sub)) return m;
            }
            return nullptr;
        };
        return find(window);
    }
    std::shared_ptr<KLAlertView> alert() { return KLAlertManager::defaultManager()->currentAlert(); }
    // Keeps the complaints that were opened and the last controller handed out, so a test can
    // check what the order screen passed along and that this very controller is on top.
    kelotest::LinkRecorder links;
};

// Opens the sheet at each side of the two age limits, 60 and 300 seconds, and closes it again with
// no request sent.
TEST_F(PassengerOrderTest, TheCancelSheetFollowsTheOrdersAgeAndFee) {
    // One order and the sheet it should bring up. The title depends on age first; price matters
    // only from 300 seconds on.
    struct Row {
        double age;
        double price;  // the suggestion is 30
        const char* title;
        bool offersFee;
    };
    // Under 60 seconds the sheet says it is too soon, and from 60 to 299 that drivers are looking.
    // At 299 a price of 35 changes nothing. At 300 a price equal to the suggested 30 asks for a
    // fee, while 35, with 5 already added, asks for patience; both then offer the fee button.
    const Row rows[] = {
        {59, 30, "取消太快了，车主们还没有打开手机呢，再等一会吧！", false},
        {60, 30, "车主们正在查看订单，再等等，不要错过顺路车主哦", false},
        {299, 35, "车主们正在查看订单，再等等，不要错过顺路车主哦", false},
        {300, 30, "不要气馁，试着增加感谢费，车主更愿抢单哦！", true},
        {300, 35, "车主们都是热心的上班族哦，请再给他们一点时间吧，说不定遇上一个相见恨晚的好朋友呢！", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.age) + " s, price " + std::to_string(row.price));
        auto screen = open(ride({{"create_time", ago(row.age)}, {"price", row.price}}));
        ASSERT_TRUE(screen);
        tap("取消");
        settle();
        EXPECT_TRUE(shows(row.title));
        EXPECT_TRUE(shows("重新下单"));
        EXPECT_TRUE(shows("取消订单"));
        // Compared both ways: the fee button has to be absent before 300 seconds as well as
        // present afterwards.
        EXPECT_EQ(shows("加感谢费"), row.offersFee);
        // "继续等" only closes the sheet.
        tap("继续等");
        settle();
        EXPECT_FALSE(shows(row.title));
        // The same object as before, so closing the sheet neither left the order nor replaced its
        // screen.
        EXPECT_EQ(top<KLPassengerOrderController>(), screen);
        // Back to the root, so the next row opens its order on a clean stack and finds only its
        // own sheet.
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
    // Checked once after the loop, so it covers the sheets of all five rows.
    EXPECT_TRUE(sent("cancelBooking").empty());
}

TEST_F(PassengerOrderTest, CancellingAWaitingOrderTakesThePathOfItsTypeAndClosesTheScreen) {
    struct Row {
        int type;
        const char* path;
    };
    // Type 7 goes to the inter-city path; 21 and 3 share the ordinary one.
    const Row rows[] = {{7, "/BookingPassenger/cancelBookingInterCityRideOrder"},
                        {21, "/BookingPassenger/cancelBookingRideOrder"},
                        {3, "/BookingPassenger/cancelBookingRideOrder"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        // Without this the count of one request below would include the cancellations of earlier
        // rows.
        net().clearLog();
        answer("cancelBooking", Json{{"code", 0}, {"message", "取消成功"}});
        // The id is larger than a signed 32-bit integer holds (2147483647), so a narrowing
        // anywhere on the way to "ride_id" would show as a different number.
        open(ride({{"type", row.type}, {"id", 3000000123LL}, {"create_time", ago(10)}}));
        tap("取消");
        settle();
        tap("取消订单");
        settle();
        const auto requests = sent("cancelBooking");
        ASSERT_EQ(requests.size(), 1u);
        // Looks at the last request of the log, so the cancellation must also be the final thing
        // sent: a reload after it would fail here.
        EXPECT_NE(net().requestLog().back().url.find(row.path), std::string::npos);
        EXPECT_EQ(param(requests[0], "ride_id"), "3000000123");
        EXPECT_EQ(param(requests[0], "user_cid"), triptest::kMe);
        // Only the root is left: a successful cancellation closes the order screen by itself.
        EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController"}));
    }
}

// A refusal must keep the order open, show the server's message and take the loading view away.
TEST_F(PassengerOrderTest, ARefusedQuickCancellationLeavesTheScreenUsable) {
    refuse("cancelBooking", 215, "订单状态已变化");
    auto screen = open(ride({{"create_time", ago(10)}}));
    tap("取消");
    settle();
    tap("取消订单");
    settle();
    EXPECT_EQ(top<KLPassengerOrderController>(), screen);
    ASSERT_FALSE(toasts().empty());
    EXPECT_EQ(toasts().back(), "订单状态已变化");
    // A loading view still on the content after the refusal would mean that the failure path does
    // not end what the request began.
    EXPECT_EQ(UIView_Loading::loadingView(screen->contentView()), nullptr);
}

// The sheet was built for an order nobody had taken. What "取消订单" does must be decided from the
// order as it stands at the tap, not from the state in which the sheet was opened.
TEST_F(PassengerOrderTest, AGrabWhileTheSheetIsUpLeadsToTheReasonedCancellation) {
    auto screen = open(ride({{"create_time", ago(10)}}));
    tap("取消");
    settle();
    // The order is taken meanwhile: a reload replaces it under the open sheet.
    screen->setOrderInfos(detail(ride({{"status", "replied"}, {"driver_user_info", kPassengerOrderDriver}})));
    // The title is still the one of the old sheet, but the order is now "replied": no quick
    // cancellation goes out and the screen that asks for a reason opens instead.
    tap("取消订单");
    settle();
    EXPECT_TRUE(sent("cancelBooking").empty());
    EXPECT_TRUE(top<KLCancelTripViewController>());
}

// The cancellation goes out first, and the booking host then takes the place of the order screen.
TEST_F(PassengerOrderTest, RebookingCancelsThenOpensTheBookingHostForTheSameTrip) {
    answer("cancelBooking", Json{{"code", 0}});
    open(ride({{"create_time", ago(10)}, {"type", 7}}));
    tap("取消");
    settle();
    tap("重新下单");
    settle();
    ASSERT_EQ(sent("cancelBooking").size(), 1u);
    // Root and booking host only. Three entries would mean that the cancelled order still lies
    // underneath, to be met again on going back.
    ASSERT_EQ(stack().size(), 2u);
    EXPECT_EQ(stack()[0], "KLBaseController");
    auto host = std::dynamic_pointer_cast<KLProxyChooseController>(nav->viewControllers().back());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->type(), 7);
    // The host gets the old ride as well as its type, and both must say 7.
    ASSERT_TRUE(host->rebookRideEntity());
    EXPECT_EQ(host->rebookRideEntity()->type, 7);
}

// Checks the figures the chooser opens with against the fee already in the price, and that
// cancelling it sends nothing.
TEST_F(PassengerOrderTest, TheThanksFeeChooserStartsFromTheFeeAlreadyAdded) {
    struct Row {
        const char* label;
        double price;  // on a suggestion of 30
        long recommend;
        long current;
        long lowest;
    };
    // The fee already added is the price less 30. The starting figure is the larger of that fee
    // and the recommendation, the least choice the larger of the fee and "min". At 35 with 3
    // recommended the fee is 5, so both are 5. At 32 with 5 recommended the fee is 2, which gives
    // 5 and 3. A price of 1e308 counts as no fee, so the first row's figures return.
    const Row rows[] = {
        {"no fee yet", 30, 5, 5, 3},
        {"5 added, 3 recommended", 35, 3, 5, 5},
        // The chooser lists "min" and up: a fee below it leaves "min" the least choice.
        {"2 added, 5 recommended", 32, 5, 5, 3},
        {"a price that is no amount: no fee", 1e308, 5, 5, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A copy, so that each row changes the recommendation without touching the shared rules.
        Json tips = kPassengerOrderTips;
        tips["recommend_price"] = row.recommend;
        auto screen = open(ride({{"price", row.price}}), {{"tip_info", tips}});
        screen->addThanksFee();
        settle();
        auto chooser = screen->thanksFeeChooser();
        ASSERT_TRUE(chooser);
        // The chooser is up for as long as its field is first responder; this is how the tests see
        // it open and close.
        EXPECT_TRUE(screen->thanksFeeField()->isFirstResponder());
        EXPECT_EQ(chooser->metaData()->currentNum(), row.current);
        // The suggestion follows the starting figure and not the server's recommendation: in the
        // second row the server says 3 and the chooser suggests 5.
        EXPECT_EQ(chooser->metaData()->suggestNum(), row.current);
        EXPECT_EQ(chooser->metaData()->minNumberCanSelect(), row.lowest);
        // The server's own limits stay 3 and 30 even in the row where the least selectable figure
        // has risen to 5.
        EXPECT_EQ(chooser->metaData()->minNum(), 3);
        EXPECT_EQ(chooser->metaData()->maxNum(), 30);
        screen->chooseViewDidCancel(chooser);
        EXPECT_FALSE(screen->thanksFeeField()->isFirstResponder());
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
    EXPECT_TRUE(sent("updateBookingRide").empty());
}

// Confirms the chooser twice, first accepted and then refused, and counts reloads to tell the two
// outcomes apart.
TEST_F(PassengerOrderTest, AChosenFeeIsSentAndReloadsTheOrder) {
    answer("updateBookingRide", Json{{"code", 0}});
    auto screen = open(ride(), {{"tip_info", kPassengerOrderTips}});
    // Taken after opening, so that loads made by the opening itself do not count.
    const int reloads = screen->reloadCount();
    screen->addThanksFee();
    settle();
    screen->chooseViewDidSelectWithStyle(screen->thanksFeeChooser(), KLSettingChooseView::StyleThanksFee);
    settle();
    const auto requests = sent("updateBookingRide");
    ASSERT_EQ(requests.size(), 1u);
    // The expected fee is read from the chooser, so this checks that the figure shown is the
    // figure sent, whatever the starting rule is.
    EXPECT_EQ(param(requests[0], "tip_price"), std::to_string(screen->thanksFeeChooser()->currentNum()));
    EXPECT_EQ(param(requests[0], "ride_id"), "8812");
    EXPECT_EQ(screen->reloadCount(), reloads + 1);
    EXPECT_FALSE(screen->thanksFeeField()->isFirstResponder());
    // A refusal shows the server's word and reloads nothing.
    refuse("updateBookingRide", 215, "感谢费不能减少");
    // The same chooser is confirmed again, now against the refusal. The count checked below stays
    // at the one reload of the accepted fee.
    screen->chooseViewDidSelectWithStyle(screen->thanksFeeChooser(), KLSettingChooseView::StyleThanksFee);
    settle();
    EXPECT_EQ(toasts().back(), "感谢费不能减少");
    EXPECT_EQ(screen->reloadCount(), reloads + 1);
}

// The server's fee rules may offer figures below 0: a fee below 0 is never sent.
TEST_F(PassengerOrderTest, AFeeBelowZeroIsNotSent) {
    // The server would accept, so a fee that did slip out would be logged as a request and could
    // also reload the order.
    answer("updateBookingRide", Json{{"code", 0}});
    // Rules that lie wholly below 0, from -10 to -1, leave the chooser no figure that may be sent.
    auto screen = open(ride(), {{"tip_info", Json{{"min", -10}, {"max", -1}, {"incrby", 1}, {"recommend_price", -5}}}});
    const int reloads = screen->reloadCount();
    screen->addThanksFee();
    settle();
    auto chooser = screen->thanksFeeChooser();
    ASSERT_TRUE(chooser);
    // Both ends of the offered range.
    for (const std::int64_t fee : {std::int64_t{-10}, std::int64_t{-1}}) {
        auto rolled = chooser->metaData();  // the wheel on a figure the rules offer
        rolled->setCurrentNum(fee);
        // The changed figure is handed back to the chooser, since confirming reads the chooser's
        // own current number.
        chooser->updateViewWithChooseMetaData(rolled);
        // Guards the test itself: had the chooser raised the figure to 0 or more, the checks below
        // would say nothing about negative fees.
        ASSERT_LT(chooser->currentNum(), 0);
        screen->chooseViewDidSelectWithStyle(chooser, KLSettingChooseView::StyleThanksFee);
        settle();
    }
    EXPECT_TRUE(sent("updateBookingRide").empty());
    EXPECT_EQ(screen->reloadCount(), reloads);
    // The chooser closes even though nothing was sent, so the passenger is not left with a confirm
    // button that seems dead.
    EXPECT_FALSE(screen->thanksFeeField()->isFirstResponder());
}

TEST_F(PassengerOrderTest, TheMenuByStatus) {
    // The changes go over the default ride. Titles and enabled flags run in parallel, one pair for
    // each menu item in order.
    struct Row {
        const char* label;
        Json changes;
        std::vector<std::string> titles;
        std::vector<bool> enabled;
    };
    // A paid order can still be cancelled, so it has a fourth item; once riding, that item is
    // gone. With "black_state" 1 the block item changes its title and goes grey. An order
    // cancelled before a driver took it has nobody to complain about or block, and all its items
    // are disabled.
    const std::vector<Row> rows = {
        {"paid", {{"status", "paid"}, {"driver_user_info", kPassengerOrderDriver}}, {"分享行程", "匿名投诉", "屏蔽对方", "取消订单"}, {true, true, true, true}},
        {"onride", {{"status", "onride"}, {"driver_user_info", kPassengerOrderDriver}}, {"分享行程", "匿名投诉", "屏蔽对方"}, {true, true, true}},
        {"blocked", {{"status", "onride"}, {"driver_user_info", kPassengerOrderDriver}, {"black_state", 1}}, {"分享行程", "匿名投诉", "已屏蔽"}, {true, true, false}},
        {"cancelled before a grab", {{"status", "cancelled"}}, {"分享行程", "匿名投诉", "屏蔽对方"}, {false, false, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto screen = open(ride(row.changes));
        // Drops what was logged before the menu opens, so the event checked below can only come
        // from this row.
        UsageAnalytics::primary()->clearReports();
        screen->showPopMenu();
        settle();
        auto m = menu();
        ASSERT_TRUE(m);
        // Has to stop the test on a mismatch, because the loop below indexes the buttons by the
        // expected titles.
        ASSERT_EQ(m->btnAry().size(), row.titles.size());
        for (std::size_t i = 0; i < row.titles.size(); ++i) {
            EXPECT_EQ(m->btnAry()[i]->titleForState(UIControlStateNormal), row.titles[i]) << i;
            EXPECT_EQ(m->btnAry()[i]->isEnabled(), row.enabled[i]) << i;
        }
        EXPECT_TRUE(passengerOrderLogged("p_dealdetail_more"));
        // Taken down before the next row, whose search through the window would otherwise find
        // this menu first.
        m->dismiss();
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

// Calls the menu's callback directly with an index, counted in the order of the titles: 0 shares,
// 1 complains, 2 blocks and 3 cancels a paid order. No menu is shown, hence the null.
TEST_F(PassengerOrderTest, MenuItemsOpenTheirScreens) {
    auto screen = open(ride({{"status", "paid"}, {"driver_user_info", kPassengerOrderDriver}, {"feedback_state", 1}}));
    // Cancelling a paid order offers the call and the reasoned cancellation.
    screen->popMenuClickedButtonAtIndex(nullptr, 3);
    settle();
    EXPECT_TRUE(shows("马上拨打电话"));
    tap("马上拨打电话");
    settle();
    ASSERT_FALSE(platform::systemOpenedURLs().empty());
    EXPECT_EQ(platform::systemOpenedURLs().back(), "tel://13800000002");
    // Brings the choice up again to take its other answer, since the call has used the first one.
    screen->cancelRiding();
    settle();
    tap("已联系过了");
    settle();
    EXPECT_TRUE(top<KLCancelTripViewController>());
    nav->popViewControllerAnimated(false);
    settle();
    // The complaint: role 1, the ride, whether one was filed.
    screen->popMenuClickedButtonAtIndex(nullptr, 1);
    settle();
    ASSERT_EQ(links.complaints.size(), 1u);
    EXPECT_EQ(links.complaints[0].role, 1);
    EXPECT_EQ(links.complaints[0].rideId, 8812);
    // Comes from "feedback_state" 1 in the ride opened above.
    EXPECT_TRUE(links.complaints[0].filed);
    EXPECT_EQ(nav->topViewController(), links.last());
    nav->popViewControllerAnimated(false);
    settle();
    // Once the order moved on, item 3 is the route map.
    screen->setOrderInfos(detail(ride({{"status", "onride"}, {"driver_user_info", kPassengerOrderDriver}})));
    // The menu of a ride under way has three items, so index 3 can only come from a menu drawn
    // while the order was still paid. The handler goes by the status at the click and opens the
    // route instead of cancelling.
    screen->popMenuClickedButtonAtIndex(nullptr, 3);
    settle();
    EXPECT_TRUE(top<KLOrderRouteController>());
}

TEST_F(PassengerOrderTest, TheCallWithoutAPhoneDoesNothing) {
    // The driver has a cid but no phone, so the call button is offered with no number behind it.
    auto screen = open(ride({{"status", "replied"}, {"driver_user_info", {{"cid", kOther}}}}));
    // The list of opened addresses may hold calls from earlier tests, so its size is compared
    // instead of expecting it empty.
    const auto before = platform::systemOpenedURLs().size();
    screen->cancelRiding();
    settle();
    tap("马上拨打电话");
    settle();
    EXPECT_EQ(platform::systemOpenedURLs().size(), before);
}

// A taken order gets an alert first, not the sheet of a waiting one. Confirming it leads to the
// choice between calling the driver and going on, and not yet to the reasons.
TEST_F(PassengerOrderTest, ATakenOrderAsksBeforeTheReasonedCancellation) {
    open(ride({{"status", "replied"}, {"driver_user_info", kPassengerOrderDriver}}));
    tap("取消");
    settle();
    auto a = alert();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->tag(), kPassengerCancelAlertTag);
    EXPECT_EQ(a->content().value_or(""), "车主都接单了，取消订单车主会很伤心的。");
    tap("确定");
    settle();
    EXPECT_TRUE(shows("已联系过了"));
}

// The shared page carries the ride id whole (above 2^31) under the client-information key.
TEST_F(PassengerOrderTest, TheSharedTripAddress) {
    // The address is built without a screen, then taken apart in reverse: prefix, percent escapes,
    // Base64, DES and at last the id as text.
    const std::string address = KLPassengerOrderController::shareAddress(ride({{"id", 3000000123LL}}));
    const std::string prefix = KLServerConfig::ApiHost() + "H5/Share/trip?rcid=";
    // rfind with position 0 looks only at the start, so this means "begins with the prefix".
    ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;
    const std::string escaped = address.substr(prefix.size());
    // These three occur in Base64 and have their own meaning in a query, where a "+" may be read
    // as a space. They must arrive as percent escapes.
    EXPECT_EQ(escaped.find_first_of("+/="), std::string::npos) << "escaped for a query";
    auto base64 = NSString::stringByRemovingPercentEncoding(escaped);
    ASSERT_TRUE(base64);
    auto cipher = platform::base64Decode(*base64);
    ASSERT_TRUE(cipher);
    const std::string key = KLBundleSettings::clientInfoKey();
    // DES takes a key and an initial vector of 8 bytes each, and the first 8 bytes of the setting
    // serve as both. The setting must therefore hold at least 8.
    const NSData k(key.data(), 8);
    auto plain = platform::desCbcDecrypt(*cipher, k, k);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->string(), "3000000123");

    auto screen = open(ride({{"status", "onride"}, {"driver_user_info", kPassengerOrderDriver}}));
    screen->popMenuClickedButtonAtIndex(nullptr, 0);
    settle();
    auto page = top<KLWebViewController>();
    ASSERT_TRUE(page);
    // The web page adds the session's signature after the address.
    EXPECT_EQ(page->webUrl().rfind(KLPassengerOrderController::shareAddress(ride()) + "&", 0), 0u) << page->webUrl();
    EXPECT_TRUE(passengerOrderLogged("taxi_p_dealdetail_share"));
}

// Runs each server outcome through the same alert. The mark on the ride follows the reply's code
// alone; the message decides only whether a toast appears.
TEST_F(PassengerOrderTest, BlockingMarksTheDriverOnlyWhenTheServerAgrees) {
    struct Row {
        const char* label;
        // Kept as a function because each row resets the network: a reply registered while the
        // table is built would be gone by then.
        std::function<void()> reply;
        const char* toast;  // "" none
        int blackState;
    };
    // Code 0 sets the mark with or without a message, and 215 leaves it at 0. A reply without a
    // message shows no toast either way. In the last row "*" stands for one toast of any wording.
    const std::vector<Row> rows = {
        {"accepted with a message", [] { answer("add2BlackList", Json{{"code", 0}, {"message", "屏蔽成功"}}); }, "屏蔽成功", 1},
        {"accepted", [] { answer("add2BlackList", Json{{"code", 0}}); }, "", 1},
        {"refused with a message", [] { refuse("add2BlackList", 215, "用户不存在"); }, "用户不存在", 0},
        {"refused without one", [] { answer("add2BlackList", Json{{"code", 215}}); }, "", 0},
        {"no network", [] { net().on("POST", "*add2BlackList*").fail(-1009); }, "*", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The reset drops the replies and log of the row before, so the network is installed again
        // and the notified-drivers reply registered anew before this row's own.
        net().reset();
        net().install();
        answerNotifiedDrivers();
        row.reply();
        auto screen = open(ride({{"status", "paid"}, {"driver_user_info", kPassengerOrderDriver}}));
        // Counted after opening, so only toasts caused by blocking make a difference.
        const auto toastsBefore = toasts().size();
        screen->_blackDirver();
        settle();
        auto a = alert();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->titleImageName().value_or(""), "icon_notice_mask");
        tap("确定");
        settle();
        const auto requests = sent("add2BlackList");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(param(requests[0], "black_user_cids"), kOther);
        // A missing "black_state" reads as 0, so refused rows pass whether the field is absent or
        // 0.
        EXPECT_EQ(screen->ride()->value("black_state", 0), row.blackState);
        if (std::string(row.toast).empty()) {
            EXPECT_EQ(toasts().size(), toastsBefore);
        } else {
            ASSERT_EQ(toasts().size(), toastsBefore + 1);
            if (std::string(row.toast) != "*") {
                EXPECT_EQ(toasts().back(), row.toast);
            }
        }
        nav->popToRootViewControllerAnimated(false);
        // The toast goes before the next row's taps.
        advance(10);
        settle();
    }
}

}  // namespace

namespace {

// Finds the bar a controller shows at this moment. The order may replace its bar when it rebuilds,
// so ask again instead of keeping an old result as the current one.
std::shared_ptr<KLPassengerRidingActionController> payBarOf(const UIViewControllerRef& controller) {
    return KLPassengerRidingActionController::barShownBy(controller);
}

// A reload's reply that lands while the payment page covers the order rebuilds the order's
// children when it shows again; the payment's end must still reload the order, or the paid
// order goes on showing its pay bar.
TEST_F(PassengerOrderTest, APaymentEndedAfterTheOrderRebuiltItsChildrenStillReloadsTheOrder) {
    std::function<void()> finished;
    // The handler keeps the link's paid callback, so the test decides when the payment ends, and
    // returns a plain page to cover the order.
    KLLinks::table().payPage.install([&](const KLPayPageLink& link) -> UIViewControllerRef {
        finished = link.paid;
        auto page = alloc<KLBaseController>();
        page->init();
        return page;
    });
    answer("queryBookingRideOrderPayInfo", Json{{"code", 0}, {"pay_state", 1}});
    const Json replied = ride({{"status", "replied"}, {"driver_user_info", kPassengerOrderDriver}, {"order_remaining_seconds", 600},
                               {"order_total_seconds", 900}});
    auto screen = open(replied);
    auto bar = payBarOf(screen);
    ASSERT_TRUE(bar);
    check(ui.tap(UIViewRef(bar->payView()->payBtn())));
    settle();
    ASSERT_TRUE(finished) << "the payment page is open";
    // The crossing reply: still replied, read while the payment page is on top.
    screen->reloadInfos();
    settle();
    // The payment ends: its page goes, then it says so.
    answer("BookingDriver/getRideOrderDetail", detail(ride({{"status", "paid"}, {"driver_user_info", kPassengerOrderDriver}})));
    nav->popViewControllerAnimated(false);
    settle();
    // The test still holds the first bar, so its address cannot be reused and a different pointer
    // really means a different bar.
    EXPECT_NE(payBarOf(screen), bar) << "the order rebuilt its children on showing again";
    // Read after the pop, so that only the reload made by the callback is counted.
    const int reloads = screen->reloadCount();
    // This callback was handed out through the bar that has since been replaced, and still has to
    // reach the order.
    finished();
    settle();
    EXPECT_EQ(screen->reloadCount(), reloads + 1);
    EXPECT_EQ(screen->orderStatus(), "paid");
}

// A reload's reply that lands while the pay information is asked for rebuilds the order's
// children: the pay bar that asked goes, and its answer still opens the payment page, from the
// bar the order shows now. A dead "立即支付" costs the ride.
TEST_F(PassengerOrderTest, ThePayInformationLandingAfterTheOrderRebuiltItsChildrenStillOpensThePaymentPage) {
    int pages = 0;
    std::function<void()> finished;
    KLLinks::table().payPage.install([&](const KLPayPageLink& link) -> UIViewControllerRef {
        ++pages;
        finished = link.paid;
        auto page = alloc<KLBaseController>();
        page->init();
        page->setTitle("支付");
        return page;
    });
    // hold() keeps the reply back until release(), which opens the gap between the tap and the
    // answer in which the order can rebuild.
    auto& payInfo = answer("queryBookingRideOrderPayInfo", Json{{"code", 0}, {"pay_state", 1}}).hold();
    const Json replied = ride({{"status", "replied"}, {"driver_user_info", kPassengerOrderDriver}, {"order_remaining_seconds", 600},
                               {"order_total_seconds", 900}});
    auto screen = open(replied);
    // Weak on purpose: a strong reference here would keep the old bar alive, and the test could
    // not show that the answer works once the bar is gone.
    std::weak_ptr<KLPassengerRidingActionController> asked = payBarOf(screen);
    ASSERT_FALSE(asked.expired());
    check(ui.tap(UIViewRef(asked.lock()->payView()->payBtn())));
    settle();
    // The order push's reload crosses the tap: the order is still to pay.
    screen->setNeedsUpdate();
    settle();
    EXPECT_TRUE(asked.expired()) << "the order rebuilt its children";
    // Still no page: the rebuild must not open one before the pay information has come.
    ASSERT_EQ(pages, 0);
    payInfo.release();
    settle();
    EXPECT_EQ(pages, 1);
    // Root, order and a single payment page. The order stays underneath to be reloaded when the
    // payment ends.
    ASSERT_EQ(nav->viewControllers().size(), 3u);
    EXPECT_EQ(nav->topViewController()->title(), "支付");
    // Its end reloads the order, as from the bar that asked.
    answer("BookingDriver/getRideOrderDetail", detail(ride({{"status", "paid"}, {"driver_user_info", kPassengerOrderDriver}})));
    nav->popViewControllerAnimated(false);
    settle();
    const int reloads = screen->reloadCount();
    ASSERT_TRUE(finished);
    finished();
    settle();
    EXPECT_EQ(screen->reloadCount(), reloads + 1);
    EXPECT_EQ(screen->orderStatus(), "paid");
}

// The order left before the pay information came: nothing opens over whatever shows now.
TEST_F(PassengerOrderTest, ThePayInformationOfAnOrderLeftOpensNothing) {
    KLLinks::table().payPage.install([&](const KLPayPageLink&) -> UIViewControllerRef {
        auto page = alloc<KLBaseController>();
        page->init();
        return page;
    });
    auto& payInfo = answer("queryBookingRideOrderPayInfo", Json{{"code", 0}, {"pay_state", 1}}).hold();
    auto screen = open(ride({{"status", "replied"}, {"driver_user_info", kPassengerOrderDriver}, {"order_remaining_seconds", 600},
                             {"order_total_seconds", 900}}));
    // Held strongly here, so the bar that asked is still alive when the answer comes. Being alive
    // is not enough to open a page; the order must still be showing.
    auto bar = payBarOf(screen);
    ASSERT_TRUE(bar);
    check(ui.tap(UIViewRef(bar->payView()->payBtn())));
    settle();
    // Leaves the order while the pay information is held back, so its release below finds the
    // order off the stack.
    nav->popToRootViewControllerAnimated(false);
    settle();
    payInfo.release();
    settle();
    // Only the root remains. A second entry would be a payment page for an order the passenger has
    // already left.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

}  // namespace
