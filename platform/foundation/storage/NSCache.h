#pragma once
// A thread-safe in-memory cache. Keys compare as values do (isEqual for objects); past
// countLimit the entries stored longest ago are evicted first. Memory pressure empties it.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class NSCache : public NSObject {
public:
    NSCache();
    ~NSCache() override;

    const std::string& name() const { return name_; }
    void setName(std::string name);
    // 0 means no limit.
    std::size_t countLimit() const;
    void setCountLimit(std::size_t limit);

    Value objectForKey(const Value& key) const;
    // A nil object removes the key. Storing under an existing key makes it the newest.
    void setObject(const Value& object, const Value& key);
    void removeObjectForKey(const Value& key);
    void removeAllObjects();

    std::size_t count() const;

    // Test hook: what the system's memory warning does to every live cache.
    static void simulateMemoryPressure();

private:
    struct KeyHash {
        std::size_t operator()(const Value& key) const;
    };
    struct Entry {
        Value key;
        Value object;
    };
    void evictOverLimit();

    mutable std::mutex mutex_;
    std::string name_;
    std::size_t countLimit_ = 0;
    std::list<Entry> order_;  // oldest first
    std::unordered_map<Value, std::list<Entry>::iterator, KeyHash> index_;
};
