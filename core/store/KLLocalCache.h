#pragma once
// A small key-to-data cache on disk with an optional expiry per entry: an index
// ("_cach_maps.plist") of entries {"Path": data file named by the key's MD5, "Expired": seconds
// since 1970}, in the Caches folder or in Caches/<domain>. The file-backed entries only.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/Value.h"

class KLLocalCache : public NSObject {
public:
    static std::shared_ptr<KLLocalCache> defaultCache();
    // nullopt gives the default cache; "-" is removed from the domain; one cache per domain.
    static std::shared_ptr<KLLocalCache> userCache(const std::optional<std::string>& domain);

    void initWithDomain(const std::optional<std::string>& domain);

    bool cache(const NSData& data, const std::string& key);
    bool cache(const NSData& data, const std::string& key, double expiredIn);
    // nullopt when there is no entry, it expired (it is then removed) or its file is gone.
    std::optional<NSData> cacheForKey(const std::string& key);
    void removeCacheForKey(const std::string& key);

    const std::string& rootPath() const { return rootPath_; }

private:
    bool store(const NSData& data, const std::string& key, std::optional<double> expired);
    bool expired(const ValueDictionary& entry) const;
    bool writeIndex() const;

    std::string rootPath_;
    ValueDictionary cacheMap_;
};
