#include "core/util/Version.h"

#include "core/api/RequestUtils.h"
#include "platform/foundation/text/NSString.h"

KL_MODEL_DEFINE(Version, KL_FIELD(latestVersion), KL_FIELD(miniVersion), KL_FIELD(content), KL_FIELD(updateUrl), KL_FIELD(size))

int Version::compareVersions(const std::optional<std::string>& a, const std::string& b) {
    if (!a) return 0;
    switch (NSString::compare(*a, b, NSNumericSearch)) {
        case NSOrderedAscending: return -1;
        case NSOrderedDescending: return 1;
        default: return 0;
    }
}

bool Version::isLastVersionThan(const std::string& installed) const { return compareVersions(latestVersion, installed) <= 0; }

bool Version::isForceUpdateThan(const std::string& installed) const { return compareVersions(miniVersion, installed) > 0; }

bool Version::isLastVersion() const { return isLastVersionThan(RequestUtils::getVersion()); }

bool Version::isForceUpdate() const { return isForceUpdateThan(RequestUtils::getVersion()); }
