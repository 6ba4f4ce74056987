/*
 * Checks the folder table's functions on small literal inputs, then runs the same functions on the
 * repository itself. The first tests take a fixture table that is built anew at each call, so a
 * test can bend its own copy without touching the others. The last test goes from the root folder
 * to the build's table, and holds that table against cycles, the README and the sources' include
 * lines. Its findings are non-fatal failures, so one run lists them together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/layers/AppLayers.h"

namespace {

using layers::AppTable;

using layers::AppFolder;

// A small app: the base folders core and ui at the bottom, a chain of features (home uses
// booking, which uses chat), and a feature beside them.
AppTable fixtureTable() {
    // An entry that leaves out the flag is no base folder. "platform" is used by core but is no
    // key of its own, so the functions under test must cope with a used name that has no entry.
    return {{"core", {{"platform"}, true}}, {"ui", {{"core"}, true}}, {"chat", {{"ui"}}},
            {"booking", {{"chat"}}},       {"home", {{"booking"}}},    {"social", {{"core"}}}};
}

TEST(AppLayers, TheDeclarationIsReadFromTheFoldersCMakeLists) {
    struct Case {
        const char* text;
        const char* name;  // nullptr: no declaration
        std::vector<std::string> uses;
        bool base;
    } cases[] = {
        {"kelo_app_library(NAME home USES booking ratings)\n", "home", {"booking", "ratings"}, false},
        {"# the app's bottom\nkelo_app_library(\n  NAME core BASE\n  USES platform)\n", "core", {"platform"}, true},
        {"kelo_app_library(NAME map BASE USES shell)", "map", {"shell"}, true},
        {"kelo_app_library(NAME chat)", "chat", {}, false},
        {"add_library(other STATIC a.cpp)", nullptr, {}, false},
    };
    for (const Case& c : cases) {
        // Names the case by its text when an expectation below fails, since the cases share the
        // same lines.
        SCOPED_TRACE(c.text);
        auto declared = layers::appLibraryOf(c.text);
        ASSERT_EQ(declared.has_value(), c.name != nullptr);
        // The case without a declaration stops here: its optional is empty and its name is null,
        // and neither may be read below.
        if (!declared) continue;
        EXPECT_EQ(declared->first, c.name);
        EXPECT_EQ(declared->second.uses, c.uses);
        EXPECT_EQ(declared->second.base, c.base);
    }
}

TEST(AppLayers, AFolderMayUseWhatItListsAndTheBaseBelowIt) {
    const AppTable table = fixtureTable();
    // Not chat, which home reaches only through booking.
    EXPECT_EQ(layers::allowedOf(table, "home"), (std::set<std::string>{"home", "booking", "ui", "core", "platform"}));
    // chat is allowed as a direct use although it is no base folder. ui comes through chat, core
    // through ui and platform through core.
    EXPECT_EQ(layers::allowedOf(table, "booking"), (std::set<std::string>{"booking", "chat", "ui", "core", "platform"}));
    EXPECT_EQ(layers::allowedOf(table, "social"), (std::set<std::string>{"social", "core", "platform"}));
    EXPECT_EQ(layers::allowedOf(table, "core"), (std::set<std::string>{"core", "platform"}));
}

TEST(AppLayers, ACycleInTheTableIsFoundWithItsPath) {
    EXPECT_TRUE(layers::cycleOf(fixtureTable()).empty());
    AppTable looped = fixtureTable();
    // Adds to core's entry and keeps its use of platform. The loop is then home, booking, chat,
    // ui, core and home again.
    looped["core"].uses.push_back("home");
    // The comparison is exact, so the same loop told from another folder would fail. The expected
    // path starts at booking, the first key in the map's order, not at the folder that was
    // changed.
    EXPECT_EQ(layers::cycleOf(looped), (std::vector<std::string>{"booking", "chat", "ui", "core", "home", "booking"}));
    AppTable self = fixtureTable();
    self["social"].uses.push_back("social");
    // A folder that uses itself is the shortest cycle: the folder and its repeat.
    EXPECT_EQ(layers::cycleOf(self), (std::vector<std::string>{"social", "social"}));
}

TEST(AppLayers, IncludesOfFoldersNotItsOwnAreReportedWithTheirLines) {
    const AppTable table = fixtureTable();
    const std::string text =
        "#include \"home/KLHome.h\"\n"              // its own folder
        "#include \"booking/KLTimeView.h\"\n"       // a use
        "#include \"core/api/KLPhpClient.h\"\n"     // a base folder below a use
        "#include \"platform/uikit/UIView.h\"\n"    // the platform, below everything
        "#include \"tests/support/Sandbox.h\"\n"    // not app code
        "#include \"Beside.h\"\n"                   // beside the file
        "#include <vector>\n"
        "#include \"social/friends/KLFriend.h\"\n"  // not reached
        "#include \"chat/KLChat.h\"\n";             // a use of a use, not a base folder
    auto found = layers::checkAppFile(table, "home/KLHome.cpp", text);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].line, 8);
    EXPECT_EQ(found[0].included, "social/friends/KLFriend.h");
    EXPECT_NE(found[0].reason.find("home may not use social"), std::string::npos);
    EXPECT_EQ(found[1].line, 9);
    EXPECT_NE(found[1].reason.find("home may not use chat"), std::string::npos);

    // Tests are held to their folder's table too; folders outside the table are not checked.
    EXPECT_EQ(layers::checkAppFile(table, "booking/Form_test.cpp", "#include \"home/KLHome.h\"\n").size(), 1u);
    // bench is no key of the table, so the include that was a violation for booking gives nothing
    // here.
    EXPECT_TRUE(layers::checkAppFile(table, "bench/home_bench.cpp", "#include \"home/KLHome.h\"\n").empty());
}

TEST(AppLayers, TheReadmesLayoutTableIsReadAndComparedWithTheBuilds) {
    const std::string readme =
        "# App\n\n| Name | x |\n|---|---|\n| other | table |\n\n"
        "| Folder | What lives there | Uses |\n"
        "|---|---|---|\n"
        "| `core` | the bottom | platform |\n"
        "| ui | widgets | core |\n"
        "| chat | chats | ui |\n"
        "| booking | forms | chat |\n"
        "| home | the home tab | booking, chat |\n"
        "| social | posts | - |\n"
        "\nMore text.\n| after | the | table |\n";
    const auto layout = layers::layoutTableOf(readme);
    // Six rows: the table headed "Name" before it is passed over, and the row after the blank line
    // and the loose text is no longer part of the table.
    ASSERT_EQ(layout.size(), 6u);
    EXPECT_EQ(layout.at("core"), std::vector<std::string>{"platform"});
    EXPECT_EQ(layout.at("home"), (std::vector<std::string>{"booking", "chat"}));
    // A "-" leaves the folder in the map with an empty list, which is not the same as a folder
    // without a row; at() would throw for that one.
    EXPECT_TRUE(layout.at("social").empty());

    // The README text differs from the fixture in two rows only: home also lists chat, and social
    // lists nothing where the table has core.
    const auto differences = layers::layoutDifferences(fixtureTable(), layout);
    ASSERT_EQ(differences.size(), 2u) << ::testing::PrintToString(differences);
    EXPECT_EQ(differences[0], "home: the README says booking chat, its CMakeLists.txt booking");
    EXPECT_EQ(differences[1], "social: the README says -, its CMakeLists.txt core");

    // A copy with one row too few and one too many, so both directions of the comparison are
    // tried. The home and social differences are still in the result, which is why the two lines
    // are searched for and not indexed.
    auto fewer = layout;
    fewer.erase("ui");
    fewer["payment"] = {"core"};
    const auto missing = layers::layoutDifferences(fixtureTable(), fewer);
    EXPECT_NE(std::find(missing.begin(), missing.end(), "ui: no row in the layout table"), missing.end());
    EXPECT_NE(std::find(missing.begin(), missing.end(), "payment: in the layout table but no app library"), missing.end());
}

// A file that cannot be opened comes back as empty text, not as an error.
std::string readRoot(const std::string& root, const std::string& file) {
    std::ifstream in(root + "/" + file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The repository as it is: the build's table has no cycle, the README's layout table says the
// same, and every include keeps to it.
TEST(AppLayers, TheAppKeepsItsTable) {
    const char* env = std::getenv("KELO_SOURCE_DIR");
    // The environment variable wins when it is set and not empty; otherwise the folder compiled in
    // as a macro is used. The pointer is tested before it is read, since getenv gives null for an
    // unset variable.
    const std::string root = env && *env ? env : KELO_LAYERS_SOURCE_DIR;
    const AppTable table = layers::readAppTable(root);
    // Guards the checks below: a table read from the wrong folder could be short or empty, and the
    // loops would then have little to find fault with.
    EXPECT_GE(table.size(), 14u) << "each app folder declares its library";
    const auto cycle = layers::cycleOf(table);
    if (!cycle.empty()) {
        std::string path;
        for (const auto& folder : cycle) path += (path.empty() ? "" : " -> ") + folder;
        ADD_FAILURE() << "the table has a cycle: " << path;
    }
    for (const auto& line : layers::layoutDifferences(table, layers::layoutTableOf(readRoot(root, "README.md")))) {
        ADD_FAILURE() << "README.md's layout table: " << line;
    }
    // The failure is placed at the offending source line, not at this one, so test output leads
    // straight to the include.
    for (const auto& v : layers::checkAppTree(root, table)) {
        ADD_FAILURE_AT((root + "/" + v.file).c_str(), v.line) << v.file << ":" << v.line << " includes \""
                                                              << v.included << "\": " << v.reason;
    }
}

}  // namespace
