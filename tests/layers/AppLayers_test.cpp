#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/layers/AppLayers.h"

namespace {

using layers::AppTable;

// A small app: core at the bottom, two features of which one uses the other.
AppTable fixtureTable() {
    return {{"core", {"platform"}}, {"booking", {"core"}}, {"home", {"booking"}}, {"social", {"core"}}};
}

TEST(AppLayers, TheDeclarationIsReadFromTheFoldersCMakeLists) {
    struct Case {
        const char* text;
        const char* name;  // nullptr: no declaration
        std::vector<std::string> uses;
    } cases[] = {
        {"kelo_app_library(NAME home USES booking ratings)\n", "home", {"booking", "ratings"}},
        {"# the app's bottom\nkelo_app_library(\n  NAME core\n  USES platform)\n", "core", {"platform"}},
        {"kelo_app_library(NAME chat)", "chat", {}},
        {"add_library(other STATIC a.cpp)", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto declared = layers::appLibraryOf(c.text);
        ASSERT_EQ(declared.has_value(), c.name != nullptr);
        if (!declared) continue;
        EXPECT_EQ(declared->first, c.name);
        EXPECT_EQ(declared->second, c.uses);
    }
}

TEST(AppLayers, AFolderReachesWhatItsUsesReach) {
    const AppTable table = fixtureTable();
    EXPECT_EQ(layers::reachOf(table, "home"), (std::set<std::string>{"home", "booking", "core", "platform"}));
    EXPECT_EQ(layers::reachOf(table, "social"), (std::set<std::string>{"social", "core", "platform"}));
}

TEST(AppLayers, ACycleInTheTableIsFoundWithItsPath) {
    EXPECT_TRUE(layers::cycleOf(fixtureTable()).empty());
    AppTable looped = fixtureTable();
    looped["core"].push_back("home");
    EXPECT_EQ(layers::cycleOf(looped), (std::vector<std::string>{"booking", "core", "home", "booking"}));
    AppTable self = fixtureTable();
    self["social"].push_back("social");
    EXPECT_EQ(layers::cycleOf(self), (std::vector<std::string>{"social", "social"}));
}

TEST(AppLayers, IncludesOutsideTheReachAreReportedWithTheirLines) {
    const AppTable table = fixtureTable();
    const std::string text =
        "#include \"home/KLHome.h\"\n"              // its own folder
        "#include \"booking/KLTimeView.h\"\n"       // a use
        "#include \"core/api/KLPhpClient.h\"\n"     // a use of a use
        "#include \"platform/uikit/UIView.h\"\n"    // the platform, through core
        "#include \"tests/support/Sandbox.h\"\n"    // not app code
        "#include \"Beside.h\"\n"                   // beside the file
        "#include <vector>\n"
        "#include \"social/friends/KLFriend.h\"\n";  // not reached
    auto found = layers::checkAppFile(table, "home/KLHome.cpp", text);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].line, 8);
    EXPECT_EQ(found[0].included, "social/friends/KLFriend.h");
    EXPECT_NE(found[0].reason.find("home may not use social"), std::string::npos);

    // Tests are held to their folder's table too; folders outside the table are not checked.
    EXPECT_EQ(layers::checkAppFile(table, "booking/Form_test.cpp", "#include \"home/KLHome.h\"\n").size(), 1u);
    EXPECT_TRUE(layers::checkAppFile(table, "bench/home_bench.cpp", "#include \"home/KLHome.h\"\n").empty());
}

// The repository as it is: the build's table has no cycle and every include keeps to it.
TEST(AppLayers, TheAppKeepsItsTable) {
    const char* env = std::getenv("KELO_SOURCE_DIR");
    const std::string root = env && *env ? env : KELO_LAYERS_SOURCE_DIR;
    const AppTable table = layers::readAppTable(root);
    EXPECT_GE(table.size(), 14u) << "each app folder declares its library";
    const auto cycle = layers::cycleOf(table);
    if (!cycle.empty()) {
        std::string path;
        for (const auto& folder : cycle) path += (path.empty() ? "" : " -> ") + folder;
        ADD_FAILURE() << "the table has a cycle: " << path;
    }
    for (const auto& v : layers::checkAppTree(root, table)) {
        ADD_FAILURE_AT((root + "/" + v.file).c_str(), v.line) << v.file << ":" << v.line << " includes \""
                                                              << v.included << "\": " << v.reason;
    }
}

}  // namespace
