#pragma once
// The layer rules of the app's folders, read from the build's own table: each folder's
// CMakeLists.txt declares its library and the folders it may use,
//
//     kelo_app_library(NAME home USES booking ratings)
//
// and a file of the folder (sources and tests alike: a test program links only its library
// and what that uses) may include its own folder and every folder its uses reach, directly or
// through others. "platform" stands for the platform libraries. The table must have no cycle.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/layers/IncludeRules.h"

namespace layers {

using AppTable = std::map<std::string, std::vector<std::string>>;

// The declaration in one CMakeLists.txt: the library's name and its uses; nullopt without one.
std::optional<std::pair<std::string, std::vector<std::string>>> appLibraryOf(const std::string& cmakeText);
// The declarations of the root's top-level folders.
AppTable readAppTable(const std::string& root);
// A cycle of the table, as the folders along it with the first repeated at the end; empty when
// there is none.
std::vector<std::string> cycleOf(const AppTable& table);
// The folder itself and every folder its uses reach.
std::set<std::string> reachOf(const AppTable& table, const std::string& folder);
// The includes of one file of an app folder that reach a folder outside its reach, and uses
// of folders the table does not know.
std::vector<Violation> checkAppFile(const AppTable& table, const std::string& file, const std::string& text);
// Every violation in the app folders of the root, in path order.
std::vector<Violation> checkAppTree(const std::string& root, const AppTable& table);

}  // namespace layers
