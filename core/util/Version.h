#pragma once
// The app's version as "/Common/getVersion" tells it: the newest published version, the lowest
// still allowed, the update dialog's text, the download address and size. Each field is absent
// when the reply lacks it. Versions compare as texts whose runs of digits compare as numbers
// ("4.10.0" above "4.9.2", "4.4" below "4.4.0"); a missing text compares as equal, so a reply
// without "version" is up to date and one without "minversion" never forces.

#include <optional>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class Version : public JSONModel {
public:
    std::optional<std::string> latestVersion;  // "version"
    std::optional<std::string> miniVersion;    // "minversion"
    std::optional<std::string> content;        // "description"
    std::optional<std::string> updateUrl;      // "download"
    std::optional<std::string> size;

    static JSONKeyMapper keyMapper() {
        return {{"version", "latestVersion"}, {"minversion", "miniVersion"}, {"description", "content"}, {"download", "updateUrl"}};
    }

    // Against the installed short version.
    bool isLastVersion() const;
    bool isForceUpdate() const;
    // Against a given installed version.
    bool isLastVersionThan(const std::string& installed) const;
    bool isForceUpdateThan(const std::string& installed) const;
    // -1, 0 or 1 as a is below, equal to or above b; a missing text is equal to anything.
    static int compareVersions(const std::optional<std::string>& a, const std::string& b);

    KL_MODEL_DECLARE(Version)
};
