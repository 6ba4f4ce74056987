#pragma once
// A small key-to-data cache on disk with an optional expiry per entry.
//
// The index "_cach_maps.plist" (an XML property list in the cache folder) maps each key to an
// entry: {"Path": data file name} for data written with cache(), or {"Value": keyed archive}
// for values written with cacheValue(), plus "Expired" (seconds since 1970) when the entry
// expires. Data files are named by the upper-case MD5 of the key. Every change of the index is
// written at once, atomically. Expired entries go when a reader meets them and when the cache
// is next loaded. Main thread only.
//
// The shared cache lives in the Caches folder; a domain cache (a user id or another name) in
// one folder below it. A domain becomes a folder name by KLStorePaths::folderName, so a
// hostile domain stays inside Caches.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

inline constexpr const char* KLLocalCacheIndexFileName = "_cach_maps.plist";

class KLLocalCache : public NSObject {
public:
    // The shared cache in the Caches folder, made once.
    static std::shared_ptr<KLLocalCache> defaultCache();
    // Nil: the shared cache. Otherwise the one cache of the domain without its "-" characters,
    // made on first use and kept for the life of the process.
    static std::shared_ptr<KLLocalCache> userCache(const std::optional<std::string>& domain);

    // Two-phase creation: alloc<KLLocalCache>()->init() roots the cache in the Caches folder,
    // initWithDomain in Caches/<domain> (the Caches folder itself for nil or empty). Both load
    // the index.
    std::shared_ptr<KLLocalCache> init();
    std::shared_ptr<KLLocalCache> initWithDomain(const std::optional<std::string>& domain);

    // Writes the bytes to the key's data file and records the entry; false when the file or
    // the index cannot be written (a failed file write changes nothing).
    bool cache(const NSData& data, const std::string& key);
    bool cache(const NSData& data, const std::string& key, double expiredIn);
    // Keeps a keyed archive of the value in the index; false when the value cannot be
    // archived (nothing changes then) or the index cannot be written.
    bool cacheValue(const Value& value, const std::string& key);
    bool cacheValue(const Value& value, const std::string& key, double expiredIn);

    // The entry's data: its file's bytes, or for a value entry the archive itself. Nullopt
    // when there is no entry, it expired (it is removed then) or its file is gone.
    std::optional<NSData> cacheForKey(const std::string& key);
    // The value unarchived from a value entry; nil for a data entry, a missing or expired one.
    Value cacheValueForKey(const std::string& key);

    void removeCacheForKey(const std::string& key);
    // Removes every entry and its data file.
    void clean();

    const ValueDictionary& cacheMap() const { return cacheMap_; }
    const std::string& rootPath() const { return rootPath_; }

    // The data file name of a key: the 32 upper-case hex digits of the MD5 of its bytes.
    static std::string fileNameForKey(std::string_view key);

private:
    std::shared_ptr<KLLocalCache> load(std::string rootPath);
    bool storeData(const NSData& data, const std::string& key, std::optional<double> expiredIn);
    bool storeValue(const Value& value, const std::string& key, std::optional<double> expiredIn);
    bool store(const std::string& key, ValueDictionary entry, std::optional<double> expiredIn);
    // The entry of a live key; nullptr (after removing it) when it expired.
    const ValueDictionary* liveEntry(const std::string& key);
    bool isExpired(const ValueDictionary& entry) const;
    // The data file of an entry, when it names one that lies inside the cache folder.
    std::optional<std::string> dataFilePath(const ValueDictionary& entry) const;
    void removeDataFile(const ValueDictionary& entry) const;
    bool writeIndex() const;
    std::string indexPath() const;

    ValueDictionary cacheMap_;
    std::string rootPath_;
};
