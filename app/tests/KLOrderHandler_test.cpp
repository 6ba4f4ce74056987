// The order push handler: what every order type does while the app runs, the grabbed-order
// pop-up from the server's summary, the landings of tapped notifications and banners, and the
// open order screen that reloads on its ride's event.

#include "app/push/KLOrderHandler.h"
#include "shell/push/KLOrderPushEvents.h"

#include <gtest/gtest.h>

#include "core/session/KLHomeInfo.h"
#include "matching/KLRouteSearchingListController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/graphics/UIColor.h"
#include "platform/services/push/PushService.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "app/push/AttentionView.h"
#include "shell/push/KLDriverPushInfo.h"
#include "app/push/KLNotificationManager.h"
#include "shell/push/PushTest_test.h"
#include "tests/support/TestOutput.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/KLOrderInfoGKController.h"
#include "ui/KLAlertManager.h"
#include "ui/KLAlertView.h"

namespace {

// Sends order pushes through the app's shared router to the order handler and checks what reaches
// the rest of the app. A received push may signal the listeners of its ride, refresh the home
// info, raise a driver counter, show a banner or fetch the summary for a pop-up; a tap on a
// notification or banner leads to a page on the navigation stack. The listener below counts the
// signals for ride 8812. Much of the state is in shared objects, so tests wait for loads to finish
// and often compare with an earlier value instead of a fixed one.
class OrderEventListener : public NSObject {
public:
    void reload() { ++reloads; }
    int reloads = 0;
};

class OrderHandlerTest : public pushtest::PushTest {
protected:
    // The listener is tied to ride 8812 alone, so a push for another ride leaves its count as it
    // is. Tests rely on this to tell a signal for their ride from one for any other.
    void SetUp() override {
        PushTest::SetUp();
        handler = KLOrderHandler::standarHandler();
        listener = alloc<OrderEventListener>();
        KLOrderPushEvents::shared()->on("8812", listener, SEL("reload", &OrderEventListener::reload));
        KLHomeInfo::sharedInfo();  // its first refresh out of the way
        // From here on a test may read isUpdating() as the effect of its own push. If the first
        // refresh were still running, the flag would be true without any push.
        ASSERT_TRUE(runUntil([] { return !KLHomeInfo::sharedInfo()->isUpdating(); }));
    }
    // Returns without settling the interface, so a test can look at the state between the push and
    // the server's answer.
    void receive(const std::string& json) { KLNotificationManager::defaultManager()->handleRemote(pushtest::payload(json)); }
    // Settles the interface after the tap, since a landing changes the navigation stack and tests
    // read that stack straight away.
    void open(const std::string& json) {
        KLNotificationManager::defaultManager()->opneRemote(pushtest::payload(json));
        ui.settle();
    }
    // Null when the top screen is of another class, so it also serves to check that no order page
    // is open.
    std::shared_ptr<KLOrderInfoGKController> orderPage() const { return top<KLOrderInfoGKController>(); }
    std::shared_ptr<KLAlertView> popup() const { return KLAlertManager::defaultManager()->currentAlert(); }
    // Waits with a limit of 10 for the pop-up to exist. Only then does the comma expression settle
    // the interface and yield true; on a timeout the result is false and nothing is settled.
    bool waitForPopup() {
        return runUntil([this] { return popup() != nullptr; }, 10) && (ui.settle(), true);
    }

    // A strong reference beside the one held by the singleton. The test that checks the handler's
    // release has to give up both.
    std::shared_ptr<KLOrderHandler> handler;
    std::shared_ptr<OrderEventListener> listener;
};

TEST_F(OrderHandlerTest, EveryOrderTypeWhileTheAppRuns) {
    struct Row {
        int type;
        bool emits;
        bool homeRefresh;
        const char* banner;
        const char* counter;  // which driver counter rises
    };
    // Two groups that do not overlap. Types about an existing ride signal its listeners, and some
    // of them also refresh the home info, but they show no banner. Types announcing a new order
    // show a banner and signal nobody, and all of them except 324 raise one counter.
    const Row rows[] = {
        {1, true, true, "", ""},       {2, true, true, "", ""},     {101, true, false, "", ""},
        {102, true, true, "", ""},     {103, true, true, "", ""},   {104, true, false, "", ""},
        {105, true, true, "", ""},     {106, true, true, "", ""},   {107, true, false, "", ""},
        {115, true, false, "", ""},    {116, true, false, "", ""},  {132, true, false, "", ""},
        {133, true, false, "", ""},    {327, true, false, "", ""},
        {109, false, false, "您有新的上班顺路订单", "work"},
        {114, false, false, "您有新的下班顺路订单", "home"},
        {321, false, false, "您有新的关注订单", "follow"},
        {322, false, false, "您有新的城际顺路订单", "route"},
        {323, false, false, "您有新的市内临时订单", "route"},
        {324, false, false, "您有新的拼车1+1订单可供合拼", ""},
        {325, false, false, "您有新的周边游顺路订单", "route"},
    };
    auto counters = KLDriverPushInfo::sharedInfo();
    auto banner = handler->notification();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        // The listener's count and the banner outlive a row, so both are reset. A banner left from
        // the row before would otherwise pass for one shown by this push.
        listener->reloads = 0;
        banner->dismiss(false);
        // The counters add up over the table: types 322, 323 and 325 each raise route 57. The
        // snapshot lets every row check its own step, and a route without an entry yet counts as
        // 0.
        const auto before = std::make_tuple(counters->workCount(), counters->homeCount(), counters->follows().size(),
                                            counters->route().count("57") ? counters->route().at("57") : 0);
        // All rows name the same ride, yet none is dropped as a repeat, because the type differs
        // from row to row. Each push carries the route and the other id too, whether its type uses
        // them or not.
        receive(R"({"content":"c","extras":{"pushInfoType":)" + std::to_string(row.type) +
                R"(,"pushId":"8812","r":"57","i":"9900"}})");
        EXPECT_EQ(listener->reloads, row.emits ? 1 : 0);
        // Read directly after the push, while a refresh it started is still under way.
        EXPECT_EQ(KLHomeInfo::sharedInfo()->isUpdating(), row.homeRefresh);
        EXPECT_EQ(banner->isShowing(), row.banner[0] != 0);
        if (row.banner[0]) {
            EXPECT_EQ(banner->message(), row.banner);
        }
        EXPECT_EQ(handler->bannerTextForPushType(row.type), row.banner);
        const std::string counter = row.counter;
        // All four counters are checked in every row, so a push that raises the wrong one, or a
        // second one, fails here as well.
        EXPECT_EQ(counters->workCount(), std::get<0>(before) + (counter == "work" ? 1 : 0));
        EXPECT_EQ(counters->homeCount(), std::get<1>(before) + (counter == "home" ? 1 : 0));
        EXPECT_EQ(counters->follows().size(), std::get<2>(before) + (counter == "follow" ? 1 : 0));
        EXPECT_EQ(counters->route().count("57") ? counters->route().at("57") : 0,
                  std::get<3>(before) + (counter == "route" ? 1 : 0));
        // The refresh must end before the next row, or its isUpdating() check would see this row's
        // refresh. Waiting for the other loads keeps late answers out of the next row too.
        ASSERT_TRUE(runUntil([] { return !KLHomeInfo::sharedInfo()->isUpdating(); }));
        ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    }
    // A followed order is the push's "extras".
    EXPECT_EQ(counters->follows().front()["pushId"], Value("8812"));
    // The banner is orange with white text, up for 2.5 s.
    banner->displayMessage("x", 2.5);
    // Colour components run from 0 to 1, so the byte values 139 and 15 become about 0.545 and
    // 0.059.
    EXPECT_TRUE(banner->label()->backgroundColor()->isEqual(UIColor::colorWithRed(1, 139 / 255.0, 15 / 255.0, 1).get()));
    EXPECT_TRUE(banner->label()->textColor()->isEqual(UIColor::whiteColor().get()));
}

TEST_F(OrderHandlerTest, ANewOrderBannerStaysTwoAndAHalfSeconds) {
    receive(R"({"content":"c","extras":{"pushInfoType":322,"pushId":"8812","r":"57"}})");
    auto banner = handler->notification();
    ASSERT_TRUE(banner->isShowing());
    EXPECT_EQ(banner->message(), "您有新的城际顺路订单");
    // In place until 2.5 s have passed, then sliding up out of sight.
    advance(2.49);
    // At 2.49 s the label is still at the top edge and has not begun to move.
    EXPECT_EQ(banner->label()->frame().origin.y, 0);
    advance(0.02);
    // At 2.51 s the frame already lies above the screen, while isShowing() stays true until the
    // slide has run its full length. Code that asks whether the banner is gone must therefore use
    // isShowing() and not the frame.
    EXPECT_LT(CGRectGetMaxY(banner->label()->frame()), 0.5);
    EXPECT_TRUE(banner->isShowing());
    advance(StatusBarBanner::kSlideDuration);
    EXPECT_FALSE(banner->isShowing());
}

TEST_F(OrderHandlerTest, PushesWithoutARideIdOnlyAnnounceNewOrders) {
    // An empty, a missing and a null ride id all mean the same: type 105, which otherwise signals
    // and refreshes, does neither.
    for (const char* json : {R"({"extras":{"pushInfoType":105,"pushId":""}})", R"({"extras":{"pushInfoType":105}})",
                             R"({"extras":{"pushInfoType":105,"pushId":null}})"}) {
        SCOPED_TRACE(json);
        receive(json);
        EXPECT_EQ(listener->reloads, 0);
        EXPECT_FALSE(KLHomeInfo::sharedInfo()->isUpdating());
    }
    // A new order is counted and announced even without an id, since neither step needs to know
    // the ride.
    receive(R"({"extras":{"pushInfoType":109}})");
    EXPECT_EQ(KLDriverPushInfo::sharedInfo()->workCount(), 1);
    EXPECT_TRUE(handler->notification()->isShowing());
    // A ride id given as a number is its digits.
    receive(R"({"extras":{"pushInfoType":104,"pushId":8812}})");
    // The listener was registered under the text "8812", so the number in the push has to be
    // turned into the same text to find it.
    EXPECT_EQ(listener->reloads, 1);
}

TEST_F(OrderHandlerTest, TheGrabbedOrderPopUpFromTheServersSummary) {
    // The answer is in place before the push, because the handler asks for the summary as soon as
    // the push arrives.
    peer.answer("/V3/BookingPassenger/getSimpeRideInfo", 200,
                R"({"code":0,"rideInfo":{"rideMessage":"预计[08:30]出发，车费[25元]","driver_user_info":{"cid":"2002",)"
                R"("name":"王师傅","gender":1,"logourl":"","driverinfo":{"cartypename":"大众 朗逸","allVerified":3,)"
                R"("carPhotoUrl":""},"stat_info":{"as_driver_average_score":4.75}}}})");
    receive(R"({"extras":{"pushInfoType":102,"pushId":"8812"}})");
    // Emitted and refreshed before the answer.
    EXPECT_EQ(listener->reloads, 1);
    EXPECT_TRUE(KLHomeInfo::sharedInfo()->isUpdating());
    // The pop-up depends on the server's answer, so it has to be waited for, unlike the signal and
    // the refresh above.
    ASSERT_TRUE(waitForPopup());
    const auto requests = peer.requestsTo("/V3/BookingPassenger/getSimpeRideInfo");
    // One push leads to one request. Its body carries the ride id from the push and the user's own
    // id.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].body.find("ride_id=8812"), std::string::npos);
    EXPECT_NE(requests[0].body.find("user_cid=1001"), std::string::npos);
    // The average of 4.75 appears rounded to one decimal, as 4.8. On a failure the message lists
    // the texts on screen.
    for (const char* text : {"去支付", "王师傅", "大众 朗逸", "4.8分"}) EXPECT_TRUE(shows(text)) << text << "\n" << screenTexts();
    // The content view is found by its class, as it may sit at any depth. A pop-up without
    // subviews gives null, and the assertion below then stops the test before the view is used.
    auto content = std::dynamic_pointer_cast<AttentionView>(popup()->subviews().empty() ? nullptr : ui.find(
        platform::ViewQuery::matching([](const UIView& v) { return dynamic_cast<const AttentionView*>(&v) != nullptr; })));
    ASSERT_TRUE(content);
    EXPECT_FALSE(content->vipIcon()->isHidden());
    EXPECT_TRUE(popup()->hideConfirm());
    EXPECT_FALSE(ui.screenshot(kelotest::testOutputPath("shell", "push_grabbed_popup.png")));

    tap("去支付");
    ui.settle();
    ASSERT_TRUE(orderPage());
    EXPECT_EQ(orderPage()->rid(), "8812");
    // The button opens the page for the ride named in the push, with role 1, the same role a
    // tapped notification of type 102 gets.
    EXPECT_EQ(orderPage()->role(), 1);
}

TEST_F(OrderHandlerTest, NoPopUpWithoutASummary) {
    struct Case {
        const char* name;
        int status;
        const char* body;
    };
    // Each row breaks the chain at another point: the transport, the code in the answer, the
    // presence and kind of "rideInfo", and the driver inside it. The result is the same for all,
    // no pop-up and no error on the way.
    const Case cases[] = {
        {"another code", 200, R"({"code":1,"message":"订单不存在"})"},
        {"no rideInfo", 200, R"({"code":0})"},
        {"rideInfo of the wrong kind", 200, R"({"code":0,"rideInfo":"x"})"},
        {"rideInfo without a driver", 200, R"({"code":0,"rideInfo":{"rideMessage":"m"}})"},
        {"transport error", 500, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.answer("/V3/BookingPassenger/getSimpeRideInfo", c.status, c.body);
        // The log of requests keeps growing through the loop, so a new request shows only as a
        // count above this one.
        const std::size_t before = peer.requestsTo("/V3/BookingPassenger/getSimpeRideInfo").size();
        receive(R"({"extras":{"pushInfoType":102,"pushId":"8812"}})");
        // First the request must have gone out, then its answer must have landed. Checking earlier
        // would find no pop-up simply because nothing had come back yet.
        ASSERT_TRUE(runUntil([&] { return peer.requestsTo("/V3/BookingPassenger/getSimpeRideInfo").size() > before; }));
        ASSERT_TRUE(kelotest::runUntilLoadsLanded());
        ui.settle();
        EXPECT_FALSE(popup());
        EXPECT_TRUE(handler->shownPopups().empty());
    }
    // Five rows send the same push, and all five signal: type 102 is not held back as a repeat,
    // and the signal does not depend on the summary.
    EXPECT_EQ(listener->reloads, 5);  // emitted every time
}

TEST_F(OrderHandlerTest, EachPopUpPaysForItsOwnRide) {
    peer.answer("/V3/BookingPassenger/getSimpeRideInfo", 200,
                R"({"code":0,"rideInfo":{"rideMessage":"已接单","driver_user_info":{"name":"李师傅","gender":2}}})");
    receive(R"({"extras":{"pushInfoType":102,"pushId":"8812"}})");
    // Waits until the first pop-up is on record, so that the reference taken below is the pop-up
    // for ride 8812.
    ASSERT_TRUE(runUntil([&] { return handler->shownPopups().size() == 1; }));
    ui.settle();
    auto first = popup();
    ASSERT_TRUE(first);
    receive(R"({"extras":{"pushInfoType":102,"pushId":"8813"}})");
    // The first pop-up is still on screen when the second push arrives, so it is the change of the
    // current one that shows the second answer has landed.
    ASSERT_TRUE(runUntil([&] { return popup() != first; }));
    ui.settle();
    // The second replaced the first on screen; each keeps its own ride.
    EXPECT_EQ(handler->shownPopups().back().second, "8813");
    // Dismissing the older pop-up still opens ride 8812, although the newer one is in front. The
    // ride belongs to the pop-up and not to whichever push came last.
    first->dismiss();  // the first pop-up's button
    ui.settle();
    ASSERT_TRUE(orderPage());
    EXPECT_EQ(orderPage()->rid(), "8812");
    tap("去支付");
    ui.settle();
    ASSERT_TRUE(orderPage());
    EXPECT_EQ(orderPage()->rid(), "8813");
    EXPECT_TRUE(handler->shownPopups().empty());
    // Two landings, but only one order page above the root: the page for 8813 took the place of
    // the one for 8812.
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLOrderInfoGKController"}));
}

TEST_F(OrderHandlerTest, TappedNotificationsLandOnTheOrder) {
    struct Case {
        const char* payload;
        long role;  // 0: no order page
        long fromType;
        const char* insert;
    };
    // The type decides the role and the value of fromType: 109 gives 2 and 1, 322 gives 2 and 7.
    // Only 324 hands its "i" on as insert; 325 carries one as well, but its page gets an empty
    // text.
    const Case cases[] = {
        {R"({"e":"8812;1"})", 1, 0, ""},        {R"({"e":"8812;2"})", 2, 0, ""},
        {R"({"e":"8812;101"})", 1, 0, ""},      {R"({"e":"8812;102"})", 1, 0, ""},
        {R"({"e":"8812;103"})", 1, 0, ""},      {R"({"e":"8812;104"})", 1, 0, ""},
        {R"({"e":"8812;105"})", 2, 0, ""},      {R"({"e":"8812;106"})", 2, 0, ""},
        {R"({"e":"8812;107"})", 2, 0, ""},      {R"({"e":"8812;109"})", 2, 1, ""},
        {R"({"e":"8812;114"})", 2, 2, ""},      {R"({"e":"8812;115"})", 1, 0, ""},
        {R"({"e":"8812;116"})", 2, 0, ""},      {R"({"e":"8812;132"})", 1, 0, ""},
        {R"({"e":"8812;133"})", 1, 0, ""},      {R"({"e":"8812;321"})", 2, 0, ""},
        {R"({"e":"8812;322"})", 2, 7, ""},      {R"({"e":"8812;323"})", 2, 8, ""},
        {R"({"e":"8812;324","i":"9900"})", 2, 9, "9900"},
        {R"({"e":"8812;325","i":"9900"})", 2, 22, ""},
        {R"({"e":";115"})", 0, 0, ""},  // no ride: no page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        // Back to the root, so that a stack of two afterwards means exactly one new page.
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        open(c.payload);
        // A tap without a ride leaves the root alone on the stack, and there is no page whose
        // fields could be read.
        if (c.role == 0) {
            EXPECT_EQ(stack().size(), 1u);
            continue;
        }
        ASSERT_TRUE(orderPage());
        EXPECT_EQ(stack().size(), 2u);
        EXPECT_EQ(orderPage()->rid(), "8812");
        EXPECT_EQ(orderPage()->role(), c.role);
        EXPECT_EQ(orderPage()->fromType(), c.fromType);
        EXPECT_EQ(orderPage()->insert(), c.insert);
    }
    // Every tap is handed to the push service too.
    EXPECT_EQ(PushHub::handledNotifications().size(), std::size(cases));
}

TEST_F(OrderHandlerTest, RouteLists) {
    // Type 327 leads to a list and needs a route and a ride type; the ride id 0 in the first
    // element plays no part in what the list shows.
    open(R"({"e":"0;327","r":"57","rideType":7})");
    auto list = top<KLRouteSearchingListController>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->routeId(), "57");
    EXPECT_EQ(list->type(), 7);

    // Without a ride type or a route the navigation stays as it is.
    auto chat = alloc<KLBaseController>();
    chat->init();
    nav->pushViewController(chat, false);
    ui.settle();
    const auto before = stack();
    for (const char* json : {R"({"e":"0;327","r":"57"})", R"({"e":"0;327","r":"","rideType":7})",
                             R"({"e":"0;327","rideType":"x","r":"57"})"}) {
        SCOPED_TRACE(json);
        open(json);
        EXPECT_EQ(stack(), before);
        // Compares the object itself, because stack() lists only class names and would not notice
        // one screen replaced by another of the same class.
        EXPECT_EQ(nav->topViewController(), chat);
    }
}

TEST_F(OrderHandlerTest, ALandingClearsPushedAndPresentedScreens) {
    auto pushed = alloc<KLBaseController>();
    pushed->init();
    pushed->setTitle("聊天");
    nav->pushViewController(pushed, false);
    // The second screen is presented over the navigation and not pushed onto it. Going back to the
    // root alone would leave it covering the order page, so a landing has to take it away as well.
    auto sheet = alloc<KLBaseController>();
    sheet->init();
    nav->presentViewController(sheet, false, nullptr);
    ui.settle();
    ASSERT_TRUE(nav->presentedViewController());
    open(R"({"e":"8812;115"})");
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLOrderInfoGKController"}));
    // The pushed screen has the same class as the root, so the names above cannot tell them apart.
    // This checks that the one left at the bottom is the original root.
    EXPECT_EQ(nav->viewControllers()[0], root);
}

TEST_F(OrderHandlerTest, BannerTaps) {
    // The banner has to remember the ids of its push until it is tapped. Type 324 shows this best,
    // as its landing needs both the ride and the "i" value.
    receive(R"({"extras":{"pushInfoType":324,"pushId":"8812","i":"9900"}})");
    tapBanner(handler->notification());
    ASSERT_TRUE(orderPage());
    EXPECT_EQ(orderPage()->role(), 2);
    EXPECT_EQ(orderPage()->fromType(), 9);
    EXPECT_EQ(orderPage()->insert(), "9900");
    EXPECT_FALSE(handler->notification()->isShowing());

    // A newer push replaces the text and the tap.
    receive(R"({"extras":{"pushInfoType":109,"pushId":"7001"}})");
    receive(R"({"extras":{"pushInfoType":114,"pushId":"7002"}})");
    // Two pushes in a row leave one banner, with the text of the later one. The tap below has to
    // match that text: ride 7002 with the fromType of 114, not of 109.
    EXPECT_EQ(handler->notification()->message(), "您有新的下班顺路订单");
    tapBanner(handler->notification());
    EXPECT_EQ(orderPage()->rid(), "7002");
    EXPECT_EQ(orderPage()->fromType(), 2);

    // Without a ride id the tap only takes the banner away.
    nav->popToRootViewControllerAnimated(false);
    ui.settle();
    receive(R"({"extras":{"pushInfoType":109}})");
    tapBanner(handler->notification());
    EXPECT_EQ(stack().size(), 1u);
    EXPECT_FALSE(handler->notification()->isShowing());

    // The banner is the handler's: one on the screen does not keep a handler let go of.
    receive(R"({"extras":{"pushInfoType":109,"pushId":"7003"}})");
    ASSERT_TRUE(handler->notification()->isShowing());
    // A weak reference watches the handler without keeping it alive. The fixture's reference and
    // the singleton's are then given up, so whatever the visible banner holds for its tap must not
    // own the handler. After this the fixture's handler is null and must not be used.
    std::weak_ptr<KLOrderHandler> released = handler;
    handler.reset();
    platform::resetAllSingletons();
    EXPECT_TRUE(released.expired());
}

TEST_F(OrderHandlerTest, ANewOrderPushedTwiceCountsOnce) {
    auto counters = KLDriverPushInfo::sharedInfo();
    const auto work = counters->workCount();
    receive(R"({"content":"c","extras":{"pushInfoType":109,"pushId":"8812"}})");
    // Takes the first banner away, so that a banner seen after the second push could only come
    // from that push.
    handler->notification()->dismiss(false);
    receive(R"({"content":"c","extras":{"pushInfoType":109,"pushId":"8812"}})");
    EXPECT_EQ(counters->workCount(), work + 1) << "one order, one count";
    EXPECT_FALSE(handler->notification()->isShowing()) << "and one banner";
    // Another ride is no repeat and counts again, which shows that the earlier push was dropped
    // for its id and not for its type.
    receive(R"({"content":"c","extras":{"pushInfoType":109,"pushId":"8813"}})");
    EXPECT_EQ(counters->workCount(), work + 2);
}

TEST_F(OrderHandlerTest, ATappedPushWithAHostileRideIdOpensNothing) {
    open(R"({"e":"../../../etc/passwd;115"})");
    // The ride id is well formed here, but the tap is dropped all the same because of its "i"
    // value.
    open(R"({"e":"8812;324","i":"../9900"})");
    EXPECT_EQ(stack().size(), 1u);
    // An absent request proves something only once pending work has finished, so the loads are
    // awaited before the log is read.
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_TRUE(peer.requestsTo("/V3/BookingDriver/getRideOrderDetail").empty());
    // Nor does a received one reach the order's screens or the server.
    receive(R"({"extras":{"pushInfoType":102,"pushId":"8812;rm"}})");
    EXPECT_EQ(listener->reloads, 0);
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_TRUE(peer.requestsTo("/V3/BookingPassenger/getSimpeRideInfo").empty());
}

TEST_F(OrderHandlerTest, AnOpenOrderPageReloadsOnItsRide) {
    // The entry loads the order and gives its place to the order page, which listens.
    peer.answer("/V3/BookingDriver/getRideOrderDetail", 200,
                R"({"code":0,"message":"ok","ride":{"id":8812,"status":"paid","passenger_user_info":{"cid":"1001"}}})");
    auto entry = alloc<KLOrderInfoGKController>();
    entry->init();
    entry->setRid("8812");
    entry->setRole(2);
    nav->pushViewController(entry, false);
    ui.settle();
    // The stack has two screens before and after the swap, so its size alone says nothing. The
    // wait ends when the top screen is no longer the entry but the page that replaced it.
    ASSERT_TRUE(runUntil([this] { return nav->viewControllers().size() == 2 && !top<KLOrderInfoGKController>(); }));
    ui.settle();
    auto page = top<KLOrderInfoBaseController>();
    ASSERT_TRUE(page);
    // The answer gives the id as the number 8812, while the page holds it as text, the form under
    // which it listens.
    EXPECT_EQ(page->orderRideId(), "8812");
    receive(R"({"extras":{"pushInfoType":105,"pushId":"8812"}})");
    EXPECT_EQ(page->reloadCount(), 1);
    EXPECT_TRUE(KLHomeInfo::sharedInfo()->isUpdating());
    receive(R"({"extras":{"pushInfoType":105,"pushId":""}})");
    receive(R"({"extras":{"pushInfoType":105,"pushId":"8813"}})");
    // Still 1: a push without a ride reaches no listener, and one for ride 8813 does not reach the
    // page of ride 8812.
    EXPECT_EQ(page->reloadCount(), 1);

    // Covered, it does not listen; shown again, it listens again; gone, it no longer does.
    auto other = alloc<KLBaseController>();
    other->init();
    nav->pushViewController(other, false);
    ui.settle();
    receive(R"({"extras":{"pushInfoType":104,"pushId":"8812"}})");
    EXPECT_EQ(page->reloadCount(), 1);
    nav->popViewControllerAnimated(false);
    ui.settle();
    receive(R"({"extras":{"pushInfoType":104,"pushId":"8812"}})");
    // The push is identical to the one sent while the page was covered. Type 104 acts each time,
    // so only the page's own listening decides, and the missed signal is not made up for later.
    EXPECT_EQ(page->reloadCount(), 2);
    nav->popViewControllerAnimated(false);
    ui.settle();
    receive(R"({"extras":{"pushInfoType":104,"pushId":"8812"}})");
    // The local variable still keeps the page alive here. Its entry is gone because the page left
    // the stack, not because the object was freed, so its count can still be read below.
    EXPECT_EQ(KLOrderPushEvents::shared()->eventHandlers().at("8812").size(), 1u);  // the test's listener alone
    EXPECT_EQ(page->reloadCount(), 2);
}

}  // namespace
