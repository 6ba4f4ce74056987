/*
 * Exercises the request cache on a real SQLite file: saving, updating, reading, clearing by
 * address and by age, the wipe on a build change, and use from several threads. The fixture runs
 * the version check before each test, and its helpers build a request object and read its row
 * back, through the DAO or through a raw connection. Time moves only by advance(), so stamps can
 * be compared exactly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/store/CacheDataDao.h"
#include "core/store/CacheDataEntity.h"
#include "core/store/DataBaseManager.h"
#include "core/store/DataControlRender.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/Sandbox.h"
#include "tests/support/VirtualClockTest.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kCacheDb = "tamu.sqlite";

class RequestCacheTest : public kelotest::VirtualClockTest {
protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        // Prepares the tables that the saves depend on; DropTablesLeavesAnEmptyFile shows that a
        // save doesn't create them itself.
        DataBaseManager::checkDataVersionInDB(kCacheDb);
    }

    // The key serves as the request type, under which the row is stored and found again.
    static std::shared_ptr<DataControlRender> render(const std::string& key, Value value, bool saveCache = true,
                                                     bool clearCache = false) {
        auto r = alloc<DataControlRender>()->initWithName("http://127.0.0.1/" + key);
        r->setRequestURLType(key);
        r->setRequestedValue(std::move(value));
        r->setSaveCache(saveCache);
        r->setClearCache(clearCache);
        return r;
    }
    // A missing row comes back as a nil Value, so isNil() in the tests means that the row is gone.
    static Value stored(const std::string& key) {
        auto row = CacheDataDao::getCacheDataWithKey(key, kCacheDb);
        return row ? NSKeyedUnarchiver::unarchiveObjectWithData(row->requestedCacheData()) : Value();
    }
    static std::string stamp(const std::string& key) {
        auto row = CacheDataDao::getCacheDataWithKey(key, kCacheDb);
        return row && row->savedTime() ? *row->savedTime() : "<none>";
    }
    static std::string nowStamp() { return CacheDataDao::timeStamp(NSDate::date().timeIntervalSince1970()); }
    // Opens another connection to the same file, to count or alter rows past the cache's own
    // methods.
    static std::shared_ptr<platform::SQLiteDatabase> raw() {
        return platform::SQLiteDatabase::open(CacheDataDao::getDBFilePath(kCacheDb));
    }
};

TEST_F(RequestCacheTest, FileLivesInDocumentsAndItsPathIsFixedByTheFirstCall) {
    EXPECT_EQ(CacheDataDao::getDBFilePath(kCacheDb), platform::documentsDirectory() + "/tamu.sqlite");
    // The path was already fixed in SetUp, so the other name is ignored and both calls give
    // tamu.sqlite.
    EXPECT_EQ(CacheDataDao::getDBFilePath("other.sqlite"), CacheDataDao::getDBFilePath(kCacheDb));
    EXPECT_EQ(CacheDataDao::getDBVersionInDB(kCacheDb), "4.4.0.1");
    EXPECT_EQ(CacheDataDao::buildVersion(), "4.4.0.1");
}

TEST_F(RequestCacheTest, UnsafeDatabaseNameIsRefusedAndReportsErrors) {
    // The path kept since SetUp would otherwise be returned here too, and the refusal would not be
    // seen.
    platform::resetAllSingletons();  // forget the fixed path
    EXPECT_EQ(CacheDataDao::getDBFilePath("../outside.sqlite"), "");
    NSErrorPtr error;
    EXPECT_FALSE(CacheDataDao::createTablesInDB("../outside.sqlite", &error));
    EXPECT_TRUE(error);
    // The parent of Documents is where the file would land if the name were simply joined to the
    // folder.
    EXPECT_FALSE(fs::exists(fs::path(platform::documentsDirectory()).parent_path() / "outside.sqlite"));
}

TEST_F(RequestCacheTest, AnotherBuildVersionWipesEveryCachedReply) {
    ASSERT_TRUE(DataBaseManager::saveCacheData(*render("a", Value("reply")), kCacheDb));
    DataBaseManager::checkDataVersionInDB(kCacheDb);  // same build: kept
    EXPECT_EQ(stored("a"), Value("reply"));

    // Makes the file look as if another build had written it, so the next check has a mismatch to
    // act on.
    ASSERT_TRUE(raw()->execute("UPDATE DATAVERSION SET VERSIONNO = ?", {Value("4.3.0.9")}));
    DataBaseManager::checkDataVersionInDB(kCacheDb);
    EXPECT_TRUE(stored("a").isNil());
    EXPECT_EQ(CacheDataDao::getDBVersionInDB(kCacheDb), "4.4.0.1");

    // A file that is no database at all starts again too.
    ASSERT_TRUE(NSData::fromString("garbage, not SQLite").writeToFile(CacheDataDao::getDBFilePath(kCacheDb), true));
    DataBaseManager::checkDataVersionInDB(kCacheDb);
    // A save that succeeds shows that the tables were built again after the unreadable file.
    ASSERT_TRUE(DataBaseManager::saveCacheData(*render("b", Value(2)), kCacheDb));
    EXPECT_EQ(stored("b"), Value(2));
}

TEST_F(RequestCacheTest, SavingStampsTheRowAndSavingAgainReplacesIt) {
    ASSERT_TRUE(DataBaseManager::saveCacheData(*render("k", Value("first")), kCacheDb));
    const std::string first = nowStamp();
    EXPECT_EQ(stamp("k"), first);
    EXPECT_EQ(first.size(), 16u);

    advance(2.5);
    ASSERT_TRUE(DataBaseManager::saveCacheData(*render("k", Value("second")), kCacheDb));
    EXPECT_EQ(stored("k"), Value("second"));
    // Stamps count microseconds: 2.5 s on the clock make 2.5 * 1000000 = 2500000.
    EXPECT_EQ(std::stoll(stamp("k")) - std::stoll(first), 2500000);
    auto rows = raw()->query("SELECT COUNT(*) AS n FROM LOCALDATA");
    EXPECT_EQ((*rows)[0]["n"], Value(1));

    // With saveCache off the row is still written, but its stamp is "0".
    ASSERT_TRUE(DataBaseManager::saveCacheData(*render("unstamped", Value(1), false), kCacheDb));
    EXPECT_EQ(stamp("unstamped"), "0");
}

TEST_F(RequestCacheTest, NothingToStoreIsRefused) {
    NSErrorPtr error;
    EXPECT_FALSE(DataBaseManager::saveCacheData(*render("k", Value()), kCacheDb, &error));
    EXPECT_TRUE(error);
    auto noKey = render("k", Value(1));
    noKey->setRequestURLType(std::nullopt);
    EXPECT_FALSE(DataBaseManager::saveCacheData(*noKey, kCacheDb));
    // A bare NSObject is a value that can't be archived, so there are no bytes to store.
    EXPECT_FALSE(DataBaseManager::saveCacheData(*render("k", Value(alloc<NSObject>())), kCacheDb));
    EXPECT_EQ(DataBaseManager::getCacheData(*noKey, kCacheDb), nullptr);
    EXPECT_EQ(CacheDataDao::getCacheDataWithKey("k", kCacheDb), nullptr);
}

TEST_F(RequestCacheTest, ClearCacheRemovesTheSameAddressLiterally) {
    const std::vector<std::string> keys = {
        "http://h/list_1%?page=1", "http://h/list_1%?page=2", "http://h/list_1%",  // same address
        "http://h/listX1Y?page=1",  // would match if "_" and "%" were wildcards
        "HTTP://H/LIST_1%?page=1",  // would match if the match ignored case
        "http://h/other?page=1",
    };
    for (const auto& key : keys) ASSERT_TRUE(DataBaseManager::saveCacheData(*render(key, Value(key)), kCacheDb));

    // The clear comes before the write, so the new page=3 row survives the removal of its own
    // address.
    ASSERT_TRUE(DataBaseManager::saveCacheData(*render("http://h/list_1%?page=3", Value("new"), true, true), kCacheDb));
    EXPECT_TRUE(stored(keys[0]).isNil());
    EXPECT_TRUE(stored(keys[1]).isNil());
    EXPECT_TRUE(stored(keys[2]).isNil());
    // The keys from index 3 on each differ from the cleared address and must stay; the streamed
    // key tells which one failed.
    for (std::size_t i = 3; i < keys.size(); ++i) EXPECT_EQ(stored(keys[i]), Value(keys[i])) << keys[i];
    EXPECT_EQ(stored("http://h/list_1%?page=3"), Value("new"));
}

TEST_F(RequestCacheTest, KeysWithQuotesAreStoredAndFoundAsTheyAre) {
    // The quotes would end a string literal early if the key were pasted into the SQL text instead
    // of being bound.
    const std::string key = "http://h/a?name=O'Brien\"; DROP TABLE LOCALDATA; --";
    ASSERT_TRUE(DataBaseManager::saveCacheData(*render(key, Value("x"), true, true), kCacheDb));
    EXPECT_EQ(stored(key), Value("x"));
    EXPECT_TRUE(raw()->tableExists("LOCALDATA"));
}

TEST_F(RequestCacheTest, UpdateKeepsTheStoredStampAndNeedsAValue) {
    ASSERT_TRUE(DataBaseManager::saveCacheData(*render("k", Value("old")), kCacheDb));
    const std::string saved = stamp("k");
    advance(100);

    // An update takes its value from updateDataSouce, not from the requested value, which is nil
    // here.
    auto update = render("k", Value());
    EXPECT_FALSE(DataBaseManager::updateCacheData(*update, kCacheDb));  // no updateDataSouce
    update->setUpdateDataSouce(Value("replaced"));
    ASSERT_TRUE(DataBaseManager::updateCacheData(*update, kCacheDb));
    EXPECT_EQ(stored("k"), Value("replaced"));
    // The 100 seconds that passed don't show: after an update the row's age still counts from its
    // first save.
    EXPECT_EQ(stamp("k"), saved);

    // Without a stored row the update is stamped like a save.
    auto fresh = render("fresh", Value());
    fresh->setUpdateDataSouce(Value(1));
    ASSERT_TRUE(DataBaseManager::updateCacheData(*fresh, kCacheDb));
    EXPECT_EQ(stamp("fresh"), nowStamp());
    fresh->setSaveCache(false);
    fresh->setRequestURLType("fresh2");
    ASSERT_TRUE(DataBaseManager::updateCacheData(*fresh, kCacheDb));
    EXPECT_EQ(stamp("fresh2"), "0");
}

TEST_F(RequestCacheTest, ClearingByAgeRemovesOldAndUnstampedRows) {
    ASSERT_TRUE(DataBaseManager::saveCacheData(*render("old", Value(1)), kCacheDb));
    ASSERT_TRUE(DataBaseManager::saveCacheData(*render("unstamped", Value(2), false), kCacheDb));
    advance(6 * 86400);
    ASSERT_TRUE(DataBaseManager::saveCacheData(*render("recent", Value(3)), kCacheDb));
    advance(2 * 86400);

    // At this point "old" is 6 + 2 = 8 days old and "recent" 2, so a limit of 7 days falls between
    // them; the stamp "0" counts as 1970.
    ASSERT_TRUE(DataBaseManager::clearCacheDataWithInvalidTime(7, kCacheDb));
    EXPECT_TRUE(stored("old").isNil());
    EXPECT_TRUE(stored("unstamped").isNil());
    EXPECT_EQ(stored("recent"), Value(3));
}

TEST_F(RequestCacheTest, DropTablesLeavesAnEmptyFile) {
    ASSERT_TRUE(CacheDataDao::dropTablesInDB(kCacheDb));
    EXPECT_FALSE(CacheDataDao::getDBVersionInDB(kCacheDb));
    NSErrorPtr error;
    EXPECT_FALSE(DataBaseManager::saveCacheData(*render("k", Value(1)), kCacheDb, &error));
    // Stops the test when no error was set, as the next line dereferences it.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), platform::SQLiteErrorDomain);
}

TEST_F(RequestCacheTest, ConcurrentWritersAndReadersOnTheirOwnConnectionsAllSucceed) {
    constexpr int kThreads = 4;
    constexpr int kRows = 10;
    // Failures are counted and checked after the join, since a fatal assertion inside the lambda
    // would only leave the lambda, not the test.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < kRows; ++i) {
                // Each thread has an address of its own, so its clears don't take the rows of
                // another thread.
                const std::string key = "http://h/t" + std::to_string(t) + "?i=" + std::to_string(i);
                // Clears at i = 0 and i = 5; the second one removes rows 0..4 just before row 5 is
                // written.
                if (!DataBaseManager::saveCacheData(*render(key, Value(i), true, i % 5 == 0), kCacheDb)) ++failures;
                if (!CacheDataDao::getCacheDataWithKey(key, kCacheDb)) ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    auto rows = raw()->query("SELECT COUNT(*) AS n FROM LOCALDATA");
    // Each thread's last prefix clear (at i = 5) left rows 5..9.
    EXPECT_EQ((*rows)[0]["n"], Value(kThreads * 5));
}

}  // namespace
