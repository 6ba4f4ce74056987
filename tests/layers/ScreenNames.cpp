#include "tests/layers/ScreenNames.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace layers {
namespace {

constexpr std::size_t kStatementLines = 12;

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

// The text of a constant the expression names, when the file's own folder defines it: in the
// file, its header or the folder ("kName"), or in a header of the folder named after the
// qualifier ("Class::kName").
std::vector<std::string> ownConstant(const Constants& constants, const std::string& path, const std::string& expression) {
    const std::size_t colons = expression.rfind("::");
    if (colons == std::string::npos) return resolve(constants, path, expression);
    const std::string name = expression.substr(colons + 2);
    const std::string qualifier = expression.substr(0, colons);
    const std::string header = "/" + qualifier.substr(qualifier.rfind(':') + 1) + ".h";
    for (const auto& [key, text] : constants) {
        if (key.second == name && endsWith(key.first, header) && folderOf(key.first) == folderOf(path)) return {text};
    }
    return {};
}

// The text with every comment blanked (newlines kept, so lines and columns stay), string and
// character literals left as they are: a name in a comment opens nothing, and a comment between
// an opener and its argument hides nothing.
std::string withoutComments(const std::string& text) {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '"' || c == '\'') {
            if (c == '"' && i > 0 && out[i - 1] == 'R') {
                // A raw literal ends at )delimiter".
                const std::size_t open = out.find('(', i);
                if (open == std::string::npos) break;
                const std::string close = ")" + out.substr(i + 1, open - i - 1) + "\"";
                const std::size_t end = out.find(close, open);
                if (end == std::string::npos) break;
                i = end + close.size() - 1;
                continue;
            }
            for (++i; i < out.size() && out[i] != c && out[i] != '\n'; ++i)
                if (out[i] == '\\') ++i;
            continue;
        }
        if (c != '/' || i + 1 >= out.size() || (out[i + 1] != '/' && out[i + 1] != '*')) continue;
        const bool block = out[i + 1] == '*';
        std::size_t end = block ? out.find("*/", i + 2) : out.find('\n', i);
        end = end == std::string::npos ? out.size() : (block ? end + 2 : end);
        for (std::size_t j = i; j < end; ++j)
            if (out[j] != '\n') out[j] = ' ';
        i = end - 1;
    }
    return out;
}

bool identifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The length of an encoding prefix ("u8", "u", "U", "L") that ends just before position i.
std::size_t encodingPrefix(const std::string& line, std::size_t i) {
    for (const std::string prefix : {"u8", "u", "U", "L"}) {
        const std::size_t n = prefix.size();
        if (i >= n && line.compare(i - n, n, prefix) == 0 && (i == n || !identifierChar(line[i - n - 1]))) return n;
    }
    return 0;
}

struct Literal {
    std::size_t start;  // of the opening quote, in the line
    std::string text;
    std::size_t end = 0;  // after the closing quote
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
        // An encoded literal (u8"...") is the same name: the opener's text ends before its prefix.
        Literal literal{i - encodingPrefix(line, i), {}};
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) literal.text += line[i++];
            literal.text += line[i];
        }
        // A name built of pieces ("KLPurse" + std::string("ViewController")) reads as one.
        static const std::regex join(R"re(^\)?\s*\+\s*([\w:]+\s*\(\s*)?$)re");
        if (!out.empty() && std::regex_match(line.substr(out.back().end, literal.start - out.back().end), join)) {
            out.back().text += literal.text;
            out.back().end = i + 1;
            continue;
        }
        literal.end = i + 1;
        out.push_back(std::move(literal));
    }
    return out;
}

// Whether the text before a literal (or a constant) makes it an argument of a call that opens a
// storyboard, a scene or a nib: the call's name starts with "instantiate", ends in
// "Identifier", holds "Scene"/"scene", "Storyboard"/"storyboard" or "Nib"; or a field of a
// KLSceneName initialiser, by position or designated (".identifier = "), also a braced one
// handed to the call. Earlier arguments may hold calls of their own ("NSBundle::mainBundle()"),
// the name may be wrapped ("std::string(...)") or be an arm of a "?:", and the call may start on
// an earlier line of the statement.
bool opensByName(const std::string& before) {
    static const std::regex call(
        R"re((\binstantiate\w*|Identifier|[Ss]cene|\w*[Ss]toryboard\w*|\w*Nib\w*)\s*\(\s*(\{\s*)?((?:[^(){};]|\([^()]*\))*,\s*)?)re"
        R"re((\.\w+\s*=\s*)?([\w:]+\s*[({]\s*)?((?:[^(){};,?]|\([^()]*\))*\?\s*(?:(?:"[^"]*"|[\w:]+)\s*:\s*)?)?([\w:]+\s*[({]\s*)?$)re");
    static const std::regex initialiser(
        R"re(\bKLSceneName\b[\s\w=]*\{\s*((?:[^(){};]|\([^()]*\))*,\s*)?(\.\w+\s*=\s*)?$)re");
    return std::regex_search(before, call) || std::regex_search(before, initialiser);
}

// The keys by which the router's fallback found a class: "." and the stem it completes
// (stem + "Controller", "KL" + stem + "Controller", stem + "ViewController").
std::vector<std::string> routerKeys(const std::string& className) {
    std::vector<std::string> out;
    auto add = [&out](const std::string& stem) {
        if (!stem.empty() && std::find(out.begin(), out.end(), "." + stem) == out.end()) out.push_back("." + stem);
    };
    if (endsWith(className, "Controller")) {
        const std::string stem = className.substr(0, className.size() - 10);
        add(stem);
        if (stem.rfind("KL", 0) == 0) add(stem.substr(2));
    }
    if (endsWith(className, "ViewController")) add(className.substr(0, className.size() - 14));
    return out;
}

}  // namespace

std::vector<OwnedName> registeredNames(const std::vector<SourceText>& sources) {
    static const std::regex classes(R"re(\bKELO_CLASS\(\s*(\w+)\s*\))re");
    static const std::regex storyboards(R"re(\bregisterStoryboard\(\s*(?:"([^"]+)"|([\w:]+))\s*\))re");
    static const std::regex scenes(R"re(\.scene\(\s*(?:"([^"]+)"|([\w:]+)))re");
    static const std::regex nibs(R"re(\b(?:registerNib|registerBuiltNib\s*<[\w:]+>)\(\s*(?:"([^"]+)"|([\w:]+)))re");
    const Constants constants = constantsOf(sources);
    std::vector<OwnedName> out;
    auto add = [&out](OwnedName name) {
        if (!name.name.empty() && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
    };
    for (const auto& source : sources) {
        if (checkedList(source.path) || testCode(source.path)) continue;
        const std::string folder = folderOf(source.path);
        const std::string& text = source.text;
        auto names = [&](const std::smatch& m) {
            return m[1].matched ? std::vector<std::string>{m[1].str()} : resolve(constants, source.path, m[2].str());
        };
        for (std::sregex_iterator it(text.begin(), text.end(), classes), end; it != end; ++it)
            add({(*it)[1].str(), "class", folder});
        // Each storyboard by where it is named, so that a scene knows its storyboard: the last one
        // named before it.
        std::vector<std::pair<std::size_t, std::string>> boards;
        for (std::sregex_iterator it(text.begin(), text.end(), storyboards), end; it != end; ++it) {
            for (const auto& name : names(*it)) {
                add({name, "storyboard", folder});
                boards.emplace_back(it->position(), name);
            }
        }
        for (std::sregex_iterator it(text.begin(), text.end(), scenes), end; it != end; ++it) {
            std::string board;
            for (const auto& [at, name] : boards) {
                if (at < static_cast<std::size_t>(it->position())) board = name;
            }
            for (const auto& name : names(*it)) {
                add({name, "scene", folder});
                // The router's key of the scene, "Storyboard.scene".
                if (!board.empty()) add({board + "." + name, "scene key", folder});
            }
        }
        for (std::sregex_iterator it(text.begin(), text.end(), nibs), end; it != end; ++it) {
            for (const auto& name : names(*it)) add({name, "nib", folder});
        }
    }
    return out;
}

std::vector<ForeignName> foreignNames(const std::vector<SourceText>& sources, const std::vector<OwnedName>& owned) {
    // Each text with its kind and the folders that register it: a storyboard may have scenes
    // in several folders, and each of them may name it.
    struct Owners {
        std::string kind;
        std::vector<std::string> folders;
        bool anywhere = false;  // distinctive: counts wherever it stands, not only where it opens
    };
    std::multimap<std::string, Owners> byText;
    auto own = [&byText](const std::string& text, const std::string& kind, const std::string& folder, bool anywhere) {
        const auto [first, last] = byText.equal_range(text);
        for (auto it = first; it != last; ++it) {
            if (it->second.kind == kind) {
                if (std::find(it->second.folders.begin(), it->second.folders.end(), folder) == it->second.folders.end())
                    it->second.folders.push_back(folder);
                return;
            }
        }
        byText.emplace(text, Owners{kind, {folder}, anywhere});
    };
    for (const auto& name : owned) {
        const bool anywhere = name.kind == "class" || name.kind == "scene key";
        own(name.name, name.kind, name.folder, anywhere);
        if (name.kind == "class") {
            for (const auto& key : routerKeys(name.name)) own(key, "router key", name.folder, true);
        }
    }
    const Constants constants = constantsOf(sources);
    std::vector<ForeignName> out;
    auto check = [&](const SourceText& source, int number, const std::string& text, const std::string& before) {
        const std::string folder = folderOf(source.path);
        const auto [first, last] = byText.equal_range(text);
        for (auto it = first; it != last; ++it) {
            const Owners& owners = it->second;
            if (std::find(owners.folders.begin(), owners.folders.end(), folder) != owners.folders.end()) continue;
            if (!owners.anywhere && !opensByName(before)) continue;
            out.push_back({source.path, number, text, owners.folders.front(), owners.kind});
        }
    };
    // A constant of the opener's own folder handed to an opener ("kWalletScene"); the owner's
    // constant, included from its header, is how a name should come.
    static const std::regex constant(R"re(\b((?:\w+::)*k[A-Z]\w*)\b)re");
    for (const auto& source : sources) {
        if (checkedList(source.path) || testCode(source.path)) continue;
        std::istringstream lines(withoutComments(source.text));
        std::string line;
        // The statement's code on the lines before, where a call may start: back to the last ";"
        // (at most kStatementLines lines, so a file without one stays linear).
        std::deque<std::string> earlier;
        for (int number = 1; std::getline(lines, line); ++number) {
            const std::string code = line.substr(0, std::min(line.find("//"), line.size()));
            std::string carried;
            for (const auto& previous : earlier) carried += previous + "\n";
            for (const auto& literal : literalsOf(line))
                check(source, number, literal.text, carried + line.substr(0, literal.start));
            for (std::sregex_iterator it(code.begin(), code.end(), constant), end; it != end; ++it) {
                const std::string before = carried + code.substr(0, it->position());
                if (!opensByName(before)) continue;
                for (const auto& text : ownConstant(constants, source.path, (*it)[1].str())) check(source, number, text, before);
            }
            if (const std::size_t end = code.rfind(';'); end != std::string::npos) {
                earlier.clear();
                earlier.push_back(code.substr(end + 1));
            } else {
                earlier.push_back(code);
            }
            if (earlier.size() > kStatementLines) earlier.pop_front();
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
