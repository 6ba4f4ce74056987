#include "platform/host/HostApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/ScriptRunner.h"
#include "tests/support/Sandbox.h"
#include "tests/support/UIKitTest.h"

namespace {

using platform::HostOptions;
using platform::parseHostOptions;

TEST(HostOptionsTest, ReadsTheHostsOptionsAndLeavesTheRest) {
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
}

TEST(HostOptionsTest, BadOptionsAreReported) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--scale", "3"}, "--scale expects 1 or 2, not \"3\""},
        {{"--scale=x"}, "--scale expects 1 or 2, not \"x\""},
        {{"--script"}, "--script expects a value"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--screenshots", "d"}, "--screenshots needs --script"},
        {{"--frames", "0"}, "--frames expects a positive count, not \"0\""},
        {{"--frames", "2x"}, "--frames expects a positive count, not \"2x\""},
        {{"--headless", "--frames", "2"}, "--frames is for the window, not --headless"},
    };
    for (const Case& c : cases) {
        auto r = parseHostOptions(c.args);
        ASSERT_EQ(r.errors.size(), 1u) << c.error;
        EXPECT_EQ(r.errors[0], c.error);
    }
}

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

    std::filesystem::remove(o.screenshot);
    o.script = script("hop\n");
    EXPECT_EQ(run(o), platform::kScriptUnusable);
    EXPECT_FALSE(std::filesystem::exists(o.screenshot)) << "an unusable script takes no screenshot";
}

// Sets environment variables for its lifetime (nullptr: unset).
class ScopedEnvironment {
public:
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
    const Case cases[] = {
        {"no display server", {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", nullptr}},
         "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"a driver SDL does not have", {{"SDL_VIDEODRIVER", "kelo-no-such-driver"}}, "kelo-no-such-driver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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

}  // namespace
