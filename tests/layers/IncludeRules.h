#pragma once
// The layer rules of platform/, checked on the sources' #include lines.
//
// platform/ never includes app code, and each platform library includes only itself and the
// libraries below it: foundation < graphics < uikit < host and services (both use uikit; they
// do not use each other). Inside uikit the application and its controllers (uikit/app,
// uikit/controllers) sit above the widgets: a widget that needs the application goes through
// a hook the application installs.
//
// Test code (*_test.cpp, *TestSupport.h) may also include the shared fixtures under
// tests/support/; what those include counts as included by the test, so a fixture cannot
// carry a test above its library.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace layers {

struct Include {
    int line = 0;
    std::string path;  // as written between the quotes or brackets
    bool angled = false;
};

// The #include lines of a source text.
std::vector<Include> includesOf(const std::string& text);

struct Violation {
    std::string file;  // relative to the repository root
    int line = 0;
    std::string included;
    std::string reason;
};

// Reads a file of the repository (relative path); nullopt when it does not exist.
using FileReader = std::function<std::optional<std::string>(const std::string& relativePath)>;

class IncludeRules {
public:
    // `topFolders`: the repository's top-level folders; an angled include that starts with
    // one of them is the repository's own, not a system header.
    IncludeRules(std::set<std::string> topFolders, FileReader read);

    // The violations of one file under platform/ (relative path, its text).
    std::vector<Violation> check(const std::string& file, const std::string& text) const;

private:
    void checkInclude(const std::string& file, const std::string& library, bool testCode, const Include& inc,
                      const std::string& via, std::set<std::string>& followed, std::vector<Violation>& out) const;
    bool repositoryInclude(const Include& inc) const;

    std::set<std::string> topFolders_;
    FileReader read_;
};

// Every violation under root/platform, in path order.
std::vector<Violation> checkTree(const std::string& root);

}  // namespace layers
