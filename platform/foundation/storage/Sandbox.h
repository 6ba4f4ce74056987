#pragma once
// The run's sandbox (wiped on a reinstall) and the device area (kept across reinstalls).
//
// Layout under settings().sandboxRoot, each folder created the first time it is asked for:
//   Documents/  Library/  Library/Caches/  Library/Preferences/  tmp/
// The device area under settings().deviceAreaRoot holds what a phone keeps outside the app's
// container (keychain items, named pasteboards, the vendor identifier).

#include <string>
#include <string_view>
#include <vector>

enum NSSearchPathDirectory {
    NSLibraryDirectory = 5,
    NSDocumentDirectory = 9,
    NSCachesDirectory = 13,
};

enum NSSearchPathDomainMask {
    NSUserDomainMask = 1,
};

// The sandbox root, without a trailing slash.
std::string NSHomeDirectory();
// The sandbox's tmp folder, with a trailing slash as on the phone.
std::string NSTemporaryDirectory();
// One path for the user domain (none for other domains). expandTilde is accepted for
// source compatibility: paths are always absolute here.
std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             NSSearchPathDomainMask domainMask, bool expandTilde);

namespace platform {

// Absolute paths of the sandbox folders (created on demand).
std::string documentsDirectory();
std::string libraryDirectory();
std::string cachesDirectory();
std::string preferencesDirectory();
std::string temporaryDirectory();  // no trailing slash

// The device area's root, or one named folder inside it (created on demand; empty when the
// name is not a safe path component).
std::string deviceAreaDirectory();
std::string deviceAreaDirectory(std::string_view name);

// True when `component` can name one entry inside a folder: not empty, not ".", and holds
// no "..", no '/' and no NUL. Ids from a server or a user pass this before they become
// part of a path.
bool isSafePathComponent(std::string_view component);

}  // namespace platform
