// Opening a store's file: a damaged one is set aside for a fresh one, a sound one is kept; a
// full disk under an open store fails its writes and nothing else; the open stores' logs are
// checkpointed on demand.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/logging/CaptureLogger.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/values/NSData.h"
#include "tests/support/Sandbox.h"

namespace {

namespace fs = std::filesystem;
using platform::SQLiteDatabase;

std::string bytesOf(const std::string& path) {
    auto data = platform::readFile(path);
    return data ? data->string() : std::string("<none>");
}

void writeBytes(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(platform::writeFile(path, bytes.data(), bytes.size(), false));
}

std::string noise(std::size_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    return out;
}

class SQLiteStoreFileTest : public ::testing::Test {
protected:
    void TearDown() override { platform::setSQLiteDiskFullForTesting(false); }

    // A sound database of several pages: a table of 400 rows with an index.
    void makeSound(const std::string& path) {
        fs::remove(path);
        auto db = SQLiteDatabase::open(path);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT); CREATE INDEX t_v ON t (v);"));
        ASSERT_TRUE(db->transaction([&] {
            for (int i = 0; i < 400; ++i)
                if (!db->execute("INSERT INTO t (v) VALUES (?)", {Value(noise(200, static_cast<std::uint32_t>(i)))}))
                    return false;
            return true;
        }));
    }
    static std::int64_t rows(SQLiteDatabase& db) {
        auto r = db.query("SELECT count(*) AS n FROM t");
        return r ? (*r)[0]["n"].integerValue() : -1;
    }
    // Log lines that tell of setting a file aside.
    static int setAsideLines(const platform::log::CaptureLogger& logs) {
        int n = 0;
        for (const auto& m : logs.messages()) n += m.message.find(".corrupt") != std::string::npos;
        return n;
    }

    kelotest::TempDir dir;
    std::string path = dir.file("store.sqlite");
};

TEST_F(SQLiteStoreFileTest, ADamagedFileIsSetAsideAndAFreshStoreTakesItsPlace) {
    struct Case {
        const char* name;
        // Turns the sound file at the path into a damaged one.
        std::function<void(const std::string& path)> damage;
    };
    const Case cases[] = {
        {"random bytes", [](const std::string& p) { writeBytes(p, noise(8192, 7)); }},
        {"a text file", [](const std::string& p) { writeBytes(p, "this is not a database file at all"); }},
        {"a sound header over noise",
         [](const std::string& p) {
             std::string bytes = bytesOf(p);
             writeBytes(p, bytes.substr(0, 100) + noise(bytes.size() - 100, 11));
         }},
        {"cut to half its pages",
         [](const std::string& p) { fs::resize_file(p, (fs::file_size(p) / 4096 / 2) * 4096); }},
        {"one table page overwritten",
         [](const std::string& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(4096 * 3);
             const std::string junk = noise(4096, 13);
             f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSound(path);
        c.damage(path);
        const std::string damaged = bytesOf(path);
        writeBytes(path + "-wal", "an old log");  // must not be read as the fresh file's own

        platform::log::ScopedLogCapture logs;
        bool setAside = false;
        std::shared_ptr<NSError> error;
        auto db = SQLiteDatabase::openStore(path, "test store", &error, &setAside);
        ASSERT_TRUE(db) << (error ? error->localizedDescription() : "");
        EXPECT_TRUE(setAside);
        EXPECT_EQ(bytesOf(path + ".corrupt"), damaged);
        EXPECT_NE(bytesOf(path + "-wal"), "an old log");
        EXPECT_EQ(setAsideLines(*logs), 1);
        EXPECT_TRUE(logs->contains("test store"));

        // The fresh store works and is what the path holds now.
        ASSERT_TRUE(db->exec("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)"));
        ASSERT_TRUE(db->execute("INSERT INTO t (v) VALUES ('after')"));
        EXPECT_EQ(rows(*db), 1);
        db.reset();
        auto again = SQLiteDatabase::openStore(path, "test store", nullptr, &setAside);
        ASSERT_TRUE(again);
        EXPECT_FALSE(setAside);
        EXPECT_EQ(rows(*again), 1);
        EXPECT_EQ(setAsideLines(*logs), 1) << "a sound file is not set aside again";
        again.reset();
    }
}

TEST_F(SQLiteStoreFileTest, SoundFilesAreKeptAsTheyAre) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        std::int64_t rows;  // -1: no table
    };
    const Case cases[] = {
        {"no file yet", [](const std::string& p) { fs::remove(p); }, -1},
        {"an empty file", [](const std::string& p) { writeBytes(p, ""); }, -1},
        {"a database with rows", [this](const std::string& p) { makeSound(p); }, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(path);
        platform::log::ScopedLogCapture logs;
        bool setAside = true;
        auto db = SQLiteDatabase::openStore(path, "test store", nullptr, &setAside);
        ASSERT_TRUE(db);
        EXPECT_FALSE(setAside);
        EXPECT_EQ(rows(*db), c.rows);
        EXPECT_FALSE(fs::exists(path + ".corrupt"));
        EXPECT_EQ(setAsideLines(*logs), 0);
    }
    // Failures that say nothing of the file's content leave it alone.
    std::shared_ptr<NSError> error;
    EXPECT_FALSE(SQLiteDatabase::openStore(dir.file("no/such/folder/x.sqlite"), "test store", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), SQLITE_CANTOPEN);
    EXPECT_FALSE(fs::exists(dir.file("no/such/folder/x.sqlite.corrupt")));
}

// Setting aside takes the journals along (SQLite may have let go of an unreadable one by
// then), and a journal of an earlier set that the later set has not does not stay with it.
TEST_F(SQLiteStoreFileTest, ASetAsideTakesItsJournalsAlongAndKeepsOneSet) {
    writeBytes(path, "damaged");
    writeBytes(path + "-wal", "its log");
    writeBytes(path + ".corrupt-shm", "an earlier set's index");
    ASSERT_TRUE(platform::setAsideDamagedFile(path, "test store", {"-wal", "-shm", "-journal"}, "a test"));
    EXPECT_EQ(bytesOf(path + ".corrupt"), "damaged");
    EXPECT_EQ(bytesOf(path + ".corrupt-wal"), "its log");
    EXPECT_FALSE(fs::exists(path + "-wal"));
    EXPECT_FALSE(fs::exists(path + ".corrupt-shm"));
}

// A second connection to a store file the process has open is not checked again (a long
// file is not read whole on its opening) and does not move the file from under the first.
TEST_F(SQLiteStoreFileTest, ASecondConnectionToAnOpenStoreTakesItAsItIs) {
    makeSound(path);
    auto first = SQLiteDatabase::openStore(path, "test store");
    ASSERT_TRUE(first);
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096);
        const std::string junk = noise(4096, 21);
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    bool setAside = true;
    auto second = SQLiteDatabase::openStore(path, "test store", nullptr, &setAside);
    ASSERT_TRUE(second);
    EXPECT_FALSE(setAside);
    EXPECT_FALSE(fs::exists(path + ".corrupt"));
    first.reset();
    second.reset();
    ASSERT_TRUE(SQLiteDatabase::openStore(path, "test store", nullptr, &setAside));
    EXPECT_TRUE(setAside) << "checked again once no connection has it open";
}

// One set is kept: a later damaged file replaces the earlier one.
TEST_F(SQLiteStoreFileTest, ALaterDamagedFileReplacesTheEarlierOne) {
    writeBytes(path, noise(4096, 1));
    ASSERT_TRUE(SQLiteDatabase::openStore(path, "test store"));
    EXPECT_EQ(bytesOf(path + ".corrupt"), noise(4096, 1));

    writeBytes(path, noise(4096, 2));
    ASSERT_TRUE(SQLiteDatabase::openStore(path, "test store"));
    EXPECT_EQ(bytesOf(path + ".corrupt"), noise(4096, 2));
    std::size_t aside = 0;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        aside += entry.path().filename().string().find(".corrupt") != std::string::npos;
    EXPECT_EQ(aside, 1u);
}

// A damaged file that cannot be moved (a folder that cannot be written) gives no store and is
// left where it is.
TEST_F(SQLiteStoreFileTest, ADamagedFileThatCannotBeMovedGivesNoStore) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes any folder";
    writeBytes(path, noise(4096, 3));
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    std::shared_ptr<NSError> error;
    auto db = SQLiteDatabase::openStore(path, "test store", &error);
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_FALSE(db);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), SQLITE_CORRUPT);
    EXPECT_EQ(bytesOf(path), noise(4096, 3));
}

// A full disk under an open store: its writes fail as SQLite's own errors (the transaction
// rolled back, nothing half kept), reads go on, and writing works again once there is room.
TEST_F(SQLiteStoreFileTest, AFullDiskFailsWritesAndKeepsWhatWasStored) {
    makeSound(path);
    auto db = SQLiteDatabase::openStore(path, "test store");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("PRAGMA journal_mode = WAL"));
    platform::setSQLiteDiskFullForTesting(true);
    std::shared_ptr<NSError> error;
    const bool written = db->transaction(
        [&] {
            return db->execute("INSERT INTO t (v) VALUES (?)", {Value(noise(100000, 5))}, &error) &&
                   db->execute("DELETE FROM t WHERE k < 10", {}, &error);
        },
        &error);
    EXPECT_FALSE(written);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), SQLITE_FULL);
    EXPECT_EQ(rows(*db), 400);

    platform::setSQLiteDiskFullForTesting(false);
    EXPECT_TRUE(db->execute("INSERT INTO t (v) VALUES ('room again')"));
    db.reset();
    auto reopened = SQLiteDatabase::openStore(path, "test store");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(rows(*reopened), 401);
}

}  // namespace

namespace {

// A store file made by openStore is built without waiting for the disk, and only that: the
// level comes back (the default, or the one asked for meanwhile) when its first transaction
// ends, and a file that was already there keeps syncing from the start.
TEST_F(SQLiteStoreFileTest, OnlyAStoreBeingMadeSkipsTheDiskUntilItsFirstTransactionEnds) {
    const auto level = [](SQLiteDatabase& db) {
        auto r = db.query("PRAGMA synchronous");
        return r ? (*r)[0]["synchronous"].integerValue() : -1;
    };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> before;  // what is at the path beforehand
        const char* asked;                               // setSynchronous before the transaction, or none
        bool ends;                                       // the transaction commits (else rolls back)
        int creating, after;                             // PRAGMA synchronous: 0 OFF, 1 NORMAL, 2 FULL
    } cases[] = {
        {"no file", [](const std::string& p) { fs::remove(p); }, nullptr, true, 0, 2},
        {"an empty file", [](const std::string& p) { writeBytes(p, ""); }, nullptr, true, 0, 2},
        {"a damaged file", [](const std::string& p) { writeBytes(p, noise(8192, 7)); }, nullptr, true, 0, 2},
        {"no file, NORMAL asked", [](const std::string& p) { fs::remove(p); }, "NORMAL", true, 0, 1},
        {"no file, rolled back", [](const std::string& p) { fs::remove(p); }, nullptr, false, 0, 2},
        {"a sound file", [this](const std::string& p) { makeSound(p); }, nullptr, true, 2, 2},
        {"a sound file, NORMAL asked", [this](const std::string& p) { makeSound(p); }, "NORMAL", true, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path + ".corrupt");
        c.before(path);
        platform::log::CaptureLogger logs;
        auto db = SQLiteDatabase::openStore(path, "test store");
        ASSERT_TRUE(db);
        if (c.asked) {
            ASSERT_TRUE(db->setSynchronous(c.asked));
        }
        EXPECT_EQ(level(*db), c.creating);
        EXPECT_EQ(db->isBeingCreated(), c.creating == 0);
        ASSERT_TRUE(db->exec("BEGIN IMMEDIATE"));
        EXPECT_EQ(level(*db), c.creating);  // the whole first transaction
        ASSERT_TRUE(db->exec("CREATE TABLE IF NOT EXISTS s (k INTEGER PRIMARY KEY)"));
        ASSERT_TRUE(db->exec(c.ends ? "COMMIT" : "ROLLBACK"));
        EXPECT_EQ(level(*db), c.after);
        EXPECT_FALSE(db->isBeingCreated());
    }
    std::shared_ptr<NSError> error;
    auto db = SQLiteDatabase::openStore(path, "test store");
    ASSERT_TRUE(db);
    EXPECT_FALSE(db->setSynchronous("SOMETIMES", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(level(*db), 2);
}

// The write-ahead log of every open store is copied into its file and emptied, whichever thread
// the store works on; a store that has closed, or a database that is no store, is left alone.
TEST_F(SQLiteStoreFileTest, TheOpenStoresLogsAreCheckpointedAndEmptied) {
    const auto logSize = [](const std::string& file) {
        std::error_code ec;
        const auto size = fs::file_size(file + "-wal", ec);
        return ec ? -1 : static_cast<std::int64_t>(size);
    };
    const auto fill = [](SQLiteDatabase& db) {
        return db.exec("PRAGMA journal_mode = WAL; CREATE TABLE IF NOT EXISTS t (k INTEGER PRIMARY KEY, v TEXT)") &&
               db.transaction([&] {
                   for (int i = 0; i < 200; ++i)
                       if (!db.execute("INSERT INTO t (v) VALUES (?)", {Value(noise(500, static_cast<std::uint32_t>(i)))}))
                           return false;
                   return true;
               });
    };
    const std::string second = dir.file("second.sqlite");
    const std::string plain = dir.file("plain.sqlite");
    auto store = SQLiteDatabase::openStore(path, "test store");
    auto other = SQLiteDatabase::openStore(second, "test store");
    auto notAStore = SQLiteDatabase::open(plain);
    ASSERT_TRUE(store && other && notAStore);
    ASSERT_TRUE(fill(*store));
    ASSERT_TRUE(fill(*notAStore));
    // The second store works on a thread of its own, as a store's background queue does.
    std::thread([&] {
        other->transferToCurrentThread();
        EXPECT_TRUE(fill(*other));
    }).join();
    other->transferToCurrentThread();
    ASSERT_GT(logSize(path), 0);
    ASSERT_GT(logSize(second), 0);
    ASSERT_GT(logSize(plain), 0);

    EXPECT_EQ(platform::checkpointOpenStores(), 2);
    EXPECT_EQ(logSize(path), 0);
    EXPECT_EQ(logSize(second), 0);
    EXPECT_GT(logSize(plain), 0) << "not a store: left alone";
    // Nothing was lost: the rows are in the file itself, and the stores go on writing.
    EXPECT_EQ(rows(*store), 200);
    EXPECT_EQ(rows(*other), 200);
    ASSERT_TRUE(fill(*store));
    EXPECT_GT(logSize(path), 0);
    EXPECT_TRUE(store->checkpoint());
    EXPECT_EQ(logSize(path), 0);

    // A reader of the store holding its snapshot keeps the log until a later checkpoint.
    ASSERT_TRUE(fill(*store));
    ASSERT_TRUE(store->exec("BEGIN"));
    EXPECT_EQ(rows(*store), 600);
    EXPECT_EQ(platform::checkpointOpenStores(), 1);
    EXPECT_GT(logSize(path), 0);
    ASSERT_TRUE(store->exec("COMMIT"));
    // Closed stores are no longer asked.
    other.reset();
    EXPECT_EQ(platform::checkpointOpenStores(), 1);
    EXPECT_EQ(logSize(path), 0);
    store.reset();
    EXPECT_EQ(platform::checkpointOpenStores(), 0);
    auto reopened = SQLiteDatabase::open(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(rows(*reopened), 600);
}

}  // namespace
