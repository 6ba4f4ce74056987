#include "platform/foundation/storage/Sandbox.h"

#include <filesystem>
#include "platform/foundation/logging/Log.h"
#include <system_error>

#include "platform/foundation/base/PlatformSettings.h"

namespace fs = std::filesystem;

namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The folder, created (with its parents) when missing. A failure is logged; callers then
// meet the missing folder as an ordinary I/O error.
std::string ensureFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) platform::log::warn("sandbox: cannot create {}: {}", path, ec.message());
    return path;
}

std::string sandboxRoot() {
    const std::string& root = platform::settings().sandboxRoot;
    if (!root.empty()) return withoutTrailingSlash(root);
    // Without a configured sandbox, keep the files of this run in one place of the temp folder
    // rather than in the working folder.
    return (fs::temp_directory_path() / "kelo-sandbox").string();
}

std::string inSandbox(const char* relative) {
    return ensureFolder(sandboxRoot() + "/" + relative);
}

}  // namespace

std::string NSHomeDirectory() {
    return ensureFolder(sandboxRoot());
}

std::string NSTemporaryDirectory() {
    return platform::temporaryDirectory() + "/";
}

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             NSSearchPathDomainMask domainMask, bool) {
    if (!(domainMask & NSUserDomainMask)) return {};
    switch (directory) {
        case NSDocumentDirectory: return {platform::documentsDirectory()};
        case NSCachesDirectory: return {platform::cachesDirectory()};
        case NSLibraryDirectory: return {platform::libraryDirectory()};
    }
    return {};
}

namespace platform {

std::string documentsDirectory() { return inSandbox("Documents"); }
std::string libraryDirectory() { return inSandbox("Library"); }
std::string cachesDirectory() { return inSandbox("Library/Caches"); }
std::string preferencesDirectory() { return inSandbox("Library/Preferences"); }
std::string temporaryDirectory() { return inSandbox("tmp"); }

std::string deviceAreaDirectory() {
    const std::string& root = settings().deviceAreaRoot;
    if (!root.empty()) return ensureFolder(withoutTrailingSlash(root));
    return ensureFolder((fs::temp_directory_path() / "kelo-device").string());
}

std::string deviceAreaDirectory(std::string_view name) {
    if (!isSafePathComponent(name)) {
        platform::log::warn("sandbox: refused an unsafe device area folder name");
        return {};
    }
    return ensureFolder(deviceAreaDirectory() + "/" + std::string(name));
}

bool isSafePathComponent(std::string_view component) {
    if (component.empty() || component == ".") return false;
    // Any "..", not only the whole component: such names are never legitimate ids.
    return component.find("..") == std::string_view::npos && component.find('/') == std::string_view::npos &&
           component.find('\0') == std::string_view::npos;
}

}  // namespace platform
