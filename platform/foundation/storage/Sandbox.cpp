#include "platform/foundation/storage/Sandbox.h"

#include <filesystem>
#include "platform/foundation/logging/Log.h"
#include <system_error>

#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/storage/FileIO.h"

namespace fs = std::filesystem;

namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The folder, created (with its parents) when missing, for the owner alone. A failure is
// logged; callers then meet the missing folder as an ordinary I/O error.
std::string ensureFolder(const std::string& path) {
    std::error_code ec;
    if (!platform::createFolders(path, ec)) platform::log::warn("sandbox: cannot create {}: {}", path, ec.message());
    return path;
}

// The configured folder, else <dataRoot>/<name>, else a folder of the temp folder (rather
// than the working folder) for a run that set neither.
std::string configuredRoot(const std::string& root, const char* name) {
    if (!root.empty()) return withoutTrailingSlash(root);
    const std::string& data = platform::settings().dataRoot;
    if (!data.empty()) return withoutTrailingSlash(data) + "/" + name;
    return (fs::temp_directory_path() / (std::string("kelo-") + name)).string();
}

std::string sandboxRoot() {
    return configuredRoot(platform::settings().sandboxRoot, "sandbox");
}

std::string inSandbox(const char* relative) {
    const std::string root = ensureFolder(sandboxRoot());  // first, so that it is made 0700 itself
    return ensureFolder(root + "/" + relative);
}

// At start: the roots are the owner's alone (an older run may have made them readable to
// all), and temporary files that a killed write left behind go.
void sandboxTidyAtStart() {
    // Only a run's own folders: a run that configured none shares the temp folder's.
    const auto& configured = platform::settings();
    if (configured.sandboxRoot.empty() && configured.dataRoot.empty()) return;
    for (const std::string& root : {sandboxRoot(), configuredRoot(platform::settings().deviceAreaRoot, "device")}) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) continue;
        fs::permissions(root, fs::perms::owner_all, ec);
        platform::removeStaleTemporaryFiles(root);
    }
}

[[maybe_unused]] const bool sandboxTidiedAtBoot =
    platform::registerBootHook("Sandbox.tidy", -100, [] { sandboxTidyAtStart(); });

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
    return ensureFolder(configuredRoot(settings().deviceAreaRoot, "device"));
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
