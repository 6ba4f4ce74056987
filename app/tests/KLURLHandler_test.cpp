// The URL router: every route of the table with the keys its query may set, the allow-list of
// those keys, the URLs handled apart (home, login, postlist, http, app-settings, other
// schemes), the analytics of exact URLs, and bad URLs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/KLServerConfig.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/web/UIWebView.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/routing/KLURLHandler.h"
#include "shell/routing/KLWebViewController.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/UIDriverTest.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

// A request that only reads: a GET, or a call of the operator's API whose name starts with
// "get" (its reads are POSTs too; a list screen loads its first page when it is shown).
bool routerTestOnlyReads(const platform::ScriptedRequest& request) {
    if (request.method == "GET") return true;
    const std::string path = request.url.substr(0, request.url.find('?'));
    // A chat's fetch as it opens: what it hands out is stored as it arrives.
    if (path.ends_with("/V3/Chat/receiveChatMsg")) return true;
    return path.compare(path.rfind('/') + 1, 3, "get") == 0;
}

class URLHandlerTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        navigation = kelotest::makePlainNavigation();
        root = std::dynamic_pointer_cast<KLBaseController>(navigation->topViewController());
        root->setTitle("首页");
        window->setRootViewController(navigation);
        UsageAnalytics::primary()->clearReports();
        platform::ScriptedTransport::shared()->install();
        ui.settle();
    }
    void TearDown() override {
        platform::ScriptedTransport::shared()->reset();
        platform::clearScriptedWebPages();
        navigation.reset();
        root.reset();
        UIDriverTest::TearDown();
    }

    bool open(const std::string& text) {
        const bool taken = KLURLHandler::sharedHandler()->handlerUrl(NSURL::URLWithString(text));
        ui.settle();
        return taken;
    }
    std::string topClass() const { return navigation->topViewController()->className(); }
    static std::string text(const Value& value) { return value.stringValue().value_or("<nil>"); }

    std::shared_ptr<KLBaseController> root;
    std::shared_ptr<KLBaseNavigationController> navigation;
};

TEST_F(URLHandlerTest, EveryRouteOpensItsScreenWithItsQuery) {
    struct Row {
        const char* url;
        const char* screen;  // the class on top; "" for the root
        std::vector<std::pair<const char*, const char*>> values;
    };
    const std::vector<Row> rows = {
        {"kelorusomi://HOME", "", {}},
        {"kelorusomi://User?checkid=1001&checkrole=2&ignoreRole=1", "KLUserProfileCheckController",
         {{"checkid", "1001"}, {"checkrole", "2"}, {"ignoreRole", "1"}}},
        {"kelorusomi://Order?rid=8812&fromType=4&role=2", "KLOrderInfoGKController",
         {{"rid", "8812"}, {"fromType", "4"}, {"role", "2"}}},
        {"kelorusomi://userinfoedit", "KLPersonMaterialTableViewController", {}},
        {"kelorusomi://coupon", "KLDiscountViewController", {}},
        {"kelorusomi://LICENSE", "KLAuthenticationPhotoViewController", {}},
        {"kelorusomi://car", "KLCarInfoEditController", {}},
        {"kelorusomi://onelist", "KLMultiRideListController", {}},
        {"kelorusomi://orderlist?selectedIndex=2&type=7", "KLBookOrderWraperController",
         {{"selectedIndex", "2"}, {"type", "3"}}},
        {"kelorusomi://follow", "KLAttentionOrderListController", {}},
        {"kelorusomi://booking?type=7", "KLProxyChooseController", {{"type", "7"}}},
        {"kelorusomi://waiting?rideID=8812", "KLOrderInfoGKController", {{"rid", "8812"}, {"role", "1"}}},
        {"kelorusomi://search?type=22&role=1", "KLRouteSearchWrapController", {{"type", "22"}, {"role", "1"}}},
        {"kelorusomi://chat?otherCid=C_900-x&otherName=%E8%BD%A6%E4%B8%BB%E8%80%81%E6%9D%8E&otherPhone=13800000002&otherGender=1"
         "&tripId=8812&fate_url=http%3A%2F%2Fevil.test&prohibitChat=1",
         "SPrivateChatViewController",
         {{"otherCid", "C_900-x"}, {"otherName", "车主老李"}, {"otherPhone", "13800000002"}, {"otherGender", "1"}, {"tripId", "8812"}}},
        {"kelorusomi://pano?latitude=39.915&longitude=116.404&short_address=%E5%A4%A9%E5%AE%89%E9%97%A8",
         "KLPanoController",
         {{"latitude", "39.915"}, {"longitude", "116.404"}, {"short_address", "天安门"}}},
        {"kelorusomi://review?id=41&role=2", "KLJudgementsMessageController", {{"id", "41"}, {"role", "2"}}},
        {"kelorusomi://requestFriend", "KLRequestFriendController", {}},
        {"kelorusomi://postpublish", "KLPostPublishController", {}},
        {"kelorusomi://post", "KLPostDetailController", {}},
        {"kelorusomi://postlist?type=cat&cat_id=1&cat_name=%E5%91%A8%E6%9C%AB%E5%87%BA%E6%B8%B8", "KLPostListChooseController",
         {{"type", "cat"}, {"cat_id", "1"}, {"cat_name", "周末出游"}}},
    };
    // Every host of the table has its row.
    ASSERT_EQ(rows.size(), KLURLHandler::routes().size());

    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        navigation->popToRootViewControllerAnimated(false);
        ui.settle();
        EXPECT_TRUE(open(row.url));
        if (std::string(row.screen).empty()) {
            EXPECT_EQ(navigation->topViewController(), root);
            continue;
        }
        ASSERT_EQ(navigation->viewControllers().size(), 2u);
        auto top = navigation->topViewController();
        EXPECT_EQ(top->className(), row.screen);
        for (const auto& [key, value] : row.values) EXPECT_EQ(text(top->valueForKey(key)), value) << key;
        // A screen shows its title, so scripts see where they are; another user's page is titled
        // by the role it shows, once the user's record is in (this peer has none).
        if (std::string(row.screen) != "KLUserProfileCheckController") {
            EXPECT_FALSE(top->title().empty());
        }
    }
    // Opening screens from links writes nothing to the server by itself.
    for (const auto& request : platform::ScriptedTransport::shared()->requestLog()) {
        if (!routerTestOnlyReads(request)) ADD_FAILURE() << "sent " << request.method << " " << request.url;
    }
}

TEST_F(URLHandlerTest, QueryKeysPassOnlyTheirRoutesAllowList) {
    struct Row {
        const char* host;
        std::string query;
        std::string kept;  // "key=value;..." in the query's order
    };
    const std::vector<Row> rows = {
        {"order", "rid=8812&role=2&fromType=4", "rid=8812;role=2;fromType=4;"},
        {"ORDER", "rid=8812", "rid=8812;"},
        {"order", "rid=12a&role=3&fromType=-1", ""},
        {"order", "rid=" + std::string(21, '9') + "&role=0&fromType=1000", ""},
        // Ids are 64-bit: the largest passes, one more does not.
        {"order", "rid=9223372036854775807", "rid=9223372036854775807;"},
        {"order", "rid=9223372036854775808", ""},
        {"order", "rid=" + std::string(20, '9'), ""},
        {"order", "Rid=1&ROLE=1&insert=77", ""},
        {"order", "rid=&role=", ""},
        {"order", "rid=1&rid=2", ""},
        {"orderlist", "selectedIndex=2&type=7&hidden=1", "selectedIndex=2;type=7;"},
        {"review", "id=41&role=2&user_cid=9", "id=41;role=2;"},
        {"review", "id=4a&role=1000", ""},
        {"review", "id=-1&role=-2", ""},
        {"orderlist", "selectedIndex=51&type=abc", ""},
        {"orderlist", "selectedIndex=0x2&type=7.5", ""},
        {"user", "checkid=1001&checkrole=1&ignoreRole=1&name=x", "checkid=1001;checkrole=1;ignoreRole=1;"},
        {"user", "ignoreRole=2", ""},
        // User ids are opaque: a UUID passes; spaces, other marks and 65 characters do not.
        {"user", "checkid=5f0c6a2e-9b1d-4c3e-8f7a-2d1b0c9e8a77&checkrole=1",
         "checkid=5f0c6a2e-9b1d-4c3e-8f7a-2d1b0c9e8a77;checkrole=1;"},
        {"user", "checkid=a_b-C9", "checkid=a_b-C9;"},
        {"user", "checkid=" + std::string(64, 'c'), "checkid=" + std::string(64, 'c') + ";"},
        {"user", "checkid=" + std::string(65, 'c'), ""},
        {"user", "checkid=a%20b", ""},
        {"user", "checkid=a+b", ""},
        {"user", "checkid=1001%26checkrole%3D2", ""},
        {"user", "checkid=", ""},
        {"booking", "type=7&type=8", ""},
        // A chat takes its partner and ride; phones of 3 to 20 digits after an optional "+".
        {"chat", "otherCid=C9&otherName=%E8%80%81%E6%9D%8E&otherPhone=%2B8613800000002&otherGender=2&tripId=8812&idType=route",
         "otherCid=C9;otherName=老李;otherPhone=+8613800000002;otherGender=2;tripId=8812;"},
        {"chat", "otherPhone=123&otherGender=0", "otherPhone=123;otherGender=0;"},
        {"chat", "otherPhone=" + std::string(20, '1'), "otherPhone=" + std::string(20, '1') + ";"},
        {"chat", "otherPhone=12&otherGender=3", ""},
        {"chat", "otherPhone=" + std::string(21, '1') + "&otherGender=-1", ""},
        {"chat", "otherPhone=138-0000-0000&otherGender=01&tripId=88a12", ""},
        {"chat", "otherPhone=%2B&otherName=a%0Ab&fate_url=x&prohibitChat=1", ""},
        // Texts are cleaned as received ones: an open right-to-left override is closed, a line
        // separator is a space, and a name of stray closers alone is no name.
        {"chat", "otherName=LINK%E2%80%AEgnp.exe", "otherName=LINK\u202Egnp.exe\u202C;"},
        {"chat", "otherName=%E2%80%AC%E2%80%AC", ""},
        {"postlist", "cat_name=a%E2%80%A8b", "cat_name=a b;"},
        {"search", "type=22&role=2", "type=22;role=2;"},
        {"waiting", "rideID=8812&role=2", "rideID=8812;"},
        {"pano", "latitude=39.9&longitude=-116.4&short_address=%E5%A4%A9", "latitude=39.9;longitude=-116.4;short_address=天;"},
        {"pano", "latitude=91&longitude=-180.5", ""},
        {"pano", "latitude=1e2&longitude=nan", ""},
        {"pano", "latitude=-90&longitude=180", "latitude=-90;longitude=180;"},
        {"pano", "short_address=a%0Ab", ""},
        {"pano", "short_address=" + std::string(101, 'x'), ""},
        {"pano", "short_address=x=y", "short_address=x=y;"},
        {"post", "post_id=600001&user_cid=9", "post_id=600001;"},
        {"post", "post_id=6000a1", ""},
        {"postlist", "type=cat&cat_id=-3&cat_name=%E5%91%A8", "type=cat;cat_id=-3;cat_name=周;"},
        {"postlist", "type=city", "type=city;"},
        {"postlist", "type=nearby&cat_id=2147483647", "type=nearby;cat_id=2147483647;"},
        {"postlist", "type=Cat&cat_id=2147483648", ""},
        {"postlist", "type=friends&cat_id=1.5&cat_name=a%0Ab", ""},
        {"coupon", "type=1", ""},
        {"profile", "rid=1", ""},
        {"order", "", ""},
        {"order", "&&=&rid", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.host) + "?" + row.query);
        std::string kept;
        for (const auto& [key, value] : KLURLHandler::allowedQuery(row.host, row.query)) kept += key + "=" + text(value) + ";";
        EXPECT_EQ(kept, row.kept);
    }
}

TEST_F(URLHandlerTest, AnIgnoredKeyDoesNotReachTheScreen) {
    EXPECT_TRUE(open("kelorusomi://orderlist?selectedIndex=2&title=hacked&view=nil"));
    auto top = navigation->topViewController();
    ASSERT_EQ(top->className(), "KLBookOrderWraperController");
    EXPECT_EQ(text(top->valueForKey("selectedIndex")), "2");
    EXPECT_EQ(top->title(), "订单列表");
    EXPECT_TRUE(shows("附近")) << screenTexts();
    // An index past the pages shows the first.
    EXPECT_TRUE(open("kelorusomi://orderlist?selectedIndex=9"));
    EXPECT_EQ(text(navigation->topViewController()->valueForKey("selectedIndex")), "0");
}

TEST_F(URLHandlerTest, UnknownHostsBadURLsAndOtherSchemes) {
    auto presented = alloc<KLBaseController>();
    presented->init();

    // "app-settings:" is the system's: not taken, and nothing on screen changes.
    navigation->presentViewController(presented, false);
    ui.settle();
    EXPECT_FALSE(open("app-settings:"));
    EXPECT_EQ(navigation->presentedViewController(), presented);

    // Another scheme is not taken either, after what was presented went away.
    EXPECT_FALSE(open("tel:10086"));
    EXPECT_EQ(navigation->presentedViewController(), nullptr);

    // Own-scheme URLs without a screen are taken and do nothing.
    for (const char* url : {"kelorusomi://profile", "kelorusomi://", "kelorusomi:", "kelorusomi://menu?hide=0",
                            "KELORUSOMI://nowhere/x/y?z"}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(open(url));
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
    }
    // Text that is no URL, and nothing at all.
    EXPECT_EQ(NSURL::URLWithString("kelorusomi://order?rid=%ZZ"), nullptr);
    EXPECT_FALSE(KLURLHandler::sharedHandler()->handlerUrl(nullptr));
    // A mangled query still opens the screen, with nothing set.
    EXPECT_TRUE(open("kelorusomi://order?=&&&=x&rid"));
    ASSERT_EQ(topClass(), "KLOrderInfoGKController");
    EXPECT_EQ(text(navigation->topViewController()->valueForKey("rid")), "");

    // Scripts open screens by key (app.open); keys that name nothing open nothing.
    for (const char* key : {"", ".", ".NoSuchScreen", "NoSuchStoryboard"}) {
        EXPECT_TRUE(ui.command("app.open", {key}).error) << key;
    }
    ASSERT_FALSE(ui.command("app.open", {"CarInfo.carInfoEdit"}).error);
    ui.settle();
    EXPECT_EQ(topClass(), "KLCarInfoEditController");
    ASSERT_FALSE(ui.command("app.open", {".KLDiscount"}).error);
    ui.settle();
    EXPECT_EQ(topClass(), "KLDiscountViewController") << "found by its stem";
}

TEST_F(URLHandlerTest, WebAddressesOpenTheWebPageScreen) {
    platform::scriptWebPage("https://example.org/help*", platform::ScriptedWebPage::loading("<title>帮助</title>"));
    EXPECT_TRUE(open("https://example.org/help?x=1"));
    auto web = std::dynamic_pointer_cast<KLWebViewController>(navigation->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->webUrl(), "https://example.org/help?x=1");
    EXPECT_EQ(web->storyboard()->name(), "WebView");
}

TEST_F(URLHandlerTest, PostListReplacesTheTopScreen) {
    open("kelorusomi://coupon");
    open("kelorusomi://review");
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    EXPECT_TRUE(open("kelorusomi://postlist"));
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    EXPECT_EQ(topClass(), "KLPostListChooseController");
    EXPECT_EQ(navigation->viewControllers()[1]->className(), "KLDiscountViewController");
    navigation->popViewControllerAnimated(false);
    ui.settle();
    EXPECT_EQ(topClass(), "KLDiscountViewController");
}

TEST_F(URLHandlerTest, LoginPresentsTheLoginFlowOnlyWhenLoggedOut) {
    // The login flow's storyboard, where the account screens are not linked in.
    const bool ownBoard = !platform::storyboardExists("Account") ||
                          platform::registerStoryboard("Account").initialIdentifier().empty();
    if (ownBoard) {
        platform::registerStoryboard("Account").scene("routerTestLogin", [] {
            auto login = alloc<KLBaseController>();
            login->setTitle("登录");
            return login;
        });
        platform::registerStoryboard("Account").initialScene("routerTestLogin");
    }
    open("kelorusomi://coupon");
    ASSERT_FALSE(KLAuth::isLoggedIn());
    EXPECT_TRUE(open("kelorusomi://login"));
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "back to the root first";
    auto login = navigation->presentedViewController();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->storyboard()->name(), "Account");
    navigation->dismissViewControllerAnimated(false);
    ui.settle();

    KLAuth::saveSession("1001", "token-1001");
    open("kelorusomi://coupon");
    EXPECT_TRUE(open("kelorusomi://login"));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(navigation->presentedViewController(), nullptr) << "logged in, it is \"home\"";
    if (ownBoard) platform::unregisterStoryboard("Account");
}

TEST_F(URLHandlerTest, AnalyticsCountOnlyExactURLs) {
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"kelorusomi://search?type=8", "d_search"},
        {"kelorusomi://search?type=22&role=2", "d_nearbytravel"},
        {"kelorusomi://search?type=7", "d_intercity"},
        {"kelorusomi://booking?type=7", "p_intercity"},
        {"kelorusomi://booking?type=3", "taxi_p_otherbooking"},
        {"kelorusomi://search?type=22&role=1", "p_nearbytravel"},
        {"kelorusomi://search?type=8&role=2", ""},
        {"kelorusomi://SEARCH?type=8", ""},
        {"kelorusomi://search?role=2&type=22", ""},
        {"kelorusomi://booking?type=1", ""},
    };
    for (const auto& [url, event] : rows) {
        SCOPED_TRACE(url);
        UsageAnalytics::primary()->clearReports();
        open(url);
        const auto events = UsageAnalytics::primary()->events();
        EXPECT_EQ(events, std::string(event).empty() ? std::vector<std::string>{} : std::vector<std::string>{event});
    }
}

TEST_F(URLHandlerTest, AScriptReachesTheWebHostsPages) {
    auto answer = platform::runDriverCommand("app.webpage", {"/app/jifen"});
    ASSERT_EQ(answer.error, nullptr);
    EXPECT_EQ(answer.output, KLServerConfig::WebHost() + "/app/jifen");
}

// The app as it runs: URLs handed over by other apps reach the router through the delegate,
// and opening a screen that way sends no write to the server by itself.
class URLsFromOtherAppsTest : public kelotest::UIDriverTest {};

TEST_F(URLsFromOtherAppsTest, ScreensOpenedFromOutsideSendNothing) {
    NSUserDefaults::standardUserDefaults()->setObject(Value("4.4.0"), "WELCOME_VERSION");
    launch("KLApplication", "AppDelegate");
    ui.advance(3.6);  // the launch page leaves
    ui.settle();
    auto key = UIWindow::keyWindow();
    auto navigation = key ? std::dynamic_pointer_cast<UINavigationController>(key->rootViewController()) : nullptr;
    ASSERT_TRUE(navigation);
    auto transport = platform::ScriptedTransport::shared();
    transport->install();
    for (const auto& route : KLURLHandler::routes()) {
        if (route.host == "home") continue;
        std::string url = std::string("kelorusomi://") + route.host + "?";
        for (const auto& key : route.keys) url += key.name + "=1&";
        SCOPED_TRACE(url);
        navigation->popToRootViewControllerAnimated(false);
        ui.settle();
        transport->clearLog();
        EXPECT_TRUE(ui.openURLFromApp(url, "com.other.app"));
        ui.settle();
        EXPECT_EQ(navigation->viewControllers().size(), 2u);
        // The push feed's long poll and the lists read; nothing may write.
        for (const auto& request : transport->requestLog()) {
            if (!routerTestOnlyReads(request)) ADD_FAILURE() << "sent " << request.method << " " << request.url;
        }
    }
    transport->reset();
}

// The driver's app.open sets declared properties by the router's rules for their kinds before
// the push; an undeclared key or a refused value fails the step and opens nothing.
TEST_F(URLHandlerTest, AppOpenSetsDeclaredKeysByTheirKinds) {
    window->setRootViewController(navigation);
    ui.settle();
    struct Case {
        std::vector<std::string> args;
        bool opens;
    } cases[] = {
        {{"CoreBusiness.SPrivateChatViewController", "otherCid=C_900-x"}, true},
        {{"CoreBusiness.SPrivateChatViewController", "prohibitChat=1"}, false},
        {{"CoreBusiness.SPrivateChatViewController", "otherCid=C900", "tripId=8812", "fate_url=http://web.test/fate/8812",
          "fate_score=86"},
         true},
        {{"CoreBusiness.SPrivateChatViewController", "otherCid=C 900"}, false},
        {{"CoreBusiness.SPrivateChatViewController", "otherCid"}, false},
        {{".KLUserProfileCheck", "checkid=C1", "checkrole=2"}, true},
        {{".KLUserProfileCheck", "checkrole=3"}, false},
        // A name means what the routes to the screen make of it: a topic list's kind, a list's number.
        {{".KLPostListChoose", "type=cat"}, true},
        {{".KLBookOrderWraper", "type=cat"}, false},
        {{".KLBookOrderWraper", "type=7"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        navigation->popToRootViewControllerAnimated(false);
        ui.settle();
        const auto result = ui.command("app.open", c.args);
        ui.settle();
        EXPECT_EQ(!result.error, c.opens);
        EXPECT_EQ(navigation->viewControllers().size(), c.opens ? 2u : 1u);
    }
    navigation->popToRootViewControllerAnimated(false);
    ui.settle();
    ASSERT_FALSE(ui.command("app.open", {"CoreBusiness.SPrivateChatViewController", "otherCid=C900"}).error);
    ui.settle();
    auto top = navigation->topViewController();
    EXPECT_EQ(top->className(), "SPrivateChatViewController");
    EXPECT_EQ(top->valueForKey("otherCid").stringValue(), std::optional<std::string>("C900"));
}

}  // namespace
