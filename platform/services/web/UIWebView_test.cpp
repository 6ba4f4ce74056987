#include "platform/services/web/UIWebView.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/services/web/WebReference.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/Sandbox.h"
#include "tests/support/TestImages.h"
#include "tests/support/TlsIdentity.h"
#include "tests/support/UIKitTest.h"

namespace {

// Records what the web view tells and answers its questions from a rule.
class WebRecorder : public NSObject, public UIWebViewDelegate {
public:
    std::vector<std::string> events;
    std::function<bool(const std::string& url, UIWebViewNavigationType type)> allow;
    long lastErrorCode = 0;

    std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(const std::shared_ptr<UIWebView>&,
                                                                        const NSURLRequestPtr& request,
                                                                        UIWebViewNavigationType type) override {
        const std::string url = request->URL()->absoluteString();
        events.push_back("should " + std::to_string(type) + " " + url);
        return allow ? allow(url, type) : true;
    }
    void webViewDidStartLoad(const std::shared_ptr<UIWebView>&) override { events.push_back("start"); }
    void webViewDidFinishLoad(const std::shared_ptr<UIWebView>& web) override {
        events.push_back("finish " + web->stringByEvaluatingJavaScriptFromString("document.title"));
    }
    void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>&, const NSErrorPtr& error) override {
        lastErrorCode = error->code();
        events.push_back("fail " + std::to_string(error->code()));
    }
};

std::string pageWithTitle(const std::string& title, const std::string& body = {}) {
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

class WebViewTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        web = addView<UIWebView>(window->bounds());
        recorder = std::make_shared<WebRecorder>();
        web->setDelegate(recorder);
    }
    void TearDown() override {
        platform::clearScriptedWebPages();
        web.reset();
        UIKitTest::TearDown();
    }
    void load(const std::string& url) {
        web->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(url)));
        runUntilIdle();
    }

    std::shared_ptr<UIWebView> web;
    std::shared_ptr<WebRecorder> recorder;
};

TEST_F(WebViewTest, DelegateHearsEachLoadInOrder) {
    platform::scriptWebPage("http://pages.test/a", platform::ScriptedWebPage::loading(pageWithTitle("甲页")));
    platform::ScriptedWebPage broken;
    broken.outcome = platform::ScriptedWebPage::Outcome::Fail;
    platform::scriptWebPage("http://pages.test/broken", broken);

    load("http://pages.test/a");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"should 5 http://pages.test/a", "start", "finish 甲页"}));
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->request()->URL()->absoluteString(), "http://pages.test/a");

    recorder->events.clear();
    load("http://pages.test/broken");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"should 5 http://pages.test/broken", "start", "fail -1004"}));
    // The page shown stays, and so does its history.
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "甲页");
    EXPECT_EQ(web->history(), std::vector<std::string>{"http://pages.test/a"});

    // A scheme no page is served by.
    recorder->events.clear();
    load("kelorusomi://menu?hide=0");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"should 5 kelorusomi://menu?hide=0", "start", "fail -1002"}));

    // A page that never answers stays loading.
    platform::ScriptedWebPage never;
    never.outcome = platform::ScriptedWebPage::Outcome::Never;
    platform::scriptWebPage("http://pages.test/never", never);
    recorder->events.clear();
    load("http://pages.test/never");
    advance(120);
    EXPECT_TRUE(web->isLoading());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"should 5 http://pages.test/never", "start"}));
    EXPECT_TRUE(platform::busyServices().empty());
    web->stopLoading();
    EXPECT_FALSE(web->isLoading());
}

TEST_F(WebViewTest, ARefusedNavigationLoadsNothing) {
    platform::scriptWebPage("http://pages.test/*", platform::ScriptedWebPage::loading(pageWithTitle("任意", "<a href=\"/next\">下一页</a>")));
    load("http://pages.test/first");
    recorder->allow = [](const std::string& url, UIWebViewNavigationType) { return url.find("next") == std::string::npos; };
    recorder->events.clear();
    EXPECT_TRUE(web->clickLink("下一页"));
    runUntilIdle();
    EXPECT_EQ(recorder->events, std::vector<std::string>{"should 0 http://pages.test/next"});
    EXPECT_EQ(web->history(), std::vector<std::string>{"http://pages.test/first"});
    EXPECT_EQ(web->pageURL(), "http://pages.test/first");
    EXPECT_FALSE(web->canGoBack());
    EXPECT_FALSE(web->clickLink("没有的链接"));
}

TEST_F(WebViewTest, BackAndForwardWalkTheHistory) {
    platform::scriptWebPage("http://pages.test/a", platform::ScriptedWebPage::loading(pageWithTitle("A", "<a href=\"b\">to b</a>")));
    platform::scriptWebPage("http://pages.test/b", platform::ScriptedWebPage::loading(pageWithTitle("B", "<a href=\"http://pages.test/c\">to c</a>")));
    platform::scriptWebPage("http://pages.test/c", platform::ScriptedWebPage::loading(pageWithTitle("C")));
    load("http://pages.test/a");
    web->clickLink("to b");
    runUntilIdle();
    EXPECT_TRUE(web->canGoBack());
    EXPECT_FALSE(web->canGoForward());

    recorder->events.clear();
    web->goBack();
    runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"should 2 http://pages.test/a", "start", "finish A"}));
    EXPECT_FALSE(web->canGoBack());
    EXPECT_TRUE(web->canGoForward());
    web->goForward();
    runUntilIdle();
    EXPECT_EQ(web->pageURL(), "http://pages.test/b");

    // A reload keeps the history; a new page after going back drops the forward entries.
    web->reload();
    runUntilIdle();
    EXPECT_EQ(web->history(), (std::vector<std::string>{"http://pages.test/a", "http://pages.test/b"}));
    web->goBack();
    runUntilIdle();
    load("http://pages.test/c");
    EXPECT_EQ(web->history(), (std::vector<std::string>{"http://pages.test/a", "http://pages.test/c"}));
    EXPECT_FALSE(web->canGoForward());
}

TEST_F(WebViewTest, ScriptsAreAnsweredFromThePage) {
    const std::string html = R"(<html><head><title>分享 &amp; 活动</title>
        <meta name="kelo-script-answer" data-script="appGetImg();" content="aGVsbG8=">
        </head><body><img src="/img/first.png"><img src="second.png">
        <a href="http://example.test/x">other</a><a href="http://n/eyJ0IjoiYSJ9">share</a></body></html>)";
    platform::scriptWebPage("http://pages.test/p/share?x=1", platform::ScriptedWebPage::loading(html));
    NSUserDefaults::standardUserDefaults()->setObject(Value("KeloTestAgent/1"), "UserAgent");
    load("http://pages.test/p/share?x=1");
    const std::pair<std::string, std::string> cases[] = {
        {"document.title", "分享 & 活动"},
        {"window.location.href", "http://pages.test/p/share?x=1"},
        {"navigator.userAgent", "KeloTestAgent/1"},
        {kWebScriptFirstImageSource, "http://pages.test/img/first.png"},
        {kWebScriptFirstLinkToHostN, "/eyJ0IjoiYSJ9"},
        {"appGetImg();", "aGVsbG8="},
        {"appGetImg('7');", ""},
        {"alert(1)", ""},
    };
    for (const auto& [script, answer] : cases) {
        SCOPED_TRACE(script);
        EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString(script), answer);
    }
    platform::scriptWebPage("http://pages.test/plain", platform::ScriptedWebPage::loading(pageWithTitle("无图")));
    load("http://pages.test/plain");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString(kWebScriptFirstImageSource), "");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString(kWebScriptFirstLinkToHostN), "");
}

TEST_F(WebViewTest, DeclaredAfterLoadNavigationsAskTheDelegate) {
    const std::string html = pageWithTitle("发现") + R"(<meta name="kelo-after-load" content="kelorusomi://menu?hide=0">)";
    platform::scriptWebPage("http://pages.test/discovery/", platform::ScriptedWebPage::loading(html));
    recorder->allow = [](const std::string& url, UIWebViewNavigationType) { return url.rfind("http", 0) == 0; };
    load("http://pages.test/discovery/");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"should 5 http://pages.test/discovery/", "start", "finish 发现",
                                                          "should 5 kelorusomi://menu?hide=0"}));
    EXPECT_EQ(web->pageURL(), "http://pages.test/discovery/");
}

TEST_F(WebViewTest, PagesComeOverHttpAndABadCertificateFails) {
    kelotest::HttpPeer peer;
    peer.route("GET", "/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(pageWithTitle("真实页面", "<p>正文</p><a href=\"/page\">再来</a>"), "text/html; charset=utf-8");
    });
    peer.route("GET", "/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/page"); });
    peer.start();
    web->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(peer.url("/moved"))));
    EXPECT_EQ(platform::busyServices(), std::vector<std::string>{"web"});
    EXPECT_EQ(platform::busyOnRealIO(), std::vector<std::string>{"web"}) << "the page comes in real time";
    ASSERT_TRUE(runUntil([&] { return !web->isLoading(); }));
    EXPECT_EQ(recorder->events.back(), "finish 真实页面");
    EXPECT_EQ(web->pageURL(), peer.url("/page"));
    EXPECT_TRUE(platform::busyServices().empty());
    ASSERT_FALSE(peer.requests().empty());
    EXPECT_EQ(peer.requests().back().header("User-Agent"), platform::webUserAgent());

    auto identity = kelotest::TlsIdentity::selfSigned();
    kelotest::HttpPeer tls(identity);
    tls.route("GET", "/page", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/html"); });
    tls.start();
    web->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(tls.url("/page"))));
    ASSERT_TRUE(runUntil([&] { return !web->isLoading(); }));
    EXPECT_EQ(recorder->lastErrorCode, NSURLErrorServerCertificateUntrusted);
    EXPECT_EQ(tls.requestCount(), 0u);
    EXPECT_EQ(web->pageURL(), peer.url("/page"));
}

// A page a scripted transport answers later on the clock keeps the web view busy, but not on
// real I/O: the clock has to move for it to come.
TEST_F(WebViewTest, APageAnsweredOnTheClockIsNoRealIO) {
    auto transport = platform::ScriptedTransport::shared();
    transport->install();
    transport->on("GET", "http://pages.test/later").reply(200, pageWithTitle("稍后")).after(2);
    load("http://pages.test/later");
    EXPECT_EQ(platform::busyServices(), std::vector<std::string>{"web"});
    EXPECT_TRUE(platform::busyOnRealIO().empty());
    advance(2);
    EXPECT_EQ(recorder->events.back(), "finish 稍后");
    EXPECT_TRUE(platform::busyServices().empty());
    transport->reset();
}

TEST_F(WebViewTest, DriverClicksLinksOfTheWebViewOnTop) {
    platform::scriptWebPage("http://pages.test/list", platform::ScriptedWebPage::loading(pageWithTitle("列表", "<a href=\"/item?id=1\">第一项</a>")));
    platform::scriptWebPage("http://pages.test/item?id=1", platform::ScriptedWebPage::loading(pageWithTitle("第一项")));
    load("http://pages.test/list");
    EXPECT_FALSE(platform::runDriverCommand("web.click", {"第二项"}).error == nullptr);
    auto result = platform::runDriverCommand("web.click", {"第一项"});
    EXPECT_EQ(result.error, nullptr);
    runUntilIdle();
    EXPECT_EQ(web->pageURL(), "http://pages.test/item?id=1");
    EXPECT_EQ(platform::runDriverCommand("web.go", {"/list"}).error, nullptr);
    runUntilIdle();
    EXPECT_EQ(web->pageURL(), "http://pages.test/list");
    EXPECT_EQ(recorder->events[recorder->events.size() - 3], "should 5 http://pages.test/list");

    // A tap on the link's box is a click.
    commit();
    auto links = web->links();
    ASSERT_EQ(links.size(), 1u);
    fingers.tap(web->scrollView()->convertPointToView(CGPointMake(CGRectGetMidX(links[0].frame), CGRectGetMidY(links[0].frame)), static_cast<const UIView*>(nullptr)));
    runUntilIdle();
    EXPECT_EQ(web->pageURL(), "http://pages.test/item?id=1");
    EXPECT_EQ(recorder->events[recorder->events.size() - 3], "should 0 http://pages.test/item?id=1");
}

TEST_F(WebViewTest, AFailedLoadShowsTheErrorPageWhoseLinkTriesAgain) {
    platform::ScriptedWebPage broken;
    broken.outcome = platform::ScriptedWebPage::Outcome::Fail;
    platform::scriptWebPage("http://pages.test/broken", broken);
    load("http://pages.test/broken");
    ASSERT_TRUE(web->showsErrorPage());
    std::vector<std::string> texts;
    for (const auto& t : web->shownDocument()->texts()) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"无法打开网页", "未能连接到服务器。", "pages.test", "重新加载"}));
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "") << "scripts see no page";
    EXPECT_TRUE(web->history().empty());

    // The server is back: the retry is a reload of the same address, and a new history entry.
    platform::scriptWebPage("http://pages.test/broken", platform::ScriptedWebPage::loading(pageWithTitle("好了")));
    recorder->events.clear();
    commit();
    auto links = web->links();
    ASSERT_EQ(links.size(), 1u);
    fingers.tap(web->scrollView()->convertPointToView(CGPointMake(CGRectGetMidX(links[0].frame), CGRectGetMidY(links[0].frame)),
                                                      static_cast<const UIView*>(nullptr)));
    runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"should 3 http://pages.test/broken", "start", "finish 好了"}));
    EXPECT_FALSE(web->showsErrorPage());
    EXPECT_EQ(web->history(), std::vector<std::string>{"http://pages.test/broken"});

    // Pages that cannot be had: schemes no page comes from, and a page over the bound.
    platform::scriptWebPage("http://pages.test/huge", platform::ScriptedWebPage::loading(std::string(platform::kWebPageMaximumLength + 1, ' ')));
    const std::pair<std::string, long> refused[] = {
        {"file:///etc/passwd", NSURLErrorUnsupportedURL},
        {"data:text/html,x", NSURLErrorUnsupportedURL},
        {"javascript:alert(1)", NSURLErrorUnsupportedURL},
        {"http://pages.test/huge", NSURLErrorDataLengthExceedsMaximum},
    };
    for (const auto& [address, code] : refused) {
        SCOPED_TRACE(address);
        recorder->lastErrorCode = 0;
        load(address);
        EXPECT_EQ(recorder->lastErrorCode, code);
        EXPECT_TRUE(web->showsErrorPage());
        EXPECT_EQ(web->pageURL(), "http://pages.test/broken") << "the page loaded stays";
    }
    platform::scriptWebPage("http://pages.test/fits", platform::ScriptedWebPage::loading(std::string(platform::kWebPageMaximumLength, ' ')));
    load("http://pages.test/fits");
    EXPECT_FALSE(web->showsErrorPage());
}

TEST_F(WebViewTest, ImagesArriveFromTheNetworkAndThePageIsDrawnAgain) {
    kelotest::HttpPeer peer;
    const NSData png = kelotest::transparentPNG(60, 40);
    // The picture is held back until the page has been drawn without it.
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    peer.route("GET", "/a.png", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(gate);
        opened.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
        res.set_content(std::string(reinterpret_cast<const char*>(png.bytes()), png.length()), "image/png");
    });
    peer.route("GET", "/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(pageWithTitle("图", R"(<img id="pic" src="/a.png"><img id="gone" src="/missing.png"><p id="after">下文</p>)"),
                        "text/html; charset=utf-8");
    });
    peer.route("GET", "/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not found", "text/plain");
    });
    peer.start();
    web->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(peer.url("/page"))));
    ASSERT_TRUE(runUntil([&] { return !web->isLoading(); }));
    // Drawn at once without the images.
    commit();
    const CGFloat before = web->document()->boxes("#after").front().origin.y;
    EXPECT_EQ(web->document()->boxes("#pic").front().size, CGSizeMake(0, 0));
    // Then again when they have come.
    {
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    ASSERT_TRUE(runUntil([&] { return platform::busyServices().empty(); }));
    runUntilIdle();
    EXPECT_EQ(web->document()->boxes("#pic").front().size, CGSizeMake(60, 40));
    EXPECT_EQ(web->document()->boxes("#gone").front().size, CGSizeMake(0, 0)) << "a failed image draws nothing";
    EXPECT_GT(web->document()->boxes("#after").front().origin.y, before);
    EXPECT_EQ(web->scrollView()->contentSize().height, web->document()->size().height);
    std::size_t imageRequests = 0;
    for (const auto& request : peer.requests()) imageRequests += request.path == "/a.png";
    // The same page again takes its image from the view's cache.
    web->reload();
    ASSERT_TRUE(runUntil([&] { return !web->isLoading() && platform::busyServices().empty(); }));
    EXPECT_EQ(web->document()->boxes("#pic").front().size, CGSizeMake(60, 40));
    std::size_t after = 0;
    for (const auto& request : peer.requests()) after += request.path == "/a.png";
    EXPECT_EQ(after, imageRequests);

    // A status of 400 and up without a page of the server's shows the error page; the load
    // still finished, as in a browser.
    recorder->events.clear();
    web->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(peer.url("/missing"))));
    ASSERT_TRUE(runUntil([&] { return !web->isLoading(); }));
    EXPECT_EQ(recorder->events.back(), "finish ");
    ASSERT_TRUE(web->showsErrorPage());
    EXPECT_EQ(web->shownDocument()->texts()[1].text, "服务器返回错误 404");
}

TEST_F(WebViewTest, ThePageFollowsTheViewsWidthAndItsScrolling) {
    std::string chinese;
    for (int i = 0; i < 100; ++i) chinese += "顺路拼车";
    platform::scriptWebPage("http://pages.test/long", platform::ScriptedWebPage::loading(pageWithTitle("长", "<p>" + chinese + "</p>")));
    load("http://pages.test/long");
    commit();
    const CGFloat wide = web->scrollView()->contentSize().height;
    EXPECT_EQ(web->scrollView()->contentSize().width, window->bounds().size.width);
    web->setFrame(CGRectMake(0, 0, 200, window->bounds().size.height));
    commit();
    EXPECT_EQ(web->scrollView()->contentSize().width, 200);
    EXPECT_GT(web->scrollView()->contentSize().height, wide) << "narrower, longer";
    web->scrollView()->setContentOffset(CGPointMake(0, 300));
    commit();
    auto page = web->scrollView()->subviews().front();
    EXPECT_EQ(page->frame(), CGRectMake(0, 300, 200, window->bounds().size.height)) << "the drawn part follows";
}

TEST(WebReference, ResolvesAgainstThePageAddress) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"http://h.test/a/b?q=1#f", "c", "http://h.test/a/c"},
        {"http://h.test/a/b", "/root", "http://h.test/root"},
        {"http://h.test:9022/a/", "x.png", "http://h.test:9022/a/x.png"},
        {"http://h.test", "x", "http://h.test/x"},
        {"https://h.test/a", "//cdn.test/i.png", "https://cdn.test/i.png"},
        {"http://h.test/a?b=1", "?c=2", "http://h.test/a?c=2"},
        {"http://h.test/a?b=1#x", "#y", "http://h.test/a?b=1#y"},
        {"http://h.test/a", "kelorusomi://home", "kelorusomi://home"},
        {"http://h.test/a", "tel:10086", "tel:10086"},
    };
    for (const auto& [base, reference, resolved] : cases) {
        SCOPED_TRACE(std::string(base) + " + " + reference);
        EXPECT_EQ(platform::resolveWebReference(base, reference), resolved);
    }
}

}  // namespace
