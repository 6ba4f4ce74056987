// The payment hand-overs of the SDK stand-ins: each channel with each outcome (the record, the
// app leaving and coming back, the SDK's own return), apps not installed, the window that asks
// when no outcome is preset, the provider's notice over HTTP, and the script hooks.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/services/outside/AlipaySDK.h"
#include "platform/services/outside/BestpaySDK.h"
#include "platform/services/outside/OutsideApps.h"
#include "platform/services/outside/WXApi.h"
#include "platform/services/outside/WeiboSDK.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIWindow.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/UIKitTest.h"

namespace {

using platform::OutsideApp;
using platform::OutsideApps;
using platform::PayOutcome;

// One log shared by the delegate, the payment block and the HTTP peer's handler, so that comparing
// a single vector proves the order across all of them. It is static and outlives a test, so SetUp
// has to empty it.
std::vector<std::string>& outsideTestEvents() {
    static std::vector<std::string> events;
    return events;
}

// Turns each life-cycle call and each URL the application delivers into one word or line of the
// log. The tests compare whole sequences, so an extra push here would break nearly all of them.
class OutsideTestDelegate : public UIResponder, public UIApplicationDelegate {
public:
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UIWindow> window() const override { return window_; }
    void setWindow(const std::shared_ptr<UIWindow>& w) override { window_ = w; }
    void applicationWillResignActive(const UIApplicationRef&) override { outsideTestEvents().push_back("resign"); }
    void applicationDidEnterBackground(const UIApplicationRef&) override { outsideTestEvents().push_back("background"); }
    void applicationWillEnterForeground(const UIApplicationRef&) override { outsideTestEvents().push_back("foreground"); }
    void applicationDidBecomeActive(const UIApplicationRef&) override { outsideTestEvents().push_back("active"); }
    std::optional<bool> applicationOpenURLOptions(const UIApplicationRef&, const std::shared_ptr<NSURL>& url,
                                                  const ValueDictionary&) override {
        // The prefix keeps URL entries apart from the life-cycle words. Answering true tells the
        // application that the URL was handled.
        outsideTestEvents().push_back("url " + url->absoluteString());
        return true;
    }
};

// Makes the class known by name, since SetUp hands launchApplication only the text
// "OutsideTestDelegate".
KELO_CLASS(OutsideTestDelegate) {}

// The declaration matters: the chat return goes through canOpenURL, and a URL whose scheme the app
// does not declare is logged and dropped.
constexpr const char* kChatAppId = "wx6d2f9c81e04b7a35";  // declared in the app's URL types

class OutsideAppsTest : public kelotest::UIKitTest {
protected:
    // Clears the log twice: first what an earlier test left, then what launching itself reported,
    // so each test starts from an empty list with the app running. The chat id is registered last
    // because WXApi refuses to send anything without one; the micro-blog key is left to the tests
    // that need it.
    void SetUp() override {
        UIKitTest::SetUp();
        outsideTestEvents().clear();
        platform::launchApplication("", "OutsideTestDelegate");
        runUntilIdle();
        outsideTestEvents().clear();
        WXApi::registerApp(kChatAppId);
    }

    // Starts a payment of the channel; the payment app's block writes its result to the events.
    void pay(const std::string& channel) {
        // Each channel uses its own reference (wxKP000001, KP000002, KP000003), so a mixed-up
        // record shows at once. A name other than "weixin" or "alipay" falls through to the
        // wallet.
        if (channel == "weixin") {
            auto req = std::make_shared<PayReq>();
            req->partnerId = "1900000109";
            // The prepay id becomes the record's reference. The request has no field filled with
            // an amount, which is why the weixin rows expect an empty one.
            req->prepayId = "wxKP000001";
            req->nonceStr = "n";
            req->timeStamp = 1466000000;
            req->package = "Sign=WXPay";
            req->sign = "s";
            EXPECT_TRUE(WXApi::sendReq(req));
        } else if (channel == "alipay") {
            // The values are quoted as in a server's order text; the record must hold them without
            // the quotes, so total_fee="10.50" becomes 10.50.
            AlipaySDK::defaultService()->payOrder(R"(partner="2088"&out_trade_no="KP000002"&total_fee="10.50")", "klyc",
                                                  [](const ValueDictionary& result) {
                                                      // "?" would show a result that lacks its status,
                                                      // instead of failing on an empty optional.
                                                      outsideTestEvents().push_back("block " +
                                                                                    result["resultStatus"].stringValue().value_or("?"));
                                                  });
        } else {
            auto order = std::make_shared<BestpayNativeModel>();
            // The same kind of order text without quotes, to cover the other form the field reader
            // accepts.
            order->orderInfo = "MERCHANTID=1&ORDERSEQ=KP000003&ORDERAMOUNT=5.00";
            order->scheme = "ezfkelo";
            // No callback is passed, because the wallet's result arrives as a URL with the scheme
            // set above, not through this argument.
            BestpaySDK::payWithOrder(order, nullptr, nullptr);
        }
    }
};

// Runs twelve payments in one launched app, checking for each the record, the immediate departure,
// the silence during the delay, and then the return. The rows are not independent: one that stays
// away leaves the app in the background for the next.
TEST_F(OutsideAppsTest, EachChannelWithEachOutcomeLeavesAndComesBackItsOwnWay) {
    struct Case {
        const char* channel;
        PayOutcome outcome;
        const char* reference;
        const char* amount;
        const char* comeBack;  // nullptr: stays away
    };
    // The chat rows keep comeBack null and build their URL from this prefix and a code, because
    // the app id is part of the scheme. For those rows null means "stays away" only together with
    // the outcome None.
    const std::string chat = std::string("url ") + kChatAppId + "://pay/?errCode=";
    const Case cases[] = {
        {"weixin", PayOutcome::Paid, "wxKP000001", "", nullptr},
        {"weixin", PayOutcome::Cancelled, "wxKP000001", "", nullptr},
        {"weixin", PayOutcome::Failed, "wxKP000001", "", nullptr},
        {"weixin", PayOutcome::None, "wxKP000001", "", nullptr},
        {"alipay", PayOutcome::Paid, "KP000002", "10.50", "block 9000"},
        {"alipay", PayOutcome::Cancelled, "KP000002", "10.50", "block 6001"},
        {"alipay", PayOutcome::Failed, "KP000002", "10.50", "block 4000"},
        {"alipay", PayOutcome::None, "KP000002", "10.50", nullptr},
        {"ezhifu", PayOutcome::Paid, "KP000003", "5.00", "url ezfkelo://pay?resultStatus=00"},
        {"ezhifu", PayOutcome::Cancelled, "KP000003", "5.00", "url ezfkelo://pay?resultStatus=01"},
        {"ezhifu", PayOutcome::Failed, "KP000003", "5.00", "url ezfkelo://pay?resultStatus=02"},
        {"ezhifu", PayOutcome::None, "KP000003", "5.00", nullptr},
    };
    // In the order of the first three rows: paid, cancelled, failed. Reordering the weixin rows
    // means reordering these too.
    const char* chatCodes[] = {"0", "-2", "-1"};
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " " + platform::payOutcomeName(c.outcome));
        auto app = UIApplication::sharedApplication();
        // After a None row the app is still in the background, so it is brought back first, and
        // the events of that are cleared below before the payment starts.
        if (app->applicationState() != UIApplicationStateActive) app->enterForeground();
        runUntilIdle();
        outsideTestEvents().clear();
        OutsideApps::setPayOutcome(c.outcome, 3);
        // Counting by size works while the list is shorter than the number of records kept; a much
        // longer table would need handoversMade().
        const std::size_t before = OutsideApps::handovers().size();
        pay(c.channel);
        ASSERT_EQ(OutsideApps::handovers().size(), before + 1);
        const auto h = OutsideApps::handovers().back();
        EXPECT_EQ(h.channel, c.channel);
        EXPECT_EQ(h.reference, c.reference);
        EXPECT_EQ(h.amount, c.amount);
        EXPECT_TRUE(h.leftApp);
        // Checked before the run loop turns again, so leaving must happen inside the pay call
        // itself and not after the delay.
        EXPECT_EQ(outsideTestEvents(), (std::vector<std::string>{"resign", "background"})) << "the app left at once";
        // 2.9 seconds stays just under the delay of 3, and the further 0.2 makes 3.1, just past
        // it. The two steps bracket the moment the outcome plays.
        advance(2.9);
        runUntilIdle();
        EXPECT_EQ(outsideTestEvents().size(), 2u) << "nothing before the delay";
        advance(0.2);
        runUntilIdle();
        std::vector<std::string> expected = {"resign", "background"};
        if (c.outcome != PayOutcome::None) {
            // Only rows 0 to 2 reach the index with a null comeBack, giving "0", "-2" and "-1".
            // Row 3 has the outcome None and skips this block, and the later rows with an outcome
            // carry their own text.
            std::string back = c.comeBack ? c.comeBack : chat + chatCodes[row % 4];
            expected.push_back(back);
            // The SDK's return comes before the foreground events: the app learns the result while
            // still in the background, and only then becomes active.
            expected.push_back("foreground");
            expected.push_back("active");
        }
        EXPECT_EQ(outsideTestEvents(), expected);
        // None is recorded as an outcome as well once the delay has passed, though nothing else
        // happens.
        EXPECT_EQ(OutsideApps::handovers().back().outcome, std::optional<PayOutcome>(c.outcome));
        ++row;
    }
    // Three channels times three outcomes give 9; the three None rows tell the provider nothing.
    EXPECT_EQ(OutsideApps::notices().size(), 9u) << "paid, cancelled and failed of each channel, recorded without an address";
    EXPECT_EQ(OutsideApps::notices().front(), "weixin wxKP000001 paid");
}

// The channels differ when their app is missing: the chat SDK refuses and leaves no record, while
// the payment app's SDK still plays the payment inside the app.
TEST_F(OutsideAppsTest, AppsNotInstalledKeepTheUserInTheApp) {
    OutsideApps::setPayOutcome(PayOutcome::Paid);
    OutsideApps::setInstalled(OutsideApp::Chat, false);
    EXPECT_FALSE(WXApi::isWXAppInstalled());
    EXPECT_FALSE(WXApi::sendReq(std::make_shared<PayReq>())) << "no chat app";
    OutsideApps::setInstalled(OutsideApp::Chat, true);
    // With the app installed again, the refusal can only come from the request's type.
    EXPECT_FALSE(WXApi::sendReq(std::make_shared<BaseReq>())) << "not a payment";
    // Refused requests return before the hand-over, so they must not show up as payments.
    EXPECT_TRUE(OutsideApps::handovers().empty());

    OutsideApps::setInstalled(OutsideApp::PayApp, false);
    pay("alipay");
    // The preset has the default delay of 0, so letting the run loop go idle is enough and the
    // clock need not move.
    runUntilIdle();
    EXPECT_FALSE(OutsideApps::handovers().back().leftApp);
    // No "resign" or "background" and none of the return events: an app that never left does not
    // come to the foreground either.
    EXPECT_EQ(outsideTestEvents(), std::vector<std::string>{"block 9000"}) << "the SDK's page played in the app";
}

// With no preset the app leaves as usual, but the result waits for a choice. The choice then plays
// the same return as a preset outcome would.
TEST_F(OutsideAppsTest, WithoutAPresetOutcomeTheWindowAsks) {
    OutsideApps::setPayOutcome(std::nullopt);
    pay("alipay");
    runUntilIdle();
    auto window = OutsideApps::window();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isHidden());
    std::vector<std::string> texts;
    for (const auto& view : window->subviews()) {
        // The cast skips the buttons, which are subviews too, so the list holds just the labels in
        // the order they were added.
        if (auto label = std::dynamic_pointer_cast<UILabel>(view)) texts.push_back(label->text());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"支付宝（模拟）", "￥10.50", "订单号 KP000002"}));
    EXPECT_EQ(outsideTestEvents(), (std::vector<std::string>{"resign", "background"}));
    EXPECT_TRUE(OutsideApps::chooseInWindow(PayOutcome::Cancelled));
    runUntilIdle();
    // OutsideApps lets go of the window, while the local pointer keeps it alive so that its hidden
    // state can still be checked.
    EXPECT_FALSE(OutsideApps::window());
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(outsideTestEvents(), (std::vector<std::string>{"resign", "background", "block 6001", "foreground", "active"}));
    EXPECT_FALSE(OutsideApps::chooseInWindow(PayOutcome::Paid)) << "nothing asks any more";
}

// Uses a real HTTP peer whose handler writes to the same log, so the position of "notice answered"
// proves that the return waits for the post to end.
TEST_F(OutsideAppsTest, TheProviderHearsBeforeTheUserComesBack) {
    kelotest::HttpPeer peer;
    peer.route("POST", "/provider/notify", [](const httplib::Request&, httplib::Response& res) {
        outsideTestEvents().push_back("notice answered");
        res.set_content(R"({"code": 0})", "application/json");
    });
    peer.route("GET", "/provider/order", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"amount": "23.50"})", "application/json");
    });
    peer.start();
    // The address ends in "/", and the notice must still arrive at /provider/notify, the route set
    // up above.
    OutsideApps::setServiceAddress(peer.url("/"));
    OutsideApps::setPayOutcome(PayOutcome::Paid);
    pay("ezhifu");
    // The answer comes over the network and not from the test's clock, so the test waits for a
    // count: two events for leaving, one for the notice, one URL and two for coming back.
    ASSERT_TRUE(runUntil([] { return outsideTestEvents().size() >= 6; }));
    EXPECT_EQ(outsideTestEvents(), (std::vector<std::string>{"resign", "background", "notice answered",
                                                             "url ezfkelo://pay?resultStatus=00", "foreground", "active"}));
    const auto posted = peer.requests().front();
    EXPECT_EQ(nlohmann::json::parse(posted.body),
              (nlohmann::json{{"channel", "ezhifu"}, {"reference", "KP000003"}, {"outcome", "paid"}}));

    // A chat-app payment names no amount: the window asks the provider for it.
    OutsideApps::setPayOutcome(std::nullopt);
    pay("weixin");
    // The amount is written into the existing record when the answer arrives, so the test polls
    // the record, not the window.
    ASSERT_TRUE(runUntil([] { return OutsideApps::handovers().back().amount == "23.50"; }));
    // The query carries the prepay id, the only reference a chat payment has.
    EXPECT_EQ(peer.requests().back().target, "/provider/order?reference=wxKP000001");
}

// Goes through the commands with good and bad arguments, checking after the good ones that the
// SDKs or the preset really changed. "error" is a wrong command, while "pending" means the script
// should ask again later.
TEST_F(OutsideAppsTest, ScriptHooks) {
    EXPECT_FALSE(platform::runDriverCommand("outside.installed", {"chat", "no"}).error);
    EXPECT_FALSE(WXApi::isWXAppInstalled());
    EXPECT_FALSE(platform::runDriverCommand("outside.installed", {"chat", "yes"}).error);
    EXPECT_TRUE(WXApi::isWXAppInstalled());
    // "weibo" is the channel name of a share; the app itself is called "microblog", so this must
    // be refused.
    EXPECT_TRUE(platform::runDriverCommand("outside.installed", {"weibo", "no"}).error);
    EXPECT_FALSE(platform::runDriverCommand("outside.installed", {"microblog", "no"}).error);
    EXPECT_FALSE(WeiboSDK::isWeiboAppInstalled());
    EXPECT_FALSE(platform::runDriverCommand("outside.installed", {"microblog", "yes"}).error);
    EXPECT_TRUE(WeiboSDK::isWeiboAppInstalled());
    EXPECT_TRUE(platform::runDriverCommand("outside.installed", {"chat", "maybe"}).error);

    EXPECT_FALSE(platform::runDriverCommand("pay.outcome", {"failed", "2.5"}).error);
    EXPECT_EQ(OutsideApps::presetOutcome(), std::optional<PayOutcome>(PayOutcome::Failed));
    EXPECT_TRUE(platform::runDriverCommand("pay.outcome", {"won"}).error);
    // A negative delay and a delay that is no number are both refused.
    EXPECT_TRUE(platform::runDriverCommand("pay.outcome", {"paid", "-1"}).error);
    EXPECT_TRUE(platform::runDriverCommand("pay.outcome", {"paid", "soon"}).error);
    // The refused requests and commands above started no payment, so the list is still empty.
    EXPECT_EQ(platform::runDriverCommand("pay.handovers", {}).output, "none");
    // Asking for more hand-overs than were made is a wait and not an error; a negative count or a
    // word is an error.
    EXPECT_TRUE(platform::runDriverCommand("pay.handovers", {"1"}).pending);
    EXPECT_TRUE(platform::runDriverCommand("pay.handovers", {"-1"}).error);
    EXPECT_TRUE(platform::runDriverCommand("pay.handovers", {"one"}).error);
    pay("alipay");
    // "pending" stands in the outcome's place until it has played. With the count reached, the
    // output is the same as without a count.
    EXPECT_EQ(platform::runDriverCommand("pay.handovers", {"1"}).output, "alipay KP000002 10.50 pending");
    EXPECT_EQ(platform::runDriverCommand("pay.handovers", {}).output, "alipay KP000002 10.50 pending");
    // Exactly the 2.5 seconds given to pay.outcome above, after which the same line ends in
    // "failed".
    advance(2.5);
    runUntilIdle();
    EXPECT_EQ(platform::runDriverCommand("pay.handovers", {}).output, "alipay KP000002 10.50 failed");
    EXPECT_FALSE(platform::runDriverCommand("pay.outcome", {"ask"}).error);
    // "ask" removes the preset, so the next payment would open the window.
    EXPECT_EQ(OutsideApps::presetOutcome(), std::nullopt);
}

// ---- Share requests ----

std::shared_ptr<SendMessageToWXReq> chatMessage(int scene) {
    // Builds a new but equal request on each call, so a test can compare a recorded line with the
    // describe() of a fresh one without keeping the request it sent.
    auto message = std::make_shared<WXMediaMessage>();
    message->title = "可洛拼车";
    auto page = std::make_shared<WXWebpageObject>();
    page->webpageUrl = "http://m.kelo.example/app/discovery/";
    message->mediaObject = page;
    auto request = std::make_shared<SendMessageToWXReq>();
    request->message = message;
    request->scene = scene;
    return request;
}

std::shared_ptr<WBSendMessageToWeiboRequest> microblogPost() {
    // Has no image, so its description ends in "image=none".
    auto post = std::make_shared<WBMessageObject>();
    post->text = "可洛拼车 http://m.kelo.example/";
    return WBSendMessageToWeiboRequest::requestWithMessage(post);
}

// Covers the full trip for the chat app and the departure for the micro-blog. Unlike a payment,
// nothing brings the user back until the hook plays the outside app's answer.
TEST_F(OutsideAppsTest, AShareLeavesForAnInstalledAppAndComesBackWithItsURL) {
    ASSERT_TRUE(WXApi::sendReq(chatMessage(WXSceneSession)));
    ASSERT_EQ(OutsideApps::shares().size(), 1u);
    EXPECT_EQ(OutsideApps::shares()[0].channel, "wechat");
    EXPECT_EQ(OutsideApps::shares()[0].request, chatMessage(WXSceneSession)->describe());
    EXPECT_TRUE(OutsideApps::shares()[0].leftApp);
    EXPECT_EQ(outsideTestEvents(), (std::vector<std::string>{"resign", "background"}));
    // A minute on the clock would set off any outcome still waiting; the log must stay at its two
    // entries.
    advance(60);
    runUntilIdle();
    EXPECT_EQ(outsideTestEvents().size(), 2u) << "no answer plays by itself";
    EXPECT_TRUE(OutsideApps::handovers().empty()) << "not a payment";

    const std::string back = std::string(kChatAppId) + "://share/?errCode=0";
    EXPECT_EQ(platform::runDriverCommand("outside.return", {back}).output, "taken");
    // The order is the reverse of a payment's return: the hook brings the app to the front first
    // and then delivers the URL.
    EXPECT_EQ(outsideTestEvents(), (std::vector<std::string>{"resign", "background", "foreground", "active", "url " + back}));

    // The micro-blog the same way, through its own installed flag.
    WeiboSDK::registerApp("2817364950");
    // Drops the first trip's events so that the micro-blog's departure is compared on its own.
    outsideTestEvents().clear();
    ASSERT_TRUE(WeiboSDK::sendRequest(microblogPost()));
    EXPECT_EQ(OutsideApps::shares().back().channel, "weibo");
    EXPECT_EQ(OutsideApps::shares().back().request, "text=\"可洛拼车 http://m.kelo.example/\" image=none");
    EXPECT_EQ(outsideTestEvents(), (std::vector<std::string>{"resign", "background"}));
}

// Separates two kinds of refusal. A request that is complete but finds no suitable app is recorded
// with leftApp false; one that is incomplete or unregistered is not recorded at all. Both return
// false.
TEST_F(OutsideAppsTest, AShareToAnAppThatCannotTakeItIsRecordedAndTheAppStays) {
    struct Case {
        const char* name;
        bool installed;
        bool supported;
    };
    // Each row turns off just one of the two flags, so each is shown to be enough to keep the user
    // in the app.
    const Case cases[] = {{"not installed", false, true}, {"no API support", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutsideApps::setInstalled(OutsideApp::Chat, c.installed);
        OutsideApps::setSupportsApi(OutsideApp::Chat, c.supported);
        EXPECT_FALSE(WXApi::isWXAppSupportApi());
        EXPECT_FALSE(WXApi::sendReq(chatMessage(WXSceneTimeline)));
        EXPECT_FALSE(OutsideApps::shares().back().leftApp);
    }
    OutsideApps::setInstalled(OutsideApp::Microblog, false);
    WeiboSDK::registerApp("2817364950");
    EXPECT_FALSE(WeiboSDK::sendRequest(microblogPost()));
    EXPECT_FALSE(OutsideApps::shares().back().leftApp);
    // Two chat requests from the table and one micro-blog post.
    EXPECT_EQ(OutsideApps::shares().size(), 3u);
    EXPECT_TRUE(outsideTestEvents().empty());

    // Not sent at all: without a message, or before registration.
    EXPECT_FALSE(WXApi::sendReq(std::make_shared<SendMessageToWXReq>()));
    EXPECT_FALSE(WeiboSDK::sendRequest(WBSendMessageToWeiboRequest::requestWithMessage(nullptr)));
    // An empty id undoes the registration made in SetUp, so even a complete message is refused
    // here.
    WXApi::registerApp("");
    EXPECT_FALSE(WXApi::sendReq(chatMessage(WXSceneSession)));
    // Still 3: none of the last three requests reached the list.
    EXPECT_EQ(OutsideApps::shares().size(), 3u);
}

// Makes one share that stays and one that leaves, so that the two lines differ in both scene and
// ending.
TEST_F(OutsideAppsTest, TheSharesHookWaitsForCountsAndChecksTheLatestRequest) {
    EXPECT_EQ(platform::runDriverCommand("outside.shares", {}).output, "none");
    EXPECT_TRUE(platform::runDriverCommand("outside.shares", {"1"}).pending);
    EXPECT_TRUE(platform::runDriverCommand("outside.shares", {"one"}).error);
    OutsideApps::setInstalled(OutsideApp::Chat, false);
    WXApi::sendReq(chatMessage(WXSceneTimeline));
    OutsideApps::setInstalled(OutsideApp::Chat, true);
    WXApi::sendReq(chatMessage(WXSceneSession));
    // Oldest first: the timeline request was made while the app was missing and so ends in
    // "stayed".
    const std::string first = "wechat " + chatMessage(WXSceneTimeline)->describe() + " stayed";
    const std::string second = "wechat " + chatMessage(WXSceneSession)->describe() + " left";
    EXPECT_EQ(platform::runDriverCommand("outside.shares", {"2"}).output, first + "\n" + second);
    // Every text must hold for the second request; "!key_sign" holds because that text is nowhere
    // in its line.
    EXPECT_FALSE(platform::runDriverCommand("outside.shares", {"2", "scene=0", "title=\"可洛拼车\"", "!key_sign"}).error);
    // scene=1 is in the first line only, so finding it there must not satisfy the check.
    EXPECT_TRUE(platform::runDriverCommand("outside.shares", {"2", "scene=1"}).error) << "only the latest request counts";
    // The page's address contains "discovery", so demanding its absence fails.
    EXPECT_TRUE(platform::runDriverCommand("outside.shares", {"2", "!discovery"}).error);
}

}  // namespace
