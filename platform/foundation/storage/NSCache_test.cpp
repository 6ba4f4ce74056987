/*
 * Exercises the cache through its public calls: which entries a count limit drops, when two keys
 * count as the same, and what memory pressure leaves behind. A small key class stands in for
 * objects that define their own equality.
 */
#include "platform/foundation/storage/NSCache.h"

#include <gtest/gtest.h>

namespace {

// Equality and hash both come from the url, so two separately made keys with one url find the same
// entry; overriding just one of them would break the lookup.
class Key : public NSObject {
public:
    explicit Key(std::string url) : url(std::move(url)) {}
    bool isEqual(const NSObject* other) const override {
        auto o = dynamic_cast<const Key*>(other);
        return o && o->url == url;
    }
    std::size_t hash() const override { return std::hash<std::string>()(url); }
    std::string url;
};

TEST(NSCache, EvictsTheOldestPastTheCountLimit) {
    auto cache = std::make_shared<NSCache>();
    cache->setName("voiceCache");
    cache->setCountLimit(3);
    for (int i = 0; i < 3; ++i) cache->setObject(NSData::fromString(std::to_string(i)), Value(i));
    // The order goes from 0, 1, 2 to 1, 2, 0; adding 3 then makes four entries against a limit of
    // 3, so 1 is dropped and 2, 0, 3 remain.
    cache->setObject(NSData::fromString("0 again"), Value(0));  // storing again makes it the newest
    cache->setObject(NSData::fromString("3"), Value(3));

    EXPECT_EQ(cache->count(), 3u);
    EXPECT_TRUE(cache->objectForKey(Value(1)).isNil());
    EXPECT_EQ(cache->objectForKey(Value(0)), Value(NSData::fromString("0 again")));
    EXPECT_EQ(cache->objectForKey(Value(3)), Value(NSData::fromString("3")));

    // Lowering the limit evicts at once: 2 and 0 go, and 3, the newest, stays.
    cache->setCountLimit(1);
    EXPECT_EQ(cache->count(), 1u);
    EXPECT_FALSE(cache->objectForKey(Value(3)).isNil());
    EXPECT_EQ(cache->name(), "voiceCache");
}

TEST(NSCache, KeysCompareAsValues) {
    NSCache cache;
    cache.setObject("by url", Value(std::make_shared<Key>("http://a/1.amr")));
    cache.setObject("by mask", Value(8));
    EXPECT_EQ(cache.objectForKey(Value(std::make_shared<Key>("http://a/1.amr"))), Value("by url"));
    EXPECT_EQ(cache.objectForKey(Value(8.0)), Value("by mask"));  // 8 and 8.0 are one number
    EXPECT_TRUE(cache.objectForKey(Value("8")).isNil());

    cache.setObject(Value(), Value(8));  // nil removes
    EXPECT_TRUE(cache.objectForKey(Value(8)).isNil());
    cache.removeObjectForKey(Value(std::make_shared<Key>("http://a/1.amr")));
    EXPECT_EQ(cache.count(), 0u);
}

TEST(NSCache, MemoryPressureEmptiesEveryLiveCache) {
    NSCache first, second;
    first.setObject(1, "a");
    second.setObject(2, "b");
    // An object that owns a cache of its own is released safely.
    auto owner = std::make_shared<NSCache>();
    owner->setObject(3, "c");
    first.setObject(Value(owner), "owner");
    // Leaves the inner cache to the entry in `first`. Its destructor takes the live-cache mutex,
    // so the test would hang if entries were released while that mutex was held.
    owner.reset();

    NSCache::simulateMemoryPressure();
    EXPECT_EQ(first.count(), 0u);
    EXPECT_EQ(second.count(), 0u);
    first.setObject(1, "a");
    EXPECT_EQ(first.objectForKey("a"), Value(1));
}

}  // namespace
