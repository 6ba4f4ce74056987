/*
 * Exercises the key-based file cache through its public calls and then checks what it left on
 * disk: the data files and the "_cach_maps.plist" index. A test writes entries through a cache
 * taken from defaultCache() or userCache(), moves the clock with advance(), and reads the entries
 * back. Expiry shows up in two places, in a read that meets an old entry and in the load of the
 * index. To reach the load, a test calls relaunch() and then asks for the cache again, because a
 * pointer taken earlier still refers to the old object.
 */
#include "core/store/KLLocalCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/store/FileUtil.h"
#include "core/store/KLStorePaths.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "platform/foundation/storage/Sandbox.h"
#include "tests/support/VirtualClockTest.h"

namespace {

namespace fs = std::filesystem;

class KLLocalCacheTest : public kelotest::VirtualClockTest {
protected:
    static NSData bytes(const std::string& text) { return NSData::fromString(text); }
    // The marker keeps a missing entry apart from an entry with empty data, and lets a test
    // compare text without dereferencing an empty optional.
    static std::string text(const std::optional<NSData>& data) { return data ? data->string() : "<none>"; }

    std::string caches() const { return platform::cachesDirectory(); }
    // Builds the path from the root folder and the key alone, so a test can look at the file
    // without a read through the cache, which would itself remove an expired entry.
    std::string dataFile(const std::shared_ptr<KLLocalCache>& cache, const std::string& key) const {
        return NSPath::stringByAppendingPathComponent(cache->rootPath(), KLLocalCache::fileNameForKey(key));
    }
    // What a later launch sees: the caches of this run are forgotten and loaded again.
    static void relaunch() { platform::resetAllSingletons(); }
};

TEST_F(KLLocalCacheTest, DataAndValueEntriesRoundTripAndStayApart) {
    auto cache = KLLocalCache::defaultCache();
    EXPECT_EQ(cache->rootPath(), caches());
    ASSERT_TRUE(cache->cache(bytes("raw bytes"), "data-key"));
    ValueDictionary record{{"name", "张三"}, {"age", 30}};
    ASSERT_TRUE(cache->cacheValue(Value(record), "value-key"));

    EXPECT_EQ(text(cache->cacheForKey("data-key")), "raw bytes");
    EXPECT_EQ(cache->cacheValueForKey("value-key"), Value(record));
    // The data file holds exactly the caller's bytes under the key's upper-case MD5.
    EXPECT_EQ(KLLocalCache::fileNameForKey("data-key").size(), 32u);
    // This is the well-known MD5 test value for "abc". It pins both the digest and the upper case,
    // which the length check above would not.
    EXPECT_EQ(KLLocalCache::fileNameForKey("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(text(NSData::dataWithContentsOfFile(dataFile(cache, "data-key"))), "raw bytes");

    // Each reader answers only its own kind; the data reader gives a value entry's archive.
    EXPECT_TRUE(cache->cacheValueForKey("data-key").isNil());
    auto archive = cache->cacheForKey("value-key");
    ASSERT_TRUE(archive);
    EXPECT_EQ(NSKeyedUnarchiver::unarchiveObjectWithData(*archive), Value(record));
    EXPECT_FALSE(cache->cacheForKey("missing"));
}

TEST_F(KLLocalCacheTest, ExpiryFollowsTheClock) {
    // expiredIn is the lifetime given at the write, and waited is how far the clock moves before
    // the read. With 10 and 10.5 the read comes half a second too late.
    struct Case {
        double expiredIn;
        double waited;
        bool present;
    };
    const Case cases[] = {
        {-5, 0, false},    // already past
        {0, 0, true},      // expiry equal to now: not yet expired
        {0, 0.001, false}, // a moment later it is
        {10, 10, true},    // exactly at the expiry time
        {10, 10.5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "expiredIn " << c.expiredIn << " waited " << c.waited);
        auto cache = KLLocalCache::defaultCache();
        // The same default cache serves each round, so entries of the previous case have to go
        // before the next one writes "k" and "v".
        cache->clean();
        ASSERT_TRUE(cache->cache(bytes("data"), "k", c.expiredIn));
        ASSERT_TRUE(cache->cacheValue(Value("value"), "v", c.expiredIn));
        advance(c.waited);
        // These two reads come before the checks on disk because it is the read that removes an
        // expired entry.
        EXPECT_EQ(cache->cacheForKey("k").has_value(), c.present);
        EXPECT_EQ(cache->cacheValueForKey("v").isNil(), !c.present);
        // A reader that meets an expired entry removes its file and its index entry.
        EXPECT_EQ(fs::exists(dataFile(cache, "k")), c.present);
        EXPECT_EQ(cache->cacheMap().contains("k"), c.present);
        // Reads the index file itself, so an entry dropped from the cache object's map but not
        // from the file would still be found here.
        auto index = dictionaryWithContentsOfFile(NSPath::stringByAppendingPathComponent(caches(), "_cach_maps.plist"));
        ASSERT_TRUE(index);
        EXPECT_EQ(index->contains("v"), c.present);
    }
}

TEST_F(KLLocalCacheTest, WritingAgainWithoutExpiryDropsTheEarlierExpiry) {
    auto cache = KLLocalCache::defaultCache();
    ASSERT_TRUE(cache->cache(bytes("first"), "k", 5));
    // The second write gives no expiry. Had the 5 of the first write stayed in the index entry,
    // the read after 60 would find nothing.
    ASSERT_TRUE(cache->cache(bytes("second"), "k"));
    advance(60);
    EXPECT_EQ(text(cache->cacheForKey("k")), "second");
    // A value written over a data entry replaces it whole.
    ASSERT_TRUE(cache->cacheValue(Value(7), "k"));
    // "Path" belongs to a data entry. If it outlived the value write, the index entry would
    // describe both kinds at once.
    EXPECT_FALSE(cache->cacheMap()["k"]["Path"]);
    EXPECT_EQ(cache->cacheValueForKey("k"), Value(7));
}

TEST_F(KLLocalCacheTest, IndexSurvivesARelaunchAndTheLoadSweepsExpiredEntries) {
    {
        // The inner scope lets go of this pointer before the relaunch, so the checks below work on
        // a freshly loaded cache.
        auto cache = KLLocalCache::defaultCache();
        ASSERT_TRUE(cache->cache(bytes("kept"), "kept"));
        ASSERT_TRUE(cache->cache(bytes("until"), "until", 30));
        ASSERT_TRUE(cache->cache(bytes("short"), "short", 10));
        ASSERT_TRUE(cache->cacheValue(Value(ValueArray{1, "two"}), "value", 10));
    }
    const std::string shortFile = NSPath::stringByAppendingPathComponent(caches(), KLLocalCache::fileNameForKey("short"));
    relaunch();
    // The clock has to move before defaultCache() is called, since the sweep happens while the
    // index is loaded.
    advance(30);  // "until" expires exactly now (kept), "short" and "value" are past

    // The map is checked before any key is read, so the missing entries were removed by the load
    // and not by a reader.
    auto cache = KLLocalCache::defaultCache();
    EXPECT_FALSE(cache->cacheMap().contains("short"));
    EXPECT_FALSE(cache->cacheMap().contains("value"));
    EXPECT_FALSE(fs::exists(shortFile));
    EXPECT_EQ(text(cache->cacheForKey("kept")), "kept");
    EXPECT_EQ(text(cache->cacheForKey("until")), "until");
    // The sweep wrote the index back.
    auto index = dictionaryWithContentsOfFile(NSPath::stringByAppendingPathComponent(caches(), "_cach_maps.plist"));
    ASSERT_TRUE(index);
    EXPECT_EQ(index->keys(), (std::vector<std::string>{"kept", "until"}));
}

TEST_F(KLLocalCacheTest, UnreadableIndexStartsEmptyAndMissingFileReadsNil) {
    const std::string index = NSPath::stringByAppendingPathComponent(caches(), "_cach_maps.plist");
    // The text has to be in place before the first defaultCache() call, which is when the index is
    // loaded.
    ASSERT_TRUE(NSData::fromString("not a property list").writeToFile(index, true));
    auto cache = KLLocalCache::defaultCache();
    EXPECT_TRUE(cache->cacheMap().empty());

    ASSERT_TRUE(cache->cache(bytes("x"), "k"));
    // Deletes the file behind the cache's back. The read then gives nothing but leaves the index
    // entry, unlike a read of an expired entry.
    fs::remove(dataFile(cache, "k"));
    EXPECT_FALSE(cache->cacheForKey("k"));
    EXPECT_TRUE(cache->cacheMap().contains("k"));
}

TEST_F(KLLocalCacheTest, TamperedIndexCannotReachFilesOutsideTheCache) {
    const std::string outside = sandboxPath("precious.txt");
    ASSERT_TRUE(NSData::fromString("keep me").writeToFile(outside, true));
    // The entries are aimed at different steps. "evil" is long expired, so the sweep at load meets
    // its path; "evil2" has no expiry, so it stays for the read and for clean() to meet; "broken"
    // is text where a dictionary belongs.
    ValueDictionary entries{{"evil", ValueDictionary{{"Path", "../../precious.txt"}, {"Expired", 1.0}}},
                            {"evil2", ValueDictionary{{"Path", "../../precious.txt"}}},
                            {"broken", Value("not an entry")}};
    ASSERT_TRUE(writeToFile(entries, NSPath::stringByAppendingPathComponent(caches(), "_cach_maps.plist"), true));

    auto cache = KLLocalCache::defaultCache();
    EXPECT_FALSE(cache->cacheMap().contains("evil"));    // expired: swept
    EXPECT_FALSE(cache->cacheMap().contains("broken"));  // not an entry: dropped
    EXPECT_FALSE(cache->cacheForKey("evil2"));
    cache->clean();
    EXPECT_TRUE(fs::exists(outside));
}

TEST_F(KLLocalCacheTest, CleanAndRemoveDeleteFilesAndEntries) {
    auto cache = KLLocalCache::defaultCache();
    ASSERT_TRUE(cache->cache(bytes("a"), "a"));
    ASSERT_TRUE(cache->cache(bytes("b"), "b"));
    ASSERT_TRUE(cache->cacheValue(Value("c"), "c"));
    cache->removeCacheForKey("a");
    // Removing an unknown key has to leave the other entries alone, which the check on "b"
    // confirms.
    cache->removeCacheForKey("never there");
    EXPECT_FALSE(fs::exists(dataFile(cache, "a")));
    EXPECT_TRUE(fs::exists(dataFile(cache, "b")));

    cache->clean();
    EXPECT_TRUE(cache->cacheMap().empty());
    EXPECT_FALSE(fs::exists(dataFile(cache, "b")));
    // Loading again shows that clean() emptied the index on disk too; otherwise the old entries
    // would come back here.
    relaunch();
    EXPECT_TRUE(KLLocalCache::defaultCache()->cacheMap().empty());
}

TEST_F(KLLocalCacheTest, ValueThatCannotBeArchivedChangesNothing) {
    auto cache = KLLocalCache::defaultCache();
    ASSERT_TRUE(cache->cacheValue(Value("old"), "k"));
    // A plain NSObject cannot be archived. The write must find that out before it touches the
    // stored entry, or "old" would be lost.
    EXPECT_FALSE(cache->cacheValue(Value(alloc<NSObject>()), "k"));
    EXPECT_EQ(cache->cacheValueForKey("k"), Value("old"));
}

TEST_F(KLLocalCacheTest, UserCachesAreOnePerDomainWithoutDashes) {
    auto dashed = KLLocalCache::userCache(std::string("12-34-56"));
    auto plain = KLLocalCache::userCache(std::string("123456"));
    // Comparing shared pointers compares addresses, so both spellings must give the very same
    // cache object and not merely the same folder.
    EXPECT_EQ(dashed, plain);
    EXPECT_EQ(plain->rootPath(), NSPath::stringByAppendingPathComponent(caches(), "123456"));
    EXPECT_EQ(KLLocalCache::userCache(std::nullopt), KLLocalCache::defaultCache());
    EXPECT_NE(KLLocalCache::userCache(std::string("other")), plain);

    ASSERT_TRUE(plain->cache(bytes("mine"), "k"));
    EXPECT_FALSE(KLLocalCache::defaultCache()->cacheForKey("k"));
    EXPECT_TRUE(fs::exists(NSPath::stringByAppendingPathComponent(plain->rootPath(), "_cach_maps.plist")));
}

TEST_F(KLLocalCacheTest, HostileDomainsStayInsideTheCachesFolder) {
    const std::string hostile[] = {"../../escape", "..", "a/b", "/etc", "a.b", "张三", "x y", "..%2f", "\\..\\"};
    std::set<std::string> roots;
    // Paths are resolved before they are compared. Unresolved, a root of "Caches/.." would have
    // "Caches" as its parent by text alone and pass the check below.
    const fs::path cachesPath = fs::weakly_canonical(caches());
    for (const auto& domain : hostile) {
        SCOPED_TRACE(domain);
        auto cache = KLLocalCache::userCache(domain);
        ASSERT_TRUE(cache->cache(bytes("x"), "k"));
        // One folder directly below Caches, of letters, digits and "_" only.
        const fs::path root = fs::weakly_canonical(cache->rootPath());
        EXPECT_EQ(root.parent_path(), cachesPath);
        EXPECT_TRUE(KLStorePaths::isPlainFolderName(root.filename().string()));
        roots.insert(root.string());
    }
    // Different domains must not share a folder. Replacing each odd character by "_" would fail
    // here, since "a/b" and "a.b" would both become "a_b".
    EXPECT_EQ(roots.size(), std::size(hostile));
    // Nothing was written beside the sandbox's folders.
    for (const auto& entry : fs::directory_iterator(fs::path(sandboxPath()).parent_path())) {
        EXPECT_TRUE(entry.path().filename() == "sandbox" || entry.path().filename() == "device") << entry.path();
    }
}

TEST_F(KLLocalCacheTest, FileUtilMakesTemporaryFoldersAndRefusesUnsafeNames) {
    auto folder = FileUtil::createDirectoryInTemporaryWithName("VoiceRecords");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(FileUtil::checkFileExist(*folder));
    // Asking for a folder that already exists gives the same path again instead of failing.
    EXPECT_EQ(FileUtil::createDirectoryInTemporaryWithName("VoiceRecords"), folder);
    EXPECT_FALSE(FileUtil::createDirectoryInTemporaryWithName("../up"));
    EXPECT_FALSE(FileUtil::createDirectoryInTemporaryWithName(""));

    EXPECT_TRUE(FileUtil::removeFileWithPath(*folder));
    EXPECT_FALSE(FileUtil::checkFileExist(*folder));
    // The folder is already gone, so a second removal reports false.
    EXPECT_FALSE(FileUtil::removeFileWithPath(*folder));
    EXPECT_EQ(FileUtil::documentsDirectoryPath(), platform::documentsDirectory());
}

}  // namespace
