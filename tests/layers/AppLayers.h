#pragma once
// The layer rules of the app's folders, read from the build's own table: each folder's
// CMakeLists.txt declares its library and the folders it uses directly,
//
//     kelo_app_library(NAME home USES booking)
//     kelo_app_library(NAME map BASE USES shell)
//
// and a file of the folder (sources and tests alike: a test program links only its library
// and what that uses) may include its own folder, the folders it lists, and the base folders
// (BASE, and "platform", the platform libraries) its list reaches through others. What a folder
// reaches through another feature is not its own to include. The table must have no cycle, and
// the root README's layout table says the same as the build's.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/layers/IncludeRules.h"

namespace layers {

// One folder's declaration: what it uses directly, and whether it is a base folder that the
// folders above may include through their uses.
struct AppFolder {
    std::vector<std::string> uses;
    bool base = false;
    bool operator==(const AppFolder&) const = default;
};
using AppTable = std::map<std::string, AppFolder>;

// The declaration in one CMakeLists.txt: the library's name and its folder; nullopt without one.
std::optional<std::pair<std::string, AppFolder>> appLibraryOf(const std::string& cmakeText);
// The declarations of the root's top-level folders.
AppTable readAppTable(const std::string& root);
// A cycle of the table, as the folders along it with the first repeated at the end; empty when
// there is none.
std::vector<std::string> cycleOf(const AppTable& table);
// The folders a file of the folder may include: itself, its uses, and the base folders its
// uses reach.
std::set<std::string> allowedOf(const AppTable& table, const std::string& folder);
// The includes of one file of an app folder of folders it may not include.
std::vector<Violation> checkAppFile(const AppTable& table, const std::string& file, const std::string& text);
// Every violation in the app folders of the root, in path order.
std::vector<Violation> checkAppTree(const std::string& root, const AppTable& table);

// The layout table of a README: the rows of the first Markdown table whose header starts with
// "Folder", as the folder (first cell, backticks dropped) and its uses (last cell, words split
// at commas and spaces; "-" for none).
std::map<std::string, std::vector<std::string>> layoutTableOf(const std::string& readmeText);
// Where the layout table and the build's table differ, one line each; empty when they agree.
std::vector<std::string> layoutDifferences(const AppTable& table,
                                           const std::map<std::string, std::vector<std::string>>& layout);

}  // namespace layers
