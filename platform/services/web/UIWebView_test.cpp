/*
 * Exercises UIWebView end to end: loading, delegate callbacks, history, page scripts, click
 * handling, layout, images and error pages. Most tests register pages in a shared table of
 * scripted pages, start a load, let the run loop go idle, and then compare the delegate's recorded
 * events, the view's history and address, and the answers of scripts evaluated in the page. The
 * fixture builds a view and a recorder for each test and clears the scripted pages afterwards, so
 * one test's pages cannot answer another's loads. Tests about real networking serve their pages
 * from a local HTTP peer instead, where completion comes in real time and has to be polled for.
 * The last test checks reference resolution alone, without a view.
 */
#include "platform/services/web/UIWebView.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/logging/CaptureLogger.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/NSRunLoop.h"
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
    // One string per callback, in the order they came: "should TYPE URL", "start", "finish TITLE"
    // or "fail CODE". Comparing the whole vector therefore checks the order and also that nothing
    // else was heard. Tests clear it between steps to look at one load at a time.
    std::vector<std::string> events;
    // An empty function allows every navigation. The rule is asked after the event is recorded, so
    // a refused navigation still appears in events, just with no "start" behind it.
    std::function<bool(const std::string& url, UIWebViewNavigationType type)> allow;
    // Keeps the code of the latest failure and is not reset by a successful load, so a test that
    // loops over failures has to zero it itself.
    long lastErrorCode = 0;

    // The type is written as its number, and the expected strings rely on UIKit's values: 0 for a
    // clicked link, 2 for back or forward, 3 for a reload, 5 for anything else, such as
    // loadRequest or a script's change of location.
    std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(const std::shared_ptr<UIWebView>&,
                                                                        const NSURLRequestPtr& request,
                                                                        UIWebViewNavigationType type) override {
        const std::string url = request->URL()->absoluteString();
        events.push_back("should " + std::to_string(type) + " " + url);
        return allow ? allow(url, type) : true;
    }
    void webViewDidStartLoad(const std::shared_ptr<UIWebView>&) override { events.push_back("start"); }
    // The title is read by running a script in the page, so a "finish" event also shows that the
    // page can already be scripted at this moment and that titles set by its own scripts during
    // the load are in place. With the error page on show the title is empty and the event is
    // "finish " with a trailing space.
    void webViewDidFinishLoad(const std::shared_ptr<UIWebView>& web) override {
        events.push_back("finish " + web->stringByEvaluatingJavaScriptFromString("document.title"));
    }
    void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>&, const NSErrorPtr& error) override {
        lastErrorCode = error->code();
        events.push_back("fail " + std::to_string(error->code()));
    }
};

// Both parts are pasted in unescaped: the body may carry markup, styles and scripts, and a title
// containing special characters has to be written with entities by the caller.
std::string pageWithTitle(const std::string& title, const std::string& body = {}) {
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

class WebViewTest : public kelotest::UIKitTest {
protected:
    // The base class goes first because the window the view is placed in comes from it.
    void SetUp() override {
        UIKitTest::SetUp();
        web = addView<UIWebView>(window->bounds());
        recorder = std::make_shared<WebRecorder>();
        web->setDelegate(recorder);
    }
    // Undoes SetUp in reverse: the view is let go before the base class takes its part down. A
    // test may already have reset the view itself, which makes the reset here a no-op.
    void TearDown() override {
        platform::clearScriptedWebPages();
        web.reset();
        UIKitTest::TearDown();
    }
    // Returns when the run loop is idle. For a scripted page that answers at once, the load has
    // ended by then, including navigations the page's scripts asked for on the way. A page that
    // never answers, or answers later on the clock, is still loading on return. Tests against an
    // HttpPeer do not use this; they start the request themselves and poll with runUntil.
    void load(const std::string& url) {
        web->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(url)));
        runUntilIdle();
    }

    std::shared_ptr<UIWebView> web;
    std::shared_ptr<WebRecorder> recorder;
};

// Takes one view through four outcomes in turn: a page that loads, one that fails, a scheme
// without pages, and a page that stays silent. The same view is kept throughout, so each step also
// shows what the earlier page left behind.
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
    // A scripted Fail outcome is reported as -1004, which is NSURLErrorCannotConnectToHost.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"should 5 http://pages.test/broken", "start", "fail -1004"}));
    // The page shown stays, and so does its history.
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "甲页");
    EXPECT_EQ(web->history(), std::vector<std::string>{"http://pages.test/a"});

    // A scheme no page is served by.
    recorder->events.clear();
    load("kelorusomi://menu?hide=0");
    // The code is NSURLErrorUnsupportedURL. The delegate is asked before the scheme is found to be
    // unusable, so an app that uses such addresses as commands gets to see them, and has to refuse
    // them there to avoid the failure.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"should 5 kelorusomi://menu?hide=0", "start", "fail -1002"}));

    // A page that never answers stays loading.
    platform::ScriptedWebPage never;
    never.outcome = platform::ScriptedWebPage::Outcome::Never;
    platform::scriptWebPage("http://pages.test/never", never);
    recorder->events.clear();
    load("http://pages.test/never");
    // Two minutes pass on the test's clock, which shows that the view does not give up by a
    // timeout of its own within that time.
    advance(120);
    EXPECT_TRUE(web->isLoading());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"should 5 http://pages.test/never", "start"}));
    // A load that will never be answered does not count as busy work; otherwise whoever waits for
    // the busy services to empty would wait forever.
    EXPECT_TRUE(platform::busyServices().empty());
    web->stopLoading();
    EXPECT_FALSE(web->isLoading());
}

TEST_F(WebViewTest, ARefusedNavigationLoadsNothing) {
    // The star matches any rest of the address, so both the first page and the link's target could
    // be loaded. That the target is not loaded is then the delegate's doing and not a missing
    // page.
    platform::scriptWebPage("http://pages.test/*", platform::ScriptedWebPage::loading(pageWithTitle("任意", "<a href=\"/next\">下一页</a>")));
    load("http://pages.test/first");
    recorder->allow = [](const std::string& url, UIWebViewNavigationType) { return url.find("next") == std::string::npos; };
    recorder->events.clear();
    // True means that a link with this text was found and clicked, not that it was followed. The
    // last expectation of this test is the counterpart: a text no link has gives false.
    EXPECT_TRUE(web->clickLink("下一页"));
    runUntilIdle();
    // A refusal is silent: the question is the last thing the delegate hears, with neither a start
    // nor a failure after it.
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
    // Going back loads the page anew, so the delegate hears the full sequence with type 2 instead
    // of being handed a kept copy in silence.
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
    // The history is a, b with b current. Going back makes a current without removing b; loading c
    // from there cuts off what lies ahead and appends, which gives a, c and nothing to go forward
    // to.
    web->goBack();
    runUntilIdle();
    load("http://pages.test/c");
    EXPECT_EQ(web->history(), (std::vector<std::string>{"http://pages.test/a", "http://pages.test/c"}));
    EXPECT_FALSE(web->canGoForward());
}

// The scripts the app evaluates in its pages, as it writes them.
constexpr const char* kFirstLinkToHostN =
    "var alllink=document.getElementsByTagName('a');var herf;for(var i=0;i < alllink.length;i ++){ var lk = "
    "alllink[i];if(lk.hostname=='n'){herf = lk.pathname;break;}}herf";
// The answer of a script is the value of its last expression, here img.src. On a page without
// pictures img is undefined, reading src from it throws, and the answer is an empty string.
constexpr const char* kFirstImageSource = "var img = document.getElementsByTagName('img')[0];img.src";

// Runs a table of scripts against three pages: one with fixed markup, one whose script computes
// its answers, and one that has none of the things asked for. The empty answers matter as much as
// the others, since they are how a caller learns that something is not there.
TEST_F(WebViewTest, TheAppsScriptTextsAreEvaluatedInThePage) {
    // A page as the operator writes them: share link, pictures, and its own appGetImg.
    const std::string sharePage = R"(<html><head><title>分享 &amp; 活动</title></head><body>
        <img src="/img/first.png"><img src="second.png">
        <a href="http://example.test/x">other</a><a href="http://n/eyJ0IjoiYSJ9">share</a>
        <script>function appGetImg() { return 'aGVsbG8='; }</script></body></html>)";
    // A page whose script builds its answers: the share link's path comes from a variable.
    const std::string builtPage = R"(<html><head><title>动态</title><script>
        var payload = 'eyJ0IjoiYiJ9';
        function appGetImg() { return payload.split('').reverse().join(''); }
        </script></head><body><a id="s" href="/local">本站</a><a href="HTTP://N/eyJ0IjoiYiJ9?x=1">分享</a></body></html>)";
    platform::scriptWebPage("http://pages.test/p/share?x=1", platform::ScriptedWebPage::loading(sharePage));
    platform::scriptWebPage("http://pages.test/built", platform::ScriptedWebPage::loading(builtPage));
    platform::scriptWebPage("http://pages.test/plain", platform::ScriptedWebPage::loading(pageWithTitle("无图")));
    // The agent that scripts see comes from this default. It is set before the first load, and
    // both the loaded page and a view that never loaded anything report it below.
    NSUserDefaults::standardUserDefaults()->setObject(Value("KeloTestAgent/1"), "UserAgent");
    struct Case {
        const char* page;
        std::string script;
        std::string answer;
    };
    const Case cases[] = {
        {"http://pages.test/p/share?x=1", "document.title", "分享 & 活动"},
        {"http://pages.test/p/share?x=1", "window.location.href", "http://pages.test/p/share?x=1"},
        {"http://pages.test/p/share?x=1", "navigator.userAgent", "KeloTestAgent/1"},
        {"http://pages.test/p/share?x=1", kFirstImageSource, "http://pages.test/img/first.png"},
        {"http://pages.test/p/share?x=1", kFirstLinkToHostN, "/eyJ0IjoiYSJ9"},
        {"http://pages.test/p/share?x=1", "appGetImg();", "aGVsbG8="},
        {"http://pages.test/p/share?x=1", "alert(1)", ""},
        {"http://pages.test/p/share?x=1", "document.title = 'x'; missing.field", ""},
        {"http://pages.test/built", kFirstLinkToHostN, "/eyJ0IjoiYiJ9"},
        {"http://pages.test/built", "appGetImg();", "9JiYiojI0Jye"},
        {"http://pages.test/built", kFirstImageSource, ""},
        {"http://pages.test/built", "document.getElementById('s').href", "http://pages.test/local"},
        {"http://pages.test/plain", kFirstImageSource, ""},
        {"http://pages.test/plain", kFirstLinkToHostN, ""},
        {"http://pages.test/plain", "appGetImg();", ""},
        {"http://pages.test/plain", "document.title", "无图"},
    };
    std::string loaded;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.script);
        // Loads only when the page differs from the previous row's, so rows for the same page must
        // stay next to each other and share one script context, including whatever an earlier row
        // changed in it.
        if (loaded != c.page) load(loaded = c.page);
        EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString(c.script), c.answer);
    }
    // Before any page: an empty one, with the agent.
    auto fresh = addView<UIWebView>(window->bounds());
    EXPECT_EQ(fresh->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), "KeloTestAgent/1");
    // Joining the two checks both at once: the title has to be empty and the address about:blank
    // for the result to be exactly "about:blank".
    EXPECT_EQ(fresh->stringByEvaluatingJavaScriptFromString("document.title + document.URL"), "about:blank");
}

TEST_F(WebViewTest, NavigationsAPageScriptMakesAskTheDelegate) {
    const std::string html = pageWithTitle("发现", R"(<script>window.location.href = "kelorusomi://menu?hide=0";</script>)");
    platform::scriptWebPage("http://pages.test/discovery/", platform::ScriptedWebPage::loading(html));
    // The star also matches the discovery address, yet the exact entry answers it: the finish
    // event below carries 发现 and not 其他.
    platform::scriptWebPage("http://pages.test/*", platform::ScriptedWebPage::loading(pageWithTitle("其他")));
    // Finding "http" at position 0 is a prefix test, so the kelorusomi: and javascript: addresses
    // in this test are refused while ordinary pages go through.
    recorder->allow = [](const std::string& url, UIWebViewNavigationType) { return url.rfind("http", 0) == 0; };
    load("http://pages.test/discovery/");
    // The script sets the location while the page is loading, but the question comes only after
    // the page's finish. Being refused, it leads to no start, and the discovery page stays.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"should 5 http://pages.test/discovery/", "start", "finish 发现",
                                                          "should 5 kelorusomi://menu?hide=0"}));
    EXPECT_EQ(web->pageURL(), "http://pages.test/discovery/");

    // Each way a script goes somewhere, and what the history keeps.
    struct Case {
        const char* script;
        std::string asked;  // what the delegate hears
        std::vector<std::string> history;
    };
    const std::string start = "http://pages.test/start";
    const Case cases[] = {
        {"location.href = 'a'", "should 5 http://pages.test/a", {start, "http://pages.test/a"}},
        {"window.location = '/b?q=1'", "should 5 http://pages.test/b?q=1", {start, "http://pages.test/b?q=1"}},
        {"document.location = 'c'", "should 5 http://pages.test/c", {start, "http://pages.test/c"}},
        {"location.assign('d')", "should 5 http://pages.test/d", {start, "http://pages.test/d"}},
        {"location.replace('e')", "should 5 http://pages.test/e", {"http://pages.test/e"}},
        {"location.reload()", "should 3 http://pages.test/start", {start}},
        {"location.href = 'javascript:document.title=1'", "should 5 javascript:document.title=1", {start}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Each row gets a view of its own, so that its history begins with just the start page and
        // the expected lists do not depend on the order of the rows. The recorder is shared, which
        // is why its events are cleared after the start page has loaded.
        web.reset();
        web = addView<UIWebView>(window->bounds());
        web->setDelegate(recorder);
        load(start);
        recorder->events.clear();
        web->stringByEvaluatingJavaScriptFromString(c.script);
        // Evaluating the script must not navigate from within the call: the script is still
        // running in the page that the navigation would replace.
        EXPECT_TRUE(recorder->events.empty()) << "the navigation comes on the next turn";
        runUntilIdle();
        ASSERT_FALSE(recorder->events.empty());
        // Only the first event is compared, since rows whose navigation is allowed also record a
        // start and a finish after it.
        EXPECT_EQ(recorder->events.front(), c.asked);
        EXPECT_EQ(web->history(), c.history);
    }
    // A javascript: location the delegate lets through still runs nothing.
    recorder->allow = nullptr;
    // Works on the view left by the last row, which still shows the start page titled 其他. If the
    // address were run as a script the title would become x; instead the load fails as an
    // unsupported URL and the title stays.
    web->stringByEvaluatingJavaScriptFromString("location.href = \"javascript:document.getElementsByTagName('title')[0].textContent='x'\"");
    runUntilIdle();
    EXPECT_EQ(recorder->lastErrorCode, NSURLErrorUnsupportedURL);
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "其他");
}

// Checks, for each way a page can attach a click handler, which handlers run, in which order, and
// whether the link is followed afterwards. Whether it is followed depends on a handler having
// cancelled the default action, not on handlers having run at all.
TEST_F(WebViewTest, ClickHandlersRunAndCanKeepALinkFromNavigating) {
    platform::scriptWebPage("http://pages.test/next", platform::ScriptedWebPage::loading(pageWithTitle("下一页")));
    struct Case {
        const char* name;
        std::string body;
        bool navigates;
        std::string clicked;  // what the handlers recorded, in order
    };
    // A click goes to the link first and then up through its ancestors to the document and the
    // window. Returning false from an onclick, or calling preventDefault anywhere on that way,
    // keeps the page. Stopping the propagation does not: in that row the parent's "return false"
    // is never reached, so the link is followed. In the window row the window's listener was added
    // first but still runs after the document's, because position on the way up decides, not the
    // time of registration. An exception in one handler is contained, and the next one still gets
    // to cancel.
    const Case cases[] = {
        {"no handler", R"x(<a href="/next">去</a>)x", true, ""},
        {"onclick attribute returns false", R"x(<a href="/next" onclick="clicked.push('attr'); return false;">去</a>)x", false, "attr"},
        {"onclick attribute returns nothing", R"x(<a href="/next" onclick="clicked.push('attr')">去</a>)x", true, "attr"},
        {"onclick property returns false",
         R"x(<a id="l" href="/next">去</a><script>document.getElementById('l').onclick = function (e) { clicked.push(e.type + ' ' + this.id); return false; };</script>)x",
         false, "click l"},
        {"listener prevents the default",
         R"x(<a id="l" href="/next">去</a><script>document.getElementById('l').addEventListener('click', function (e) { clicked.push(e.target.tagName); e.preventDefault(); });</script>)x",
         false, "A"},
        {"a parent's listener prevents it",
         R"x(<div id="box"><a href="/next">去</a></div><script>document.querySelector('#box').addEventListener('click', function (e) { clicked.push('box ' + e.target.tagName + ' ' + e.currentTarget.id); e.preventDefault(); });</script>)x",
         false, "box A box"},
        {"propagation stopped below the parent",
         R"x(<div onclick="clicked.push('div'); return false;"><a id="l" href="/next">去</a></div><script>document.getElementById('l').addEventListener('click', function (e) { clicked.push('a'); e.stopPropagation(); });</script>)x",
         true, "a"},
        {"the window hears it after the document",
         R"x(<a id="l" href="/next">去</a><script>addEventListener('click', function (e) { clicked.push('window ' + e.currentTarget.document.title); e.preventDefault(); }); document.addEventListener('click', function () { clicked.push('doc'); });</script>)x",
         false, "doc|window 链接"},
        {"document hears it last",
         R"x(<a id="l" href="/next" onclick="clicked.push('a')">去</a><script>document.addEventListener('click', function (e) { clicked.push('doc ' + e.target.id); e.preventDefault(); });</script>)x",
         false, "a|doc l"},
        {"a listener removed again",
         R"x(<a id="l" href="/next">去</a><script>function stop(e) { clicked.push('stop'); e.preventDefault(); } var l = document.getElementById('l'); l.addEventListener('click', stop); l.removeEventListener('click', stop);</script>)x",
         true, ""},
        {"a throwing handler does not stop the others",
         R"x(<a id="l" href="/next" onclick="clicked.push('second'); return false;">去</a><script>document.getElementById('l').addEventListener('click', function () { clicked.push('first'); throw new Error('x'); });</script>)x",
         false, "first|second"},
    };
    // Each row runs twice, once through clickLink and once with a finger, since both ways have to
    // reach the same handlers with the same result.
    for (const bool tapped : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (tapped ? " (tapped)" : " (clicked)"));
            // The script that declares the array is put ahead of the row's body, so that it exists
            // before any handler or script of the row pushes to it.
            const std::string page = pageWithTitle("链接", "<script>var clicked = [];</script>" + c.body);
            // Registering the same address again replaces its page, so one address serves for all
            // rows.
            platform::scriptWebPage("http://pages.test/links", platform::ScriptedWebPage::loading(page));
            load("http://pages.test/links");
            if (tapped) {
                commit();
                auto links = web->links();
                ASSERT_EQ(links.size(), 1u);
                // A link's frame is in the coordinates of the page inside the scroll view.
                // Converting to a null view gives window coordinates, as in UIKit, and those are
                // what the finger needs.
                fingers.tap(web->scrollView()->convertPointToView(CGPointMake(CGRectGetMidX(links[0].frame), CGRectGetMidY(links[0].frame)),
                                                                  static_cast<const UIView*>(nullptr)));
            } else {
                ASSERT_TRUE(web->clickLink("去"));
            }
            // Read before the run loop turns: the handlers have already run by now, but a
            // navigation that goes ahead replaces the page, and the array would be gone with it.
            EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("clicked.join('|')"), c.clicked);
            runUntilIdle();
            EXPECT_EQ(web->pageURL(), c.navigates ? "http://pages.test/next" : "http://pages.test/links");
        }
    }
}

// Pages as a new page is written: handlers inline in the markup, no script element at all.
TEST_F(WebViewTest, InlineHandlerAttributesRunWithoutAScriptElement) {
    platform::scriptWebPage("http://pages.test/next", platform::ScriptedWebPage::loading(pageWithTitle("下一页")));
    struct Case {
        const char* name;
        std::string html;
        bool navigates;
        std::string marked;  // what the handlers left in the title
    };
    // With no script element there is no array to record into, so the handlers leave their mark in
    // the title. Inside an attribute both "event" and "this" are available, and the attribute's
    // name may be written in capitals, as HTML allows. The broken attribute contains "return
    // false" but does not parse as a function body, so no part of it runs and the link is followed
    // with the title unchanged.
    const Case cases[] = {
        {"return false keeps the link",
         pageWithTitle("链接", R"x(<a href="/next" onclick="document.title = event.type + ' ' + this.tagName; return false;">去</a>)x"),
         false, "click A"},
        {"a handler without return false lets it go",
         pageWithTitle("链接", R"x(<a href="/next" ONCLICK="document.title = 'ran'">去</a>)x"), true, "ran"},
        {"preventDefault in the attribute",
         pageWithTitle("链接", R"x(<a href="/next" onclick="event.preventDefault()">去</a>)x"), false, "链接"},
        {"an ancestor's attribute hears it as it bubbles",
         pageWithTitle("链接", R"x(<div onclick="document.title = event.target.tagName + ' ' + this.tagName; return false"><a href="/next">去</a></div>)x"),
         false, "A DIV"},
        {"the body's attribute",
         R"x(<html><head><title>链接</title></head><body onclick="document.title = 'body'; return false;"><p><a href="/next">去</a></p></body></html>)x",
         false, "body"},
        {"a broken attribute does nothing",
         pageWithTitle("链接", R"x(<a href="/next" onclick="return false; }{">去</a>)x"), true, "链接"},
    };
    // The same click arrives by a finger, by the driver's web.click command, and by a direct call.
    // Each has to run the inline handlers, including on a page that has no script element which
    // would call for a script context by itself.
    enum class Way { Tap, Driver, Click };
    for (const Way way : {Way::Tap, Way::Driver, Way::Click}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (way == Way::Tap ? " (tapped)" : way == Way::Driver ? " (web.click)" : " (clicked)"));
            platform::scriptWebPage("http://pages.test/links", platform::ScriptedWebPage::loading(c.html));
            load("http://pages.test/links");
            commit();
            if (way == Way::Tap) {
                auto links = web->links();
                ASSERT_EQ(links.size(), 1u);
                fingers.tap(web->scrollView()->convertPointToView(CGPointMake(CGRectGetMidX(links[0].frame), CGRectGetMidY(links[0].frame)),
                                                                  static_cast<const UIView*>(nullptr)));
            } else if (way == Way::Driver) {
                ASSERT_EQ(platform::runDriverCommand("web.click", {"去"}).error, nullptr);
            } else {
                ASSERT_TRUE(web->clickLink("去"));
            }
            // Asks the page's own context directly and falls back to a text no row expects, so a
            // click that ran without a context fails the comparison instead of dereferencing null.
            // It is read before the run loop turns, since a navigation would replace the page
            // whose title holds the mark.
            const std::string title = web->pageScript() ? web->pageScript()->evaluate("document.title") : "<no context>";
            runUntilIdle();
            EXPECT_EQ(title, c.marked);
            EXPECT_EQ(web->pageURL(), c.navigates ? "http://pages.test/next" : "http://pages.test/links");
        }
    }
    // <body onload> is the window's load handler.
    platform::scriptWebPage("http://pages.test/onload",
                            platform::ScriptedWebPage::loading(R"(<html><head><title>旧</title></head><body onload="document.title = this === window ? '已载入' : 'x'"><p>内容</p></body></html>)"));
    load("http://pages.test/onload");
    // The new title in the finish event shows two things: the handler ran before the delegate
    // heard of the end of the load, and within it "this" was the window and not the body element.
    EXPECT_EQ(recorder->events.back(), "finish 已载入");
}

// A finger lands on a text: the click starts at the element that holds it and bubbles up to
// the document, whatever element the text sits in.
TEST_F(WebViewTest, ATapOnALinksTextBubblesThroughItsAncestors) {
    platform::scriptWebPage("http://pages.test/next", platform::ScriptedWebPage::loading(pageWithTitle("下一页")));
    struct Case {
        const char* name;
        std::string link;
        std::string bodyHandler;  // the body's click listener's last statement
        bool navigates;
        std::string heard;
    };
    // The target is the innermost element around the tapped text, so the third row reports SPAN
    // even to the link's own handler, while "this" in the body's listener remains BODY. The
    // document hears the click in all three rows, because preventDefault cancels the navigation
    // but not the bubbling.
    const Case cases[] = {
        {"the link's handler, then the body's, which keeps it", R"(<a id="l" href="/next">一段可以点的链接文字</a>)",
         "e.preventDefault();", false, "a A|body A BODY|doc"},
        {"the body lets it go", R"(<a id="l" href="/next">一段可以点的链接文字</a>)", "", true, "a A|body A BODY|doc"},
        {"a text inside a span of the link", R"(<a id="l" href="/next"><span>一段可以点的</span><b>链接文字</b></a>)",
         "e.preventDefault();", false, "a SPAN|body SPAN BODY|doc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = pageWithTitle("链接", "<p>" + c.link + R"(</p><script>
            var heard = [];
            document.getElementById('l').onclick = function (e) { heard.push('a ' + e.target.tagName); };
            document.body.addEventListener('click', function (e) { heard.push('body ' + e.target.tagName + ' ' + this.tagName); )" +
                                                          c.bodyHandler + R"( });
            document.addEventListener('click', function () { heard.push('doc'); });
            </script>)");
        platform::scriptWebPage("http://pages.test/text", platform::ScriptedWebPage::loading(page));
        load("http://pages.test/text");
        commit();
        auto links = web->links();
        ASSERT_EQ(links.size(), 1u);
        // On the first characters of the text, not the middle of the link's box.
        const CGRect box = links[0].frame;
        // Six points in from the left edge falls on the first characters, which in the third row
        // belong to the span. The middle of the box could land in the bold text behind it and
        // change the expected target.
        fingers.tap(web->scrollView()->convertPointToView(CGPointMake(box.origin.x + 6, CGRectGetMidY(box)), static_cast<const UIView*>(nullptr)));
        // As with the other click tests, the record has to be read before a navigation takes the
        // page away.
        EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("heard.join('|')"), c.heard);
        runUntilIdle();
        EXPECT_EQ(web->pageURL(), c.navigates ? "http://pages.test/next" : "http://pages.test/text");
    }
}

TEST_F(WebViewTest, AScriptSetsThePagesTitle) {
    struct Case {
        const char* name;
        std::string html;
        std::string title;
        std::string element;  // the <title> element's text afterwards
    };
    // Reading the title and reading the element differ in white space: after assigning '  有了  标题 '
    // the element keeps the text as given, while the title is trimmed and its inner run of blanks
    // shrinks to one. A number is turned into text, and markup is stored as plain characters and
    // not parsed into elements.
    const Case cases[] = {
        {"the old title replaced", pageWithTitle("旧标题", "<p>正文</p><script>document.title = '新标题';</script>"), "新标题", "新标题"},
        {"a page without a title gets one",
         "<html><head></head><body><script>document.title = '  有了  标题 ';</script></body></html>", "有了 标题", "  有了  标题 "},
        {"set twice, the last", pageWithTitle("旧", "<script>document.title = 'a'; document.title = 2;</script>"), "2", "2"},
        {"markup in a title stays text", pageWithTitle("旧", "<script>document.title = '<b>粗</b>';</script>"), "<b>粗</b>", "<b>粗</b>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::scriptWebPage("http://pages.test/titled", platform::ScriptedWebPage::loading(c.html));
        recorder->events.clear();
        load("http://pages.test/titled");
        EXPECT_EQ(recorder->events.back(), "finish " + c.title);
        EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.getElementsByTagName('title')[0].textContent"), c.element);
        // The scripts' tree and the document that is laid out are asked separately, since a change
        // made in the first has to be carried over to the second.
        EXPECT_EQ(web->document()->title(), c.title) << "the page laid out has it too";
    }
}

// A script that asks for a navigation in a loop asks once a turn: the last is made, and the
// main queue does not fill with the others.
TEST_F(WebViewTest, NavigationsAPageAsksCoalesce) {
    // The navigations that are dropped leave no trace with the delegate, so the log is the place
    // to see that they were noticed.
    platform::log::ScopedLogCapture logs;
    // Adds 1 for each logged line that contains the message. It counts from the start of the
    // capture, so the expectations below are running totals.
    auto dropsLogged = [&] {
        std::size_t n = 0;
        for (const auto& line : logs->lines()) n += line.find("more navigations than it can make") != std::string::npos;
        return n;
    };
    platform::scriptWebPage("http://pages.test/*", platform::ScriptedWebPage::loading(pageWithTitle("任意")));
    load("http://pages.test/flood");
    // Refusing the /t addresses keeps the flood page in place: the delegate is asked, but the
    // asking page and its context survive for the next step.
    recorder->allow = [](const std::string& url, UIWebViewNavigationType) { return url.find("/t") == std::string::npos; };
    recorder->events.clear();
    // Few enough that a sanitized build's script finishes well within its time budget.
    web->stringByEvaluatingJavaScriptFromString("for (var i = 0; i < 2000; i++) location.href = '/t' + i;");
    // The bound must not grow with the loop: with one block for each of the 2000 assignments the
    // queue would hold 2000 here.
    EXPECT_LE(NSRunLoop::mainRunLoop()->queuedBlockCount(), 2u);
    runUntilIdle();
    // The loop ends with i at 1999, and only that address is asked about. The 1999 dropped ones
    // share a single line in the log.
    EXPECT_EQ(recorder->events, std::vector<std::string>{"should 5 http://pages.test/t1999"});
    EXPECT_EQ(dropsLogged(), 1u);

    // Each turn has its own last; a reload is one of them; a new page starts afresh.
    recorder->events.clear();
    // In the first turn the reload comes last, so /t1 is never asked about and the page loads
    // again. In the second turn the reload is the one dropped, and /t2 is asked about and refused.
    web->stringByEvaluatingJavaScriptFromString("location.assign('/t1'); location.reload();");
    runUntilIdle();
    web->stringByEvaluatingJavaScriptFromString("location.reload(); location.replace('/t2');");
    runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"should 3 http://pages.test/flood", "start", "finish 任意",
                                                          "should 5 http://pages.test/t2"}));
    // By now the log has one line from the flood and one from the second turn, which dropped its
    // reload on the freshly loaded page. The /t1 dropped on the flood page added none, because
    // that page had already had its line, and /t3 adds none for the same reason, so the total
    // stays at two.
    web->stringByEvaluatingJavaScriptFromString("location.href = '/t3'; location.href = '/t4';");
    runUntilIdle();
    EXPECT_EQ(dropsLogged(), 2u) << "logged again for the reloaded page";
}

// Follows a change made by a script through all its stages: the laid out texts, the boxes, the
// drawn pixels, the links and the scroll view's content size. The changes come first from a timer
// of the page and then from a script the app evaluates.
TEST_F(WebViewTest, WhatAScriptChangesIsLaidOutAndDrawnAgain) {
    const std::string html = pageWithTitle("积分", R"(<p><span id="points" style="font-size:40px">0</span></p><p id="after">下文</p>
        <p id="gone">会隐藏</p><a id="go" href="/a">去</a>
        <script>
          var shown = 0;
          var counter = setInterval(function () {
            shown += 25;
            document.getElementById('points').textContent = shown + ' 积分';
            if (shown >= 100) clearInterval(counter);
          }, 100);
        </script>)");
    platform::scriptWebPage("http://pages.test/points", platform::ScriptedWebPage::loading(html));
    load("http://pages.test/points");
    commit();
    // Reads the texts from the laid out document rather than from the scripts' tree, so a change
    // shows up here only after a new layout.
    auto texts = [&] {
        std::vector<std::string> out;
        for (const auto& t : web->document()->texts()) out.push_back(t.text);
        return out;
    };
    // Draws the top 300 points of the page into an image and returns a copy of its bytes, so that
    // two drawings can be compared as strings. Cairo wants the surface flushed before its data is
    // read, and the copy has to be taken before the surface is destroyed.
    auto drawn = [&] {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 375, 300);
        cairo_t* cr = cairo_create(surface);
        web->drawPage(cr, CGRectMake(0, 0, 375, 300));
        cairo_surface_flush(surface);
        const auto* data = cairo_image_surface_get_data(surface);
        std::string pixels(reinterpret_cast<const char*>(data), static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * 300);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return pixels;
    };
    // The body's own line (the link) comes first, then its blocks.
    EXPECT_EQ(texts(), (std::vector<std::string>{"去", "0", "下文", "会隐藏"}));
    const std::string before = drawn();
    // The width of the single character "0", kept to show that the box grows when the text becomes
    // "25 积分".
    const CGFloat narrow = web->document()->boxes("#points").front().size.width;
    // The page's interval is 100 ms, so this is exactly one tick and 25 points. The run loop then
    // has to turn for the new layout to be made.
    advance(0.1);
    runUntilIdle();
    EXPECT_EQ(texts()[1], "25 积分");
    EXPECT_NE(drawn(), before) << "the next drawing shows the new text";
    EXPECT_GT(web->document()->boxes("#points").front().size.width, narrow);
    // Three more ticks bring the count from 25 to 100, at which the page clears its own interval.
    advance(0.3);
    runUntilIdle();
    EXPECT_EQ(texts()[1], "100 积分");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.getElementById('points').innerText"), "100 积分");

    // style.display and attributes: the layout follows.
    const CGFloat afterY = web->document()->boxes("#after").front().origin.y;
    // Hides two elements and changes the link in one script. The variable go is declared at the
    // top level of the page's context, so a later evaluation can still use it.
    web->stringByEvaluatingJavaScriptFromString(
        "document.getElementById('gone').style.display = 'none'; document.getElementById('points').style.display = 'none';"
        "var go = document.getElementById('go'); go.setAttribute('href', '/b'); go.className = 'big'; go.innerText = '前往';");
    runUntilIdle();
    EXPECT_EQ(texts(), (std::vector<std::string>{"前往", "下文"}));
    // Hiding the line with the 40 pixel text above it moves this paragraph up.
    EXPECT_LT(web->document()->boxes("#after").front().origin.y, afterY);
    ASSERT_EQ(web->links().size(), 1u);
    EXPECT_EQ(web->links()[0].address, "http://pages.test/b");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.getElementById('gone').style.display + ' ' + go.className"), "none big");
    // The scroll view has to follow the new layout too; with the old height one could scroll past
    // the end of the shortened page.
    EXPECT_EQ(web->scrollView()->contentSize().height, web->document()->size().height);
}

TEST_F(WebViewTest, APagesTimersDieWithIt) {
    platform::log::ScopedLogCapture logs;
    const std::string ticking = pageWithTitle("走", R"(<script>
        setInterval(function () { console.log('tick ' + document.title); }, 1000);
        setTimeout(function () { console.log('late ' + document.title); }, 5000);</script>)");
    platform::scriptWebPage("http://pages.test/ticking", platform::ScriptedWebPage::loading(ticking));
    platform::scriptWebPage("http://pages.test/quiet", platform::ScriptedWebPage::loading(pageWithTitle("静")));
    // Counts the messages of both timers, the repeating one and the single late one. The page's
    // console output arrives in the log with the prefix "web page: ", and comparing the position
    // with 0 accepts it only at the start of a message.
    auto ticks = [&] {
        std::size_t n = 0;
        for (const auto& m : logs->messages()) n += m.message.find("web page: tick") == 0 || m.message.find("web page: late") == 0;
        return n;
    };
    load("http://pages.test/ticking");
    // Two seconds give the ticks at 1 s and 2 s; the late timer would be due at 5 s and is still
    // waiting when the page is replaced.
    advance(2);
    EXPECT_EQ(ticks(), 2u);
    EXPECT_TRUE(logs->contains("web page: tick 走"));
    // Another page in its place: the first one's timers are gone with its context.
    load("http://pages.test/quiet");
    // Long enough for ten more ticks and the late message, had the timers outlived their page.
    advance(10);
    EXPECT_EQ(ticks(), 2u);
    // The view goes away: so do its page's timers.
    load("http://pages.test/ticking");
    // One more second on the freshly loaded page gives one more tick, so the total goes from 2 to
    // 3.
    advance(1);
    EXPECT_EQ(ticks(), 3u);
    // The view is held by its parent and by the fixture. Both have to let go before it, and the
    // page with its timers, can go away.
    web->removeFromSuperview();
    web.reset();
    advance(10);
    EXPECT_EQ(ticks(), 3u);
}

// One script loops without end and the next one collects strings until the memory limit is
// reached: s doubles from one character to 131072, the first power of two that is not below
// 100000, and each round then stores another copy that long. The load has to get past both and
// still run the third script.
TEST_F(WebViewTest, AScriptThatRunsAwayIsStoppedAndThePageStillLoads) {
    platform::log::ScopedLogCapture logs;
    const std::string html = pageWithTitle("卡住", R"(<p id="p">原文</p>
        <script>for (;;) {}</script>
        <script>(function () { var all = [], s = 'x'; while (s.length < 100000) s += s; for (;;) all.push(s + all.length); })();</script>
        <script>document.getElementById('p').textContent = '之后的脚本照常运行';</script>)");
    platform::scriptWebPage("http://pages.test/stuck", platform::ScriptedWebPage::loading(html));
    load("http://pages.test/stuck");
    EXPECT_EQ(recorder->events.back(), "finish 卡住");
    // The log names the page and which of its scripts was stopped. The two limits have messages of
    // their own, so a script ended by the wrong limit would be noticed.
    EXPECT_TRUE(logs->contains("http://pages.test/stuck script 1:1: script took too long"));
    EXPECT_TRUE(logs->contains("http://pages.test/stuck script 2:1: script ran out of memory"));
    EXPECT_EQ(web->document()->texts().front().text, "之后的脚本照常运行");
    // The limit also holds for scripts the app evaluates. The run is cut off before it reaches the
    // final 1, so the answer is empty, and the next evaluation shows that the context remains
    // usable.
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("eval('for (;;) {}'); 1"), "");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "卡住");
}

TEST_F(WebViewTest, ScriptsOfThePagesOwnHostLoadAndRunInOrder) {
    kelotest::HttpPeer peer;
    // Not const, because the word PORT in it is replaced once the peer is running and its port is
    // known. The route below holds a reference to this string, so the replacement has to be made
    // before the page is requested.
    std::string page = pageWithTitle("脚本", R"(<script>var ran = ['inline 1'];</script>
        <script src="/js/app.js?v=2"></script>
        <script type="text/template">ran.push('template');</script>
        <script src="/js/missing.js"></script>
        <script src="http://localhost:PORT/js/other-host.js"></script>
        <script src="/js/huge.js"></script>
        <script>ran.push('inline 2');</script>)");
    peer.route("GET", "/js/app.js", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ran.push('app ' + typeof document.getElementById);", "application/javascript");
    });
    peer.route("GET", "/js/other-host.js", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ran.push('other host');", "application/javascript");
    });
    peer.route("GET", "/js/huge.js", [](const httplib::Request&, httplib::Response& res) {
        // The code at the front would run if the file were accepted, since the padding is just a
        // comment. It makes the file longer than the bound, so "huge" has to be absent from the
        // list of what ran.
        res.set_content("ran.push('huge');//" + std::string(platform::kWebPageMaximumScriptLength, 'x'), "application/javascript");
    });
    peer.route("GET", "/js/missing.js", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no", "text/plain");
    });
    peer.route("GET", "/page", [&page](const httplib::Request&, httplib::Response& res) { res.set_content(page, "text/html; charset=utf-8"); });
    peer.start();
    page.replace(page.find("PORT"), 4, std::to_string(peer.port()));
    web->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(peer.url("/page"))));
    // The page and its scripts come over the network in real time, so the test polls for the
    // finish event instead of waiting for an idle run loop.
    ASSERT_TRUE(runUntil([&] { return !recorder->events.empty() && recorder->events.back().rfind("finish", 0) == 0; }));
    EXPECT_EQ(recorder->events.back(), "finish 脚本");
    // What is missing matters as well: the template is not a script by its type, the 404 answer is
    // not run, the other host is left out and the oversized file is refused. None of them keeps
    // the later inline script from running. "app function" shows that a loaded file sees the
    // page's document.
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("ran.join('|')"), "inline 1|app function|inline 2");
    std::vector<std::string> asked;
    for (const auto& request : peer.requests()) asked.push_back(request.path);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/js/app.js"), 1);
    // The address with localhost leads to this same peer, which would have answered it, so a count
    // of zero is the view's own decision, made by comparing host names.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/js/other-host.js"), 0) << "another host's script is never asked for";
    EXPECT_TRUE(platform::busyServices().empty());
}

// A page is laid out from its markup when it has no script and from the scripts' tree when it has
// one. The body collects constructs in which the two could drift apart, such as entities, line
// breaks, preformatted text, a table and a textarea.
TEST_F(WebViewTest, APageWithAScriptLooksTheSameAsWithout) {
    const std::string body = R"(<style>.card{margin:10px;padding:8px;border:1px solid #eee} .card p{color:#666}</style>
        <div class="card"><h3>标题 &amp; 规则</h3><p>第一段<br>第二行 <b>粗体</b>&nbsp;空格</p>
        <table><tr><td>积分</td><td>10</td></tr></table><pre>
保留  空白</pre><a href="/x" title="a &quot;q&quot;">链接</a></div><textarea>
文本</textarea><ul><li>一</li><li>二</li></ul>)";
    platform::scriptWebPage("http://pages.test/without", platform::ScriptedWebPage::loading(pageWithTitle("页", body)));
    platform::scriptWebPage("http://pages.test/with",
                            platform::ScriptedWebPage::loading(pageWithTitle("页", body + "<script>var nothing = 1;</script>")));
    // Writes down each text with its position and size, and finally the height of the page, so a
    // difference between the two layouts shows up as one readable line.
    auto layout = [&](const std::string& url) {
        load(url);
        std::vector<std::string> out;
        for (const auto& t : web->document()->texts()) {
            out.push_back(t.text + " @" + std::to_string(t.frame.origin.x) + "," + std::to_string(t.frame.origin.y) + " " +
                          std::to_string(t.frame.size.width) + "x" + std::to_string(t.frame.size.height));
        }
        out.push_back("height " + std::to_string(web->document()->size().height));
        return out;
    };
    const auto without = layout("http://pages.test/without");
    ASSERT_EQ(web->links().size(), 1u);
    // Together with the nonzero node at the end, this proves that the two pages really took
    // different ways to their layout. Without it the comparison could pass by comparing one way
    // with itself.
    EXPECT_EQ(web->links()[0].node, 0u) << "laid out from its markup as it came";
    EXPECT_EQ(layout("http://pages.test/with"), without);
    ASSERT_EQ(web->links().size(), 1u);
    EXPECT_NE(web->links()[0].node, 0u) << "laid out from its script tree";
}

TEST_F(WebViewTest, PagesComeOverHttpAndABadCertificateFails) {
    kelotest::HttpPeer peer;
    peer.route("GET", "/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(pageWithTitle("真实页面", "<p>正文</p><a href=\"/page\">再来</a>"), "text/html; charset=utf-8");
    });
    peer.route("GET", "/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/page"); });
    peer.start();
    // The request goes to /moved, which redirects to /page. The view has to follow it and report
    // the final address, which is what scripts and relative links build on.
    web->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(peer.url("/moved"))));
    // Checked before the run loop has turned: the view counts as busy from the moment it is asked
    // to load.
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
    // The certificate is refused during the handshake, so the peer never receives a request. The
    // page shown before stays, as it does for other failures.
    EXPECT_EQ(tls.requestCount(), 0u);
    EXPECT_EQ(web->pageURL(), peer.url("/page"));
}

// A page a scripted transport answers later on the clock keeps the web view busy, but not on
// real I/O: the clock has to move for it to come.
TEST_F(WebViewTest, APageAnsweredOnTheClockIsNoRealIO) {
    // The transport is shared, so it is reset at the end of the test to keep the reply scripted
    // here from reaching other tests.
    auto transport = platform::ScriptedTransport::shared();
    transport->install();
    transport->on("GET", "http://pages.test/later").reply(200, pageWithTitle("稍后")).after(2);
    // Comes back while the answer is still two seconds away on the test's clock, which leaves the
    // view in the state the next two lines look at.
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
    // The command reports a text without a link as an error. A null error is its sign of success,
    // as in the calls that follow.
    EXPECT_FALSE(platform::runDriverCommand("web.click", {"第二项"}).error == nullptr);
    auto result = platform::runDriverCommand("web.click", {"第一项"});
    EXPECT_EQ(result.error, nullptr);
    runUntilIdle();
    EXPECT_EQ(web->pageURL(), "http://pages.test/item?id=1");
    EXPECT_EQ(platform::runDriverCommand("web.go", {"/list"}).error, nullptr);
    runUntilIdle();
    EXPECT_EQ(web->pageURL(), "http://pages.test/list");
    // A successful load adds three events, should, start and finish, so the third from the end is
    // the question about the latest load. The type is 5 here, as for any address loaded by
    // request, and 0 below for the tapped link.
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
    // The error page is found in the document on show, not in the one scripts work with. Its texts
    // are a heading, the reason, the host and the link for trying again.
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
    // The retry is asked as a reload, type 3, although there was no entry to reload, and its
    // success is what creates the first one.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"should 3 http://pages.test/broken", "start", "finish 好了"}));
    EXPECT_FALSE(web->showsErrorPage());
    EXPECT_EQ(web->history(), std::vector<std::string>{"http://pages.test/broken"});

    // Pages that cannot be had: schemes no page comes from, and a page over the bound.
    platform::scriptWebPage("http://pages.test/huge", platform::ScriptedWebPage::loading(std::string(platform::kWebPageMaximumLength + 1, ' ')));
    // The three schemes differ but share one code, since no page is fetched for any of them. The
    // fourth row is a page one character longer than the maximum.
    const std::pair<std::string, long> refused[] = {
        {"file:///etc/passwd", NSURLErrorUnsupportedURL},
        {"data:text/html,x", NSURLErrorUnsupportedURL},
        {"javascript:alert(1)", NSURLErrorUnsupportedURL},
        {"http://pages.test/huge", NSURLErrorDataLengthExceedsMaximum},
    };
    for (const auto& [address, code] : refused) {
        SCOPED_TRACE(address);
        // Zeroed for each row because several expect the same code; otherwise a row that failed to
        // report anything could pass on the code of the one before.
        recorder->lastErrorCode = 0;
        load(address);
        EXPECT_EQ(recorder->lastErrorCode, code);
        EXPECT_TRUE(web->showsErrorPage());
        EXPECT_EQ(web->pageURL(), "http://pages.test/broken") << "the page loaded stays";
    }
    platform::scriptWebPage("http://pages.test/fits", platform::ScriptedWebPage::loading(std::string(platform::kWebPageMaximumLength, ' ')));
    // A page of exactly the maximum length is accepted, so the bound is inclusive.
    load("http://pages.test/fits");
    EXPECT_FALSE(web->showsErrorPage());
}

TEST_F(WebViewTest, ImagesArriveFromTheNetworkAndThePageIsDrawnAgain) {
    kelotest::HttpPeer peer;
    // The picture's own size, 60 by 40, is what the box has to take once it has arrived, since the
    // markup gives no size.
    const NSData png = kelotest::transparentPNG(60, 40);
    // The picture is held back until the page has been drawn without it.
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    // The handler waits for the test to open the gate. The predicate covers an opening that comes
    // before the wait as well as spurious wakeups, and the limit of ten seconds keeps a failing
    // test from hanging here.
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
    // The load counts as finished while the picture is still held back, so pictures do not delay
    // the finish.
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
    // Loading ended long ago, so the wait is for the picture requests to drain from the busy
    // services. The run loop then has to turn once more for the new layout.
    ASSERT_TRUE(runUntil([&] { return platform::busyServices().empty(); }));
    runUntilIdle();
    EXPECT_EQ(web->document()->boxes("#pic").front().size, CGSizeMake(60, 40));
    EXPECT_EQ(web->document()->boxes("#gone").front().size, CGSizeMake(0, 0)) << "a failed image draws nothing";
    EXPECT_GT(web->document()->boxes("#after").front().origin.y, before);
    EXPECT_EQ(web->scrollView()->contentSize().height, web->document()->size().height);
    // Counted before the reload, so that the same number afterwards shows the picture was not
    // fetched again.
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
    // The delegate hears a finish and no failure, and the title is empty because scripts have no
    // page to read it from.
    EXPECT_EQ(recorder->events.back(), "finish ");
    ASSERT_TRUE(web->showsErrorPage());
    EXPECT_EQ(web->shownDocument()->texts()[1].text, "服务器返回错误 404");
}

TEST_F(WebViewTest, ThePageFollowsTheViewsWidthAndItsScrolling) {
    std::string chinese;
    // Makes 400 characters without a single space, enough to wrap over many lines at either width.
    for (int i = 0; i < 100; ++i) chinese += "顺路拼车";
    platform::scriptWebPage("http://pages.test/long", platform::ScriptedWebPage::loading(pageWithTitle("长", "<p>" + chinese + "</p>")));
    load("http://pages.test/long");
    commit();
    const CGFloat wide = web->scrollView()->contentSize().height;
    EXPECT_EQ(web->scrollView()->contentSize().width, window->bounds().size.width);
    // Narrowing the view has to lay the page out again: the content takes the new width of 200 and
    // grows in height, as the same text needs more lines.
    web->setFrame(CGRectMake(0, 0, 200, window->bounds().size.height));
    commit();
    EXPECT_EQ(web->scrollView()->contentSize().width, 200);
    EXPECT_GT(web->scrollView()->contentSize().height, wide) << "narrower, longer";
    web->scrollView()->setContentOffset(CGPointMake(0, 300));
    commit();
    auto page = web->scrollView()->subviews().front();
    // The page's view is as large as the web view, not as the whole content, and moves along with
    // the offset. With the content scrolled by 300 its origin is therefore at 300.
    EXPECT_EQ(page->frame(), CGRectMake(0, 300, 200, window->bounds().size.height)) << "the drawn part follows";
}

// A plain reference takes the place of the last path segment and drops the base's query and
// fragment, so "c" against /a/b?q=1#f gives /a/c. A leading slash keeps only scheme, host and
// port; two slashes keep only the scheme; "?c=2" keeps the path; "#y" keeps the query too. A base
// without a path gets the slash added, and a reference with a scheme of its own is returned
// unchanged.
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
