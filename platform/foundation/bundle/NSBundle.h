#pragma once
// The application bundle (settings().resourcesRoot) and other resource folders.
//
// A bundle is a folder: Info.plist (or Info.json) at its top, resources at the top or one
// level down (images/, strings/, ...), searched in that order as if flattened. String
// tables are JSON objects in strings/<table>.json ("Localizable" by default).

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class NSURL;

class NSBundle : public NSObject {
public:
    explicit NSBundle(std::string path);

    // The bundle at settings().resourcesRoot; made again when that setting changes.
    static std::shared_ptr<NSBundle> mainBundle();
    // The bundle at a folder, or nullptr when there is no folder there.
    static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path);
    // Every class lives in the main bundle.
    static std::shared_ptr<NSBundle> bundleForClass(const NSObject* = nullptr) { return mainBundle(); }

    const std::string& bundlePath() const { return path_; }
    const std::string& resourcePath() const { return path_; }

    // Info.plist as a dictionary (empty when the bundle has none or it is unreadable).
    const ValueDictionary& infoDictionary() const { return info_; }
    const Value& objectForInfoDictionaryKey(std::string_view key) const { return info_[key]; }
    // "CFBundleIdentifier", or empty.
    std::string bundleIdentifier() const;

    // The path of "<name>.<type>" (type may be empty when the name has its extension), or
    // nullopt. A "plist" resource may ship as "<name>.json" instead.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const;
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type,
                                               std::string_view directory) const;
    // The same as a file URL, or nullptr.
    std::shared_ptr<NSURL> URLForResource(std::string_view name, std::string_view extension) const;

    // The table's text for the key. Missing: `value`, or the key when `value` is empty.
    std::string localizedStringForKey(std::string_view key, std::string_view value = {},
                                      std::string_view table = {}) const;

private:
    std::optional<std::string> findFile(std::string_view fileName, std::string_view directory) const;

    std::string path_;
    ValueDictionary info_;
    mutable std::mutex tablesMutex_;
    mutable std::map<std::string, ValueDictionary, std::less<>> tables_;
};

// The main bundle's text for the key in the "Localizable" table; the comment is for
// translators only.
std::string NSLocalizedString(std::string_view key, std::string_view comment = {});
std::string NSLocalizedStringFromTable(std::string_view key, std::string_view table, std::string_view comment = {});
