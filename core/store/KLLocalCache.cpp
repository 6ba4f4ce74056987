/*
 * Keeps cache entries in an index dictionary that is held in memory and saved whole after each
 * change. Bytes go to a file of their own with only its name in the index, while values are
 * archived into the index itself. Writers end in store(), which adds the expiry and saves; readers
 * begin with liveEntry(), which drops an expired or malformed entry first. One of the init methods
 * must run before anything else, because load() sets the folder that the paths are built from.
 */
#include "core/store/KLLocalCache.h"

#include <map>
#include <mutex>
#include <vector>

#include "core/store/KLStorePaths.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "platform/foundation/storage/Sandbox.h"

namespace {

// These names are part of the saved index, so renaming one would leave entries already on disk
// unrecognised.
constexpr const char* kPathKey = "Path";
constexpr const char* kValueKey = "Value";
constexpr const char* kExpiredKey = "Expired";

// The domain caches of the process, by domain without dashes.
class DomainCaches : public NSObject {
public:
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<KLLocalCache>, std::less<>> caches;
};

// "12-34" and "1234" both become "1234", so they lead to the same domain cache.
std::string withoutDashes(const std::string& domain) {
    std::string cleaned;
    cleaned.reserve(domain.size());
    for (char c : domain) {
        if (c != '-') cleaned.push_back(c);
    }
    return cleaned;
}

}  // namespace

std::shared_ptr<KLLocalCache> KLLocalCache::defaultCache() {
    return platform::Singleton<KLLocalCache>::shared([] { return alloc<KLLocalCache>()->init(); });
}

std::shared_ptr<KLLocalCache> KLLocalCache::userCache(const std::optional<std::string>& domain) {
    if (!domain) return defaultCache();
    const std::string cleaned = withoutDashes(*domain);
    auto table = platform::Singleton<DomainCaches>::shared();
    // The lock is held while a missing cache is made, so two callers with the same new domain get
    // one instance rather than two that overwrite each other's index. It guards the table, not the
    // use of the caches.
    std::lock_guard lock(table->mutex);
    auto& cache = table->caches[cleaned];
    if (!cache) cache = alloc<KLLocalCache>()->initWithDomain(cleaned);
    return cache;
}

std::shared_ptr<KLLocalCache> KLLocalCache::init() { return load(platform::cachesDirectory()); }

std::shared_ptr<KLLocalCache> KLLocalCache::initWithDomain(const std::optional<std::string>& domain) {
    std::string root = platform::cachesDirectory();
    if (domain && !domain->empty()) {
        const std::string folder = KLStorePaths::folderName(*domain);
        if (folder != *domain) platform::log::warn("file cache: a domain that is no plain folder name was hashed");
        root = NSPath::stringByAppendingPathComponent(root, folder);
    }
    return load(std::move(root));
}

std::shared_ptr<KLLocalCache> KLLocalCache::load(std::string rootPath) {
    rootPath_ = std::move(rootPath);
    auto files = NSFileManager::defaultManager();
    // The index and the data files are written straight into this folder, so it has to exist
    // before the first write.
    if (!files->fileExistsAtPath(rootPath_)) files->createDirectoryAtPath(rootPath_, true);

    cacheMap_.clear();
    if (files->fileExistsAtPath(indexPath())) {
        // An index that cannot be read counts as an empty one.
        if (auto stored = dictionaryWithContentsOfFile(indexPath())) cacheMap_ = std::move(*stored);
        // Keys are collected here and erased after the loop, so the map does not change while it
        // is being walked.
        std::vector<std::string> expired;
        for (const auto& [key, entry] : cacheMap_) {
            const ValueDictionary* fields = entry.dictionary();
            if (!fields) {
                expired.push_back(key);  // not an entry at all
            } else if (isExpired(*fields)) {
                // The file goes first, since its name is read from the entry that is about to be
                // erased.
                removeDataFile(*fields);
                expired.push_back(key);
            }
        }
        for (const auto& key : expired) cacheMap_.erase(key);
        // Saved even when nothing expired, so an index that could not be read is replaced by an
        // empty one.
        writeIndex();
    }
    return self<KLLocalCache>();
}

std::string KLLocalCache::fileNameForKey(std::string_view key) {
    // Hashing gives a key of any length, slashes included, a short name that fits in one folder.
    return platform::hexString(platform::md5(key), true);
}

bool KLLocalCache::cache(const NSData& data, const std::string& key) { return storeData(data, key, std::nullopt); }

bool KLLocalCache::cache(const NSData& data, const std::string& key, double expiredIn) {
    return storeData(data, key, expiredIn);
}

bool KLLocalCache::cacheValue(const Value& value, const std::string& key) {
    return storeValue(value, key, std::nullopt);
}

bool KLLocalCache::cacheValue(const Value& value, const std::string& key, double expiredIn) {
    return storeValue(value, key, expiredIn);
}

bool KLLocalCache::storeData(const NSData& data, const std::string& key, std::optional<double> expiredIn) {
    const std::string name = fileNameForKey(key);
    // The bytes are written before the index, so a failed write does not leave a new entry
    // pointing at missing data.
    if (!data.writeToFile(NSPath::stringByAppendingPathComponent(rootPath_, name), true)) return false;
    return store(key, ValueDictionary{{kPathKey, name}}, expiredIn);
}

bool KLLocalCache::storeValue(const Value& value, const std::string& key, std::optional<double> expiredIn) {
    NSData archive = NSKeyedArchiver::archivedDataWithRootObject(value);
    // An empty archive means the value could not be archived; the key's earlier entry is still
    // untouched at this point.
    if (archive.empty()) return false;
    return store(key, ValueDictionary{{kValueKey, std::move(archive)}}, expiredIn);
}

bool KLLocalCache::store(const std::string& key, ValueDictionary entry, std::optional<double> expiredIn) {
    // The lifetime becomes a point in time: 60 seconds given at 1000 is stored as 1060, so the
    // expiry still holds after a restart.
    if (expiredIn) entry.set(kExpiredKey, NSDate::date().timeIntervalSince1970() + *expiredIn);
    // The new entry replaces the old one whole, expiry included.
    cacheMap_.set(key, std::move(entry));
    // The map in memory already has the entry here, so false tells only that the index was not
    // saved.
    return writeIndex();
}

std::optional<NSData> KLLocalCache::cacheForKey(const std::string& key) {
    const ValueDictionary* entry = liveEntry(key);
    if (!entry) return std::nullopt;
    if (entry->contains(kPathKey)) {
        auto path = dataFilePath(*entry);
        if (!path) return std::nullopt;
        return NSData::dataWithContentsOfFile(*path);
    }
    if (const NSData* archive = (*entry)[kValueKey].data()) return *archive;
    return std::nullopt;
}

Value KLLocalCache::cacheValueForKey(const std::string& key) {
    const ValueDictionary* entry = liveEntry(key);
    if (!entry) return Value();
    // An entry written by storeData has no "Value" field, so it falls through to nil.
    if (const NSData* archive = (*entry)[kValueKey].data()) return NSKeyedUnarchiver::unarchiveObjectWithData(*archive);
    return Value();
}

void KLLocalCache::removeCacheForKey(const std::string& key) {
    const Value* entry = cacheMap_.find(key);
    if (!entry) return;
    // The fields point into the map, so the file is removed before the erase ends their life.
    if (const ValueDictionary* fields = entry->dictionary()) removeDataFile(*fields);
    cacheMap_.erase(key);
    writeIndex();
}

void KLLocalCache::clean() {
    // Only files named by entries are deleted; whatever else lies in the folder stays.
    for (const auto& [key, entry] : cacheMap_) {
        if (const ValueDictionary* fields = entry.dictionary()) removeDataFile(*fields);
    }
    cacheMap_.clear();
    writeIndex();
}

// The returned pointer leads into cacheMap_, so callers must finish with it before they change the
// map.
const ValueDictionary* KLLocalCache::liveEntry(const std::string& key) {
    const Value* entry = cacheMap_.find(key);
    if (!entry) return nullptr;
    const ValueDictionary* fields = entry->dictionary();
    if (!fields || isExpired(*fields)) {
        // Reading an expired key therefore also writes to disk: its data file is deleted and the
        // index saved.
        removeCacheForKey(key);
        return nullptr;
    }
    return fields;
}

bool KLLocalCache::isExpired(const ValueDictionary& entry) const {
    const Value& expired = entry[kExpiredKey];
    // An entry stored without a lifetime has no number here and does not expire.
    if (!expired.isNumber()) return false;
    // The comparison is strict: an entry with 1060 is still live at exactly 1060 and expired just
    // after.
    return expired.doubleValue() < NSDate::date().timeIntervalSince1970();
}

std::optional<std::string> KLLocalCache::dataFilePath(const ValueDictionary& entry) const {
    const std::string* name = entry[kPathKey].string();
    // The index is read from disk: only a plain file name inside the cache folder is used.
    if (!name || !platform::isSafePathComponent(*name)) return std::nullopt;
    return NSPath::stringByAppendingPathComponent(rootPath_, *name);
}

void KLLocalCache::removeDataFile(const ValueDictionary& entry) const {
    // A value entry names no file, so nothing is deleted for it.
    if (auto path = dataFilePath(entry)) NSFileManager::defaultManager()->removeItemAtPath(*path);
}

bool KLLocalCache::writeIndex() const {
    if (writeToFile(cacheMap_, indexPath(), true)) return true;
    platform::log::warn("file cache: the index in {} could not be written", rootPath_);
    return false;
}

std::string KLLocalCache::indexPath() const {
    return NSPath::stringByAppendingPathComponent(rootPath_, KLLocalCacheIndexFileName);
}
