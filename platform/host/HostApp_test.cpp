/*
 * Tries the host from its arguments to its exit code. The option tests only parse; the run tests
 * fill a HostOptions themselves and pass it to runHost with a launch callback that builds views on
 * the fixture's window, then judge the exit code, the messages and the files left in a temporary
 * folder. The window tests do the same on SDL's offscreen driver and feed input through SDL's own
 * event queue. Scripted runs share one virtual clock that outlives a run, so the tests either set
 * its start or measure how far it moved.
 */
#include "platform/host/HostApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>

#include <SDL.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/ScriptRunner.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/events/UIControl.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/graphics/text/UIFont.h"
#include "tests/support/Sandbox.h"
#include "tests/support/UIKitTest.h"

namespace {

using platform::HostOptions;
using platform::parseHostOptions;

TEST(HostOptionsTest, ReadsTheHostsOptionsAndLeavesTheRest) {
    // Both spellings of a value are covered, --screenshots=shots and --scale 2. Arguments the host
    // does not know are handed back in the order they came.
    auto r = parseHostOptions({"--version", "--script", "a.kelo", "--screenshots=shots", "--scale", "2", "--x"});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.options.headless) << "a script runs headless";
    EXPECT_EQ(r.options.script, "a.kelo");
    EXPECT_EQ(r.options.screenshotsFolder, "shots");
    EXPECT_EQ(r.options.windowScale, 2);
    EXPECT_TRUE(r.options.usesVirtualClock());
    EXPECT_EQ(r.remaining, (std::vector<std::string>{"--version", "--x"}));

    auto plain = parseHostOptions({"--headless"});
    EXPECT_TRUE(plain.options.headless);
    EXPECT_FALSE(plain.options.usesVirtualClock()) << "a plain headless run keeps the real clock";
    EXPECT_FALSE(parseHostOptions({}).options.headless) << "a window by default";
    auto window = parseHostOptions({"--screenshot", "a.png", "--frames", "3"});
    ASSERT_TRUE(window.ok());
    EXPECT_FALSE(window.options.headless) << "a window's screenshot is its last frame";
    EXPECT_EQ(window.options.frameLimit, 3);

    // The script would imply --headless; --window holds that back. The rules between options run
    // after the loop over the arguments, so the order given here does not matter.
    auto scripted = parseHostOptions({"--script", "a.kelo", "--window", "--clock-start", "1800000000"});
    ASSERT_TRUE(scripted.ok()) << scripted.errors[0];
    EXPECT_FALSE(scripted.options.headless) << "--window keeps the script in the window";
    EXPECT_TRUE(scripted.options.window);
    EXPECT_TRUE(scripted.options.usesVirtualClock()) << "the window's script waits on the virtual clock too";

    EXPECT_EQ(platform::twinShotPath("out/a.png"), "out/a.drawn.png");
    EXPECT_EQ(platform::twinShotPath("out/a"), "out/a.drawn.png");
    // The ending is cut off only when a name stands before it, so a bare .png is kept whole and
    // gets the new ending added.
    EXPECT_EQ(platform::twinShotPath(".png"), ".png.drawn.png");
}

TEST(HostOptionsTest, BadOptionsAreReported) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // Each case must break one rule and no other. A flag given a value is reported but still
    // switched on, so --twin-shots=1 comes with --script and --window, or their rules would add
    // errors of their own. A number that is refused leaves its option unset: --frames 0 keeps the
    // limit at 0 and the later checks on --frames stay quiet.
    const Case cases[] = {
        {{"--scale", "3"}, "--scale expects 1 or 2, not \"3\""},
        {{"--scale=x"}, "--scale expects 1 or 2, not \"x\""},
        {{"--script"}, "--script expects a value"},
        // An empty value (an unset shell variable) names nothing: no silent fall back to a window.
        {{"--script="}, "--script expects a value"},
        {{"--script", ""}, "--script expects a value"},
        {{"--headless", "--screenshot="}, "--screenshot expects a value"},
        {{"--script", "a.kelo", "--screenshots", ""}, "--screenshots expects a value"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--screenshots", "d"}, "--screenshots needs --script"},
        {{"--layout-report"}, "--layout-report needs --script"},
        {{"--script", "a.kelo", "--layout-report=1"}, "--layout-report takes no value"},
        {{"--frames", "0"}, "--frames expects a positive count, not \"0\""},
        {{"--frames", "2x"}, "--frames expects a positive count, not \"2x\""},
        {{"--headless", "--frames", "2"}, "--frames is for the window, not --headless"},
        {{"--script", "a.kelo", "--clock-start", "soon"}, "--clock-start expects seconds since 1970, not \"soon\""},
        {{"--script", "a.kelo", "--clock-start=-5"}, "--clock-start expects seconds since 1970, not \"-5\""},
        {{"--script", "a.kelo", "--clock-start", "1e30"}, "--clock-start expects seconds since 1970, not \"1e30\""},
        {{"--script", "a.kelo", "--window=yes"}, "--window takes no value"},
        {{"--window"}, "--window is for a --script run"},
        {{"--script", "a.kelo", "--twin-shots"}, "--twin-shots is for a --window run"},
        {{"--script", "a.kelo", "--window", "--twin-shots=1"}, "--twin-shots takes no value"},
        {{"--script", "a.kelo", "--window", "--headless"}, "--window and --headless exclude each other"},
        {{"--script", "a.kelo", "--window", "--frames", "2"}, "--frames is not for a script: its steps end the run"},
        {{"--clock-start", "1796090400"}, "--clock-start is for runs on the virtual clock (a script, or a headless screenshot)"},
    };
    for (const Case& c : cases) {
        auto r = parseHostOptions(c.args);
        ASSERT_EQ(r.errors.size(), 1u) << c.error;
        EXPECT_EQ(r.errors[0], c.error);
    }
}

// Runs the whole host on the test's own window, with the messages and files kept for inspection.
// Several runs in one test share the window, the folder and the streams, so what one run leaves is
// there for the next.
class HostRunTest : public kelotest::UIKitTest {
protected:
    int run(const HostOptions& options) {
        return platform::runHost(options, [this] {
            auto root = addView({0, 0, 375, 667});
            root->setAccessibilityIdentifier("root");
            root->setBackgroundColor(UIColor::whiteColor());
        }, out, err);
    }
    std::string script(const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the text is written
        // out before the path is returned. Each call overwrites the same s.kelo.
        std::ofstream(dir.file("s.kelo")) << text;
        return dir.file("s.kelo");
    }

    kelotest::TempDir dir;
    std::ostringstream out, err;
};

TEST_F(HostRunTest, AHeadlessScriptRunsOnTheLaunchedTreeAndGivesItsExitCode) {
    HostOptions o;
    o.headless = true;
    o.script = script("expect id \"root\"\nwait 2\n");
    o.screenshot = dir.file("end.png");
    EXPECT_EQ(run(o), platform::kScriptPassed) << err.str();
    auto shot = UIImage::imageWithContentsOfFile(o.screenshot);
    ASSERT_TRUE(shot) << "the screenshot is taken at the end";
    EXPECT_EQ(platform::pixelAt(shot->CGImage(), 10, 10), (platform::PixelRGBA{255, 255, 255, 255}));

    o.script = script("expect id \"gone\"\n");
    EXPECT_EQ(run(o), platform::kScriptFailed);

    // The clock starts where the run says (a simulation server's time) and moves with the script.
    auto started = parseHostOptions({"--script", "a.kelo", "--clock-start", "1800000000.5"});
    ASSERT_TRUE(started.ok());
    ASSERT_TRUE(started.options.clockStart);
    // The first run installed the virtual clock, so this start is applied by setting its wall
    // time. The script's two seconds are then the only time that passes: 1800000000.5 + 2 is the
    // 1800000002.5 checked below.
    o.clockStart = started.options.clockStart;
    o.script = script("wait 2\n");
    EXPECT_EQ(run(o), platform::kScriptPassed);
    EXPECT_DOUBLE_EQ(NSDate::date().timeIntervalSince1970(), 1800000002.5);
    o.clockStart.reset();

    // The earlier runs wrote this file, the failed one included. It has to go first, or its
    // absence after the unusable script would prove nothing.
    std::filesystem::remove(o.screenshot);
    o.script = script("hop\n");
    EXPECT_EQ(run(o), platform::kScriptUnusable);
    EXPECT_FALSE(std::filesystem::exists(o.screenshot)) << "an unusable script takes no screenshot";
}

// A shot's report beside it holds the layout check's findings and the classes of the
// controllers on screen: the navigation, its top, the children whose views show (a hidden
// child's does not) and a controller whose view was put on the window as an overlay.
TEST_F(HostRunTest, AShotsLayoutReportNamesTheControllersShown) {
    struct ShownChild : UIViewController {};
    struct HiddenChild : UIViewController {};
    struct OverlayPage : UIViewController {};
    // The window is handed only the overlay's view, so this list keeps the controller itself alive
    // until the report has been written.
    std::vector<std::shared_ptr<UIViewController>> overlays;
    HostOptions o;
    o.headless = true;
    o.layoutReports = true;
    o.script = script("shot " + dir.file("page.png") + "\n");
    const int code = platform::runHost(o, [this, &overlays] {
        auto page = alloc<UIViewController>();
        page->init();
        auto navigation = alloc<UINavigationController>();
        navigation->initWithRootViewController(page);
        window->setRootViewController(navigation);
        auto shown = alloc<ShownChild>();
        shown->init();
        auto hidden = alloc<HiddenChild>();
        hidden->init();
        // Both children get the same frame and the same steps of containment, so the hidden flag
        // set after the loop is what sets them apart.
        for (const auto& child : {UIViewControllerRef(shown), UIViewControllerRef(hidden)}) {
            page->addChildViewController(child);
            child->view()->setFrame(CGRectMake(0, 100, 375, 100));
            page->view()->addSubview(child->view());
            child->didMoveToParentViewController(page);
        }
        hidden->view()->setHidden(true);
        // An overlay: a controller's view put on the window without presenting it.
        auto overlay = alloc<OverlayPage>();
        overlay->init();
        overlay->view()->setFrame(CGRectMake(0, 400, 375, 100));
        window->addSubview(overlay->view());
        overlays.push_back(overlay);
    }, out, err);
    ASSERT_EQ(code, platform::kScriptPassed) << err.str();
    std::ifstream file(dir.file("page.layout.json"));
    ASSERT_TRUE(file) << "the report is written beside the shot";
    // With exceptions switched off, broken JSON comes back as a discarded value, which the
    // is_object check turns into a test failure.
    const auto report = nlohmann::json::parse(file, nullptr, false);
    ASSERT_TRUE(report.is_object()) << "the report is one JSON object";
    EXPECT_TRUE(report["findings"].is_array());
    std::string classes;
    // The semicolon closes each name, so a search for ShownChild; cannot match a longer name that
    // merely begins that way. The search for HiddenChild goes without it and so rules out more.
    for (const auto& name : report["controllers"]) classes += name.get<std::string>() + ";";
    EXPECT_NE(classes.find("UINavigationController;"), std::string::npos) << classes;
    EXPECT_NE(classes.find("UIViewController;"), std::string::npos) << classes;
    EXPECT_NE(classes.find("ShownChild;"), std::string::npos) << classes;
    EXPECT_NE(classes.find("OverlayPage;"), std::string::npos) << classes;
    EXPECT_EQ(classes.find("HiddenChild"), std::string::npos) << "a hidden child shows nothing: " << classes;
}

// A stop (what SIGINT and SIGTERM hand to the main queue) in the middle of a step that would
// move the clock a very long way: the step ends there, no later step runs, and the app hears
// once that it terminates.
TEST_F(HostRunTest, AStopEndsALongStepAndTheAppTerminatesOnce) {
    int terminations = 0;
    auto observer = NSNotificationCenter::defaultCenter()->addObserverForName(
        UIApplicationWillTerminateNotification, nullptr, nullptr, [&](const auto&) { ++terminations; });
    HostOptions o;
    o.headless = true;
    o.script = script("wait 100000000\nshot " + dir.file("never.png") + "\n");
    // The clock may already have moved in an earlier test, and before the first virtual run it is
    // not installed at all; only the difference is judged.
    const double start = platform::VirtualClock::isInstalled() ? platform::VirtualClock::elapsed() : 0;
    const int code = platform::runHost(o, [] {
        // runHost puts the virtual clock in place before it calls launch, so these five seconds
        // are virtual and fall inside the long wait.
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(5 * NSEC_PER_SEC)), dispatch_get_main_queue(),
                       [] { platform::requestHostStop(); });
    }, out, err);
    EXPECT_EQ(code, platform::kHostInterrupted);
    EXPECT_LT(platform::VirtualClock::elapsed() - start, 10) << "the clock stopped at the stop";
    EXPECT_FALSE(std::filesystem::exists(dir.file("never.png")));
    EXPECT_NE(err.str().find("s.kelo:1: interrupted"), std::string::npos) << err.str();
    EXPECT_EQ(terminations, 1);

    // A run that ends by itself terminates the app once too.
    o.script = script("wait 1\n");
    // runHost clears the stop request when it starts, so the stop of the run before does not end
    // this one.
    EXPECT_EQ(run(o), platform::kScriptPassed);
    EXPECT_EQ(terminations, 2);
    // The callback writes to a local of this test and the notification centre is shared, so the
    // observer has to go before the test returns.
    NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
}

// Sets environment variables for its lifetime (nullptr: unset).
class ScopedEnvironment {
public:
    // Notes each variable's old value before changing it. The value is copied into a string
    // because getenv's pointer may not survive a later setenv.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            if (value) {
                setenv(name, value, 1);
            } else {
                unsetenv(name);
            }
        }
    }
    // Puts the values back in the order they were saved. A name may be listed only once: for a
    // repeat the second saved value is already the changed one, and it would win.
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(HostRunTest, WithoutADisplayTheWindowModeSaysSoAndSuggestsHeadless) {
    struct Case {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> environment;
        const char* reason;
    };
    // SDL_VIDEODRIVER is cleared in the first case as well, since it would pick a driver by
    // itself; in the second it is set to a name that SDL cannot match.
    const Case cases[] = {
        {"no display server", {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", nullptr}},
         "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"a driver SDL does not have", {{"SDL_VIDEODRIVER", "kelo-no-such-driver"}}, "kelo-no-such-driver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases write to the same stream; without this the second could pass on the first
        // one's message.
        err.str("");
        int code = 0;
        {
            ScopedEnvironment environment(c.environment);
            code = run(HostOptions());
        }
        EXPECT_EQ(code, platform::kHostNoDisplay);
        EXPECT_NE(err.str().find("kelo: no window can be shown"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find(c.reason), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("--headless"), std::string::npos) << err.str();
    }
}


// The real window on SDL's offscreen video driver: it draws, and closing it ends the app as
// the phone would, with its state saved as on going to the background.
class WindowRunTest : public HostRunTest {
protected:
    // The names of the application's lifecycle notifications, as posted.
    std::vector<std::string> posted;

    void watchLifecycle() {
        for (const char* name : {UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification,
                                 UIApplicationWillTerminateNotification}) {
            // Names are added as they arrive, so comparing the list checks the order and the
            // number of the notifications at once. The tokens stay with the fixture.
            tokens_.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
                name, nullptr, nullptr, [this](const std::shared_ptr<NSNotification>& n) { posted.push_back(n->name()); }));
        }
    }
    // Whether a preferences file of the sandbox holds the key.
    bool savedToDisk(const std::string& key) const {
        // With an error code a missing folder yields no entries instead of throwing, and the
        // answer is false.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(sandboxPath("Library/Preferences"), ec)) {
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A plain search of the file's bytes: it finds a stored value as well as a key, and
            // the test asks for the value.
            if (text.find(key) != std::string::npos) return true;
        }
        return false;
    }

private:
    std::vector<std::shared_ptr<NSObject>> tokens_;
};

TEST_F(WindowRunTest, ClosingTheWindowSavesTheStateAndEndsTheApp) {
    ScopedEnvironment offscreen({{"SDL_VIDEODRIVER", "offscreen"}});
    struct Case {
        const char* name;
        int frameLimit;  // 0: the window is closed instead
    };
    watchLifecycle();
    for (const Case& c : {Case{"closed", 0}, Case{"after a frame", 1}}) {
        SCOPED_TRACE(c.name);
        // The run before ended the application, so each case launches it afresh. Clearing the list
        // afterwards drops whatever the launch posted and leaves what the run itself posts.
        platform::launchApplication("", "");
        posted.clear();
        // The value is the case's own name, so the second case cannot be satisfied by what the
        // first one saved.
        NSUserDefaults::standardUserDefaults()->setObject(Value(std::string(c.name)), "kelo.window.test");
        if (c.frameLimit == 0) {
            // Closed as by its close button, once the window serves the run loop.
            dispatch_async(dispatch_get_main_queue(), [] {
                SDL_Event e{};
                e.type = SDL_WINDOWEVENT;
                e.window.event = SDL_WINDOWEVENT_CLOSE;
                SDL_PushEvent(&e);
            });
        }
        HostOptions o;
        o.windowScale = 1;
        o.frameLimit = c.frameLimit;
        o.screenshot = dir.file(std::string(c.name) + ".png");
        // A window closed by its button or by its frame limit is a normal end: no stop was
        // requested, so the code is 0 and not kHostInterrupted.
        ASSERT_EQ(run(o), 0) << err.str();
        EXPECT_EQ(posted, (std::vector<std::string>{UIApplicationWillResignActiveNotification,
                                                    UIApplicationDidEnterBackgroundNotification,
                                                    UIApplicationWillTerminateNotification}));
        EXPECT_TRUE(savedToDisk(c.name)) << "the user defaults reached their file";
        auto shot = UIImage::imageWithContentsOfFile(o.screenshot);
        ASSERT_TRUE(shot) << "the last frame shown";
        EXPECT_EQ(shot->CGImage()->width(), 375);
        EXPECT_EQ(shot->CGImage()->height(), 667);
        EXPECT_EQ(platform::pixelAt(shot->CGImage(), 10, 300), (platform::PixelRGBA{255, 255, 255, 255}))
            << "the app's white root view";
    }
}

TEST_F(WindowRunTest, AClickInTheWindowIsATapThroughHitTesting) {
    ScopedEnvironment offscreen({{"SDL_VIDEODRIVER", "offscreen"}});
    platform::launchApplication("", "");
    int taps = 0;
    auto launch = [&] {
        // A button, and a view that never stops animating: it keeps frames coming, so the
        // frame limit ends the run should the click go astray.
        auto button = addView<UIControl>({100, 300, 100, 50});
        button->addAction(
            [&taps](const std::shared_ptr<UIControl>&, const UIEventRef&) {
                ++taps;
                SDL_Event e{};
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
            },
            UIControlEventTouchUpInside);
        auto pulse = addView({0, 600, 10, 10});
        auto fade = CABasicAnimation::animationWithKeyPath("opacity");
        fade->setToValue(Value(0.5));
        fade->setDuration(1);
        fade->setRepeatCount(HUGE_VALF);
        pulse->layer()->addAnimation(fade, "pulse");
    };
    // Window pixels at scale 2: the button's centre, (150, 325) in points.
    dispatch_async(dispatch_get_main_queue(), [] {
        // Press and release at one spot make a tap. At scale 1 the pixel (300, 650) would be a
        // point outside the button, which spans 100 to 200 by 300 to 350.
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = 300;
            e.button.y = 650;
            SDL_PushEvent(&e);
        }
    });
    HostOptions o;
    o.windowScale = 2;
    o.frameLimit = 30;
    // The frame limit also ends a run with 0, so only the count of taps below shows that the click
    // arrived.
    ASSERT_EQ(platform::runHost(o, launch, out, err), 0) << err.str();
    EXPECT_EQ(taps, 1);
}

// A script in the window runs on the virtual clock as headless does, and the window presents
// the same pictures: a view halfway through a move, a text, the status bar's time.
TEST_F(WindowRunTest, AScriptInTheWindowPresentsWhatAHeadlessRunDraws) {
    ScopedEnvironment offscreen({{"SDL_VIDEODRIVER", "offscreen"}});
    auto launch = [this] {
        auto root = addView({0, 0, 375, 667});
        root->setBackgroundColor(UIColor::whiteColor());
        auto label = addView<UILabel>({20, 100, 300, 40}, root);
        label->setText("可洛拼车 window");
        label->setFont(UIFont::systemFontOfSize(17));
        auto box = addView({0, 300, 60, 60}, root);
        box->setBackgroundColor(UIColor::colorWithRed(0.9, 0.3, 0.1, 1));
        UIView::animateWithDuration(4, [box] { box->setFrame({300, 300, 60, 60}); });
    };
    auto runIn = [&](bool inWindow) {
        platform::launchApplication("", "");
        // The options are filled directly, past parseHostOptions, so the pairs it would refuse
        // must be kept apart here: headless with window, twins without a window.
        HostOptions o;
        o.window = inWindow;
        o.twinShots = inWindow;
        o.headless = !inWindow;
        o.clockStart = 1800000000;
        const std::string folder = dir.file(inWindow ? "window" : "headless");
        // The shot is written beside the folder, as window-moving.png, while the folder collects a
        // picture per step under its number and name, such as 002-shot.png.
        o.script = script("wait 1\nshot " + folder + "-moving.png\nwait 4\n");
        o.screenshotsFolder = folder;
        EXPECT_EQ(platform::runHost(o, launch, out, err), platform::kScriptPassed) << err.str();
        return folder;
    };
    // Pixels that differ between two pictures of the same size; -1 for any other pair.
    auto differing = [](const std::string& a, const std::string& b) -> long {
        auto first = UIImage::imageWithContentsOfFile(a);
        auto second = UIImage::imageWithContentsOfFile(b);
        if (!first || !second || first->CGImage()->width() != second->CGImage()->width() ||
            first->CGImage()->height() != second->CGImage()->height()) {
            // -1 keeps a missing or wrongly sized picture from passing as equal, since the checks
            // below expect 0.
            return -1;
        }
        const auto& p = first->CGImage()->pixels();
        const auto& q = second->CGImage()->pixels();
        long count = 0;
        // The alpha byte is forced to 0xff on both sides, so only a difference in colour counts.
        for (std::size_t i = 0; i < p.size(); ++i) count += (p[i] | 0xff000000u) != (q[i] | 0xff000000u);
        return count;
    };
    const std::string headless = runIn(false);
    const std::string window = runIn(true);
    for (const std::string name : {"-moving", "/002-shot", "/003-wait"}) {
        SCOPED_TRACE(name);
        auto shown = UIImage::imageWithContentsOfFile(window + name + ".png");
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->CGImage()->width(), 750) << "at the screen's scale, as headless";
        EXPECT_EQ(differing(headless + name + ".png", window + name + ".png"), 0) << "the headless run's picture";
        EXPECT_EQ(differing(window + name + ".drawn.png", window + name + ".png"), 0) << "its twin drawn off the window";
    }
    EXPECT_FALSE(std::filesystem::exists(headless + "-moving.drawn.png")) << "twins only in the window";
    // The box is where a quarter of its move puts it, in both.
    auto moving = UIImage::imageWithContentsOfFile(window + "-moving.png");
    ASSERT_TRUE(moving);
    // The box is 60 wide, so it covers x 80 only with its left edge past 20 and no further than
    // 80; the white at x 20 confirms that it has left there. The colour is 0.9, 0.3 and 0.1 of
    // 255.
    EXPECT_EQ(platform::pixelAt(moving->CGImage(), 2 * 80, 2 * 330), (platform::PixelRGBA{230, 76, 25, 255}));
    EXPECT_EQ(platform::pixelAt(moving->CGImage(), 2 * 20, 2 * 330), (platform::PixelRGBA{255, 255, 255, 255}));
}

TEST_F(WindowRunTest, ClosingTheWindowStopsItsScript) {
    ScopedEnvironment offscreen({{"SDL_VIDEODRIVER", "offscreen"}});
    platform::launchApplication("", "");
    HostOptions o;
    o.window = true;
    o.script = script("wait 100000000\nshot " + dir.file("never.png") + "\n");
    const double start = platform::VirtualClock::elapsed();
    const int code = platform::runHost(o, [] {
        // These seconds are virtual, as launch runs after the clock is installed. The close is
        // seen by the stop check during the wait, which then requests the stop; that is why this
        // run ends with kHostInterrupted while closing an unscripted window gives 0.
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(5 * NSEC_PER_SEC)), dispatch_get_main_queue(), [] {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            SDL_PushEvent(&e);
        });
    }, out, err);
    EXPECT_EQ(code, platform::kHostInterrupted) << err.str();
    EXPECT_LT(platform::VirtualClock::elapsed() - start, 10) << "the clock stopped at the close";
    EXPECT_FALSE(std::filesystem::exists(dir.file("never.png")));
}

}  // namespace
