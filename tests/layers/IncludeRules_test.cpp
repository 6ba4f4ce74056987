/*
 * Tests the include reader and the layer rules on made-up files held in memory, then runs the tree
 * check on the repository itself. The rules of the fixture get a reader that looks paths up in a
 * map, so only the last test depends on the disk. Most rules are covered by one table of cases,
 * each a file with a single include and whether it is allowed.
 */
#include "tests/layers/IncludeRules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

// The three fixtures form a chain: DriverTest.h includes WindowTest.h, which includes ClockTest.h,
// and they add host, uikit and foundation in turn. Simplex.h is there only to be found beside a
// source; its text does not matter.
const std::map<std::string, std::string> kLayerFixtureFiles{
    {"tests/support/ClockTest.h", "#include \"platform/foundation/runloop/VirtualClock.h\"\n"},
    {"tests/support/WindowTest.h",
     "#include \"tests/support/ClockTest.h\"\n#include \"platform/uikit/view/UIWindow.h\"\n"},
    {"tests/support/DriverTest.h", "#include \"tests/support/WindowTest.h\"\n#include \"platform/host/UIDriver.h\"\n"},
    {"platform/uikit/layout/solver/Simplex.h", "#pragma once\n"},
};

layers::IncludeRules layerFixtureRules() {
    // "pango" and "gtest" are not among the top folders, which is what makes their headers count
    // as system headers in the tests below.
    return layers::IncludeRules({"platform", "tests", "core", "ui", "app"},
                                [](const std::string& path) -> std::optional<std::string> {
                                    auto it = kLayerFixtureFiles.find(path);
                                    // A path that is not in the map does not exist for the rules.
                                    // The platform headers named in the cases need no entry,
                                    // because a platform include is judged by its path alone and
                                    // never opened.
                                    if (it == kLayerFixtureFiles.end()) return std::nullopt;
                                    return it->second;
                                });
}

TEST(IncludeRules, IncludeLinesAreReadWithTheirNumbers) {
    const auto found = layers::includesOf(
        "#pragma once\n"
        "#include <vector>\n"
        "  #  include \"platform/foundation/base/NSObject.h\"  // why\n"
        "// #include \"core/Commented.h\"\n"
        "#define X 1\n"
        "#include <core/Angled.h>\n");
    // Three of six lines count. The third has spaces around its "#" and a comment behind it, the
    // fourth is commented out, and the fifth is another directive that still moves the number of
    // the last include to 6.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].line, 2);
    EXPECT_EQ(found[0].path, "vector");
    EXPECT_TRUE(found[0].angled);
    EXPECT_EQ(found[1].line, 3);
    EXPECT_EQ(found[1].path, "platform/foundation/base/NSObject.h");
    EXPECT_FALSE(found[1].angled);
    EXPECT_EQ(found[2].line, 6);
    EXPECT_EQ(found[2].path, "core/Angled.h");
}

TEST(IncludeRules, EachLibraryIncludesOnlyItselfAndTheLibrariesBelow) {
    struct Case {
        const char* file;
        const char* include;
        // True when check() must return no violation at all.
        bool allowed;
    };
    // Two cases traced: NSURL_test.cpp may take ClockTest.h, which brings only foundation, but
    // WindowTest.h also brings UIWindow.h from uikit, which foundation may not use. DriverTest.h
    // brings UIDriver.h from host, too high for a uikit test but at home in a host test.
    const Case cases[] = {
        {"platform/foundation/net/NSURL.cpp", "platform/foundation/base/NSObject.h", true},
        {"platform/foundation/net/NSURL.cpp", "platform/graphics/CGGeometry.h", false},
        {"platform/graphics/UIImage.cpp", "platform/foundation/values/NSData.h", true},
        {"platform/graphics/UIImage.cpp", "platform/uikit/view/UIView.h", false},
        {"platform/uikit/view/UIView.cpp", "platform/graphics/UIColor.h", true},
        {"platform/uikit/view/UIView.cpp", "platform/host/Renderer.h", false},
        {"platform/host/Renderer.cpp", "platform/uikit/view/UIView.h", true},
        {"platform/host/Renderer.cpp", "platform/uikit/app/UIApplication.h", true},
        {"platform/host/Renderer.cpp", "platform/services/system/OpenURLRecorder.h", false},
        {"platform/services/system/OpenURLRecorder.cpp", "platform/uikit/app/UIApplication.h", true},
        {"platform/services/system/OpenURLRecorder.cpp", "platform/host/HostApp.h", false},
        {"platform/services/objectdb/RLMRealm.cpp", "platform/services/sqlstore/SQLStore.h", true},
        {"platform/foundation/base/NSObject.cpp", "platform/bogus/Thing.h", false},
        {"platform/foundation/base/NSObject.cpp", "core/api/KLHttpClient.h", false},
        {"platform/foundation/base/NSObject.cpp", "tests/support/PlatformTest.h", false},
        // Inside uikit the widgets stay below the application and its controllers.
        {"platform/uikit/text/UITextView.cpp", "platform/uikit/app/UIApplication.h", false},
        {"platform/uikit/table/UITableView.h", "platform/uikit/controllers/UIViewController.h", false},
        {"platform/uikit/controllers/UIViewController.cpp", "platform/uikit/app/UIApplication.h", true},
        {"platform/uikit/app/UIApplication.cpp", "platform/uikit/controllers/UIStoryboard.h", true},
        {"platform/uikit/controllers/UIViewController.cpp", "platform/uikit/text/UITextField.h", true},
        // Tests may use the shared fixtures and the whole of their own library.
        {"platform/uikit/text/UITextView_test.cpp", "platform/uikit/app/UIApplication.h", true},
        {"platform/uikit/text/UITextView_test.cpp", "tests/support/WindowTest.h", true},
        {"platform/services/objectdb/ObjectDbTestSupport.h", "tests/support/ClockTest.h", true},
        {"platform/uikit/text/UITextView_test.cpp", "core/ui/KLAlertView.h", false},
        // ... but a fixture cannot carry a test above its library.
        {"platform/foundation/net/NSURL_test.cpp", "tests/support/ClockTest.h", true},
        {"platform/foundation/net/NSURL_test.cpp", "tests/support/WindowTest.h", false},
        {"platform/uikit/view/UIView_test.cpp", "tests/support/DriverTest.h", false},
        {"platform/host/UIDriver_test.cpp", "tests/support/DriverTest.h", true},
    };
    // One set of rules serves the whole table: check() is const and starts a new list of followed
    // fixtures at each call, so the cases do not affect each other.
    const auto rules = layerFixtureRules();
    for (const Case& c : cases) {
        const auto found = rules.check(c.file, std::string("// one\n#include \"") + c.include + "\"\n");
        // The reason is added only when there is a violation; front() on an empty list would be
        // undefined, and the list is empty when a forbidden include slips through.
        EXPECT_EQ(found.empty(), c.allowed) << c.file << " including " << c.include
                                            << (found.empty() ? "" : ": " + found.front().reason);
        for (const auto& v : found) {
            EXPECT_EQ(v.file, c.file);
            EXPECT_EQ(v.line, 2) << c.file << " including " << c.include;
            EXPECT_FALSE(v.reason.empty());
        }
    }
}

TEST(IncludeRules, SystemHeadersAndTheFilesOwnFolderAreLeftAlone) {
    const auto rules = layerFixtureRules();
    // Four ways to be left alone or allowed: no slash in the path, a first folder that is not the
    // repository's (twice), and a quoted path that the reader finds beside the file as
    // platform/uikit/layout/solver/Simplex.h, inside uikit itself.
    EXPECT_TRUE(rules.check("platform/uikit/layout/LayoutEngine.cpp",
                            "#include <vector>\n#include <pango/pango.h>\n#include \"solver/Simplex.h\"\n"
                            "#include <gtest/gtest.h>\n")
                    .empty());
    // The repository's folders are its own even in angle brackets.
    const auto angled = rules.check("platform/graphics/UIImage.cpp", "#include <ui/KLButton.h>\n");
    // "ui" is a top folder, so the brackets do not exempt it; as it is neither platform code nor a
    // fixture, it is refused as app code. The size must hold before the element is read.
    ASSERT_EQ(angled.size(), 1u);
    EXPECT_EQ(angled[0].included, "ui/KLButton.h");
}

TEST(IncludeRules, AFolderOfPlatformThatIsNoLibraryIsReported) {
    // The text is empty, so the one violation comes from the file's path alone, before any include
    // is looked at.
    const auto found = layerFixtureRules().check("platform/extras/Thing.cpp", "");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].reason.find("platform/extras"), std::string::npos);
}

// The repository as it is.
TEST(IncludeRules, PlatformKeepsItsLayers) {
    const char* env = std::getenv("KELO_SOURCE_DIR");
    // Takes the environment variable when it is set and not empty, else the folder compiled in, so
    // the same program can be pointed at another checkout without a rebuild.
    const std::string root = env && *env ? env : KELO_LAYERS_SOURCE_DIR;
    // No violation means no failure. Each one found is a failure of its own at the include's line,
    // and the loop goes on to the next.
    for (const auto& v : layers::checkTree(root)) {
        ADD_FAILURE_AT((root + "/" + v.file).c_str(), v.line) << v.file << ":" << v.line << " includes \""
                                                              << v.included << "\": " << v.reason;
    }
}

}  // namespace
