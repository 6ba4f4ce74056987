// Every SQLite store of the app, its file overwritten with garbage between two launches: the
// next launch sets the file aside as "<file>.corrupt" before anything reads it, logs it once,
// and works on a fresh store as on a first launch; a later damaged file replaces the first
// one set aside. And no store keeps a write-ahead log once the app is in the background or
// has ended.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/session/KLAuth.h"
#include "core/store/CacheDataDao.h"
#include "core/store/CacheDataEntity.h"
#include "core/store/CoreDataManager.h"
#include "core/store/DataBaseManager.h"
#include "core/store/DataControlRender.h"
#include "core/store/KLRealmObject.h"
#include "core/store/KLRealmService.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/logging/CaptureLogger.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/services/managedstore/NSEntityDescription.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "platform/services/managedstore/NSManagedObject.h"
#include "platform/services/managedstore/NSManagedObjectModel.h"
#include "platform/services/objectdb/RLMRealm.h"
#include "platform/uikit/app/UIApplication.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/VirtualClockTest.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDamagedNotesFile = "DamagedStoreNotes.sqlite";
constexpr const char* kDamagedNotesModel = "DamagedStoreNote";
constexpr const char* kDamagedCacheDb = "tamu.sqlite";
// Serves both as the id of the saved session and as the name of the folder under Documents where
// the object database is expected.
constexpr const char* kDamagedStoreCid = "7";

// The value itself is not used; initialising it registers the model before the tests run.
const bool kDamagedNotesModelRegistered = NSManagedObjectModel::registerModelNamed(kDamagedNotesModel, [] {
    auto model = alloc<NSManagedObjectModel>();
    auto entity = NSEntityDescription::entityWithName("Note");
    entity->addAttribute("text", NSStringAttributeType);
    model->addEntity(entity);
    return model;
});

// A record of the per-user database.
class DamagedStoreRecord : public KLRealmObject {
    RLM_OBJECT(DamagedStoreRecord)
    std::string text() const { return get<std::string>("text"); }
    // The key has to match the property declared in the schema below, as does the one text()
    // reads.
    void setText(const std::string& text) { setValue("text", text); }
};

}  // namespace

// Placed between the two anonymous namespace blocks, so the definition stands at global scope.
RLM_OBJECT_DEFINE(DamagedStoreRecord, KLRealmObject) {
    schema.text("text", "");
}

namespace {

// One store as the app reaches it: where its file lives, how a launch opens it, and a write
// and a read of one text through it.
struct StoreRoad {
    // Used as the trace label, and by the log test to recognise the one store that keeps no log.
    const char* name;
    std::function<std::string()> path;
    // Opens the store without reading or writing a text, so a test can look at what opening alone
    // does to a damaged file.
    std::function<void()> launch;
    // Returns whether the store accepted the text, and has finished the write by the time it
    // returns.
    std::function<bool(const std::string& text)> write;
    // Gives nullopt when the store holds no text, which is how a test recognises a fresh store.
    std::function<std::optional<std::string>()> read;
};

class DamagedStoresTest : public kelotest::VirtualClockTest {
protected:
    // Each function looks its store up again when called, so the same list works across
    // relaunches. The message store's functions use the fixture's run loop, so the list must not
    // outlive the fixture.
    std::vector<StoreRoad> roads() {
        // Fetches the shared manager at each use; a pointer kept here would hold the old manager
        // alive across a relaunch.
        auto notes = [] { return CoreDataManager::shareInstanceWithFileName(kDamagedNotesFile, kDamagedNotesModel); };
        return {
            {"message store",
             [] { return NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kDamagedNotesFile); },
             [notes] { notes(); },
             [this, notes](const std::string& text) {
                 // Stays false unless the success block runs, so a refused save is reported as
                 // false even though no failure block is given.
                 bool ok = false;
                 notes()->insertObject([text](const std::shared_ptr<NSManagedObject>& o) { o->setValue("text", text); },
                                       "Note", [&ok] { ok = true; }, nullptr);
                 // The insert is only queued until now. Running the loop here finishes it before
                 // ok, which the block captures by reference, goes out of scope.
                 runUntilIdle();
                 return ok;
             },
             [this, notes]() -> std::optional<std::string> {
                 std::optional<std::string> text;
                 notes()->retriveObject(NSFetchRequest::fetchRequestWithEntityName("Note"),
                                        [&text](const std::vector<std::shared_ptr<NSManagedObject>>& rows) {
                                            // With no rows, text keeps its nullopt; a failed fetch
                                            // leaves it so as well, since no failure block is
                                            // passed.
                                            if (!rows.empty()) text = rows.back()->get<std::string>("text");
                                        },
                                        nullptr);
                 runUntilIdle();
                 return text;
             }},
            {"object database",
             [] {
                 return NSPath::stringByAppendingPathComponent(
                     NSPath::stringByAppendingPathComponent(platform::documentsDirectory(), kDamagedStoreCid),
                     KLRealmFileName);
             },
             [] {
                 // The session comes first, because the service opens the database of the
                 // logged-in user and the path above names that user's folder.
                 KLAuth::saveSession(kDamagedStoreCid, "token");
                 KLRealmService::userService();
             },
             [](const std::string& text) {
                 return KLRealmObject::createNewWithBlock<DamagedStoreRecord>(
                            [&](const std::shared_ptr<DamagedStoreRecord>& r) { r->setText(text); }) != nullptr;
             },
             []() -> std::optional<std::string> {
                 auto last = std::dynamic_pointer_cast<DamagedStoreRecord>(
                     KLRealmService::userService()->lastObjectOfClass(DamagedStoreRecord::storedClassName()));
                 // The cast gives null both for no record and for a record of another class, and
                 // either is reported as nullopt.
                 return last ? std::optional<std::string>(last->text()) : std::nullopt;
             }},
            {"request cache",
             [] { return CacheDataDao::getDBFilePath(kDamagedCacheDb); },
             [] { DataBaseManager::checkDataVersionInDB(kDamagedCacheDb); },
             [](const std::string& text) {
                 auto render = alloc<DataControlRender>()->initWithName("http://127.0.0.1/notes");
                 // The same word is the key in the read below, so the two have to change together.
                 render->setRequestURLType("notes");
                 render->setRequestedValue(Value(text));
                 return DataBaseManager::saveCacheData(*render, kDamagedCacheDb);
             },
             []() -> std::optional<std::string> {
                 auto row = CacheDataDao::getCacheDataWithKey("notes", kDamagedCacheDb);
                 if (!row) return std::nullopt;
                 // The cache keeps the value in archived form, so it is unarchived before the
                 // texts can be compared.
                 return NSKeyedUnarchiver::unarchiveObjectWithData(row->requestedCacheData()).stringValue();
             }},
        };
    }
    // The process ends: every store is closed, what is on disk stays.
    static void relaunch() { platform::resetAllSingletons(); }
    // Counts the captured messages that name the set-aside copy of this one path, so lines about
    // other files do not disturb the count.
    static int setAsideLines(const platform::log::CaptureLogger& logs, const std::string& path) {
        int n = 0;
        for (const auto& m : logs.messages())
            n += m.message.find(path + ".corrupt") != std::string::npos;
        return n;
    }
    // A missing file gives a marker text instead, so the comparison fails with a readable message
    // and does not read an empty optional.
    static std::string bytesOf(const std::string& path) {
        auto data = platform::readFile(path);
        return data ? data->string() : std::string("<none>");
    }
    // A failed assertion here returns from this helper only and marks the test as failed; the
    // caller goes on.
    static void overwrite(const std::string& path, const std::string& garbage) {
        ASSERT_TRUE(platform::writeFile(path, garbage.data(), garbage.size(), false));
    }
};

TEST_F(DamagedStoresTest, AGarbageFileIsSetAsideAndTheStoreStartsAfresh) {
    for (const StoreRoad& road : roads()) {
        SCOPED_TRACE(road.name);
        road.launch();
        ASSERT_TRUE(road.write("before"));
        const std::string path = road.path();
        // Closes the store before its file is overwritten, so that the next launch has to open the
        // garbage.
        relaunch();

        // 12 characters and 5000 fill bytes make 5012 bytes. The second garbage has 7012 bytes and
        // another fill, so the two set-aside files cannot be mistaken for each other.
        const std::string first = "garbage one " + std::string(5000, '\x17');
        overwrite(path, first);
        {
            // The capture stays in place over the relaunch below, so the count of 1 at the end
            // shows that opening the fresh file added no second line.
            platform::log::ScopedLogCapture logs;
            road.launch();
            EXPECT_EQ(road.read(), std::nullopt) << "a first launch of the store";
            EXPECT_EQ(bytesOf(path + ".corrupt"), first);
            EXPECT_EQ(setAsideLines(*logs, path), 1);
            ASSERT_TRUE(road.write("fresh"));
            EXPECT_EQ(road.read(), "fresh");
            // Reading once more after closing and opening shows that the fresh text came from the
            // file and not from objects in memory.
            relaunch();
            road.launch();
            EXPECT_EQ(road.read(), "fresh");
            EXPECT_EQ(setAsideLines(*logs, path), 1) << "the fresh file is sound";
        }
        relaunch();

        const std::string second = "garbage two " + std::string(7000, '\x05');
        overwrite(path, second);
        // A .corrupt file from the first round already exists now, so this launch has to replace
        // it.
        road.launch();
        EXPECT_EQ(road.read(), std::nullopt);
        ASSERT_TRUE(road.write("fresh again"));
        EXPECT_EQ(road.read(), "fresh again");
        EXPECT_EQ(bytesOf(path + ".corrupt"), second) << "the later damaged file replaces the earlier";
        relaunch();
    }
}

// A write the disk refuses is a failure to its caller, and what was stored stays.
TEST_F(DamagedStoresTest, AWriteTheDiskRefusesIsReportedAsAFailure) {
    // The loop takes three different stores through a refused write, so the number of problems is
    // left open.
    kelotest::ExpectProblem problems("", kelotest::ExpectProblem::kAnyNumber);
    for (const StoreRoad& road : roads()) {
        SCOPED_TRACE(road.name);
        road.launch();
        ASSERT_TRUE(road.write("kept"));
        platform::setSQLiteDiskFullForTesting(true);
        // A non-fatal check on purpose of order: if it fails, the next line still runs and the
        // disk-full setting is not left on for later code.
        EXPECT_FALSE(road.write("refused " + std::string(100000, 'x')));
        platform::setSQLiteDiskFullForTesting(false);
        // Reads the earlier text, so the refused write has neither replaced it nor left a partial
        // row behind.
        EXPECT_EQ(road.read(), "kept");
        ASSERT_TRUE(road.write("room again"));
        EXPECT_EQ(road.read(), "room again");
        relaunch();
    }
}

// A store's log keeps the size it once grew to until it is checkpointed: entering the background
// and ending copy it into the store and empty it, and what was written stays.
TEST_F(DamagedStoresTest, NoStoreKeepsItsLogInTheBackgroundOrAfterTheEnd) {
    // Tells three states apart: -1 for no log file, 0 for an empty one, and a positive size for
    // one with content. SQLite names the log after the database file with -wal added.
    const auto logSize = [](const std::string& path) {
        std::error_code ec;
        // The overload with an error code reports a missing file through ec and does not throw.
        const auto size = fs::file_size(path + "-wal", ec);
        return ec ? -1 : static_cast<std::int64_t>(size);
    };
    auto app = UIApplication::sharedApplication();
    for (const StoreRoad& road : roads()) {
        SCOPED_TRACE(road.name);
        road.launch();
        const std::string path = road.path();
        // The request cache closes its file after every use and keeps no log at all.
        const bool logged = std::string(road.name) != "request cache";
        // Both endings run against the same open store, first the background and then the
        // termination, each after new writes of its own.
        for (const auto& end : std::vector<std::function<void()>>{[&] { app->enterBackground(); }, [&] { app->terminate(); }}) {
            // Twenty texts of about 2000 characters, some 40,000 in all, give the log something to
            // hold. The last one is \"text 19\", which the reads below expect.
            for (int i = 0; i < 20; ++i) ASSERT_TRUE(road.write("text " + std::to_string(i) + std::string(2000, 'x')));
            if (logged) {
                // Makes sure the log has content first; otherwise the size of 0 after the ending
                // would prove nothing.
                ASSERT_GT(logSize(path), 0);
            } else {
                ASSERT_EQ(logSize(path), -1);
            }
            end();
            // For a store with a log, 0 means the file is still there but emptied; the request
            // cache must still have none. The size is taken before the read, which uses the store
            // again.
            EXPECT_EQ(logSize(path), logged ? 0 : -1);
            EXPECT_EQ(road.read(), "text 19" + std::string(2000, 'x'));
            // Brings the app back to the front, so the next ending does not start from the
            // background.
            app->enterForeground();
        }
        relaunch();
        road.launch();
        // This read follows a full close and reopen, so the text must have been in the store's
        // files.
        EXPECT_EQ(road.read(), "text 19" + std::string(2000, 'x'));
        relaunch();
    }
}

}  // namespace
