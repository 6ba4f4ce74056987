/*
 * Checks the app's folders against the dependencies their CMakeLists.txt files declare. The
 * declarations are read into a table of folder to uses, and the other checks take that table as
 * input: one looks for a cycle in it, one tests the includes of each source file against what the
 * file's folder may use, and one compares it with the layout table of a README. Findings come back
 * as values, with an empty result meaning nothing was found. Nothing is kept between calls, so the
 * caller reads the table once and passes it on.
 */
#include "tests/layers/AppLayers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace layers {
namespace {

// An empty file gives "" and one that can't be opened gives nullopt, which lets readAppTable pass
// over folders without a CMakeLists.txt.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool sourceFile(const std::filesystem::path& path) {
    static const std::set<std::string> kExtensions{".h", ".hpp", ".cpp", ".cc", ".inl"};
    return kExtensions.contains(path.extension().string());
}

}  // namespace

// Takes the first declaration in the text, with its parts in the fixed order NAME, BASE, USES.
// "kelo_app_library(NAME chat BASE USES core ui)" gives "chat" with base set and uses {core, ui};
// without BASE or USES the flag is false and the list empty.
std::optional<std::pair<std::string, AppFolder>> appLibraryOf(const std::string& cmakeText) {
    static const std::regex declaration(
        R"(kelo_app_library\s*\(\s*NAME\s+([A-Za-z0-9_]+)(\s+BASE)?((?:\s+USES(?:\s+[A-Za-z0-9_]+)*)?)\s*\))");
    std::smatch m;
    if (!std::regex_search(cmakeText, m, declaration)) return std::nullopt;
    AppFolder folder;
    folder.base = m[2].matched;
    std::istringstream words(m[3].str());
    for (std::string word; words >> word;) {
        // The third group still holds the USES keyword itself, so it is dropped here.
        if (word != "USES") folder.uses.push_back(word);
    }
    return std::make_pair(m[1].str(), folder);
}

AppTable readAppTable(const std::string& root) {
    namespace fs = std::filesystem;
    AppTable table;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (!entry.is_directory()) continue;
        auto text = readFile(entry.path() / "CMakeLists.txt");
        if (!text) continue;
        // The key is the declared NAME, not the directory's name. checkAppTree and checkAppFile
        // look folders up by that key, so the two must agree.
        if (auto declared = appLibraryOf(*text)) table[declared->first] = declared->second;
    }
    return table;
}

// Depth-first search that returns the first cycle found, its starting folder repeated at the end,
// or an empty list. With a using b, b using c and c using b, the path is a, b, c when b turns up
// again, and the result is b, c, b: the lead-in a is cut off.
std::vector<std::string> cycleOf(const AppTable& table) {
    // Open means on the current path, so meeting such a folder again closes a cycle. Done means
    // explored without finding one, so it isn't walked twice.
    enum class Mark { None, Open, Done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::vector<std::string> cycle;
    std::function<bool(const std::string&)> visit = [&](const std::string& folder) {
        marks[folder] = Mark::Open;
        path.push_back(folder);
        auto it = table.find(folder);
        // A used name without a row of its own, as platform may be, is a leaf.
        if (it != table.end()) {
            for (const auto& use : it->second.uses) {
                if (marks[use] == Mark::Open) {
                    cycle.assign(std::find(path.begin(), path.end(), use), path.end());
                    cycle.push_back(use);
                    return true;
                }
                if (marks[use] == Mark::None && visit(use)) return true;
            }
        }
        path.pop_back();
        marks[folder] = Mark::Done;
        return false;
    };
    for (const auto& [folder, declared] : table) {
        if (marks[folder] == Mark::None && visit(folder)) return cycle;
    }
    return {};
}

// Direct uses are allowed whatever they are; indirect ones only if they are base. If chat uses ui,
// and ui uses map and the base folder core, chat may include ui and core but not map.
std::set<std::string> allowedOf(const AppTable& table, const std::string& folder) {
    auto isBase = [&](const std::string& name) {
        auto it = table.find(name);
        return name == "platform" || (it != table.end() && it->second.base);
    };
    std::set<std::string> allowed{folder};
    auto own = table.find(folder);
    if (own == table.end()) return allowed;
    // Its own uses, then the base folders below them, followed through any folder.
    std::set<std::string> seen{folder};
    std::vector<std::string> todo;
    for (const auto& use : own->second.uses) {
        // The seen set also makes the walk end when the table has a cycle.
        allowed.insert(use);
        if (seen.insert(use).second) todo.push_back(use);
    }
    while (!todo.empty()) {
        const std::string next = todo.back();
        todo.pop_back();
        auto it = table.find(next);
        if (it == table.end()) continue;
        for (const auto& use : it->second.uses) {
            // A folder that isn't base is not allowed here but is still queued, since base folders
            // may lie below it.
            if (isBase(use)) allowed.insert(use);
            if (seen.insert(use).second) todo.push_back(use);
        }
    }
    return allowed;
}

// The path must be relative to the root with forward slashes, as its first part names the folder
// whose rules apply.
std::vector<Violation> checkAppFile(const AppTable& table, const std::string& file, const std::string& text) {
    const std::string folder = file.substr(0, file.find('/'));
    std::vector<Violation> out;
    if (!table.contains(folder)) return out;
    const std::set<std::string> allowed = allowedOf(table, folder);
    for (const auto& inc : includesOf(text)) {
        const auto slash = inc.path.find('/');
        if (slash == std::string::npos) continue;  // beside the file
        const std::string target = inc.path.substr(0, slash);
        // platform is tested by name because it counts as a target even without a row in the
        // table.
        if (target != "platform" && !table.contains(target)) continue;  // not app code
        if (allowed.contains(target)) continue;
        out.push_back({file, inc.line, inc.path,
                       folder + " may not use " + target + " (see " + folder + "/CMakeLists.txt)"});
    }
    return out;
}

std::vector<Violation> checkAppTree(const std::string& root, const AppTable& table) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const auto& [folder, declared] : table) {
        const fs::path dir = fs::path(root) / folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (entry.is_regular_file() && sourceFile(entry.path()))
                files.push_back(fs::relative(entry.path(), root).generic_string());
        }
    }
    // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    std::vector<Violation> out;
    for (const auto& f : files) {
        auto found = checkAppFile(table, f, readFile(fs::path(root) / f).value_or(""));
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

std::map<std::string, std::vector<std::string>> layoutTableOf(const std::string& readmeText) {
    auto cellsOf = [](const std::string& line) {
        std::vector<std::string> cells;
        std::string cell;
        // Starts past the opening bar. A cell is stored when its closing bar is met, so text after
        // the last bar is dropped.
        for (std::size_t i = 1; i < line.size(); ++i) {
            if (line[i] == '|') {
                cells.push_back(cell);
                cell.clear();
            } else {
                cell += line[i];
            }
        }
        for (auto& c : cells) {
            std::erase(c, '`');
            const auto first = c.find_first_not_of(' ');
            const auto last = c.find_last_not_of(' ');
            // A blank cell has no first character to keep, and substr would throw on npos.
            c = first == std::string::npos ? "" : c.substr(first, last - first + 1);
        }
        return cells;
    };
    std::map<std::string, std::vector<std::string>> rows;
    std::istringstream lines(readmeText);
    bool inTable = false;
    for (std::string line; std::getline(lines, line);) {
        const bool row = line.starts_with("|");
        if (!inTable) {
            // The table is recognised by a first header cell reading "Folder"; other tables before
            // it are passed over.
            inTable = row && cellsOf(line).size() >= 2 && cellsOf(line).front() == "Folder";
            continue;
        }
        if (!row) {
            // The first line that isn't a row ends the table once a folder has been read.
            if (!rows.empty()) break;
            continue;
        }
        auto cells = cellsOf(line);
        if (cells.size() < 2 || cells.front().find_first_not_of("-: ") == std::string::npos) continue;  // the rule
        std::vector<std::string> uses;
        // Uses come from the last column, whatever lies between: "| `chat` | Talk | `ui`, `core`
        // |" gives chat the uses ui and core. A lone "-" stands for none.
        std::string words = cells.back();
        std::replace(words.begin(), words.end(), ',', ' ');
        std::istringstream split(words);
        for (std::string word; split >> word;) {
            if (word != "-") uses.push_back(word);
        }
        rows[cells.front()] = uses;
    }
    return rows;
}

std::vector<std::string> layoutDifferences(const AppTable& table,
                                           const std::map<std::string, std::vector<std::string>>& layout) {
    std::vector<std::string> out;
    for (const auto& [folder, declared] : table) {
        auto row = layout.find(folder);
        if (row == layout.end()) {
            out.push_back(folder + ": no row in the layout table");
            continue;
        }
        // Compared as sets, so order and repeats in either list make no difference.
        const std::set<std::string> built(declared.uses.begin(), declared.uses.end());
        const std::set<std::string> told(row->second.begin(), row->second.end());
        if (built == told) continue;
        auto words = [](const std::set<std::string>& uses) {
            std::string text;
            for (const auto& u : uses) text += " " + u;
            return text.empty() ? std::string(" -") : text;
        };
        out.push_back(folder + ": the README says" + words(told) + ", its CMakeLists.txt" + words(built));
    }
    for (const auto& [folder, uses] : layout) {
        if (!table.contains(folder)) out.push_back(folder + ": in the layout table but no app library");
    }
    return out;
}

}  // namespace layers
