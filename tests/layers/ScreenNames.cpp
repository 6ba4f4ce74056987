#include "tests/layers/ScreenNames.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace layers {
namespace {

std::string folderOf(const std::string& path) { return path.substr(0, path.find('/')); }

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool checkedList(const std::string& path) { return path.rfind("shell/links/", 0) == 0; }

bool testCode(const std::string& path) {
    return endsWith(path, "_test.cpp") || endsWith(path, "_test.h") || endsWith(path, "TestSupport.h") ||
           path.find("/tests/") != std::string::npos;
}

// The constants of the sources: path and name to text ("kNibName = \"Pay\"").
using Constants = std::map<std::pair<std::string, std::string>, std::string>;

Constants constantsOf(const std::vector<SourceText>& sources) {
    static const std::regex definition(R"re(\b(k\w+)\s*(?:=|\{)\s*"([^"\\]+)")re");
    Constants out;
    for (const auto& source : sources) {
        for (std::sregex_iterator it(source.text.begin(), source.text.end(), definition), end; it != end; ++it)
            out.emplace(std::make_pair(source.path, (*it)[1].str()), (*it)[2].str());
    }
    return out;
}

std::vector<std::string> resolve(const Constants& constants, const std::string& path, const std::string& expression) {
    const std::size_t colons = expression.rfind("::");
    const std::string name = colons == std::string::npos ? expression : expression.substr(colons + 2);
    if (colons != std::string::npos) {
        const std::string qualifier = expression.substr(0, colons);
        const std::string header = "/" + qualifier.substr(qualifier.rfind(':') + 1) + ".h";
        for (const auto& [key, text] : constants) {
            if (key.second == name && endsWith(key.first, header)) return {text};
        }
    }
    const std::string header = endsWith(path, ".cpp") ? path.substr(0, path.size() - 4) + ".h" : path;
    for (const std::string& file : {path, header}) {
        if (auto it = constants.find({file, name}); it != constants.end()) return {it->second};
    }
    std::vector<std::string> inFolder;
    for (const auto& [key, text] : constants) {
        if (key.second == name && folderOf(key.first) == folderOf(path) &&
            std::find(inFolder.begin(), inFolder.end(), text) == inFolder.end())
            inFolder.push_back(text);
    }
    return inFolder.size() == 1 ? inFolder : std::vector<std::string>{};
}

struct Literal {
    std::size_t start;  // of the opening quote, in the line
    std::string text;
};

// The string literals of a line of code, up to a comment. Escapes are kept as written: the
// names compared hold none.
std::vector<Literal> literalsOf(const std::string& line) {
    std::vector<Literal> out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
        if (line[i] == '\'') {
            for (++i; i < line.size() && line[i] != '\''; ++i)
                if (line[i] == '\\') ++i;
            continue;
        }
        if (line[i] != '"') continue;
        // A raw literal's text is a page, a query or a reply, never a name: skip it whole.
        if (i > 0 && line[i - 1] == 'R') {
            const std::size_t close = line.find(")\"", i);
            if (close == std::string::npos) break;
            i = close + 1;
            continue;
        }
        Literal literal{i, {}};
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) literal.text += line[i++];
            literal.text += line[i];
        }
        out.push_back(std::move(literal));
    }
    return out;
}

// Whether the text before a literal makes it an argument of a call that opens a scene or a nib.
bool opensByName(const std::string& before) {
    static const std::regex call(R"re((Identifier|[Ss]cene|\w*Nib\w*)\s*\(\s*([^()]*,\s*)?$)re");
    return std::regex_search(before, call);
}

std::string routerKey(const std::string& className) {
    for (const std::string suffix : {"ViewController", "Controller"}) {
        if (endsWith(className, suffix)) return "." + className.substr(0, className.size() - suffix.size());
    }
    return {};
}

}  // namespace

std::vector<OwnedName> registeredNames(const std::vector<SourceText>& sources) {
    static const std::regex classes(R"re(\bKELO_CLASS\(\s*(\w+)\s*\))re");
    static const std::regex scenes(R"re(\.scene\(\s*(?:"([^"]+)"|([\w:]+)))re");
    static const std::regex nibs(R"re(\bregisterNib\(\s*(?:"([^"]+)"|([\w:]+)))re");
    const Constants constants = constantsOf(sources);
    std::vector<OwnedName> out;
    auto add = [&out](OwnedName name) {
        if (!name.name.empty() && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
    };
    for (const auto& source : sources) {
        if (checkedList(source.path) || testCode(source.path)) continue;
        const std::string folder = folderOf(source.path);
        for (std::sregex_iterator it(source.text.begin(), source.text.end(), classes), end; it != end; ++it)
            add({(*it)[1].str(), "class", folder});
        for (const auto& [pattern, kind] : {std::pair{&scenes, "scene"}, std::pair{&nibs, "nib"}}) {
            for (std::sregex_iterator it(source.text.begin(), source.text.end(), *pattern), end; it != end; ++it) {
                if ((*it)[1].matched) {
                    add({(*it)[1].str(), kind, folder});
                    continue;
                }
                for (const auto& text : resolve(constants, source.path, (*it)[2].str())) add({text, kind, folder});
            }
        }
    }
    return out;
}

std::vector<ForeignName> foreignNames(const std::vector<SourceText>& sources, const std::vector<OwnedName>& owned) {
    std::multimap<std::string, const OwnedName*> byText;
    for (const auto& name : owned) {
        byText.emplace(name.name, &name);
        if (name.kind == "class") {
            if (std::string key = routerKey(name.name); !key.empty()) byText.emplace(key, &name);
        }
    }
    std::vector<ForeignName> out;
    for (const auto& source : sources) {
        if (checkedList(source.path) || testCode(source.path)) continue;
        const std::string folder = folderOf(source.path);
        std::istringstream lines(source.text);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            for (const auto& literal : literalsOf(line)) {
                const auto [first, last] = byText.equal_range(literal.text);
                for (auto it = first; it != last; ++it) {
                    const OwnedName& name = *it->second;
                    if (name.folder == folder) continue;
                    if (name.kind != "class" && !opensByName(line.substr(0, literal.start))) continue;
                    const bool key = literal.text.front() == '.';
                    out.push_back({source.path, number, literal.text, name.folder, key ? "router key" : name.kind});
                }
            }
        }
    }
    return out;
}

std::vector<SourceText> readAppSources(const std::string& root, const AppTable& table) {
    namespace fs = std::filesystem;
    std::vector<SourceText> out;
    for (const auto& [folder, declared] : table) {
        const fs::path dir = fs::path(root) / folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
            const std::string path = fs::relative(entry.path(), root).generic_string();
            if (testCode(path)) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            out.push_back({path, text.str()});
        }
    }
    std::sort(out.begin(), out.end(), [](const SourceText& a, const SourceText& b) { return a.path < b.path; });
    return out;
}

}  // namespace layers
