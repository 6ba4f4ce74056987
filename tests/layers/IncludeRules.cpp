/*
 * Reads the #include lines of a source and judges them against a fixed table of the platform
 * libraries. check() finds the file's library from its path, turns includes beside the file into
 * repository paths and hands each to checkInclude(), which appends to one list of violations and
 * calls itself for the shared fixtures a test includes. The rules reach files only through the
 * reader they are given, so they run on made-up files as well. checkTree() supplies a reader for
 * the disk and feeds in the sources under platform/ in sorted order.
 */
#include "tests/layers/IncludeRules.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

namespace layers {
namespace {

// Each library and what it may include besides itself.
const std::map<std::string, std::set<std::string>>& libraryUses() {
    // The lists are complete, not followed from one library to the next: uikit must name
    // foundation itself although graphics already uses it. A library without an entry is reported
    // by check().
    static const std::map<std::string, std::set<std::string>> uses{
        {"foundation", {}},
        {"graphics", {"foundation"}},
        {"uikit", {"foundation", "graphics"}},
        {"host", {"foundation", "graphics", "uikit"}},
        {"services", {"foundation", "graphics", "uikit"}},
    };
    return uses;
}

// The folders of uikit above its widgets.
bool applicationTier(std::string_view folder) { return folder == "app" || folder == "controllers"; }

// substr() cuts at the end of the text, so a text shorter than the prefix just compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view s, std::string_view suffix) {
    // The length is compared first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The n-th component of a slash-separated path ("" when there is none).
std::string component(std::string_view path, int n) {
    // For "platform/uikit/app/UIApplication.h" and n = 2 the start moves from 0 to 9 to 15, and
    // the next slash at 18 ends the component "app".
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) return {};
        start = slash + 1;
    }
    const std::size_t end = path.find('/', start);
    // A file directly in the folder has no further component.
    if (end == std::string_view::npos) return {};
    return std::string(path.substr(start, end - start));
}

// "foundation" for platform/foundation/..., "" for anything else.
std::string libraryOf(std::string_view path) {
    if (!startsWith(path, "platform/")) return {};
    return component(path, 1);
}

bool testCode(std::string_view file) { return endsWith(file, "_test.cpp") || endsWith(file, "TestSupport.h"); }

std::string joined(const std::set<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    // foundation uses no other library, so its message reads "only itself and nothing".
    return out.empty() ? "nothing" : out;
}

}  // namespace

std::vector<Include> includesOf(const std::string& text) {
    std::vector<Include> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before any line is skipped, so the numbers are those of the source, from 1.
        ++number;
        std::string_view s(line);
        auto skipSpace = [&] {
            while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        };
        skipSpace();
        // Also drops an include that is commented out with two slashes, as its first character is
        // no "#".
        if (s.empty() || s.front() != '#') continue;
        s.remove_prefix(1);
        skipSpace();
        if (!startsWith(s, "include")) continue;
        s.remove_prefix(7);
        skipSpace();
        // Turns away what only begins like an include: "#include_next <x>" leaves "_next <x>"
        // here, and an include of a macro name has no delimiter to start with.
        if (s.empty() || (s.front() != '"' && s.front() != '<')) continue;
        const char close = s.front() == '"' ? '"' : '>';
        const bool angled = close == '>';
        s.remove_prefix(1);
        // What follows the closing mark is ignored, so a comment after the include does no harm.
        const std::size_t end = s.find(close);
        if (end == std::string_view::npos) continue;
        // The path is copied out because the view points into the line buffer, which the next
        // getline overwrites.
        out.push_back({number, std::string(s.substr(0, end)), angled});
    }
    return out;
}

IncludeRules::IncludeRules(std::set<std::string> topFolders, FileReader read)
    : topFolders_(std::move(topFolders)), read_(std::move(read)) {}

bool IncludeRules::repositoryInclude(const Include& inc) const {
    const std::size_t slash = inc.path.find('/');
    // Only the first component decides, not the kind of brackets: "ui/KLButton.h" is the
    // repository's when "ui" is a top folder, while a bare "Simplex.h" is not.
    return slash != std::string::npos && topFolders_.contains(inc.path.substr(0, slash));
}

std::vector<Violation> IncludeRules::check(const std::string& file, const std::string& text) const {
    std::vector<Violation> out;
    const std::string library = libraryOf(file);
    // A file outside platform/ has the library "" and ends here too. Returning early also keeps
    // the at(library) in checkInclude() from throwing.
    if (!libraryUses().contains(library)) {
        out.push_back({file, 1, {}, "platform/" + library + " is no platform library the layer rules know"});
        return out;
    }
    const bool test = testCode(file);
    // Shared by the includes of this one file, so a fixture reached by several ways is followed
    // once for each file checked.
    std::set<std::string> followed;
    for (Include inc : includesOf(text)) {
        if (!repositoryInclude(inc)) {
            // A quoted include next to the file is the file's own folder's; anything else is a
            // system or library header.
            if (inc.angled) continue;
            // "solver/Simplex.h" in platform/uikit/layout/LayoutEngine.cpp becomes
            // "platform/uikit/layout/solver/Simplex.h". Normalising folds "..", so a relative path
            // into another library is held to the table like a full one.
            const auto beside = (std::filesystem::path(file).parent_path() / inc.path).lexically_normal().string();
            // Only asks whether the file exists; the text is not used.
            if (!read_(beside)) continue;
            inc.path = beside;
        }
        checkInclude(file, library, test, inc, {}, followed, out);
    }
    return out;
}

void IncludeRules::checkInclude(const std::string& file, const std::string& library, bool test, const Include& inc,
                                const std::string& via, std::set<std::string>& followed,
                                std::vector<Violation>& out) const {
    // Names the fixture that holds the include, the nearest one when fixtures include each other.
    // It is empty for an include of the file itself.
    const std::string through = via.empty() ? std::string() : " (through " + via + ")";
    if (startsWith(inc.path, "platform/")) {
        const std::string target = libraryOf(inc.path);
        const auto& uses = libraryUses().at(library);
        // A target that is no known library, such as platform/bogus, is in no list and so is
        // reported here as well.
        if (target != library && !uses.contains(target)) {
            out.push_back({file, inc.line, inc.path,
                           "platform/" + library + " may include only itself and " + joined(uses) + through});
            return;
        }
        // Inside uikit: widgets do not reach up to the application and its controllers.
        if (via.empty() && !test && library == "uikit" && target == "uikit" && !applicationTier(component(file, 2)) &&
            applicationTier(component(inc.path, 2))) {
            out.push_back({file, inc.line, inc.path,
                           "uikit widgets may not include the application or its controllers (uikit/app, "
                           "uikit/controllers); let the application install a hook"});
        }
        return;
    }
    if (test && startsWith(inc.path, "tests/support/")) {
        // Marked before it is read, which ends the recursion when fixtures include each other in a
        // circle and keeps a fixture from being reported twice.
        if (!followed.insert(inc.path).second) return;
        const auto text = read_(inc.path);
        if (!text) return;
        for (Include nested : includesOf(*text)) {
            if (!repositoryInclude(nested)) continue;
            nested.line = inc.line;  // reported where the test includes the fixture
            // The file, its library and the test flag stay those of the test, so the fixture's
            // includes are judged as if the test had written them.
            checkInclude(file, library, test, nested, inc.path, followed, out);
        }
        return;
    }
    // What is left is app code, other folders under tests/, and for non-test sources the shared
    // fixtures too.
    out.push_back({file, inc.line, inc.path,
                   std::string(test ? "platform tests may include only platform/ and tests/support/"
                                    : "platform/ may include only platform/") +
                       through});
}

std::vector<Violation> checkTree(const std::string& root) {
    namespace fs = std::filesystem;
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        // Folders whose name starts with a dot are no source folders, and plain files cannot be
        // the first component of an include.
        if (entry.is_directory() && !name.empty() && name.front() != '.') top.insert(name);
    }
    auto read = [root](const std::string& relative) -> std::optional<std::string> {
        std::ifstream in(fs::path(root) / relative, std::ios::binary);
        // check() takes this nullopt as "no such file" when it looks for an include beside the
        // source.
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const IncludeRules rules(top, read);
    std::vector<std::string> files;
    static constexpr std::array<std::string_view, 5> kLayerSourceExtensions{".h", ".hpp", ".cpp", ".cc", ".inl"};
    // Throws when root has no platform folder, so a wrong root does not pass as a tree without
    // violations.
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(root) / "platform")) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (std::find(kLayerSourceExtensions.begin(), kLayerSourceExtensions.end(), ext) ==
            kLayerSourceExtensions.end())
            continue;
        // Relative and with forward slashes on any system, the form the "platform/" prefix and the
        // component lookup expect.
        files.push_back(fs::relative(entry.path(), root).generic_string());
    }
    // The directory iterator promises no order; sorting makes the report the same from run to run.
    std::sort(files.begin(), files.end());
    std::vector<Violation> out;
    for (const auto& f : files) {
        auto found = rules.check(f, *read(f));
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

}  // namespace layers
