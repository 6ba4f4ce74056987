// The web page screen: which addresses are signed and how, the URL bridge from trusted and
// untrusted pages, the page's history with the back and close items, sharing, the discovery
// tab following the session, and https pages whose server fails verification.

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/api/KLServerConfig.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/logging/CaptureLogger.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/host/SdlHost.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/Base64.h"
#include "platform/services/web/UIWebView.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/routing/KLWebViewController.h"
#include "shell/share/SNSShareObject.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/TestOutput.h"
#include "tests/support/TlsIdentity.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLBarButtonItem.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

// md5("1001" + "tok-1001" + the web signature salt of resources/Info.plist).
constexpr const char* kWebTestSign = "1c5cd159887b75b8f1966c05f737c998";
constexpr const char* kWebTestSuffix = "cid=1001&key_sign=1c5cd159887b75b8f1966c05f737c998";

std::string webTestPage(const std::string& title, const std::string& body = {}) {
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

// Pages whose timers keep them over their share of the main thread: a chain that doubles at
// every call up to the timer cap, and an interval that rewrites the title many times a call.
struct BusyPage {
    const char* name;
    std::string script;  // counts its calls in `calls`
    int callsWhenBusy;   // calls by which it is at its cap or over its share
};

std::vector<BusyPage> busyPages() {
    return {
        {"timers that double", "var calls = 0; function f() { setTimeout(function () { calls++; f(); f(); }, 0); } f();", 2000},
        {"an interval rewriting the title",
         "var calls = 0; setInterval(function () { calls++; for (var i = 0; i < 20000; i++) document.title = 't' + i; }, 0);", 10},
    };
}

// The host libcurl would connect to (an IPv6 address without its brackets); empty when it
// refuses the address.
std::string curlHost(const std::string& address) {
    CURLU* url = curl_url();
    std::string host;
    char* part = nullptr;
    if (curl_url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK && part) {
        host = part;
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    }
    curl_free(part);
    curl_url_cleanup(url);
    return host;
}

class WebViewControllerTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        navigation = kelotest::makePlainNavigation();
        root = std::dynamic_pointer_cast<KLBaseController>(navigation->topViewController());
        root->setTitle("首页");
        window->setRootViewController(navigation);
        platform::resetSystemOpenedURLs();
        ui.settle();
    }
    void TearDown() override {
        platform::clearScriptedWebPages();
        navigation.reset();
        root.reset();
        UIDriverTest::TearDown();
    }

    std::shared_ptr<KLWebViewController> pushPage(const std::string& address) {
        auto page = std::dynamic_pointer_cast<KLWebViewController>(
            UIStoryboard::storyboardWithName("WebView", nullptr)->instantiateInitialViewController());
        page->setWebUrl(address);
        navigation->pushViewController(page, false);
        return page;
    }
    std::shared_ptr<KLWebViewController> openPage(const std::string& address) {
        auto page = pushPage(address);
        ui.settle();
        return page;
    }
    // A page of busyPages() pushed (its load under way), shown; how many calls it made so far.
    std::shared_ptr<KLWebViewController> pushBusyPage(const BusyPage& busy) {
        platform::scriptWebPage("http://pages.test/busy", platform::ScriptedWebPage::loading(webTestPage("忙", "<script>" + busy.script + "</script>")));
        return pushPage("http://pages.test/busy");
    }
    std::shared_ptr<KLWebViewController> openBusyPage(const BusyPage& busy) {
        auto page = pushBusyPage(busy);
        ui.settle();
        return page;
    }
    static int busyCalls(const std::shared_ptr<KLWebViewController>& page) {
        auto web = page->webview();  // none before the screen's view is loaded
        return web ? std::atoi(web->stringByEvaluatingJavaScriptFromString("calls").c_str()) : 0;
    }
    // The page navigates by itself (a script, an after-load declaration).
    void pageGoes(const std::shared_ptr<KLWebViewController>& page, const std::string& url) {
        page->webview()->navigateFromPage(url);
        ui.settle();
    }
    std::string rightTitle(const std::shared_ptr<KLWebViewController>& page) const {
        return page->rightItem() ? page->rightItem()->title() : std::string("<none>");
    }

    std::shared_ptr<KLBaseController> root;
    std::shared_ptr<KLBaseNavigationController> navigation;
};

TEST_F(WebViewControllerTest, OnlyTheOperatorsPagesAreSignedAndTheSignIsNeverLogged) {
    KLAuth::saveSession("1001", "tok-1001");
    const std::string web = KLServerConfig::WebHost();  // http://127.0.0.1:9022
    const std::string suffix = kWebTestSuffix;
    struct Row {
        std::string given;
        std::string loaded;
    };
    const std::vector<Row> rows = {
        {"http://m.kelo.example/app/discovery/", "http://m.kelo.example/app/discovery/?" + suffix},
        {"http://m.kelo.example/a?x=1", "http://m.kelo.example/a?x=1&" + suffix},
        {"https://pay.m.kelo.example/p", "https://pay.m.kelo.example/p?" + suffix},
        {"http://KELO.example/p", "http://KELO.example/p?" + suffix},
        {"m.kelo.example/x", "http://m.kelo.example/x?" + suffix},
        {web + "/app/jifen", web + "/app/jifen?" + suffix},
        {"http://127.0.0.1:9010/V3/page", "http://127.0.0.1:9010/V3/page?" + suffix},
        {"http://m.kelo.example/a#top", "http://m.kelo.example/a#top?" + suffix},
        {"http://m.kelo.example/a?x=1#top", "http://m.kelo.example/a?x=1#top&" + suffix},
        {"http://kelo.example.evil/p", "http://kelo.example.evil/p"},
        {"http://evilkelo.example/p", "http://evilkelo.example/p"},
        {"http://kelo.example:evil@other.example/p", "http://kelo.example:evil@other.example/p"},
        {"evil.example/x", "http://evil.example/x"},
        {"http://127.0.0.2/x", "http://127.0.0.2/x"},
        {"http://other.example/?back=http://m.kelo.example/", "http://other.example/?back=http://m.kelo.example/"},
        {"/relative/path", "http:///relative/path"},
        {"tel:10086", "tel:10086"},
    };
    platform::log::ScopedLogCapture logs(platform::log::Level::Verbose);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.given);
        auto page = alloc<KLWebViewController>();
        page->init();
        page->setWebUrl(row.given);
        EXPECT_EQ(page->webUrl(), row.loaded);
    }
    // A signed page is loaded without its signature reaching the log.
    platform::scriptWebPage("http://m.kelo.example/*", platform::ScriptedWebPage::loading(webTestPage("活动")));
    auto page = openPage("http://m.kelo.example/event");
    EXPECT_EQ(page->webview()->pageURL(), "http://m.kelo.example/event?" + suffix);
    EXPECT_EQ(page->title(), "活动");
    for (const auto& line : logs->lines()) EXPECT_EQ(line.find(kWebTestSign), std::string::npos) << line;

    // Logged out, nothing is signed.
    KLAuth::logoutCompletion(nullptr);
    auto plain = alloc<KLWebViewController>();
    plain->init();
    plain->setWebUrl("http://m.kelo.example/a?x=1");
    EXPECT_EQ(plain->webUrl(), "http://m.kelo.example/a?x=1");

    // Shared addresses lose the credential, wherever it sits.
    EXPECT_EQ(KLWebViewController::unsignedAddress("http://m.kelo.example/a?x=1&" + suffix), "http://m.kelo.example/a?x=1");
    EXPECT_EQ(KLWebViewController::unsignedAddress("http://m.kelo.example/a?" + suffix + "&y=2"), "http://m.kelo.example/a?y=2");
    EXPECT_EQ(KLWebViewController::unsignedAddress("http://m.kelo.example/a#top?" + suffix), "http://m.kelo.example/a#top");
    EXPECT_EQ(KLWebViewController::unsignedAddress("http://m.kelo.example/a"), "http://m.kelo.example/a");
}

// A host that decodes to a delimiter, a control or another number form could be read as
// another host by whoever gets the address next: it is no host, and the address is not signed.
TEST_F(WebViewControllerTest, AHostThatIsNotAHostNameIsNeverSigned) {
    KLAuth::saveSession("1001", "tok-1001");
    struct Row {
        std::string address;
        std::string host;  // what the app reads
        bool isSigned;
    };
    const std::vector<Row> rows = {
        // Escapes that decode to delimiters, spaces and controls.
        {"http://evil.example%2f.kelo.example/", "", false},
        {"http://evil.example%2F.m.kelo.example/a", "", false},
        {"http://evil.example%40.kelo.example/", "", false},
        {"http://evil.example%40m.kelo.example/", "", false},
        {"http://evil.example%23.kelo.example/", "", false},
        {"http://evil.example%3f.kelo.example/", "", false},
        {"http://evil.example%5c.kelo.example/", "", false},
        {"http://evil.example%20.kelo.example/", "", false},
        {"http://evil.example%3a.kelo.example/", "", false},
        {"http://evil.example%3A80.kelo.example/", "", false},
        {"http://evil.example%00.kelo.example/", "", false},
        {"http://evil.example%09.kelo.example/", "", false},
        {"http://evil.example%0d%0a.kelo.example/", "", false},
        {"http://evil.example%25.kelo.example/", "", false},
        {"http://evil.example%2e%2e%2f.kelo.example/", "", false},
        {"http://evil.example%ef%bc%8f.kelo.example/", "", false},
        {"http://evil.example%e3%80%82kelo.example/", "", false},
        {"http://%E4%BE%8B.kelo.example/", "", false},
        // Characters a URL allows in a host but a host name does not.
        {"http://evil.example&.kelo.example/", "", false},
        {"http://evil.example;.kelo.example/", "", false},
        {"http://evil.example'.kelo.example/", "", false},
        {"http://evil.example$.kelo.example/", "", false},
        {"http://evil.example*.kelo.example/", "", false},
        {"http://evil.example+.kelo.example/", "", false},
        {"http://evil.example=.kelo.example/", "", false},
        {"http://evil.example_.kelo.example/", "", false},
        {"http://evil.example~.kelo.example/", "", false},
        // Backslashes and user information.
        {"http://evil.example\\.kelo.example/", "", false},
        {"http://m.kelo.example\\@evil.example/", "", false},
        {"http://m.kelo.example@evil.example/", "evil.example", false},
        {"http://m.kelo.example%2f@evil.example/", "evil.example", false},
        {"http://m.kelo.example:80%40evil.example/", "", false},
        {"http://evil.example#@m.kelo.example/", "evil.example", false},
        {"http://evil.example?@m.kelo.example/", "evil.example", false},
        {"http://evil.example:80@m.kelo.example/", "m.kelo.example", true},
        {"http://evil.example%3F@m.kelo.example/", "m.kelo.example", true},
        // Numbers that libcurl reads as another address.
        {"http://0x7f.0.0.1:9010/V3/page", "", false},
        {"http://0177.0.0.1:9010/V3/page", "", false},
        {"http://127.1:9010/V3/page", "", false},
        {"http://2130706433:9010/V3/page", "", false},
        {"http://1.2.3.4.5/", "", false},
        {"http://256.0.0.1/", "", false},
        // Host names, escaped or not, stay what they are.
        {"http://127.0.0.1:9010/V3/page", "127.0.0.1", true},
        {"http://%31%32%37.0.0.1:9010/V3/page", "127.0.0.1", true},
        {"http://m%2ekelo%2eexample/p", "m.kelo.example", true},
        {"http://M.KELO.EXAMPLE/", "M.KELO.EXAMPLE", true},
        {"http://xn--fsq.kelo.example/", "xn--fsq.kelo.example", true},
        {"http://evil%2eexample/", "evil.example", false},
        {"http://m.kelo.example./", "m.kelo.example.", false},
        {"http://[::1]/", "::1", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        auto url = NSURL::URLWithString(row.address);
        const std::string host = url ? url->host().value_or("") : std::string();
        EXPECT_EQ(host, row.host);
        // Where the two parsers differ, the app reads no host at all.
        if (!host.empty()) {
            EXPECT_EQ(host, curlHost(row.address));
        }
        const std::string signedAddress = KLWebViewController::signedAddress(row.address);
        EXPECT_EQ(signedAddress != row.address, row.isSigned) << signedAddress;
    }
}

TEST_F(WebViewControllerTest, TheBridgeActsOnlyForTheOperatorsPages) {
    const std::string trusted = KLServerConfig::WebHost() + "/page";
    const std::string other = "http://other.example/page";
    const std::string share = "http://n/" + platform::base64Encode(R"({"t":"拼车","d":"一起走","u":"http://m.kelo.example/s?cid=1001&key_sign=ab","i":"http://img.example/a.png"})");
    const std::string shareNoImage = "http://n/" + platform::base64Encode(R"({"t":"拼车","d":"一起走","u":"http://m.kelo.example/s","i":""})");
    platform::scriptWebPage(trusted, platform::ScriptedWebPage::loading(webTestPage("自己的页")));
    platform::scriptWebPage(other, platform::ScriptedWebPage::loading(webTestPage("别人的页")));

    struct Row {
        std::string url;
        std::string trustedRight;  // the share item after the navigation, "<none>" without
        std::string otherRight;
        bool trustedShares;
    };
    const std::vector<Row> rows = {
        {"kelorusomi://menu?hide=0", "分享", "<none>", false},
        {"kelorusomi://menu?hide=1", "<none>", "<none>", false},
        {"kelorusomi://menu", "<keep>", "<none>", false},
        {"kelorusomi://menu?hide=", "<keep>", "<none>", false},
        {share, "<keep>", "<none>", true},
        {"http://n/bm90IGpzb24=", "<keep>", "<none>", false},
        {"http://n/%%%", "<keep>", "<none>", false},
        {"javascript:alert(1)", "<keep>", "<none>", false},
    };
    for (const bool fromTrusted : {true, false}) {
        for (const auto& row : rows) {
            SCOPED_TRACE((fromTrusted ? "trusted " : "other ") + row.url);
            auto page = openPage(fromTrusted ? trusted : other);
            pageGoes(page, "kelorusomi://menu?hide=0");
            const std::string before = rightTitle(page);
            pageGoes(page, row.url);
            const std::string expected = fromTrusted ? row.trustedRight : row.otherRight;
            EXPECT_EQ(rightTitle(page), expected == "<keep>" ? before : expected);
            EXPECT_EQ(page->webview()->pageURL(), fromTrusted ? trusted : other) << "the page stays";
            EXPECT_EQ(page->lastShareObject() != nullptr, fromTrusted && row.trustedShares);
            navigation->popToRootViewControllerAnimated(false);
            ui.settle();
        }
    }

    // A share payload: its fields, the address without the credential, the image when given.
    auto page = openPage(trusted);
    pageGoes(page, share);
    auto object = page->lastShareObject();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->title(), "拼车");
    EXPECT_EQ(object->des(), "一起走");
    EXPECT_EQ(object->url(), "http://m.kelo.example/s");
    EXPECT_EQ(object->imgUrl(), "http://img.example/a.png");
    EXPECT_TRUE(shows("分享“拼车”")) << screenTexts();
    tap("取消");
    ui.settle();
    pageGoes(page, shareNoImage);
    ASSERT_TRUE(page->lastShareObject());
    EXPECT_EQ(page->lastShareObject()->imgUrl(), std::nullopt);
}

TEST_F(WebViewControllerTest, AppLinksAndOutsideSchemes) {
    const std::string trusted = KLServerConfig::WebHost() + "/page";
    const std::string other = "http://other.example/page";
    platform::scriptWebPage(trusted, platform::ScriptedWebPage::loading(webTestPage("自己的页")));
    platform::scriptWebPage(other, platform::ScriptedWebPage::loading(webTestPage("别人的页")));

    // An app link from the operator's page opens its screen; from another page nothing.
    auto page = openPage(other);
    pageGoes(page, "kelorusomi://coupon");
    EXPECT_EQ(navigation->topViewController(), page);
    navigation->popToRootViewControllerAnimated(false);
    page = openPage(trusted);
    pageGoes(page, "kelorusomi://coupon");
    EXPECT_EQ(navigation->topViewController()->className(), "KLDiscountViewController");
    navigation->popToRootViewControllerAnimated(false);
    ui.settle();

    // A telephone link asks first, from any page: cancelled, nothing opens; confirmed, it does.
    for (const std::string& from : {trusted, other}) {
        SCOPED_TRACE(from);
        platform::resetSystemOpenedURLs();
        page = openPage(from);
        pageGoes(page, "tel:10086");
        EXPECT_TRUE(shows("页面请求打开“tel:10086”，是否允许？")) << screenTexts();
        tap("取消");
        ui.settle();
        EXPECT_TRUE(platform::systemOpenedURLs().empty());
        pageGoes(page, "tel:10086");
        tap("打开");
        ui.settle();
        EXPECT_EQ(platform::systemOpenedURLs(), std::vector<std::string>{"tel:10086"});
        navigation->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(WebViewControllerTest, APageIsTitledLoadingUntilItHasLoaded) {
    platform::ScriptedWebPage endless;
    endless.outcome = platform::ScriptedWebPage::Outcome::Never;
    platform::scriptWebPage("http://pages.test/slow", endless);
    platform::scriptWebPage("http://pages.test/a", platform::ScriptedWebPage::loading(webTestPage("甲", "<a href=\"/slow\">慢页</a>")));

    auto page = openPage("http://pages.test/slow");
    EXPECT_EQ(page->title(), "加载中...");
    page = openPage("http://pages.test/a");
    EXPECT_EQ(page->title(), "甲");
    // Each new load of the page starts with the same title.
    ASSERT_TRUE(page->webview()->clickLink("慢页"));
    ui.settle();
    EXPECT_EQ(page->title(), "加载中...");
}

// What pages' own scripts do goes through the same bridge as their links: the bridge decides
// for the page's host, never the script.
TEST_F(WebViewControllerTest, PageScriptsReachTheAppOnlyThroughTheBridge) {
    KLAuth::saveSession("1001", "tok-1001");
    const std::string trusted = KLServerConfig::WebHost() + "/page";
    const std::string other = "http://other.example/page";
    const std::string payload = platform::base64Encode(R"({"t":"拼车","d":"一起走","u":"http://m.kelo.example/s","i":""})");
    // Shows the share item once loaded; removes it when its link is tapped; shares through the
    // host n with its own picture.
    const std::string body = R"(<a id="hide" href="#">不要分享</a><a id="share" href="#">分享它</a>
        <script>
          window.onload = function () { location.href = 'kelorusomi://menu?hide=0'; };
          document.getElementById('hide').onclick = function () { location.href = 'kelorusomi://menu?hide=1'; return false; };
          document.getElementById('share').addEventListener('click', function (e) {
            e.preventDefault();
            location.assign('http://n/' + 'PAYLOAD');
          });
          function appGetImg() { return 'aGVsbG8='; }
        </script>)";
    std::string html = body;
    html.replace(html.find("PAYLOAD"), 7, payload);
    for (const auto& address : {trusted, other}) {
        platform::scriptWebPage(address + "*", platform::ScriptedWebPage::loading(webTestPage("脚本页", html)));
    }
    auto page = openPage(trusted);
    EXPECT_EQ(rightTitle(page), "分享");
    ASSERT_TRUE(page->webview()->clickLink("分享它"));
    ui.settle();
    auto object = page->lastShareObject();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->title(), "拼车");
    ASSERT_TRUE(object->imgData()) << "the picture the page's appGetImg() gives";
    EXPECT_EQ(object->imgData()->string(), "hello");
    tap("取消");
    ui.settle();
    ASSERT_TRUE(page->webview()->clickLink("不要分享"));
    ui.settle();
    EXPECT_EQ(rightTitle(page), "<none>");
    EXPECT_EQ(page->webview()->pageURL(), trusted + "?" + kWebTestSuffix) << "the page stays";
    navigation->popToRootViewControllerAnimated(false);
    ui.settle();

    // Another host's page runs its scripts, but the bridge does nothing for them, and its
    // address never carried the user's signature for a script to read.
    page = openPage(other);
    EXPECT_EQ(page->webview()->stringByEvaluatingJavaScriptFromString("location.href + ' ' + document.URL"), other + " " + other);
    EXPECT_EQ(rightTitle(page), "<none>");
    ASSERT_TRUE(page->webview()->clickLink("分享它"));
    ui.settle();
    EXPECT_EQ(page->lastShareObject(), nullptr);
    page->webview()->stringByEvaluatingJavaScriptFromString("location.href = 'kelorusomi://coupon'");
    ui.settle();
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_EQ(page->webview()->pageURL(), other);
}

// A page that asks for an app screen in a loop opens one: its script's asks coalesce, and the
// app links that follow within a second are dropped and logged once.
TEST_F(WebViewControllerTest, AFloodOfAppLinksOpensOneScreen) {
    platform::log::ScopedLogCapture logs;
    const std::string trusted = KLServerConfig::WebHost() + "/flood";
    platform::scriptWebPage(trusted, platform::ScriptedWebPage::loading(webTestPage(
                                         "优惠", "<script>for (var i = 0; i < 20000; i++) location.href = 'kelorusomi://coupon';</script>")));
    auto screens = [&] {
        std::size_t n = 0;
        for (const auto& screen : navigation->viewControllers()) n += screen->className() == "KLDiscountViewController";
        return n;
    };
    auto dropsLogged = [&] {
        std::size_t n = 0;
        for (const auto& line : logs->lines()) n += line.find("faster than one a second") != std::string::npos;
        return n;
    };
    auto page = openPage(trusted);
    EXPECT_EQ(screens(), 1u);
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
    EXPECT_EQ(dropsLogged(), 0u) << "one script's asks coalesce before the limit sees them";

    // Later turns within the second: dropped, logged once.
    for (int i = 0; i < 5; ++i) {
        page->webview()->stringByEvaluatingJavaScriptFromString("location.href = 'kelorusomi://coupon'");
        ui.settle();
    }
    EXPECT_EQ(screens(), 1u);
    EXPECT_EQ(dropsLogged(), 1u);
    // A second on, the next one opens.
    ui.advance(kKLWebAppRouteInterval);
    page->webview()->stringByEvaluatingJavaScriptFromString("location.href = 'kelorusomi://coupon'");
    ui.settle();
    EXPECT_EQ(screens(), 2u);
    // The bar's items are no app link: the menu is never held back.
    page->webview()->stringByEvaluatingJavaScriptFromString("location.href = 'kelorusomi://menu?hide=0'");
    ui.settle();
    EXPECT_EQ(rightTitle(page), "分享");
}

// The user taps a link's text as the screen shows it: the click starts at the link and
// bubbles up to the body; inline handlers compile; one that prevents the default keeps the page.
TEST_F(WebViewControllerTest, TappingALinksTextRunsThePagesHandlers) {
    platform::scriptWebPage("http://pages.test/next", platform::ScriptedWebPage::loading(webTestPage("下一页")));
    struct Row {
        const char* name;
        std::string body;
        std::string probe;  // evaluated in the page after the tap
        std::string heard;
        bool navigates;
    };
    const std::string handlers = R"(<script>
        var heard = [];
        document.getElementById('l').onclick = function (e) { heard.push('a ' + e.target.tagName); };
        document.body.addEventListener('click', function (e) { heard.push('body ' + e.currentTarget.tagName); e.preventDefault(); });
        </script>)";
    const std::vector<Row> rows = {
        {"a script's handlers on the link and the body", R"(<p><a id="l" href="/next">短链</a></p>)" + handlers, "heard.join('|')",
         "a A|body BODY", false},
        {"an inline handler that returns false",
         R"(<p><a href="/next" onclick="document.title = 'ran ' + this.tagName; return false;">短链</a></p>)", "document.title", "ran A",
         false},
        {"no handler", R"(<p><a href="/next">短链</a></p>)", "", "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        platform::scriptWebPage("http://pages.test/links", platform::ScriptedWebPage::loading(webTestPage("链接", row.body)));
        auto page = openPage("http://pages.test/links");
        tap("短链");
        ui.settle();
        EXPECT_EQ(page->webview()->pageURL(), row.navigates ? "http://pages.test/next" : "http://pages.test/links");
        if (!row.probe.empty()) {
            EXPECT_EQ(page->webview()->stringByEvaluatingJavaScriptFromString(row.probe), row.heard);
        }
        navigation->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

// The page's title reaches the bar and the share as one clean line of at most 64 units.
TEST_F(WebViewControllerTest, TheBarShowsTheScriptsTitleCleanedAndBounded) {
    const std::string address = "http://pages.test/titled";
    struct Row {
        const char* name;
        std::string script;  // sets document.title
        std::string shown;
    };
    const std::string sixtyThree(63, 'a');
    const std::vector<Row> rows = {
        {"set by the page's script", "document.title = '新标题';", "新标题"},
        {"BEL", "document.title = 'a\\u0007b';", "ab"},
        {"ESC", "document.title = '\\u001b[31m红';", "[31m红"},
        {"NUL", "document.title = 'a\\u0000b';", "ab"},
        {"C1 and DEL", "document.title = 'a\\u0085b\\u007fc';", "abc"},
        {"an unclosed right-to-left override", "document.title = '\\u202e反向';", "\u202e反向\u202c"},
        {"a stray closer", "document.title = '\\u202c正';", "正"},
        {"a million characters", "var s = 'x'; for (var i = 0; i < 20; i++) s += s; document.title = '长' + s;", "长" + std::string(63, 'x')},
        {"a pair that would straddle the bound", "document.title = '" + sixtyThree + "\\ud83d\\ude00';", sixtyThree},
        {"only controls", "document.title = '\\u0007\\u0007';", kKLWebDefaultTitle},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        platform::scriptWebPage(address, platform::ScriptedWebPage::loading(webTestPage("旧标题", "<p>正文</p><script>" + row.script + "</script>")));
        auto page = openPage(address);
        EXPECT_EQ(page->title(), row.shown);
        EXPECT_LE(NSString::length(page->title()), kKLWebTitleMaximumLength);
        page->shareWeb();
        ui.settle();
        ASSERT_TRUE(page->lastShareObject());
        EXPECT_EQ(page->lastShareObject()->title(), row.shown == kKLWebDefaultTitle ? "" : row.shown);
        tap("取消");
        navigation->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(WebViewControllerTest, BackWalksThePagesHistoryAndCloseLeaves) {
    platform::scriptWebPage("http://pages.test/a", platform::ScriptedWebPage::loading(webTestPage("甲", "<a href=\"/b\">去乙</a>")));
    platform::scriptWebPage("http://pages.test/b", platform::ScriptedWebPage::loading(webTestPage("乙")));
    platform::scriptWebPage("http://pages.test/untitled", platform::ScriptedWebPage::loading("<p>无题</p>"));

    auto page = openPage("pages.test/a");
    EXPECT_EQ(page->title(), "甲");
    EXPECT_EQ(page->navigationItem()->leftBarButtonItems().size(), 1u);
    ASSERT_TRUE(page->webview()->clickLink("去乙"));
    ui.settle();
    EXPECT_EQ(page->title(), "乙");
    ASSERT_EQ(page->navigationItem()->leftBarButtonItems().size(), 2u) << "back and close";

    tap("返回");
    ui.settle();
    EXPECT_EQ(navigation->topViewController(), page) << "back goes through the page first";
    EXPECT_EQ(page->title(), "甲");
    page->goBack();
    ui.settle();
    EXPECT_EQ(navigation->topViewController(), root);

    page = openPage("http://pages.test/a");
    page->webview()->clickLink("去乙");
    ui.settle();
    tap(ViewQuery::label("关闭"));
    ui.settle();
    EXPECT_EQ(navigation->topViewController(), root);

    // A page without a title, and one that fails, show the app's name.
    page = openPage("http://pages.test/untitled");
    EXPECT_EQ(page->title(), kKLWebDefaultTitle);
    platform::ScriptedWebPage broken;
    broken.outcome = platform::ScriptedWebPage::Outcome::Fail;
    platform::scriptWebPage("http://pages.test/broken", broken);
    page = openPage("http://pages.test/broken");
    EXPECT_EQ(page->title(), kKLWebDefaultTitle);
}

// Held back, the page leaves the screen answering: the back button leaves it and the next
// step returns, with the clock moving on.
TEST_F(WebViewControllerTest, APageHeldBackByItsTimersLeavesTheScreenAnswering) {
    for (const auto& busy : busyPages()) {
        SCOPED_TRACE(busy.name);
        platform::log::ScopedLogCapture logs;
        auto page = openBusyPage(busy);
        const double before = platform::VirtualClock::elapsed();
        ui.advance(1.5);
        EXPECT_DOUBLE_EQ(platform::VirtualClock::elapsed(), before + 1.5);
        EXPECT_TRUE(logs->contains("timers are held back"));
        tap("返回");
        EXPECT_TRUE(ui.settle());
        EXPECT_EQ(navigation->topViewController(), root);
        page.reset();
        ui.advance(1);
        EXPECT_FALSE(platform::VirtualClock::stalled());
    }
}

// The same on the real clock, as the window runs the app.
TEST_F(WebViewControllerTest, APageHeldBackByItsTimersLeavesTheScreenAnsweringOnTheRealClock) {
    const double wall = platform::Clock::wallTime();
    platform::VirtualClock::uninstall();
    const double bound = kelotest::kWaitSeconds * platform::VirtualClock::realTimeScale();
    for (const auto& busy : busyPages()) {
        SCOPED_TRACE(busy.name);
        auto page = openBusyPage(busy);
        // How soon it is held back depends on the CPU the machine gives it: only its calls are awaited.
        EXPECT_TRUE(ui.waitFor([&] { return busyCalls(page) >= busy.callsWhenBusy; }, bound));
        tap("返回");
        EXPECT_TRUE(ui.waitFor([&] { return navigation->topViewController() == root; }, bound));
        page.reset();
    }
    platform::VirtualClock::install(wall);
}

// The same in the app's window on the real clock: the window's loop serves a tap on the back
// button beside each page, and ends when asked. Skipped where no window can be shown (the
// ctest entry app_web_window runs it under a virtual X server). One window serves every page:
// the user's steps run on its loop.
TEST_F(WebViewControllerTest, APageHeldBackByItsTimersLeavesTheWindowAnswering) {
    const double wall = platform::Clock::wallTime();
    platform::VirtualClock::uninstall();
    platform::SdlHost host;
    std::string problem;
    if (!host.open({1, "可洛拼车"}, problem)) {
        platform::VirtualClock::install(wall);
        GTEST_SKIP() << "no window: " << problem;
    }
    const auto pages = busyPages();
    std::vector<bool> tapped(pages.size()), back(pages.size());
    std::size_t row = 0;
    std::shared_ptr<KLWebViewController> page;
    auto user = NSTimer::scheduledTimerWithTimeInterval(0.02, true, [&](const std::shared_ptr<NSTimer>&) {
        if (row == pages.size()) {
            host.stop();
        } else if (!page) {
            page = pushBusyPage(pages[row]);
        } else if (tapped[row] && navigation->topViewController() == root) {
            back[row] = true;
            page.reset();
            ++row;
        } else if (!tapped[row] && busyCalls(page) >= pages[row].callsWhenBusy) {
            if (auto button = ui.find(ViewQuery::any("返回"))) {
                tapped[row] = true;
                const CGRect bounds = button->bounds();
                fingers.tap(button->convertPointToView(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), nullptr));
            }
        }
    });
    const double bound = kelotest::kWaitSeconds * platform::VirtualClock::realTimeScale() * static_cast<double>(pages.size());
    auto limit = NSTimer::scheduledTimerWithTimeInterval(bound, false, [&](const std::shared_ptr<NSTimer>&) { host.stop(); });
    host.run();
    user->invalidate();
    limit->invalidate();
    page.reset();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].name);
        EXPECT_TRUE(tapped[i]);
        EXPECT_TRUE(back[i]);
    }
    platform::VirtualClock::install(wall);
}

TEST_F(WebViewControllerTest, TheShareItemSharesThePageWithoutTheCredential) {
    KLAuth::saveSession("1001", "tok-1001");
    const std::string address = KLServerConfig::WebHost() + "/app/jifen";
    platform::scriptWebPage(address + "*", platform::ScriptedWebPage::loading(webTestPage("我的积分", "<img src=\"/logo.png\">")));
    auto page = openPage(address);
    pageGoes(page, "kelorusomi://menu?hide=0");
    tap("分享");
    ui.settle();
    auto object = page->lastShareObject();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->title(), "我的积分");
    EXPECT_EQ(object->url(), address);
    EXPECT_EQ(object->imgUrl(), KLServerConfig::WebHost() + "/logo.png");

    // The sheet: each channel's picture above its name.
    advance(0.3);
    ui.settle();
    for (const char* channel : {"微信好友", "微信朋友圈", "新浪微博"}) {
        SCOPED_TRACE(channel);
        auto title = expectView(ViewQuery::text(channel));
        auto button = std::dynamic_pointer_cast<UIButton>(title ? title->superview() : nullptr);
        ASSERT_TRUE(button);
        auto picture = button->imageForState(UIControlStateNormal);
        ASSERT_TRUE(picture);
        EXPECT_FALSE(picture->isPlaceholder());
        const CGRect image = button->imageView()->frame(), name = button->titleLabel()->frame();
        EXPECT_EQ(button->imageView()->image(), picture);
        EXPECT_LE(CGRectGetMaxY(image), CGRectGetMidY(name) - 6);
        EXPECT_NEAR(CGRectGetMidX(image), CGRectGetMidX(name), 0.5);
        EXPECT_EQ(button->titleLabel()->textAlignment(), NSTextAlignmentCenter) << "the name under the picture's middle";
        EXPECT_GE(image.origin.y, 0);
    }
    check(ui.screenshot(kelotest::testOutputPath("shell", "share-sheet.png")));
}

TEST_F(WebViewControllerTest, TheDiscoveryTabFollowsTheSessionAndOpensLinksApart) {
    const std::string address = KLServerConfig::WebHost() + "/app/discovery/";
    platform::scriptWebPage(address + "*", platform::ScriptedWebPage::loading(webTestPage(
                                               "发现", "<a href=\"http://pages.test/x\">活动</a><a href=\"tel:1\">电话</a>")));
    platform::scriptWebPage("http://pages.test/x", platform::ScriptedWebPage::loading(webTestPage("活动页")));
    auto tab = std::dynamic_pointer_cast<KLStaticWebController>(
        UIStoryboard::storyboardWithName("WebView", nullptr)->instantiateViewControllerWithIdentifier("StaticWeb"));
    ASSERT_TRUE(tab);
    tab->setWebUrl(address);
    navigation->setViewControllers({tab});
    ui.settle();
    EXPECT_TRUE(tab->finishLoad());
    EXPECT_EQ(tab->webview()->pageURL(), address);
    EXPECT_TRUE(tab->navigationItem()->leftBarButtonItems().empty());
    EXPECT_EQ(tab->webview()->scrollView()->contentInset().bottom, 45);

    KLAuth::saveSession("1001", "tok-1001");
    ui.settle();
    EXPECT_EQ(tab->webUrl(), address + "?" + kWebTestSuffix);
    EXPECT_EQ(tab->webview()->pageURL(), address + "?" + kWebTestSuffix);
    KLAuth::logoutCompletion(nullptr);
    ui.settle();
    EXPECT_EQ(tab->webview()->pageURL(), address);

    // A tapped link opens a page of its own; the tab keeps its page.
    ASSERT_TRUE(tab->webview()->clickLink("活动"));
    ui.settle();
    auto opened = std::dynamic_pointer_cast<KLWebViewController>(navigation->topViewController());
    ASSERT_TRUE(opened);
    EXPECT_NE(opened, tab);
    EXPECT_EQ(opened->title(), "活动页");
    EXPECT_EQ(tab->webview()->pageURL(), address);
}

// A discovery tab that was never opened hears a login too: when it is first shown, its page is
// the signed one, and a logout before that leaves it unsigned again.
TEST_F(WebViewControllerTest, AnUnopenedDiscoveryTabIsSignedForALoginMadeMeanwhile) {
    const std::string address = KLServerConfig::WebHost() + "/app/discovery/";
    platform::scriptWebPage(address + "*", platform::ScriptedWebPage::loading(webTestPage("发现")));
    auto tab = std::dynamic_pointer_cast<KLStaticWebController>(
        UIStoryboard::storyboardWithName("WebView", nullptr)->instantiateViewControllerWithIdentifier("StaticWeb"));
    ASSERT_TRUE(tab);
    tab->setWebUrl(address);
    EXPECT_FALSE(tab->isViewLoaded());
    KLAuth::saveSession("1001", "tok-1001");
    EXPECT_FALSE(tab->isViewLoaded()) << "signed without loading its view";
    EXPECT_EQ(tab->webUrl(), address + "?" + kWebTestSuffix);
    navigation->setViewControllers({tab});
    ui.settle();
    EXPECT_EQ(tab->webview()->pageURL(), address + "?" + kWebTestSuffix);

    auto other = std::dynamic_pointer_cast<KLStaticWebController>(
        UIStoryboard::storyboardWithName("WebView", nullptr)->instantiateViewControllerWithIdentifier("StaticWeb"));
    other->setWebUrl(address);
    EXPECT_EQ(other->webUrl(), address + "?" + kWebTestSuffix);
    KLAuth::logoutCompletion(nullptr);
    EXPECT_EQ(other->webUrl(), address);
}

TEST_F(WebViewControllerTest, HttpsPagesLoadOnlyFromVerifiedServers) {
    auto authority = kelotest::TlsIdentity::certificateAuthority();
    kelotest::HttpPeer good(kelotest::TlsIdentity::signedBy(authority));
    good.route("GET", "/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(webTestPage("安全页"), "text/html; charset=utf-8");
    });
    good.start();
    kelotest::HttpPeer bad(kelotest::TlsIdentity::selfSigned());
    bad.route("GET", "/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(webTestPage("冒充页"), "text/html; charset=utf-8");
    });
    bad.start();
    platform::setAdditionalTrustedCertificates(authority.certificatePEM());

    auto page = openPage(bad.url("/page"));
    ASSERT_TRUE(runUntil([&] { return page->title() == kKLWebDefaultTitle; }));
    ui.settle();
    EXPECT_EQ(page->title(), kKLWebDefaultTitle);
    EXPECT_FALSE(page->hasAuth());
    EXPECT_EQ(page->webview()->pageURL(), "");
    EXPECT_EQ(bad.requestCount(), 0u);
    navigation->popToRootViewControllerAnimated(false);

    page = openPage(good.url("/page"));
    ASSERT_TRUE(runUntil([&] { return page->title() == "安全页"; }));
    EXPECT_TRUE(page->hasAuth());
    EXPECT_EQ(page->webview()->pageURL(), good.url("/page"));
    platform::setAdditionalTrustedCertificates({});
}

}  // namespace
