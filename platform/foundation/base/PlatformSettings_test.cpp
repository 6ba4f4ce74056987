/*
 * Loads settings from argument lists, a made-up environment and small JSON files, then checks the
 * process-wide settings() together with the leftover arguments and error lines that each load
 * returns. The settings are one shared object and a load applies on top of what is already there,
 * so a test that loads repeatedly resets in between wherever an earlier result would show through.
 * The environment is a map owned by the fixture, which keeps the machine's own variables out of
 * the outcome.
 */
#include "platform/foundation/base/PlatformSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "tests/support/PlatformTest.h"

namespace {

using platform::settings;

class PlatformSettingsTest : public kelotest::PlatformTest {
protected:
    void SetUp() override {
        // The reset has to follow the base set-up: folders get their defaults only while empty, so
        // any path left in the settings by then would hide the default a test looks for.
        PlatformTest::SetUp();
        platform::resetSettings();  // as a fresh process starts
    }
    // The lookup reads env at the time of the call, so a test may add or erase variables between
    // loads. Nothing is reset here: two loads in a row accumulate.
    platform::SettingsLoadResult load(const std::vector<std::string>& args) {
        return platform::loadSettings(args, [this](const std::string& name) -> std::optional<std::string> {
            auto it = env.find(name);
            if (it == env.end()) return std::nullopt;
            return it->second;
        });
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // following load reads it. Writing to the same path again replaces the content.
    void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

    std::map<std::string, std::string> env{{"HOME", "/home/rider"}};
};

TEST_F(PlatformSettingsTest, DataFolderGivesSandboxAndDeviceArea) {
    auto result = load({"--data-dir", "/srv/kelo", "--headless", "--version", "trace.log"});
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(settings().dataRoot, "/srv/kelo");
    EXPECT_EQ(settings().sandboxRoot, "/srv/kelo/sandbox");
    EXPECT_EQ(settings().deviceAreaRoot, "/srv/kelo/device");
    // What is not a setting is left for the app, in order.
    EXPECT_EQ(result.remaining, (std::vector<std::string>{"--headless", "--version", "trace.log"}));
}

TEST_F(PlatformSettingsTest, DefaultDataFolderFollowsXdgThenHome) {
    load({});
    EXPECT_EQ(settings().sandboxRoot, "/home/rider/.local/share/kelo/sandbox");
    // Without this reset the sandbox found under HOME would no longer be empty, and XDG_DATA_HOME
    // would have nothing left to fill.
    platform::resetSettings();
    env["XDG_DATA_HOME"] = "/xdg";
    load({});
    EXPECT_EQ(settings().sandboxRoot, "/xdg/kelo/sandbox");
    EXPECT_EQ(settings().deviceAreaRoot, "/xdg/kelo/device");
    // A sandbox set apart keeps its place under the default data folder.
    platform::resetSettings();
    load({"--sandbox=/tmp/box"});
    EXPECT_EQ(settings().sandboxRoot, "/tmp/box");
    EXPECT_EQ(settings().deviceAreaRoot, "/xdg/kelo/device");
}

TEST_F(PlatformSettingsTest, CommandLineOverridesEnvironmentOverridesFile) {
    std::string file = dataRoot() + "/settings.json";
    // The sources disagree on purpose: resources is named by all three, data-dir by file and
    // environment, and simulator, seed and keyboard-height by the file alone, so each expected
    // value shows which source won.
    writeFile(file, R"({"data-dir": "data", "resources": "/file/res", "screen": "320x480@1", "simulator": true,
                        "seed": 7, "keyboard-height": 253})");
    env["KELO_SETTINGS"] = file;
    env["KELO_DATA_DIR"] = "/env/data";
    env["KELO_RESOURCES"] = "/env/res";
    auto result = load({"--resources", "/cli/res", "--screen", "320x568"});
    EXPECT_TRUE(result.ok()) << (result.errors.empty() ? "" : result.errors[0]);
    EXPECT_EQ(settings().dataRoot, "/env/data");
    EXPECT_EQ(settings().resourcesRoot, "/cli/res");
    EXPECT_EQ(settings().screenWidth, 320);
    EXPECT_EQ(settings().screenHeight, 568);
    EXPECT_EQ(settings().screenScale, 1);  // from the file; the command line named no scale
    EXPECT_TRUE(settings().isSimulator);
    EXPECT_EQ(settings().randomSeed, 7u);
    EXPECT_EQ(settings().keyboardHeight, 253);

    // Without the environment, the file's relative data folder is taken from the file's folder.
    platform::resetSettings();
    // KELO_RESOURCES stays set, so /env/res must still beat the file's /file/res, while data-dir
    // now has only the file to come from.
    env.erase("KELO_DATA_DIR");
    env.erase("KELO_SETTINGS");
    load({"--settings", file});
    EXPECT_EQ(settings().dataRoot, dataRoot() + "/data");
    EXPECT_EQ(settings().resourcesRoot, "/env/res");
}

TEST_F(PlatformSettingsTest, SystemVersionSelectsTheFoundationVersion) {
    struct Case {
        std::vector<std::string> args;
        double expected;
    };
    // The last two cases give the foundation version by hand, once before and once after the
    // system version: the explicit number wins in either order.
    const Case cases[] = {
        {{"--system-version", "7.1"}, 1047.25},
        {{"--system-version", "8.4"}, 1144.17},
        {{"--system-version", "9.1"}, 1241.14},
        {{"--foundation-version", "1200", "--system-version", "7.0"}, 1200},
        {{"--system-version", "7.0", "--foundation-version=1100.5"}, 1100.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        platform::resetSettings();
        EXPECT_TRUE(load(c.args).ok());
        EXPECT_EQ(settings().foundationVersionNumber, c.expected);
    }
    // Still holds the last case's load: a foundation version given by hand leaves the system
    // version as named.
    EXPECT_EQ(settings().systemVersion, "7.0");
}

TEST_F(PlatformSettingsTest, BadValuesAreReportedAndChangeNothing) {
    std::string file = dataRoot() + "/bad.json";
    writeFile(file, R"({"screen": "wide", "colour": "red", "in-call": true})");
    // Seven errors are due: two from the file (the screen "wide" and the unknown key "colour") and
    // five from the command line, the last being --status-bar-height, which ends the list without
    // a value.
    auto result = load({"--screen", "0x480", "--network", "cellular", "--seed=-3", "--simulator=maybe",
                        "--settings", file, "--status-bar-height"});
    std::string all;
    for (const auto& line : result.errors) all += line + "\n";
    EXPECT_EQ(result.errors.size(), 7u) << all;
    EXPECT_EQ(settings().screenWidth, 375);
    EXPECT_EQ(settings().screenHeight, 667);
    EXPECT_EQ(settings().networkMode, platform::NetworkMode::Real);
    EXPECT_EQ(settings().randomSeed, 0u);
    EXPECT_FALSE(settings().isSimulator);
    EXPECT_EQ(settings().statusBarHeight, 40);  // the file's good entry still applies

    auto unreadable = load({"--settings", dataRoot() + "/missing.json"});
    ASSERT_EQ(unreadable.errors.size(), 1u);
    EXPECT_NE(unreadable.errors[0].find("cannot be read"), std::string::npos);
    // JSON cut off midway counts as one error for the whole file.
    writeFile(file, "[1, 2");
    EXPECT_EQ(load({"--settings", file}).errors.size(), 1u);
}

TEST_F(PlatformSettingsTest, InfoOverridesAccumulateFromFileAndCommandLine) {
    std::string file = dataRoot() + "/info.json";
    writeFile(file, R"({"info": ["KeloServers.simulator.ApiHost=http://127.0.0.1:9100/", "com.kelorusomi.Env=simulator"]})");
    // In --info=Empty= the first equals sign ends the option's name; the rest, "Empty=", is a key
    // with an empty text, which is allowed.
    auto result = load({"--settings", file, "--info", "KeloServers.simulator.WebHost=http://127.0.0.1:9101", "--info=Empty="});
    EXPECT_TRUE(result.ok()) << (result.errors.empty() ? "" : result.errors[0]);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"KeloServers.simulator.ApiHost", "http://127.0.0.1:9100/"},
        {"com.kelorusomi.Env", "simulator"},
        {"KeloServers.simulator.WebHost", "http://127.0.0.1:9101"},
        {"Empty", ""}};
    EXPECT_EQ(settings().infoOverrides, expected);

    platform::resetSettings();
    // A key needs an equals sign after it, and no part of its dotted path may be empty.
    for (const char* bad : {"NoEquals", "=value", ".Key=1", "Key.=1", "A..B=1"}) {
        EXPECT_EQ(load({"--info", bad}).errors.size(), 1u) << bad;
    }
    writeFile(file, R"({"info": ["A=1", 2]})");
    EXPECT_EQ(load({"--settings", file}).errors.size(), 1u);
    // The one override is "A=1": the bad entry beside it does not discard it, and none of the
    // rejected values above was added.
    EXPECT_TRUE(settings().infoOverrides.size() == 1u);
}

TEST_F(PlatformSettingsTest, TheMediaFixturesOfAWindowRun) {
    std::string file = dataRoot() + "/settings.json";
    writeFile(file, R"({"photo-library": "albums"})");
    env["KELO_SETTINGS"] = file;
    auto result = load({"--microphone", "/media/voice.wav", "--back-camera=/media/back.jpg", "--front-camera", "front.jpg"});
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(settings().microphoneFile, "/media/voice.wav");
    EXPECT_EQ(settings().photoLibraryFolder, dataRoot() + "/albums") << "relative to the settings file";
    EXPECT_EQ(settings().backCameraImage, "/media/back.jpg");
    EXPECT_FALSE(settings().frontCameraImage.empty());
    // KELO_SETTINGS still names the good file, so the failure comes from the missing value alone.
    EXPECT_FALSE(load({"--microphone"}).ok());
}

TEST_F(PlatformSettingsTest, UsageListsEveryOption) {
    std::string usage = platform::settingsUsage();
    // Option and placeholder are sought as one string; --in-call is a switch and shows none.
    for (const char* option : {"--data-dir DIR", "--resources DIR", "--screen WxH[@S]", "--system-version V",
                               "--network MODE", "--settings FILE", "--in-call", "--info KEY=VALUE"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

}  // namespace

namespace {

TEST_F(PlatformSettingsTest, ServiceSettingsAreCheckedAndKeptByName) {
    // Registration must precede the load, which would otherwise leave the name among the remaining
    // arguments. It outlasts resetSettings, as the rejected "fast" below shows.
    platform::registerServiceSetting({"test.speed", "KMH", "how fast the test goes",
                                      [](const std::string& v) -> std::optional<std::string> {
                                          // The empty text needs its own test: find_first_not_of
                                          // finds nothing in it and would let it pass.
                                          if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos)
                                              return "expects a whole number";
                                          return std::nullopt;
                                      }});
    std::string file = dataRoot() + "/service.json";
    writeFile(file, R"({"test.speed": "30"})");
    auto result = load({"--settings", file, "--test.speed=60", "--headless"});
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(platform::serviceSetting("test.speed"), "60");  // the command line wins over the file
    EXPECT_EQ(result.remaining, (std::vector<std::string>{"--headless"}));
    EXPECT_NE(platform::settingsUsage().find("--test.speed KMH"), std::string::npos);

    platform::resetSettings();
    result = load({"--test.speed", "fast"});
    ASSERT_EQ(result.errors.size(), 1u);
    // The check's text is joined to the setting's name, hence its wording as the rest of a
    // sentence.
    EXPECT_NE(result.errors[0].find("test.speed expects a whole number"), std::string::npos);
    EXPECT_FALSE(platform::serviceSetting("test.speed"));
    // An unregistered dotted name is no setting: it is left for the app.
    result = load({"--test.unknown", "1"});
    // The "1" stays as well, since it belongs to no known setting.
    EXPECT_EQ(result.remaining, (std::vector<std::string>{"--test.unknown", "1"}));
}

}  // namespace
