/*
 * Checks the script language in two layers: plain tests hand text to parseScript and look at the
 * steps or the error, while fixture tests write a script to a temporary file, run it through
 * runFile against a small screen, and judge the exit code, the printed text, the pictures and the
 * clock. That screen starts with one button whose tap adds a second caption, so the presence of
 * that caption tells whether a step ran. The output streams gather text over the runs of one test,
 * so they are cleared where an exact text is checked again. Commands a test registers are removed
 * at its end.
 */
#include "platform/host/ScriptRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CIDetector.h"
#include "platform/host/DriverHooks.h"
#include "platform/uikit/events/UIControl.h"
#include "platform/uikit/picker/UIPickerView.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/CAAnimation.h"
#include "tests/support/HostDoubles.h"
#include "tests/support/Sandbox.h"
#include "tests/support/UIDriverTest.h"

namespace {

using platform::ScriptStep;
using Verb = ScriptStep::Verb;

// Puts lines of many verbs through the parser and checks the fields each leaves in its step. The
// parser records what the line says and does not fill in what it leaves out, so defaults are up to
// whoever performs the step.
TEST(ScriptParseTest, ReadsEveryStepWithItsArguments) {
    const char* text =
        "# sign in\n"
        "\n"
        "tap \"登录\"   # the button\n"
        "tap id \"phone\" #2\n"
        "tap @187,300.5\n"
        "longpress label \"消息\" 1.5\n"
        "type \"138\\\"0\"\n"
        "drag class UITableView 0 -200\n"
        "swipe \"列表\" left\n"
        "pinch id \"map\" 2.5\n"
        "wait 0.25\n"
        "settle\n"
        "waitfor text \"提示\" 3\n"
        "expect-not \"加载中\"\n"
        "shot out/home.png\n"
        "delete\n"
        "fling \"列表\" 0 -1500\n"
        "proximity far\n"
        "openurl \"kelo://pay?x=1\" \"com.tencent.xin\"\n"
        "hook push.receive \"{\\\"aps\\\": 1}\" 2 # a payload and a count\n"
        "statusbar\n";
    auto parsed = platform::parseScript(text, "s.kelo");
    ASSERT_TRUE(parsed.script) << parsed.error;
    const auto& steps = parsed.script->steps;
    // The text has 21 lines; the comment line and the blank one give no step, which leaves 19.
    ASSERT_EQ(steps.size(), 19u);
    EXPECT_EQ(steps[0].verb, Verb::Tap);
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[0].query->by, platform::ViewQuery::By::Any);
    EXPECT_EQ(steps[0].query->value, "登录");
    EXPECT_EQ(steps[1].query->by, platform::ViewQuery::By::AccessibilityIdentifier);
    // A match number is written from 1 but stored from 0: #2 becomes index 1.
    EXPECT_EQ(steps[1].query->index, 1u);
    EXPECT_EQ(*steps[2].point, (CGPoint{187, 300.5}));
    EXPECT_EQ(steps[3].query->by, platform::ViewQuery::By::AccessibilityLabel);
    EXPECT_EQ(steps[3].numbers, std::vector<double>{1.5});
    // The backslash in the script escapes the quote, so the quote belongs to the text and does not
    // end it.
    EXPECT_EQ(steps[4].text, "138\"0");
    // A class name is written as a bare word, unlike the values of id, label and text, which need
    // quotes.
    EXPECT_EQ(steps[5].query->by, platform::ViewQuery::By::ClassName);
    EXPECT_EQ(steps[5].numbers, (std::vector<double>{0, -200}));
    EXPECT_EQ(steps[6].direction, platform::SwipeDirection::Left);
    EXPECT_EQ(steps[7].verb, Verb::Pinch);
    // The line names no seconds, and numbers holds the scale alone: its size tells whether the
    // optional value was given.
    EXPECT_EQ(steps[7].numbers, std::vector<double>{2.5});
    EXPECT_EQ(steps[8].numbers, std::vector<double>{0.25});
    EXPECT_EQ(steps[9].verb, Verb::Settle);
    EXPECT_EQ(steps[10].query->by, platform::ViewQuery::By::Text);
    // The spelling with a hyphen, expect-not, gives the same verb as expectnot.
    EXPECT_EQ(steps[11].verb, Verb::ExpectNot);
    EXPECT_EQ(steps[12].text, "out/home.png");
    EXPECT_EQ(steps[13].verb, Verb::Delete);
    EXPECT_EQ(steps[14].verb, Verb::Fling);
    EXPECT_EQ(steps[14].numbers, (std::vector<double>{0, -1500}));
    EXPECT_EQ(steps[15].text, "far");
    EXPECT_EQ(steps[16].text, "kelo://pay?x=1");
    EXPECT_EQ(steps[16].arguments, std::vector<std::string>{"com.tencent.xin"});
    EXPECT_EQ(steps[17].text, "push.receive");
    // Arguments stay strings, even the bare 2, and the JSON loses only its quoting and escapes.
    // The # outside quotes starts a comment, so the words after it do not become arguments.
    EXPECT_EQ(steps[17].arguments, (std::vector<std::string>{"{\"aps\": 1}", "2"}));
    EXPECT_EQ(steps[18].verb, Verb::StatusBar);
}

// Each case is one malformed line with its full message, so a change of wording in the parser has
// to be made here too.
TEST(ScriptParseTest, BadLinesSayWhereAndWhy) {
    struct Case {
        const char* line;
        const char* error;
    };
    // Messages name the verb, then what it takes, then the offending word if there was one: "wait"
    // alone gives "wait expects seconds", and "wait soon" adds ", not soon". A number that reads
    // well but lies out of range gets the limit instead, as with "wait -1".
    const Case cases[] = {
        {"jump \"x\"", "unknown step \"jump\""},
        {"\"x\"", "a line starts with a verb, not quoted text"},
        {"tap", "tap expects a view: \"text\", id \"...\", label \"...\", text \"...\" or class Name, or a point @x,y"},
        {"tap \"x", "unterminated quoted text"},
        {"tap 登录", "tap expects a view in quotes, not 登录"},
        {"tap id phone", "tap expects the id in quotes"},
        {"tap \"x\" #0", "tap a match number is written #1, #2, ..., not #0"},
        {"tap @1", "tap a point is written @x,y, not @1"},
        {"tap \"x\" \"y\"", "tap has more than it takes: y"},
        {"expect @1,2", "expect takes a view, not a point"},
        {"wait", "wait expects seconds"},
        {"wait soon", "wait expects seconds, not soon"},
        {"wait -1", "wait expects seconds of at least 0"},
        {"wait nan", "wait expects seconds, not nan"},
        {"type 138", "type expects the text in quotes"},
        {"drag \"x\" 10", "drag expects dx and dy"},
        {"swipe \"x\" sideways", "swipe expects a direction: up, down, left or right, not sideways"},
        {"delete 0", "delete expects a count of at least 1"},
        {"pinch \"map\"", "pinch expects a scale and seconds"},
        {"pinch \"map\" 0", "pinch expects a scale and seconds of at least 0.01"},
        {"shot", "shot expects a file name"},
        {"texts now", "texts has more than it takes: now"},
        {"fling \"x\" 10", "fling expects vx and vy"},
        {"proximity close", "proximity expects near or far, not close"},
        {"proximity", "proximity expects near or far"},
        {"openurl kelo://x", "openurl expects the URL in quotes"},
        {"openurl \"kelo://x\" safari", "openurl has more than it takes: safari"},
        {"hook", "hook expects the command's name"},
        {"sim", "sim expects a step: code, push, login, ..."},
        {"sim code 138 ->", "sim -> comes last, before one variable name"},
        {"sim code 138 -> 9x", "sim -> expects a variable name (letters, digits, _), not 9x"},
        {"hook a -> b c", "hook -> comes last, before one variable name"},
        {"statusbar 2", "statusbar has more than it takes: 2"},
        {"step", "step expects the step's name in quotes"},
        {"step signup", "step expects the step's name in quotes"},
        {"step \"a\" \"b\"", "step has more than it takes: b"},
        {"read 剩余", "read expects the start of a text in quotes"},
        {"read \"剩余\"", "read expects -> and a variable name"},
        {"read \"剩余\" -> 9x", "read -> expects a variable name (letters, digits, _), not 9x"},
        {"read \"剩余\" ->", "read -> expects a variable name (letters, digits, _)"},
        {"read \"剩余\" -> LEFT more", "read has more than it takes: more"},
        // Numbers past what a run can act out are refused, not wrapped or left to overflow.
        {"delete 1e10", "delete expects a count of at most 10000"},
        {"wait 1e300", "wait expects seconds of at most 100000000"},
        {"settle 1e20", "settle expects seconds of at most 100000000"},
        {"waitfor \"x\" 1e300", "waitfor expects seconds of at most 100000000"},
        {"longpress \"x\" 1e300", "longpress expects seconds of at most 100000000"},
        {"drag \"x\" 0 1e300", "drag expects dx and dy of at most 1000000"},
        {"drag \"x\" 0 10 1e300", "drag expects seconds of at most 3600"},
        {"pinch \"x\" 2 1e9", "pinch expects a scale and seconds of at most 3600"},
        {"fling \"x\" 1e300 0", "fling expects vx and vy of at most 1000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto parsed = platform::parseScript(std::string("wait 1\n") + c.line + "\n", "bad.kelo");
        EXPECT_FALSE(parsed.script);
        EXPECT_EQ(parsed.error, std::string("bad.kelo:2: ") + c.error);
    }
}

// A fixture for whole runs. The screen and the clock live as long as the test and carry over from
// one run to the next, while run() makes a new runner each time, with no variables and no step
// marker left from before.
class ScriptRunTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        // A "登录" button that shows "欢迎" when tapped.
        auto control = addView<UIControl>({50, 100, 200, 44});
        auto title = addView<kelotest::CaptionView>({0, 0, 200, 44}, control);
        title->caption = "登录";
        // A tap on "登录" finds this caption, since the text is its own and not the control's. With
        // interaction off, hit testing passes over the caption and the touch lands on the control
        // around it, whose action then fires.
        title->setUserInteractionEnabled(false);
        control->addAction(
            [this](const std::shared_ptr<UIControl>&, const UIEventRef&) {
                // The caption is created by the tap, not merely shown, so no view with this text
                // exists before the first tap. A second tap adds a second one.
                auto welcome = addView<kelotest::CaptionView>({50, 200, 200, 44});
                welcome->caption = "欢迎";
            },
            UIControlEventTouchUpInside);
    }
    int run(const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before runFile opens the file. A named stream could still hold it in its buffer.
        std::ofstream(dir.file("s.kelo")) << text;
        platform::ScriptRunner runner(ui, out, err);
        // An empty name means no pictures after the steps; a test that wants them sets shots
        // before it calls run().
        if (!shots.empty()) runner.setScreenshotFolder(shots);
        return runner.runFile(dir.file("s.kelo"));
    }

    kelotest::HostDoubles doubles;
    kelotest::TempDir dir;
    std::ostringstream out, err;
    std::string shots;
};

TEST_F(ScriptRunTest, APassingScriptActsAndReads) {
    // The expectnot goes first to prove that the caption comes from the tap and was not there from
    // the start.
    const int code = run("expectnot \"欢迎\"\ntap \"登录\"\nexpect \"欢迎\"\ntexts\nshot " + dir.file("end.png") + "\n");
    EXPECT_EQ(code, platform::kScriptPassed) << err.str();
    // All of the output is compared, so this also shows that the other steps of the script print
    // nothing when they pass.
    EXPECT_EQ(out.str(), "登录\n欢迎\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("end.png")));
}

TEST_F(ScriptRunTest, AFailedExpectationStopsWithTheScreensTexts) {
    // The tap stands after the failing line as a tell-tale: its caption would be on the screen if
    // the run had gone on.
    const int code = run("expect \"提示\"\ntap \"登录\"\n");
    EXPECT_EQ(code, platform::kScriptFailed);
    EXPECT_EQ(err.str(), dir.file("s.kelo") + ":1: expect \"提示\" failed: expected a visible view matching \"提示\"\n"
                                                "visible texts:\n  登录\n");
    EXPECT_FALSE(ui.find(platform::ViewQuery::text("欢迎"))) << "later steps did not run";
}

// The error stream is shared with the log, written from other threads too (a request failing
// on the loading thread): each report goes out in one piece, so a log line cannot split it.
TEST_F(ScriptRunTest, AReportIsWrittenInOnePiece) {
    // Records each write as an entry of its own. A report sent with several << would leave several
    // entries here, whereas an ordinary string stream would hold the same text either way and hide
    // the difference.
    struct Pieces : std::stringbuf {
        std::vector<std::string> writes;
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            writes.emplace_back(s, static_cast<std::size_t>(n));
            // Reporting all n characters as taken keeps the stream good; a smaller number would
            // set its bad bit, and later writes would be dropped.
            return n;
        }
        // Single characters arrive here because the buffer offers no room to store them directly.
        // Without this override a lone newline at the end of a report would go unrecorded.
        int_type overflow(int_type c) override {
            if (c != traits_type::eof()) writes.emplace_back(1, traits_type::to_char_type(c));
            return traits_type::not_eof(c);
        }
    } pieces;
    std::ostream shared(&pieces);
    std::ofstream(dir.file("s.kelo")) << "expect \"提示\"\n";
    platform::ScriptRunner runner(ui, out, shared);
    EXPECT_EQ(runner.runFile(dir.file("s.kelo")), platform::kScriptFailed);
    ASSERT_EQ(pieces.writes.size(), 1u) << ::testing::PrintToString(pieces.writes);
    EXPECT_EQ(pieces.writes[0], dir.file("s.kelo") + ":1: expect \"提示\" failed: expected a visible view matching \"提示\"\n"
                                                       "visible texts:\n  登录\n");
}

// A long run of two apps: the report names the last marked step, so a failure deep in it says
// which part of the road broke; markers print as they pass and take no screenshot.
TEST_F(ScriptRunTest, AFailureNamesTheLastStepMarkerBeforeIt) {
    shots = dir.file("shots");
    const int code = run("step \"01 sign up\"\ntap \"登录\"\nstep \"02 book\"\nexpect \"提示\"\n");
    EXPECT_EQ(code, platform::kScriptFailed);
    EXPECT_EQ(out.str(), "step: 01 sign up\nstep: 02 book\n");
    EXPECT_EQ(err.str(), dir.file("s.kelo") + ":4: in step \"02 book\": expect \"提示\" failed: expected a visible view "
                                                "matching \"提示\"\nvisible texts:\n  登录\n  欢迎\n");
    // A marker uses up a number although it takes no picture, so the tap, second among the steps,
    // is 002 and not 001.
    EXPECT_TRUE(std::filesystem::exists(shots + "/002-tap.png"));
    EXPECT_FALSE(std::filesystem::exists(shots + "/001-step.png"));
    EXPECT_FALSE(std::filesystem::exists(shots + "/003-step.png"));

    // A failure before any marker names none.
    out.str("");
    err.str("");
    // This run has its own runner, so "02 book" cannot linger from the run before, and the only
    // marker here stands after the failing line.
    EXPECT_EQ(run("expect \"提示\"\nstep \"01 sign up\"\n"), platform::kScriptFailed);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix. A marker's name between the line number and the step would make it fail.
    EXPECT_EQ(err.str().rfind(dir.file("s.kelo") + ":1: expect \"提示\" failed:", 0), 0u) << err.str();
}

// A figure that changes on screen (a countdown): read once, then shown gone after a wait.
TEST_F(ScriptRunTest, ReadKeepsTheFirstVisibleTextStartingSo) {
    EXPECT_EQ(run("tap \"登录\"\nread \"欢\" -> SEEN\nexpect \"${SEEN}\"\nread \"登\" -> SEEN\nexpectnot \"${SEEN}\"\n"),
              platform::kScriptFailed);
    EXPECT_EQ(out.str(), "欢迎\n登录\n");
    // The report quotes the step as the script has it, with ${SEEN} in place, while the reason
    // gives the value it stood for.
    EXPECT_EQ(err.str().rfind(dir.file("s.kelo") + ":5: expectnot \"${SEEN}\" failed: expected no visible view matching \"登录\"", 0), 0u)
        << err.str();

    err.str("");
    // A read that finds nothing fails its step; it does not leave an empty value for later steps
    // to trip over.
    EXPECT_EQ(run("read \"提示\" -> SEEN\n"), platform::kScriptFailed);
    EXPECT_EQ(err.str().rfind(dir.file("s.kelo") + ":1: read failed: no visible text starts with \"提示\"", 0), 0u) << err.str();
}

TEST_F(ScriptRunTest, AStepThatCannotActFails) {
    // A missing view gives kScriptFailed, not kScriptUnusable: the line itself is well formed, and
    // only the screen at that moment can tell whether there is something to tap.
    EXPECT_EQ(run("tap \"注册\"\n"), platform::kScriptFailed);
    EXPECT_NE(err.str().find(":1: tap \"注册\" failed: no visible view matches \"注册\""), std::string::npos) << err.str();
}

TEST_F(ScriptRunTest, UnusableScriptsRunNothing) {
    EXPECT_EQ(run("tap \"登录\"\nfly away\n"), platform::kScriptUnusable);
    EXPECT_EQ(err.str(), dir.file("s.kelo") + ":2: unknown step \"fly\"\n");
    EXPECT_FALSE(ui.find(platform::ViewQuery::text("欢迎"))) << "the first line did not run either";

    err.str("");
    // The helper run() would write the file first, so a missing one needs a runner of its own.
    platform::ScriptRunner runner(ui, out, err);
    EXPECT_EQ(runner.runFile(dir.file("missing.kelo")), platform::kScriptUnusable);
    EXPECT_EQ(err.str(), dir.file("missing.kelo") + ": cannot read the script\n");

    // A folder opens like a file but has no lines: it is no script, not an empty one.
    err.str("");
    std::filesystem::create_directory(dir.file("folder.kelo"));
    EXPECT_EQ(runner.runFile(dir.file("folder.kelo")), platform::kScriptUnusable);
    EXPECT_EQ(err.str(), dir.file("folder.kelo") + ": cannot read the script\n");
}

TEST_F(ScriptRunTest, ScreenshotsAfterEveryStep) {
    shots = dir.file("shots");
    EXPECT_EQ(run("tap \"登录\"\nwait 0.5\n"), platform::kScriptPassed) << err.str();
    EXPECT_TRUE(std::filesystem::exists(shots + "/001-tap.png"));
    EXPECT_TRUE(std::filesystem::exists(shots + "/002-wait.png"));
    // Only the wait moves the clock; the tap and the two pictures add nothing to the half second.
    EXPECT_NEAR(elapsed(), 0.5, 1e-6);
}

// A window takes the pictures itself: every screenshot of the run goes to its writer, and what
// the writer fails with fails the step.
TEST_F(ScriptRunTest, AScreenshotWriterTakesEveryPictureOfTheRun) {
    std::ofstream(dir.file("s.kelo")) << "tap \"登录\"\nshot good.png\nshot bad.png\ntap \"登录\"\n";
    platform::ScriptRunner runner(ui, out, err);
    // The folder is set on the runner directly because run() is not used here. The fixture's own
    // shots stays empty, and the local list of the same name below hides it.
    runner.setScreenshotFolder(dir.file("shots"));
    std::vector<std::string> written;
    runner.setScreenshotWriter([&](const std::string& path) -> NSErrorRef {
        // Only the file name is kept: the folder's pictures come with the path of the temporary
        // folder, while a shot step passes on the path as the script wrote it.
        written.push_back(std::filesystem::path(path).filename().string());
        if (path == "bad.png") return NSError::errorWithDomain("KeloHost", 3, "could not write bad.png");
        return nullptr;
    });
    int steps = 0;
    runner.setStepHandler([&] { ++steps; });
    // The shot handler hears of the shots written by `shot` steps, not of the folder's.
    std::vector<std::string> shots;
    runner.setShotHandler([&](const std::string& path) { shots.push_back(path); });
    EXPECT_EQ(runner.runFile(dir.file("s.kelo")), platform::kScriptFailed);
    // A shot step makes two pictures, its own and then the folder's, hence good.png before
    // 002-shot.png. The failing step still gets its folder picture, 003-shot.png, before the run
    // stops, and the last tap leaves none.
    EXPECT_EQ(written, (std::vector<std::string>{"001-tap.png", "good.png", "002-shot.png", "bad.png", "003-shot.png"}));
    EXPECT_EQ(shots, std::vector<std::string>{"good.png"});
    EXPECT_EQ(steps, 3) << "the failing step too, not the one after it";
    EXPECT_NE(err.str().find(":3: shot failed: could not write bad.png"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(dir.file("shots") + "/001-tap.png")) << "the driver wrote none";
}

TEST_F(ScriptRunTest, AScreenshotsFolderThatCannotBeMadeRunsNothing) {
    std::ofstream(dir.file("plain")) << "a file, not a folder";
    // A folder cannot be made below a regular file, whatever rights the tests run with, so this
    // fails the same way on each machine.
    shots = dir.file("plain") + "/shots";
    EXPECT_EQ(run("tap \"登录\"\n"), platform::kScriptUnusable);
    EXPECT_EQ(err.str(), shots + ": cannot make the folder for screenshots\n");
    EXPECT_FALSE(ui.find(platform::ViewQuery::text("欢迎"))) << "no step ran";
}

TEST(ScriptParseTest, SimStepsNameACommandAndMayKeepItsAnswer) {
    auto parsed = platform::parseScript("sim code 13800000000 4 -> CODE\nsim push 13800000000 \"{\\\"a\\\": 1}\"\n", "s.kelo");
    ASSERT_TRUE(parsed.script) << parsed.error;
    const auto& steps = parsed.script->steps;
    EXPECT_EQ(steps[0].verb, Verb::Sim);
    // The step keeps the name as written, without the "sim." that the registered command carries.
    EXPECT_EQ(steps[0].text, "code");
    // The 4 stays a string, and the arrow with the name after it is taken out of the arguments.
    EXPECT_EQ(steps[0].arguments, (std::vector<std::string>{"13800000000", "4"}));
    EXPECT_EQ(steps[0].variable, "CODE");
    EXPECT_EQ(steps[1].arguments, (std::vector<std::string>{"13800000000", "{\"a\": 1}"}));
    EXPECT_TRUE(steps[1].variable.empty());
}

TEST_F(ScriptRunTest, AnswersBecomeVariablesForLaterSteps) {
    // For 13800004321, substr(7) leaves "4321". The spaces and the newline around it are there to
    // be trimmed: the values checked below hold none of them.
    platform::registerDriverCommand("sim.code", "sim code PHONE", [](const std::vector<std::string>& args) {
        return platform::DriverCommandResult::done(args.empty() ? "" : "  " + args[0].substr(7) + "\n");
    });
    std::vector<std::string> seen;
    // The handler writes to a local of this test, so the command must be removed before the test
    // returns; a later call would write to a vector that is gone.
    platform::registerDriverCommand("test.echo", "", [&](const std::vector<std::string>& args) {
        seen = args;
        return platform::DriverCommandResult::done();
    });
    // Variables are replaced inside quoted text and in bare words alike, and two side by side join
    // into one argument: "43214321".
    EXPECT_EQ(run("sim code 13800004321 -> CODE\nhook test.echo \"code ${CODE}!\" ${CODE}${CODE}\n"), platform::kScriptPassed)
        << err.str();
    EXPECT_EQ(seen, (std::vector<std::string>{"code 4321!", "43214321"}));
    // The script's own folder is known without a step setting it.
    EXPECT_EQ(run("hook test.echo ${SCRIPT_DIR}/fixture.json\n"), platform::kScriptPassed) << err.str();
    EXPECT_EQ(seen, (std::vector<std::string>{(std::filesystem::absolute(dir.file("s.kelo")).parent_path() / "fixture.json").string()}));
    // An unknown variable fails its step and says which.
    EXPECT_EQ(run("hook test.echo ${NOPE}\n"), platform::kScriptFailed);
    EXPECT_NE(err.str().find("no variable NOPE"), std::string::npos) << err.str();
    // A sim step no service registered stops the run before it starts.
    EXPECT_EQ(run("wait 1\nsim nothing\n"), platform::kScriptUnusable);
    EXPECT_NE(err.str().find("sim nothing is not a step"), std::string::npos) << err.str();
    platform::removeDriverCommand("sim.code");
    platform::removeDriverCommand("test.echo");
}

TEST_F(ScriptRunTest, APendingAnswerIsAskedAgainWhileTheRunLoopTurns) {
    // The awaited state arrives with a main-queue block, as a network reply would.
    bool arrived = false;
    int asked = 0;
    platform::registerDriverCommand("test.await", "", [&](const std::vector<std::string>&) {
        ++asked;
        if (!arrived) {
            // Only the first call queues the block, and it can run only if the runner turns the
            // main queue between two calls. A runner that merely asked again in a loop would never
            // see the state arrive.
            if (asked == 1) dispatch_async(dispatch_get_main_queue(), [&] { arrived = true; });
            return platform::DriverCommandResult::notYet("not arrived");
        }
        return platform::DriverCommandResult::done("here");
    });
    EXPECT_EQ(run("hook test.await -> STATE\n"), platform::kScriptPassed) << err.str();
    // At least two calls are needed, one before the block and one after it; how many more come
    // between is left open, since that depends on timing.
    EXPECT_GE(asked, 2);
    // The answer is printed even though it also goes into a variable.
    EXPECT_NE(out.str().find("here"), std::string::npos);
    platform::removeDriverCommand("test.await");
}

// A view a late main-queue block removes, as a reply that filters a list would: waitgone waits
// for it within its bound, and names the view when the bound passes first.
TEST_F(ScriptRunTest, WaitGoneWaitsForALateRemovalWithinItsBound) {
    auto note = addView<kelotest::CaptionView>({50, 300, 200, 44});
    note->caption = "海淀黄庄";
    int turns = 0;
    // Turns 1 and 2 queue the block again and turn 3 removes the view, so one pass over the queue
    // is not enough. The block refers to locals of the test, which must stay in scope until the
    // last turn.
    std::function<void()> later = [&] {
        if (++turns < 3) dispatch_async(dispatch_get_main_queue(), later);
        else note->removeFromSuperview();
    };
    dispatch_async(dispatch_get_main_queue(), later);
    EXPECT_EQ(run("waitgone \"海淀黄庄\" 5\nexpectnot \"海淀黄庄\"\n"), platform::kScriptPassed) << err.str();
    EXPECT_EQ(turns, 3);

    auto stays = addView<kelotest::CaptionView>({50, 360, 200, 44});
    stays->caption = "西单";
    // This bound is meant to run out in real time, so it is kept short.
    EXPECT_EQ(run("waitgone \"西单\" 0.25\n"), platform::kScriptFailed);
    // The bound as the run widened it (a slow build's tests widen every bound).
    const std::string bound = platform::formatCGFloat(0.25 * platform::VirtualClock::realTimeScale());
    EXPECT_NE(err.str().find(":1: waitgone \"西单\" failed: a visible view still matches \"西单\" after " + bound + " s"),
              std::string::npos)
        << err.str();
}

// A row an animated scroll brings into view a moment after a batch lands (a main-queue block):
// waitfor lets the clock follow the scroll frame by frame and finds the row, the clock going
// no further than the scroll. A spinner's thousand turns are no moment: the clock stands while
// waitfor waits beside one, and a row nothing scrolls to stays out of view.
TEST_F(ScriptRunTest, WaitForFollowsAnAnimatedScrollButNotASpinner) {
    // The list shows 200 points of a content 2000 high. The row at 1800 is outside it at offset 0,
    // and clipping keeps it from counting as visible.
    auto list = addView<UIScrollView>({0, 300, 320, 200});
    list->setClipsToBounds(true);
    list->setContentSize({320, 2000});
    auto row = addView<kelotest::CaptionView>({0, 1800, 320, 44}, list);
    row->caption = "第200条";
    auto spinner = addView<UIView>({10, 10, 20, 20});
    auto turn = CABasicAnimation::animationWithKeyPath("transform.rotation");
    turn->setToValue(Value(6.28));
    turn->setDuration(0.25);
    // 1000 turns of 0.25 s make 250 s of animation, far past any bound used here. A wait that
    // followed it would move the clock visibly.
    turn->setRepeatCount(1000);
    spinner->layer()->addAnimation(turn, "turn");
    ui.runUntilIdle();

    const double start = elapsed();
    // The row is in the view tree but scrolled out, so waitfor must not find it, and it gives up
    // after its real time.
    EXPECT_EQ(run("waitfor \"第200条\" 0.25\n"), platform::kScriptFailed);
    EXPECT_EQ(elapsed(), start) << "the clock stood beside the spinner";

    // The block runs only once waitfor turns the run loop, so the scroll starts during the wait.
    // At offset 1700 the list shows 1700 to 1900, which takes in the row at 1800 to 1844.
    dispatch_async(dispatch_get_main_queue(), [list] { list->setContentOffset({0, 1700}, true); });
    err.str("");
    EXPECT_EQ(run("waitfor \"第200条\" 5\nexpect \"第200条\"\n"), platform::kScriptPassed) << err.str();
    EXPECT_GT(elapsed(), start);
    // The spinner is still turning at this point, so stopping within a second shows that its 250 s
    // were not waited for.
    EXPECT_LT(elapsed() - start, 1) << "no further than the scroll";
}

TEST_F(ScriptRunTest, AStopRequestEndsTheRunBeforeTheNextStep) {
    std::ofstream(dir.file("s.kelo")) << "wait 1\nwait 1\n";
    platform::ScriptRunner runner(ui, out, err);
    int asked = 0;
    // The first question, before step one, is answered no and the second, after it, yes. One
    // second on the clock means that the first wait ran and the second did not.
    runner.setStopCheck([&] { return ++asked > 1; });
    EXPECT_EQ(runner.runFile(dir.file("s.kelo")), platform::kScriptInterrupted);
    EXPECT_NEAR(elapsed(), 1, 1e-6);
}

// `kill` prints its line (the e2e runner reads it) and ends the process: here the recorded
// handler stands for the SIGKILL, after which nothing would run.
TEST_F(ScriptRunTest, KillPrintsItsLineThenEndsTheProcess) {
    std::ofstream(dir.file("s.kelo")) << "tap \"登录\"\nkill\n";
    platform::ScriptRunner runner(ui, out, err);
    int killed = 0;
    std::string printedBefore;
    // The text is captured inside the handler because a real kill leaves no time afterwards: the
    // line must already be out when the handler is called.
    runner.setKillHandler([&] {
        ++killed;
        printedBefore = out.str();
    });
    // The handler returns here, so the run goes on past the kill, finds no more steps and counts
    // as passed.
    EXPECT_EQ(runner.runFile(dir.file("s.kelo")), platform::kScriptPassed) << err.str();
    EXPECT_EQ(killed, 1);
    EXPECT_EQ(printedBefore, std::string(platform::kScriptKilledLine) + "\n");
    EXPECT_FALSE(platform::parseScript("kill now\n", "k.kelo").script) << "kill takes no argument";
}

// Two wheels: the years and the decades' names.
class SpinWheels : public NSObject, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    NSInteger numberOfComponentsInPickerView(const UIPickerViewRef&) override { return 2; }
    // These counts must match the lengths of the two tables below, seven and three, because a row
    // is used as an index without a check.
    NSInteger pickerViewNumberOfRowsInComponent(const UIPickerViewRef&, NSInteger component) override { return component == 0 ? 7 : 3; }
    std::optional<std::string> pickerViewTitleForRowForComponent(const UIPickerViewRef&, NSInteger row, NSInteger component) override {
        static const char* const decades[] = {"50后", "60后", "70后", "80后", "90后", "00后", "10后"};
        static const char* const kinds[] = {"早", "中", "晚"};
        return component == 0 ? decades[row] : kinds[row];
    }
};

TEST_F(ScriptRunTest, SpinTurnsTheWheelOfTheNamedPickerToTheRow) {
    auto wheels = std::make_shared<SpinWheels>();
    auto picker = addView<UIPickerView>({0, 300, 320, 216});
    picker->setDataSource(wheels);
    picker->setDelegate(wheels);
    picker->reloadAllComponents();
    ui.settle();
    picker->setAccessibilityIdentifier("age");
    // The first spin names a row's text, and the runner looks for the picker that holds it. The
    // second names the picker itself by its identifier, which does not depend on the rows in view
    // after the first wheel has turned.
    EXPECT_EQ(run("spin \"50后\" 0 3\nspin id \"age\" 1 2\n"), platform::kScriptPassed) << err.str();
    EXPECT_EQ(picker->selectedRowInComponent(0), 3);
    EXPECT_EQ(picker->selectedRowInComponent(1), 2);

    // The codes tell who refuses: a missing or negative row is caught by the parser, so nothing
    // runs, while a component or row that does not exist is known only once the picker is found.
    // Components run 0 to 1 and rows of the first wheel 0 to 6, so 2 and 7 are the first values
    // past the end.
    struct Case {
        const char* line;
        int code;
        const char* message;
    } const refusals[] = {
        {"spin \"登录\" 0 1", platform::kScriptFailed, "no picker holds"},
        {"spin id \"age\" 2 0", platform::kScriptFailed, "has no component 2"},
        {"spin id \"age\" 0 7", platform::kScriptFailed, "has no row 7"},
        {"spin id \"age\" 0", platform::kScriptUnusable, "expects a component and a row"},
        {"spin id \"age\" 0 -1", platform::kScriptUnusable, "spin"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.line);
        err.str("");
        EXPECT_EQ(run(std::string(c.line) + "\n"), c.code);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    EXPECT_EQ(picker->selectedRowInComponent(0), 3) << "a refused spin turns nothing";
}

TEST_F(ScriptRunTest, FacesDefaultSetsTheFacesOfImagesNotInTheTable) {
    // The test counts on finding the default at 1, so a test that changes it and leaves it changed
    // would break this one.
    EXPECT_EQ(platform::FaceTable::defaultFaceCount(), 1);
    EXPECT_EQ(run("hook faces.default 0\n"), platform::kScriptPassed) << err.str();
    EXPECT_EQ(platform::FaceTable::defaultFaceCount(), 0);
    EXPECT_EQ(run("hook faces.default 4\n"), platform::kScriptPassed) << err.str();
    EXPECT_EQ(platform::FaceTable::defaultFaceCount(), 4);
    // To the parser these are well-formed hook lines, as it does not know what a command takes.
    // The command itself refuses them when it runs, hence kScriptFailed and not kScriptUnusable.
    for (const char* line : {"hook faces.default -1\n", "hook faces.default many\n", "hook faces.default\n", "hook faces.default 1 2\n"}) {
        SCOPED_TRACE(line);
        err.str("");
        EXPECT_EQ(run(line), platform::kScriptFailed);
        EXPECT_NE(err.str().find("faces.default expects a count of 0 or more"), std::string::npos) << err.str();
    }
    EXPECT_EQ(platform::FaceTable::defaultFaceCount(), 4) << "a refused count changes nothing";
}

}  // namespace
