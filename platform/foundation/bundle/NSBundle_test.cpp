#include "platform/foundation/bundle/NSBundle.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/net/NSURL.h"
#include "tests/support/PlatformTest.h"

namespace {

// A bundle of its own in the test's data folder.
class BundleTest : public kelotest::PlatformTest {
protected:
    // The base SetUp runs first, and the bundle's root is then built from dataRoot().
    void SetUp() override {
        PlatformTest::SetUp();
        root = dataRoot() + "/bundle";
        platform::settings().resourcesRoot = root;
        writeResource("Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.app</string>
<key>CFBundleShortVersionString</key><string>4.4.0</string>
<key>Build</key><integer>12</integer>
</dict></plist>)");
        // The entry "number" holds a number on purpose, for the case where a key exists but is not
        // text.
        writeResource("strings/Localizable.json",
                              R"({"cancel": "取消", "ok": "确定", "E20_context_title_paid": "已支付", "number": 5})");
        // Shares the key "cancel" with Localizable but has no "ok", so the tests can tell which
        // table answered and that one table does not fall back to the other.
        writeResource("strings/Other.json", R"({"cancel": "算了"})");
        writeResource("main.js", "// script");
        writeResource("images/icon.png", "png");
        writeResource("data/EntranceItem.json", R"({"home_page_config_p": []})");
        writeResource("data/emoji.plist", R"(["\\ue415"])");
    }
    // An output stream does not create folders, so the parents are made first. Writing the same
    // name again replaces the contents, which the overrides test uses for its own Info.plist.
    void writeResource(const std::string& relative, const std::string& contents) const {
        std::filesystem::path path = std::filesystem::path(root) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
    }

    std::string root;
};

TEST_F(BundleTest, InfoDictionaryComesFromTheResourcesFolder) {
    auto bundle = NSBundle::mainBundle();
    EXPECT_EQ(bundle->bundlePath(), root);
    EXPECT_EQ(bundle->bundleIdentifier(), "com.example.app");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"), Value("4.4.0"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("Build"), Value(12));
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("Missing").isNil());
    EXPECT_EQ(bundle->infoDictionary().size(), 3u);
    // With settings unchanged, the second call must return the very same object, not an equal
    // copy.
    EXPECT_EQ(NSBundle::mainBundle().get(), bundle.get());
}

TEST_F(BundleTest, InfoOverridesReplaceValuesAtKeyPaths) {
    // Replaces the SetUp file before the bundle is first asked for here, so these values are the
    // ones read.
    writeResource("Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>com.example.Env</key><string>online</string>
<key>Servers</key><dict><key>simulator</key><dict><key>ApiHost</key><string>http://127.0.0.1:9010/</string>
<key>WebHost</key><string>http://127.0.0.1:9022</string></dict></dict>
<key>Build</key><integer>12</integer>
</dict></plist>)");
    // The four paths take different ways through setInfoValue: a whole key that has dots, a walk
    // into nested dictionaries, a path blocked by an integer, and a path that names nothing.
    platform::settings().infoOverrides = {{"com.example.Env", "simulator"},
                                          {"Servers.simulator.ApiHost", "http://127.0.0.1:41000/"},
                                          {"Build.Inner", "x"},
                                          {"New.Path", "made"}};
    auto bundle = NSBundle::mainBundle();
    // A key with dots of its own is replaced whole.
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("com.example.Env"), Value("simulator"));
    // No "com" dictionary may appear: the whole-key match comes before the path is split at its
    // dots.
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("com").isNil());
    // This reference points into the bundle's own dictionary, which the local bundle pointer keeps
    // alive.
    const Value& servers = bundle->objectForInfoDictionaryKey("Servers");
    EXPECT_EQ(servers["simulator"]["ApiHost"], Value("http://127.0.0.1:41000/"));
    EXPECT_EQ(servers["simulator"]["WebHost"], Value("http://127.0.0.1:9022"));  // its neighbour stays
    // Paths that name no dictionary are keys of their own; what was there stays.
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("Build"), Value(12));
    // "Build" is the integer 12, not a dictionary, so the override cannot go inside it and becomes
    // the key "Build.Inner" beside it.
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("Build.Inner"), Value("x"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("New.Path"), Value("made"));
    // Dropping the overrides brings the file's values back.
    platform::settings().infoOverrides.clear();
    // The cleared list no longer equals the one the bundle was built with, so this call builds a
    // new bundle from the file, while the local bundle still has the overridden values.
    EXPECT_EQ(NSBundle::mainBundle()->objectForInfoDictionaryKey("com.example.Env"), Value("online"));
}

TEST_F(BundleTest, TheRealBundleNamesVersionAndEnvironment) {
    // Changing the root after SetUp is enough to switch bundles; the next mainBundle call compares
    // it with the path it holds.
    platform::settings().resourcesRoot = resourcePath();
    auto bundle = NSBundle::mainBundle();
    EXPECT_NE(bundle->bundlePath(), root);
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"), Value("4.4.0"));
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("com.kelorusomi.Env").isString());
    EXPECT_FALSE(bundle->bundleIdentifier().empty());
}

TEST_F(BundleTest, ResourcesAreFoundAtTheTopOrOneLevelDown) {
    auto bundle = NSBundle::mainBundle();
    struct Case {
        std::string name, type;
        std::optional<std::string> relative;
    };
    // Each row gives a name, a type and the expected path below root, with nullopt for not found.
    // "icon" is found one level down without naming "images". The last two rows are refused by
    // their form, before the disk is asked.
    const Case cases[] = {
        {"main", "js", "main.js"},
        {"icon", "png", "images/icon.png"},
        {"icon.png", "", "images/icon.png"},
        {"emoji", "plist", "data/emoji.plist"},
        {"EntranceItem", "plist", "data/EntranceItem.json"},  // shipped as JSON
        {"missing", "png", std::nullopt},
        {"../escape", "txt", std::nullopt},
        {"/etc/passwd", "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto path = bundle->pathForResource(c.name, c.type);
        if (c.relative) {
            // Comparing the optional itself makes a missing path a plain test failure, with no
            // empty optional dereferenced.
            EXPECT_EQ(path, root + "/" + *c.relative) << c.name;
        } else {
            EXPECT_FALSE(path) << c.name;
        }
    }
    EXPECT_EQ(bundle->pathForResource("icon", "png", "images"), root + "/images/icon.png");
    // main.js lies at the top, and naming a directory limits the search to it, so this finds
    // nothing.
    EXPECT_FALSE(bundle->pathForResource("main", "js", "images"));
    auto url = bundle->URLForResource("main", "js");
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->isFileURL());
    EXPECT_EQ(url->path(), root + "/main.js");
    EXPECT_FALSE(bundle->URLForResource("none", "js"));

    // The lookup asked for a plist and got a .json path; reading it through the same dictionary
    // function shows that callers need not know which form was shipped.
    auto entrance = dictionaryWithContentsOfFile(*bundle->pathForResource("EntranceItem", "plist"));
    ASSERT_TRUE(entrance);
    EXPECT_TRUE((*entrance)["home_page_config_p"].array());
}

TEST_F(BundleTest, BundleWithPathOpensAnyFolder) {
    std::string folder = sandboxPath("jspatch.bundle");
    // The folder does not exist yet, so nullptr is expected; the same call succeeds once it has
    // been created.
    EXPECT_FALSE(NSBundle::bundleWithPath(folder));
    ASSERT_TRUE(NSFileManager::defaultManager()->createDirectoryAtPath(folder, true));
    ASSERT_TRUE(NSFileManager::defaultManager()->createFileAtPath(folder + "/main.js", NSData::fromString("1")));
    auto bundle = NSBundle::bundleWithPath(folder);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->pathForResource("main", "js"), folder + "/main.js");
    EXPECT_TRUE(bundle->infoDictionary().empty());
    // This folder has no strings table and the value is empty, so the key itself comes back.
    EXPECT_EQ(bundle->localizedStringForKey("cancel", "", ""), "cancel");
}

TEST_F(BundleTest, LocalizedStringsFallBackToTheValueThenTheKey) {
    auto bundle = NSBundle::mainBundle();
    struct Case {
        std::string key, value, table, expected;
    };
    // Empty value and table stand for their defaults. The last three rows ask for "ok" from a
    // table without that key, a table that does not exist, and a name that tries to leave the
    // strings folder; all three give the key back.
    const Case cases[] = {
        {"cancel", "", "", "取消"},
        {"ok", "fallback", "", "确定"},
        {"E20_context_title_paid", "", "", "已支付"},
        {"missing", "默认", "", "默认"},
        {"missing", "", "", "missing"},
        {"number", "", "", "number"},  // not text in the table
        {"cancel", "", "Other", "算了"},
        {"ok", "", "Other", "ok"},
        {"ok", "", "NoSuchTable", "ok"},
        {"ok", "", "../Localizable", "ok"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bundle->localizedStringForKey(c.key, c.value, c.table), c.expected) << c.key << " " << c.table;
    // The second argument is a note for translators and must not show up in the result.
    EXPECT_EQ(NSLocalizedString("cancel", "the cancel button"), "取消");
    EXPECT_EQ(NSLocalizedString("E20_context_message_paid", ""), "E20_context_message_paid");
    EXPECT_EQ(NSLocalizedStringFromTable("cancel", "Other"), "算了");
}

}  // namespace
