// What one page may take: the bytes its scripts put into its tree, and its share of the main
// thread, with the app answering beside it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/logging/CaptureLogger.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/services/web/ScriptContext.h"
#include "platform/services/web/UIWebView.h"
#include "platform/services/web/WebDOM.h"
#include "platform/services/web/WebPageScript.h"
#include "platform/uikit/controls/UIButton.h"
#include "tests/support/UIKitTest.h"

namespace {

class QuietHost : public platform::WebPageScriptHost {
public:
    int changes = 0;
    void pageScriptNavigates(const std::string&, bool) override {}
    void pageScriptReloads() override {}
    void pageScriptChanged() override { ++changes; }
    std::string pageScriptUserAgent() override { return "test"; }
};

std::size_t loggedTimes(const platform::log::CaptureLogger& logs, const std::string& text) {
    std::size_t n = 0;
    for (const auto& m : logs.messages()) n += m.message.find(text) != std::string::npos;
    return n;
}

class WebPageLimitsTest : public kelotest::UIKitTest {
protected:
    void TearDown() override {
        platform::clearScriptedWebPages();
        UIKitTest::TearDown();
    }
};

TEST_F(WebPageLimitsTest, WhatScriptsPutIntoTheTreeIsBounded) {
    platform::log::ScopedLogCapture logs;
    QuietHost host;
    // Attribute after attribute of new names, each a mebibyte: the tree refuses past its budget,
    // the script hears a RangeError, and the next script runs.
    const std::string html = R"(<html><body><p id="p">原文</p><script>
        var big = 'x', set = 0, error = '';
        while (big.length < (1 << 20)) big += big;
        try {
          for (var i = 0; i < 1000; i++) { document.getElementById('p').setAttribute('a' + i, big); set++; }
        } catch (e) { error = e.name; }
        </script><script>
        var again = '';
        try { document.getElementById('p').textContent = big + big; } catch (e) { again = e.name; }
        document.getElementById('p').setAttribute('a0', 'short');
        document.getElementById('p').removeAttribute('a2');
        document.getElementById('p').setAttribute('b', big);
        for (var j = 0; j < 40; j++) document.getElementById('p').setAttribute('a1', big + j);
        </script></body></html>)";
    // Copying mebibytes is slow in a sanitized build: the time budget must not end it first.
    platform::WebPageScript page(html, "http://pages.test/flood", host,
                                 platform::ScriptLimits{platform::kScriptPageMemory, 5 * platform::VirtualClock::realTimeScale()});
    const std::size_t parsed = page.dom().bytes();
    page.run();
    EXPECT_EQ(page.dom().byteLimit(), parsed + platform::kWebPageTreeBudget);
    EXPECT_LE(page.dom().bytes(), page.dom().byteLimit());
    const int set = std::stoi(page.evaluate("set"));
    EXPECT_GE(static_cast<std::size_t>(set), platform::kWebPageTreeBudget / (1u << 20) - 2);
    EXPECT_LT(static_cast<std::size_t>(set), platform::kWebPageTreeBudget / (1u << 20));
    EXPECT_EQ(page.evaluate("error"), "RangeError");
    EXPECT_EQ(page.evaluate("again"), "RangeError");
    // Freed room is used again, and one attribute rewritten without end stays within it.
    EXPECT_EQ(page.evaluate("j"), "40");
    EXPECT_EQ(page.evaluate("document.getElementById('p').getAttribute('b').length"), std::to_string(1u << 20));
    EXPECT_LE(page.dom().bytes(), page.dom().byteLimit());
    EXPECT_EQ(loggedTimes(*logs, "filled the document"), 1u);
    EXPECT_TRUE(logs->contains("web page http://pages.test/flood: its scripts filled the document"));
}

TEST_F(WebPageLimitsTest, APageThatKeepsUsingUpItsBudgetsHasItsTimersHeldBack) {
    platform::log::ScopedLogCapture logs;
    auto web = addView<UIWebView>(CGRectMake(0, 0, 375, 560));
    auto button = addView<UIButton>(CGRectMake(0, 600, 375, 60));
    int taps = 0;
    button->addAction([&](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++taps; }, UIControlEventTouchUpInside);
    // Every call of its interval runs until the budget stops it.
    platform::scriptWebPage("http://pages.test/spin", platform::ScriptedWebPage::loading(R"(<html><body><script>
        var ticks = 0, first = 0, last = 0;
        setInterval(function () { last = Date.now(); if (!ticks++) first = last; for (;;) {} }, 0);
        </script></body></html>)"));
    web->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString("http://pages.test/spin")));
    runUntilIdle();
    // The user taps ten times a second for two seconds of the clock: every tap is answered,
    // and the page runs a few calls a second (each a whole budget), not one every 4 ms.
    for (int i = 0; i < 20; ++i) {
        advance(0.1);
        fingers.tap({100, 630});
    }
    EXPECT_EQ(taps, 20);
    const int ticks = std::stoi(web->stringByEvaluatingJavaScriptFromString("ticks"));
    const double perWindow = platform::kScriptMaximumShare * platform::kScriptShareWindow / platform::kScriptTimeBudget + 1;
    EXPECT_GE(ticks, 3);
    EXPECT_LE(ticks, 2 * perWindow + 1);
    // Its clock ran on, and its timers with it in the second second.
    EXPECT_GE(std::stod(web->stringByEvaluatingJavaScriptFromString("last - first")), 1000);
    EXPECT_EQ(loggedTimes(*logs, "timers are held back"), 1u);
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("'answers'"), "answers");
}

// Pages whose timers keep them over their share: a chain that doubles at every call up to the
// timer cap, and an interval that rewrites the title many times a call. Held back, a page
// leaves nothing ready on the run loop: each step of the clock returns, taps are answered, and
// the page goes on by turns.
TEST_F(WebPageLimitsTest, APageHeldBackLeavesTheRunLoopFree) {
    struct Row {
        const char* name;
        std::string script;
    };
    const std::vector<Row> rows = {
        {"timers that double", "var calls = 0; function f() { setTimeout(function () { calls++; for (var i = 0; i < 3000; i++) {} f(); f(); }, 0); } f();"},
        {"an interval rewriting the title",
         "var calls = 0; setInterval(function () { calls++; for (var i = 0; i < 20000; i++) document.title = 't' + i; }, 0);"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        platform::log::ScopedLogCapture logs;
        auto web = addView<UIWebView>(CGRectMake(0, 0, 375, 560));
        auto button = addView<UIButton>(CGRectMake(0, 600, 375, 60));
        int taps = 0;
        button->addAction([&](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++taps; }, UIControlEventTouchUpInside);
        platform::scriptWebPage("http://pages.test/busy", platform::ScriptedWebPage::loading("<html><body><script>" + row.script +
                                                                                              "</script></body></html>"));
        web->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString("http://pages.test/busy")));
        runUntilIdle();
        std::vector<int> calls;
        for (int i = 0; i < 30 && !platform::VirtualClock::stalled(); ++i) {
            const double before = elapsed();
            advance(0.1);
            EXPECT_DOUBLE_EQ(elapsed(), before + 0.1);
            fingers.tap({100, 630});
            runUntilIdle();
            // Nothing is ready: what the page waits for is on the clock.
            const auto next = NSRunLoop::mainRunLoop()->nextDeadline();
            EXPECT_TRUE(!next || *next > platform::Clock::monotonicTime());
            if (i % 10 == 9) calls.push_back(std::stoi(web->stringByEvaluatingJavaScriptFromString("calls")));
        }
        EXPECT_FALSE(platform::VirtualClock::stalled());
        EXPECT_EQ(taps, 30);
        EXPECT_EQ(loggedTimes(*logs, "timers are held back"), 1u);
        // Held back, not stopped: its timers run on in every second.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_LT(calls[0], calls[1]);
        EXPECT_LT(calls[1], calls[2]);
        web->removeFromSuperview();
        button->removeFromSuperview();
        web.reset();
        runUntilIdle();
    }
}

}  // namespace
