// The script engine's context: results as text, errors with their line, the memory cap and
// the time budget (the context going on after a stopped script), what a script can reach,
// and timers on the run loop that die with their context.

#include "platform/services/web/ScriptContext.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/foundation/logging/CaptureLogger.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "tests/support/VirtualClockTest.h"

namespace {

using platform::ScriptContext;
using platform::ScriptLimits;

class ScriptContextTest : public kelotest::VirtualClockTest {};

// CPU seconds of this thread, the clock the budget runs on.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TEST_F(ScriptContextTest, ResultsAnswerAsText) {
    ScriptContext context("test");
    const std::pair<const char*, const char*> cases[] = {
        {"1 + 2", "3"},
        {"0.1 * 3", "0.30000000000000004"},
        {"1 / 0", "Infinity"},
        {"'拼车' + 1", "拼车1"},
        {"true", "true"},
        {"undefined", ""},
        {"null", ""},
        {"var nothing;", ""},
        {"({a: 1})", "[object Object]"},
        {"[1, 'b', null]", "1,b,"},
        {"({toString: function () { return 'mine'; }})", "mine"},
        {"var x = 6; x * 7", "42"},
        {"x", "6"},  // the same context: what the last script left is there
        {"function f() { return 'called'; } f();", "called"},
        {"typeof Duktape + ',' + typeof require + ',' + typeof print", "undefined,undefined,undefined"},
        {"eval('2 * 21')", "42"},
        // Characters beyond U+FFFF come out as UTF-8 however the script made them; a lone half as U+FFFD.
        {"'\\ud83d\\ude00' + String.fromCharCode(0xd83d, 0xde97)", "\U0001F600\U0001F697"},
        {"'😀'", "\U0001F600"},
        {"'a\\ud83db' + '\\ude00'.charAt(0)", "a\uFFFDb\uFFFD"},
    };
    for (const auto& [script, text] : cases) {
        SCOPED_TRACE(script);
        const auto outcome = context.evaluate(script, "case.js");
        EXPECT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(outcome.text, text);
    }
}

TEST_F(ScriptContextTest, AnUncaughtErrorIsLoggedWithItsFileAndLine) {
    ScriptContext context("page http://h.test/");
    struct Case {
        const char* script;
        const char* error;  // the start of the error's text
        int line;
    };
    const Case cases[] = {
        {"var a = 1;\nvar b = 2;\nundefinedFunction();", "ReferenceError", 3},
        {"\n\nvar o = null;\n\no.field;", "TypeError", 5},
        {"throw new Error('boom');", "Error: boom", 1},
        {"var ok = 1;\nvar broken = ;", "SyntaxError", 2},
        {"function inner() {\n  throw new RangeError('deep');\n}\ninner();", "RangeError: deep", 2},
        {"throw 'plain';", "plain", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        platform::log::ScopedLogCapture logs;
        const auto outcome = context.evaluate(c.script, "main.js");
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.text, "");
        EXPECT_EQ(outcome.error.rfind(c.error, 0), 0u) << outcome.error;
        EXPECT_EQ(outcome.file, "main.js");
        EXPECT_EQ(outcome.line, c.line);
        const auto messages = logs->messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].level, platform::log::Level::Warn);
        EXPECT_EQ(messages[0].message, "page http://h.test/: main.js:" + std::to_string(c.line) + ": " + outcome.error);
        EXPECT_EQ(messages[0].file, "main.js");
        EXPECT_EQ(messages[0].line, static_cast<unsigned>(c.line));
    }
    EXPECT_EQ(context.evaluate("'still here'", "after.js").text, "still here");
}

TEST_F(ScriptContextTest, ARunawayScriptIsStoppedAndTheContextGoesOn) {
    // Enough work to pass the engine's budget checks (one every 256 Ki instructions) more
    // than once, so a budget left spent by a runaway would stop it.
    const char* followUp = "(function () { var n = 0; for (var i = 0; i < 100000; i++) n += i; return kept + n; })()";
    // The budget is five times what that work costs on this machine (a sanitized build runs it
    // many times slower), so only a budget that was not renewed can stop it.
    double cost = 0;
    {
        ScriptContext measure("measure", ScriptLimits{platform::kScriptPageMemory, 60});
        measure.evaluate("var kept = '';", "setup.js");
        const double start = threadSeconds();
        ASSERT_TRUE(measure.evaluate(followUp, "next.js").ok);
        cost = threadSeconds() - start;
    }
    ScriptContext context("test", ScriptLimits{platform::kScriptPageMemory, std::max(0.05, 5 * cost)});
    context.evaluate("var kept = 'before';", "setup.js");
    struct Runaway {
        const char* script;
        const char* place;  // where it was stopped, as the log names it
    };
    const Runaway runaways[] = {
        {"for (;;) {}", "loop.js:1"},
        {"while (true) {\n  try { for (;;) {} } catch (e) {}\n}", "loop.js:2"},  // catching does not hold it
        {"function again() { try { for (;;) {} } finally { again(); } } again();", "loop.js:1"},
        {"eval('for (;;) {}')", "input:1"},  // the engine names eval'd code "input"
        {"[3, 1, 2].sort(function (a, b) { for (;;) {} })", "loop.js:1"},
    };
    for (const auto& [script, place] : runaways) {
        SCOPED_TRACE(script);
        platform::log::ScopedLogCapture logs;
        const auto outcome = context.evaluate(script, "loop.js");
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.timedOut);
        EXPECT_EQ(outcome.error, platform::kScriptTimedOutMessage);
        ASSERT_EQ(logs->messages().size(), 1u);
        EXPECT_EQ(logs->messages()[0].message, std::string("test: ") + place + ": script took too long");
        // The next entry has its own budget.
        const auto next = context.evaluate(followUp, "next.js");
        EXPECT_TRUE(next.ok) << next.error;
        EXPECT_EQ(next.text, "before4999950000");
    }
}

TEST_F(ScriptContextTest, TheDefaultBudgetStopsALoopToo) {
    ScriptContext context("test");
    EXPECT_EQ(context.limits().timeBudgetSeconds, 0.2);
    const auto outcome = context.evaluate("for (;;) {}", "loop.js");
    EXPECT_TRUE(outcome.timedOut);
    EXPECT_EQ(context.evaluate("'on'", "next.js").text, "on");
}

TEST_F(ScriptContextTest, ARegularExpressionThatBacktracksIsStoppedByTheBudget) {
    // Each of these takes the engine's own step limit (minutes on a slow build) to end without
    // the budget; with it, the match is stopped like a loop and the next entry runs.
    ScriptContext context("test", ScriptLimits{platform::kScriptPageMemory, 0.05});
    context.evaluate("var s = new Array(41).join('a') + '!';", "setup.js");
    const char* matches[] = {
        "/^(a+)+$/.test(s)",
        "s.replace(/(a|aa)+$/, '')",
        "s.split(/^(\\w+\\s?)*$/)",
        "/(a+a+)+b/.exec(s)",
        "try { /^(a+)+$/.test(s); } catch (e) {} 'caught'",  // catching does not hold it
        "try { /^(a+)+$/.test(s); } catch (e) { for (;;) {} }",
    };
    for (const char* script : matches) {
        SCOPED_TRACE(script);
        platform::log::ScopedLogCapture logs;
        const auto outcome = context.evaluate(script, "match.js");
        EXPECT_FALSE(outcome.ok) << outcome.text;
        EXPECT_TRUE(outcome.timedOut) << outcome.error;
        EXPECT_TRUE(logs->contains("match.js:1: script took too long"));
        const auto next = context.evaluate("/^(a+)+$/.test('aaaa') + ' ' + s.length", "next.js");
        EXPECT_TRUE(next.ok) << next.error;
        EXPECT_EQ(next.text, "true 41");
    }
}

TEST_F(ScriptContextTest, TheHeapStopsAtItsCap) {
    // Collecting near the cap is slow in a sanitized build: the time budget must not end it first.
    ScriptContext context("test", ScriptLimits{4u << 20, 5 * platform::VirtualClock::realTimeScale()});
    const std::size_t start = context.memoryInUse();
    EXPECT_GT(start, 0u);
    EXPECT_LT(start, 1u << 20);
    const char* hogs[] = {
        "(function () { var all = []; for (;;) all.push(new Array(1000).join('x') + all.length); })()",
        "(function () { var s = 'x'; for (;;) s = s + s; })()",
        "(function () { var o = {}; for (var i = 0; ; i++) o['k' + i] = [i, i, i]; })()",
        "new Array(100000000).join('x')",
    };
    for (const char* script : hogs) {
        SCOPED_TRACE(script);
        platform::log::ScopedLogCapture logs;
        const auto outcome = context.evaluate(script, "hog.js");
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.outOfMemory);
        EXPECT_EQ(outcome.error, platform::kScriptOutOfMemoryMessage);
        EXPECT_TRUE(logs->contains("script ran out of memory"));
        EXPECT_LE(context.memoryInUse(), 4u << 20);
        // What it built is garbage: the next script has room.
        const auto next = context.evaluate("new Array(1000).join('y').length", "next.js");
        EXPECT_TRUE(next.ok) << next.error;
        EXPECT_EQ(next.text, "999");
    }
}

TEST_F(ScriptContextTest, TheHostHandsInOnlyWhatItChooses) {
    ScriptContext context("hot patch");
    std::vector<std::string> lines;
    context.installConsole([&](const std::string& line) { lines.push_back(line); });
    context.setGlobalValues("app", {{"version", "4.4.0"}, {"environment", "simulator"}});
    platform::log::ScopedLogCapture logs;
    const auto outcome = context.evaluate(
        "console.log('version', app.version, 'in', app.environment, 3, {});\n"
        "app.version = 'changed';\n"
        "console.warn(app.version);",
        "main.js");
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(lines, (std::vector<std::string>{"version 4.4.0 in simulator 3 [object Object]", "4.4.0"}));
    ASSERT_EQ(logs->messages().size(), 2u);
    EXPECT_EQ(logs->messages()[0].message, "hot patch: version 4.4.0 in simulator 3 [object Object]");
    EXPECT_EQ(logs->messages()[0].line, 1u);
    EXPECT_EQ(logs->messages()[1].level, platform::log::Level::Warn);
    EXPECT_EQ(logs->messages()[1].line, 3u);
    EXPECT_EQ(context.evaluate("typeof setTimeout + typeof XMLHttpRequest + typeof document", "x.js").text,
              "undefinedundefinedundefined");
}

TEST_F(ScriptContextTest, TimersFireOnTheRunLoopsClock) {
    ScriptContext context("test");
    context.installTimers();
    context.evaluate(
        "var log = [];\n"
        "setTimeout(function (a, b) { log.push('late ' + a + b); }, 300, 'x', 'y');\n"
        "setTimeout(function () { log.push('soon'); }, 100);\n"
        "var gone = setTimeout(function () { log.push('cleared'); }, 50);\n"
        "clearTimeout(gone);\n"
        "setTimeout(\"log.push('text')\", 0);\n"
        "var ticks = 0;\n"
        "var every = setInterval(function () { if (++ticks == 3) clearInterval(every); }, 100);",
        "timers.js");
    EXPECT_EQ(context.pendingTimers(), 4u);
    runUntilIdle();
    EXPECT_EQ(context.evaluate("log.join('|')", "x.js").text, "text");
    advance(0.1);
    EXPECT_EQ(context.evaluate("log.join('|') + ' ' + ticks", "x.js").text, "text|soon 1");
    advance(0.099);
    EXPECT_EQ(context.evaluate("log.join('|') + ' ' + ticks", "x.js").text, "text|soon 1");
    advance(0.001);
    EXPECT_EQ(context.evaluate("log.join('|') + ' ' + ticks", "x.js").text, "text|soon 2");
    advance(0.1);
    EXPECT_EQ(context.evaluate("log.join('|') + ' ' + ticks", "x.js").text, "text|soon|late xy 3");
    EXPECT_EQ(context.pendingTimers(), 0u);
    advance(1);
    EXPECT_EQ(context.evaluate("ticks", "x.js").text, "3");

    // A chain of zero delays gives the run loop back after a few links.
    context.evaluate("var links = 0; function link() { links++; setTimeout(link, 0); } link();", "chain.js");
    runUntilIdle();
    const std::string early = context.evaluate("links", "x.js").text;
    EXPECT_GE(std::stoi(early), 2);
    EXPECT_LE(std::stoi(early), 6);
    advance(0.04);
    EXPECT_GT(std::stoi(context.evaluate("links", "x.js").text), std::stoi(early));
}

TEST_F(ScriptContextTest, TimersAreBoundedAndATimerThatLoopsIsStopped) {
    // The default budget: the flood must meet the timer cap long before the budget, however
    // slow the build.
    ScriptContext context("test");
    context.installTimers();
    platform::log::ScopedLogCapture logs;
    const auto flood = context.evaluate("for (var i = 0; i < 5000; i++) setTimeout(function () {}, 1000);", "flood.js");
    EXPECT_FALSE(flood.ok);
    EXPECT_EQ(flood.error.rfind("RangeError: too many timers", 0), 0u) << flood.error;
    EXPECT_EQ(context.pendingTimers(), platform::kScriptMaximumTimers);
    advance(1);
    EXPECT_EQ(context.pendingTimers(), 0u);

    context.evaluate("var after = 0; setTimeout(function () { for (;;) {} }, 10); setTimeout(function () { after++; }, 20);",
                     "spin.js");
    advance(0.02);
    EXPECT_TRUE(logs->contains("spin.js:1: script took too long"));
    EXPECT_EQ(context.evaluate("after", "x.js").text, "1");
}

// A page that doubles its timers meets the cap at nearly every call: the script hears each
// refusal, the log has one line a context; errors of the script's own are logged every time.
TEST_F(ScriptContextTest, TheTimerCapIsLoggedOnceAContext) {
    platform::log::ScopedLogCapture logs;
    auto capLines = [&] {
        std::size_t n = 0;
        for (const auto& m : logs->messages()) n += m.message.find("too many timers") != std::string::npos;
        return n;
    };
    ScriptContext context("test");
    context.installTimers();
    context.evaluate("function f() { setTimeout(function () { f(); f(); }, 0); } f();", "double.js");
    advance(0.5);
    EXPECT_EQ(context.pendingTimers(), platform::kScriptMaximumTimers);
    EXPECT_EQ(capLines(), 1u);
    EXPECT_EQ(context.evaluate("try { setTimeout(function () {}, 0); } catch (e) { e.name + ': ' + e.message }", "x.js").text,
              "RangeError: too many timers (at most 1000)");
    EXPECT_FALSE(context.evaluate("throw new RangeError('too many timers')", "own.js").ok);
    EXPECT_FALSE(context.evaluate("throw new RangeError('too many timers')", "own.js").ok);
    EXPECT_EQ(capLines(), 3u);

    ScriptContext other("other");
    other.installTimers();
    EXPECT_FALSE(other.evaluate("for (var i = 0; i < 5000; i++) setTimeout(function () {}, 1000);", "flood.js").ok);
    EXPECT_EQ(capLines(), 4u);
}

// Over its share, a context's timers that come due wait on one timer of the run loop, at the
// moment the use falls back; then they run in the order they came due, a cleared one not at all,
// and an interval goes on from when it ran.
TEST_F(ScriptContextTest, HeldTimersWaitOnOneTimerAndRunInTheOrderTheyCameDue) {
    platform::log::ScopedLogCapture logs;
    ScriptContext context("test");
    context.installTimers();
    auto sourcesOnTheLoop = [] {
        std::size_t n = 0;
        NSRunLoop::mainRunLoop()->unscheduleIf([&](platform::RunLoopTimerSource&) {
            ++n;
            return false;
        });
        return n;
    };
    // Three whole budgets at one moment: more than the share of a window.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(context.evaluate("for (;;) {}", "spin.js").timedOut);
    ASSERT_GT(3 * platform::kScriptTimeBudget, platform::kScriptMaximumShare * platform::kScriptShareWindow);
    context.evaluate(
        "var log = [];\n"
        "setTimeout(function () { log.push('b'); }, 20);\n"
        "setTimeout(function () { log.push('a'); }, 10);\n"
        "var c = setTimeout(function () { log.push('c'); }, 30);\n"
        "setInterval(function () { log.push('i'); }, 100);",
        "held.js");
    advance(0.5);
    EXPECT_EQ(context.evaluate("clearTimeout(c); log.join('|')", "x.js").text, "");
    EXPECT_TRUE(logs->contains("timers are held back"));
    EXPECT_EQ(context.pendingTimers(), 3u);
    EXPECT_EQ(sourcesOnTheLoop(), 1u);
    const auto resume = NSRunLoop::mainRunLoop()->nextDeadline();
    ASSERT_TRUE(resume);
    // The use leaves the window a window after it was made.
    EXPECT_GE(*resume - platform::Clock::monotonicTime(), platform::kScriptShareWindow - 0.5);
    EXPECT_LE(*resume - platform::Clock::monotonicTime(), platform::kScriptShareWindow * 1.02 - 0.5);

    advance(*resume - platform::Clock::monotonicTime() - 0.001);
    EXPECT_EQ(context.evaluate("log.join('|')", "x.js").text, "");
    advance(0.001);
    EXPECT_EQ(context.evaluate("log.join('|')", "x.js").text, "a|b|i");
    EXPECT_EQ(context.pendingTimers(), 1u);
    advance(0.1);
    EXPECT_EQ(context.evaluate("log.join('|')", "x.js").text, "a|b|i|i");
}

TEST_F(ScriptContextTest, NoTimerFiresIntoADestroyedContext) {
    std::vector<std::string> lines;
    {
        ScriptContext context("test");
        context.installConsole([&](const std::string& line) { lines.push_back(line); });
        context.installTimers();
        context.evaluate(
            "setTimeout(function () { console.log('once'); }, 100);"
            "setInterval(function () { console.log('tick'); setTimeout(function () {}, 500); }, 50);",
            "pending.js");
        advance(0.06);
        EXPECT_EQ(lines, std::vector<std::string>{"tick"});
        EXPECT_EQ(context.pendingTimers(), 3u);
    }
    advance(10);
    EXPECT_EQ(lines, std::vector<std::string>{"tick"});
}

}  // namespace
