/*
 * Opens a folder as a resource bundle, then answers lookups for its info values, files and
 * translated texts. The constructor reads the info dictionary once; mainBundle keeps one shared
 * instance and rebuilds it when the root or the overrides in the settings differ from those it was
 * built with. File lookups end in findFile, which refuses names that leave the folder before it
 * touches the disk. String tables use the same search but load on the first request for a table
 * and then stay cached behind tablesMutex_.
 */
#include "platform/foundation/bundle/NSBundle.h"

#include <algorithm>
#include <filesystem>
#include "platform/foundation/logging/Log.h"
#include <sys/stat.h>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"

namespace fs = std::filesystem;

namespace {

// stat follows symbolic links, so a link to a regular file counts; a missing path makes stat fail
// and gives false.
bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Names must stay inside the bundle: no parent references, no absolute paths.
bool isInsideName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    // Only a whole part equal to ".." is refused, so "a..b.png" passes. A NUL is refused because
    // c_str() would end the path there and stat would look at a different name.
    for (const auto& part : NSPath::pathComponents(name))
        if (part == ".." || part.find('\0') != std::string::npos) return false;
    return true;
}

}  // namespace

// The first of the two files that exists decides. A broken Info.plist logs a warning and leaves
// info_ empty, and Info.json is not tried, because the break follows both outcomes.
NSBundle::NSBundle(std::string path) : path_(NSPath::standardized(path)) {
    for (const char* name : {"Info.plist", "Info.json"}) {
        std::string file = NSPath::stringByAppendingPathComponent(path_, name);
        if (!isFile(file)) continue;
        if (auto info = dictionaryWithContentsOfFile(file)) {
            info_ = std::move(*info);
        } else {
            platform::log::warn("bundle: {} is not a readable dictionary", file);
        }
        break;
    }
}

namespace {

// Sets the text at a key path ("KeloServers.simulator.ApiHost"). Keys may hold dots themselves
// ("com.kelorusomi.Env"): a key of the whole path wins, else the longest leading part that
// names a dictionary is entered; a path that names nothing there becomes one key.
void setInfoValue(ValueDictionary& info, std::string_view path, const std::string& text) {
    if (!info.find(path)) {
        // For "Servers.simulator.ApiHost" with nested dictionaries, dots are tried from the right:
        // "Servers.simulator" names nothing, "Servers" is a dictionary, so the call repeats inside
        // it with "simulator.ApiHost" and at last sets "ApiHost". The dot > 0 test stops at a
        // leading dot, where dot - 1 would wrap round and start the search again from the end.
        for (auto dot = path.rfind('.'); dot != std::string_view::npos && dot > 0; dot = path.rfind('.', dot - 1)) {
            Value* inner = info.find(path.substr(0, dot));
            if (inner && inner->dictionary()) {
                setInfoValue(*inner->dictionary(), path.substr(dot + 1), text);
                return;
            }
        }
    }
    info.set(path, Value(text));
}

}  // namespace

// The static mutex covers both the check and the rebuild, so threads calling together share one
// bundle. A caller that still holds the former pointer keeps a valid bundle with its old values.
std::shared_ptr<NSBundle> NSBundle::mainBundle() {
    static std::mutex mutex;
    static std::shared_ptr<NSBundle> bundle;
    static std::vector<std::pair<std::string, std::string>> applied;
    std::lock_guard lock(mutex);
    const auto& settings = platform::settings();
    std::string root = NSPath::standardized(settings.resourcesRoot);
    // applied holds the overrides the current bundle was built with. Files edited under an
    // unchanged root do not cause a new read.
    if (!bundle || bundle->path_ != root || applied != settings.infoOverrides) {
        bundle = std::make_shared<NSBundle>(root);
        for (const auto& [path, text] : settings.infoOverrides) setInfoValue(bundle->info_, path, text);
        applied = settings.infoOverrides;
    }
    return bundle;
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path) {
    if (path.empty() || !isFolder(path)) return nullptr;
    return std::make_shared<NSBundle>(path);
}

std::string NSBundle::bundleIdentifier() const {
    auto id = info_["CFBundleIdentifier"].string();
    return id ? *id : std::string();
}

// With a directory, only that folder is searched; without one, the top comes first and then its
// direct subfolders.
std::optional<std::string> NSBundle::findFile(std::string_view fileName, std::string_view directory) const {
    if (path_.empty() || !isInsideName(fileName) || (!directory.empty() && !isInsideName(directory)))
        return std::nullopt;
    std::string base = directory.empty() ? path_ : NSPath::stringByAppendingPathComponent(path_, directory);
    std::string direct = NSPath::stringByAppendingPathComponent(base, fileName);
    if (isFile(direct)) return direct;
    if (!directory.empty()) return std::nullopt;
    // One level down, folders in name order, as if the bundle were flattened.
    std::vector<std::string> folders;
    std::error_code ec;
    // The error_code forms keep an unreadable folder from throwing; the loop ends with the folders
    // gathered so far.
    for (fs::directory_iterator it(base, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec)) folders.push_back(it->path().filename().string());
    }
    // Directory iteration has no fixed order, so without the sort a name present in two folders
    // could resolve differently from one machine to another.
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        std::string candidate = NSPath::stringByAppendingPathComponent(NSPath::stringByAppendingPathComponent(base, folder), fileName);
        if (isFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> NSBundle::pathForResource(std::string_view name, std::string_view type) const {
    return pathForResource(name, type, {});
}

std::optional<std::string> NSBundle::pathForResource(std::string_view name, std::string_view type,
                                                     std::string_view directory) const {
    std::string fileName = NSPath::stringByAppendingPathExtension(name, type);
    // The whole search for the plist runs before the JSON one, so with no directory given a plist
    // one level down beats a JSON file of that name at the top.
    if (auto found = findFile(fileName, directory)) return found;
    if (type == "plist") return findFile(NSPath::stringByAppendingPathExtension(name, "json"), directory);
    return std::nullopt;
}

std::shared_ptr<NSURL> NSBundle::URLForResource(std::string_view name, std::string_view extension) const {
    auto path = pathForResource(name, extension);
    return path ? NSURL::fileURLWithPath(*path) : nullptr;
}

std::string NSBundle::localizedStringForKey(std::string_view key, std::string_view value, std::string_view table) const {
    std::string tableName = table.empty() ? std::string("Localizable") : std::string(table);
    const Value* text = nullptr;
    {
        // Held through the disk read, so threads asking together load a table once, and until the
        // text has been copied out.
        std::lock_guard lock(tablesMutex_);
        auto it = tables_.find(tableName);
        if (it == tables_.end()) {
            ValueDictionary entries;
            if (isInsideName(tableName)) {
                auto path = findFile(tableName + ".json", "strings");
                if (path) {
                    if (auto d = dictionaryWithContentsOfFile(*path)) entries = std::move(*d);
                    else platform::log::warn("bundle: string table {} is unreadable", *path);
                }
            }
            // Cached even when empty: a table that is missing, unreadable or badly named is not
            // looked for again by this bundle.
            it = tables_.emplace(tableName, std::move(entries)).first;
        }
        text = it->second.find(key);
        // An entry that is not a string, such as a number, goes on to the fallback like a missing
        // key.
        if (text && text->isString()) return *text->string();
    }
    return std::string(value.empty() ? key : value);
}

std::string NSLocalizedString(std::string_view key, std::string_view) {
    return NSBundle::mainBundle()->localizedStringForKey(key, {}, {});
}

std::string NSLocalizedStringFromTable(std::string_view key, std::string_view table, std::string_view) {
    return NSBundle::mainBundle()->localizedStringForKey(key, {}, table);
}
