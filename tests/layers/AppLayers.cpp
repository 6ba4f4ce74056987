#include "tests/layers/AppLayers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace layers {
namespace {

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

std::optional<std::pair<std::string, std::vector<std::string>>> appLibraryOf(const std::string& cmakeText) {
    static const std::regex declaration(R"(kelo_app_library\s*\(\s*NAME\s+([A-Za-z0-9_]+)((?:\s+USES(?:\s+[A-Za-z0-9_]+)*)?)\s*\))");
    std::smatch m;
    if (!std::regex_search(cmakeText, m, declaration)) return std::nullopt;
    std::vector<std::string> uses;
    std::istringstream words(m[2].str());
    for (std::string word; words >> word;) {
        if (word != "USES") uses.push_back(word);
    }
    return std::make_pair(m[1].str(), uses);
}

AppTable readAppTable(const std::string& root) {
    namespace fs = std::filesystem;
    AppTable table;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (!entry.is_directory()) continue;
        auto text = readFile(entry.path() / "CMakeLists.txt");
        if (!text) continue;
        if (auto declared = appLibraryOf(*text)) table[declared->first] = declared->second;
    }
    return table;
}

std::vector<std::string> cycleOf(const AppTable& table) {
    enum class Mark { None, Open, Done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::vector<std::string> cycle;
    std::function<bool(const std::string&)> visit = [&](const std::string& folder) {
        marks[folder] = Mark::Open;
        path.push_back(folder);
        auto it = table.find(folder);
        if (it != table.end()) {
            for (const auto& use : it->second) {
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
    for (const auto& [folder, uses] : table) {
        if (marks[folder] == Mark::None && visit(folder)) return cycle;
    }
    return {};
}

std::set<std::string> reachOf(const AppTable& table, const std::string& folder) {
    std::set<std::string> reach{folder};
    std::vector<std::string> todo{folder};
    while (!todo.empty()) {
        const std::string next = todo.back();
        todo.pop_back();
        auto it = table.find(next);
        if (it == table.end()) continue;
        for (const auto& use : it->second) {
            if (reach.insert(use).second) todo.push_back(use);
        }
    }
    return reach;
}

std::vector<Violation> checkAppFile(const AppTable& table, const std::string& file, const std::string& text) {
    const std::string folder = file.substr(0, file.find('/'));
    std::vector<Violation> out;
    if (!table.contains(folder)) return out;
    const std::set<std::string> reach = reachOf(table, folder);
    for (const auto& inc : includesOf(text)) {
        const auto slash = inc.path.find('/');
        if (slash == std::string::npos) continue;  // beside the file
        const std::string target = inc.path.substr(0, slash);
        if (target != "platform" && !table.contains(target)) continue;  // not app code
        if (reach.contains(target)) continue;
        out.push_back({file, inc.line, inc.path,
                       folder + " may not use " + target + " (see " + folder + "/CMakeLists.txt)"});
    }
    return out;
}

std::vector<Violation> checkAppTree(const std::string& root, const AppTable& table) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const auto& [folder, uses] : table) {
        const fs::path dir = fs::path(root) / folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (entry.is_regular_file() && sourceFile(entry.path()))
                files.push_back(fs::relative(entry.path(), root).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<Violation> out;
    for (const auto& f : files) {
        auto found = checkAppFile(table, f, readFile(fs::path(root) / f).value_or(""));
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

}  // namespace layers
