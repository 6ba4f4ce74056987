#include "core/store/KLLocalCache.h"

#include <map>

#include "core/api/NSString+Encoding.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/text/NSString.h"

namespace {

constexpr const char* kIndexName = "_cach_maps.plist";

struct DomainCaches : NSObject {
    std::shared_ptr<KLLocalCache> shared;
    std::map<std::string, std::shared_ptr<KLLocalCache>> byDomain;
};

std::shared_ptr<DomainCaches> caches() {
    return platform::Singleton<DomainCaches>::shared();
}

}  // namespace

std::shared_ptr<KLLocalCache> KLLocalCache::defaultCache() {
    auto c = caches();
    if (!c->shared) {
        c->shared = alloc<KLLocalCache>();
        c->shared->initWithDomain(std::nullopt);
    }
    return c->shared;
}

std::shared_ptr<KLLocalCache> KLLocalCache::userCache(const std::optional<std::string>& domain) {
    if (!domain) return defaultCache();
    std::string cleaned = NSString::stringByReplacingOccurrencesOfString(*domain, "-", "");
    auto c = caches();
    auto& cache = c->byDomain[cleaned];
    if (!cache) {
        cache = alloc<KLLocalCache>();
        cache->initWithDomain(cleaned);
    }
    return cache;
}

void KLLocalCache::initWithDomain(const std::optional<std::string>& domain) {
    rootPath_ = platform::cachesDirectory();
    if (domain) rootPath_ = NSPath::stringByAppendingPathComponent(rootPath_, *domain);
    auto fm = NSFileManager::defaultManager();
    if (!fm->fileExistsAtPath(rootPath_)) fm->createDirectoryAtPath(rootPath_, true);
    cacheMap_.clear();
    std::string index = NSPath::stringByAppendingPathComponent(rootPath_, kIndexName);
    if (!fm->fileExistsAtPath(index)) return;
    Value stored = propertyListWithContentsOfFile(index);
    if (const ValueDictionary* map = stored.dictionary()) cacheMap_ = *map;
    // Entries that ran out since the last run go now.
    std::vector<std::string> gone;
    for (const auto& [key, entry] : cacheMap_) {
        if (entry.dictionary() && expired(*entry.dictionary())) gone.push_back(key);
    }
    for (const auto& key : gone) {
        const Value& path = cacheMap_[key]["Path"];
        if (path.string()) fm->removeItemAtPath(NSPath::stringByAppendingPathComponent(rootPath_, *path.string()));
        cacheMap_.erase(key);
    }
    writeIndex();
}

bool KLLocalCache::expired(const ValueDictionary& entry) const {
    const Value& when = entry["Expired"];
    return when.isNumber() && when.doubleValue() < NSDate::date().timeIntervalSince1970();
}

bool KLLocalCache::writeIndex() const {
    auto data = NSPropertyListSerialization::dataWithPropertyList(Value(cacheMap_), NSPropertyListXMLFormat_v1_0);
    return data && data->writeToFile(NSPath::stringByAppendingPathComponent(rootPath_, kIndexName), true);
}

bool KLLocalCache::store(const NSData& data, const std::string& key, std::optional<double> expiredIn) {
    std::string name = NSString_Encoding::md5String(key);
    if (!data.writeToFile(NSPath::stringByAppendingPathComponent(rootPath_, name), true)) return false;
    ValueDictionary entry{{"Path", name}};
    if (expiredIn) entry.set("Expired", NSDate::date().timeIntervalSince1970() + *expiredIn);
    cacheMap_.set(key, entry);
    return writeIndex();
}

bool KLLocalCache::cache(const NSData& data, const std::string& key) {
    return store(data, key, std::nullopt);
}

bool KLLocalCache::cache(const NSData& data, const std::string& key, double expiredIn) {
    return store(data, key, expiredIn);
}

std::optional<NSData> KLLocalCache::cacheForKey(const std::string& key) {
    const ValueDictionary* entry = cacheMap_[key].dictionary();
    if (!entry) return std::nullopt;
    if (expired(*entry)) {
        removeCacheForKey(key);
        return std::nullopt;
    }
    const Value& path = (*entry)["Path"];
    if (!path.string()) return std::nullopt;
    return NSFileManager::defaultManager()->contentsAtPath(NSPath::stringByAppendingPathComponent(rootPath_, *path.string()));
}

void KLLocalCache::removeCacheForKey(const std::string& key) {
    const ValueDictionary* entry = cacheMap_[key].dictionary();
    if (!entry) return;
    const Value& path = (*entry)["Path"];
    if (path.string()) {
        NSFileManager::defaultManager()->removeItemAtPath(NSPath::stringByAppendingPathComponent(rootPath_, *path.string()));
    }
    cacheMap_.erase(key);
    writeIndex();
}
