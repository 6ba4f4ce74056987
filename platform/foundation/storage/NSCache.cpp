/*
 * Holds values in memory by key, with entries in a list ordered by when they were stored and an
 * index from each key to its place in that list. The two change together under the cache's own
 * mutex, so they keep the same set of keys. Each cache also enters its address in a process-wide
 * list on construction and leaves it on destruction, which is how memory pressure reaches them
 * all. Where both mutexes are needed, the process-wide one is taken first.
 */
#include "platform/foundation/storage/NSCache.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

std::mutex& liveMutex() {
    static std::mutex m;
    return m;
}

// Non-owning pointers; hold liveMutex() for as long as the list is used, so that no cache in it
// can finish its destruction meanwhile.
std::vector<NSCache*>& liveCaches() {
    static std::vector<NSCache*> caches;
    return caches;
}

}  // namespace

NSCache::NSCache() {
    std::lock_guard lock(liveMutex());
    liveCaches().push_back(this);
}

NSCache::~NSCache() {
    std::lock_guard lock(liveMutex());
    auto& caches = liveCaches();
    caches.erase(std::remove(caches.begin(), caches.end(), this), caches.end());
}

std::size_t NSCache::KeyHash::operator()(const Value& key) const {
    // Must agree with Value's equality: numbers equal across types hash alike.
    if (key.isNumber()) return std::hash<double>()(key.doubleValue());
    if (auto s = key.string()) return std::hash<std::string>()(*s);
    if (auto o = key.object()) return o->hash();
    if (auto d = key.date()) return std::hash<double>()(d->timeIntervalSince1970());
    if (auto d = key.data()) return std::hash<std::string>()(d->string());
    // Other kinds hash by type alone: equal keys still agree, and unequal ones merely collide.
    return static_cast<std::size_t>(key.type());
}

void NSCache::setName(std::string name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

std::size_t NSCache::countLimit() const {
    std::lock_guard lock(mutex_);
    return countLimit_;
}

void NSCache::setCountLimit(std::size_t limit) {
    std::lock_guard lock(mutex_);
    countLimit_ = limit;
    evictOverLimit();
}

// A lookup does not renew an entry: eviction goes by storing, not by use.
Value NSCache::objectForKey(const Value& key) const {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    return it == index_.end() ? Value() : it->second->object;
}

void NSCache::setObject(const Value& object, const Value& key) {
    if (object.isNil()) {
        removeObjectForKey(key);
        return;
    }
    if (key.isNil()) return;
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(key); it != index_.end()) {
        order_.erase(it->second);
        index_.erase(it);
    }
    order_.push_back(Entry{key, object});
    // List iterators stay valid while other entries come and go, so the index can keep them.
    index_.emplace(key, std::prev(order_.end()));
    evictOverLimit();
}

void NSCache::removeObjectForKey(const Value& key) {
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(key); it != index_.end()) {
        order_.erase(it->second);
        index_.erase(it);
    }
}

void NSCache::removeAllObjects() {
    std::list<Entry> dropped;
    {
        std::lock_guard lock(mutex_);
        index_.clear();
        dropped.swap(order_);
    }
    // The objects are released outside the lock: their destructors may use the cache.
}

std::size_t NSCache::count() const {
    std::lock_guard lock(mutex_);
    return order_.size();
}

// Call with mutex_ held. The index entry goes first, because its key is read from the list entry
// about to be popped.
void NSCache::evictOverLimit() {
    while (countLimit_ > 0 && order_.size() > countLimit_) {
        index_.erase(order_.front().key);
        order_.pop_front();
    }
}

void NSCache::simulateMemoryPressure() {
    // Released only after both locks are gone: a dropped object may own a cache itself.
    std::vector<std::list<Entry>> dropped;
    std::lock_guard live(liveMutex());
    for (NSCache* cache : liveCaches()) {
        std::lock_guard lock(cache->mutex_);
        cache->index_.clear();
        dropped.emplace_back().swap(cache->order_);
    }
}
