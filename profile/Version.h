#pragma once
// The newest version of the app as "/Common/getVersion" answers it.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Json.h"

class Version : public NSObject {
public:
    // From the reply's fields ("version", "minversion", "description", "download", "size");
    // nullptr without a "version" text.
    static std::shared_ptr<Version> versionWithReply(const Json& reply);

    const std::string& latestVersion() const { return latestVersion_; }
    const std::string& minVersion() const { return minVersion_; }
    const std::string& desc() const { return desc_; }
    const std::string& download() const { return download_; }
    const std::string& size() const { return size_; }

    // False when latestVersion compares numerically above the app's version ("4.10.0" is
    // above "4.9.1"; missing parts count as 0, a part's leading digits are its number).
    bool isLastVersion() const;
    bool isLastVersionThan(const std::string& appVersion) const;
    // -1, 0 or 1 as a is below, equal to or above b, part by part.
    static int compareVersions(const std::string& a, const std::string& b);

private:
    std::string latestVersion_;
    std::string minVersion_;
    std::string desc_;
    std::string download_;
    std::string size_;
};
