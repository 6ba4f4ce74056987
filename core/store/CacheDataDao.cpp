/*
 * Reads and writes the rows of the request cache in SQLite, with a new connection for each
 * operation. Writes go through writeTransaction, which takes the process-wide write lock, opens
 * the database and runs the statements as one transaction; reads open a connection without that
 * lock. Both get their connection from openDatabase, which takes the path from getDBFilePath and
 * has the file checked on the first successful open. The path and the checked flag are the state
 * that operations share, each behind its own mutex.
 */
#include "core/store/CacheDataDao.h"

#include <fmt/format.h>

#include <mutex>

#include "core/store/CacheDataEntity.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/sqlite/SQLiteStatement.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/values/NSDate.h"

using platform::SQLiteDatabase;

namespace {

constexpr const char* kCreateData = "CREATE TABLE IF NOT EXISTS LOCALDATA (KEY TEXT PRIMARY KEY, VALUE BLOB, TIMESTAMP TEXT);";
constexpr const char* kCreateVersion = "CREATE TABLE IF NOT EXISTS DATAVERSION (VERSIONNO TEXT PRIMARY KEY);";
constexpr const char* kInsertVersion = "INSERT OR REPLACE INTO DATAVERSION (VERSIONNO) VALUES (?);";
constexpr const char* kSelectVersion = "SELECT VERSIONNO FROM DATAVERSION;";
constexpr const char* kDropData = "DROP TABLE IF EXISTS LOCALDATA;";
constexpr const char* kDropVersion = "DROP TABLE IF EXISTS DATAVERSION;";
// A literal prefix match: LIKE would read "%" and "_" in an address as wildcards and ignore case.
constexpr const char* kDeletePrefix = "DELETE FROM LOCALDATA WHERE substr(KEY, 1, length(?1)) = ?1;";
constexpr const char* kInsertRow = "INSERT OR REPLACE INTO LOCALDATA (KEY, VALUE, TIMESTAMP) VALUES (?, ?, ?);";
constexpr const char* kSelectRow = "SELECT KEY, VALUE, TIMESTAMP FROM LOCALDATA WHERE KEY = ?;";
// TIMESTAMP is a text column, so this compares character by character. That agrees with the order
// in time because present-day stamps all have 16 digits: 1700000000000000 sorts before
// 1700000001000000. A row stamped "0" sorts before all of them.
constexpr const char* kDeleteOlder = "DELETE FROM LOCALDATA WHERE TIMESTAMP < ?;";

// The path fixed by the first call, and whether the file was checked in this process;
// forgotten with the singletons.
class DatabasePath : public NSObject {
public:
    std::mutex mutex;
    std::string path;
    // Guards checked. It is held during the whole first open, which can take long, so it is kept
    // apart from the mutex that is needed only briefly to read the path.
    std::mutex checkMutex;
    bool checked = false;
};

// Writers of this process take turns rather than wait on each other's locks.
std::mutex& writeMutex() {
    // Never deleted, so the mutex is still there for a thread that writes while the process is
    // destroying its statics.
    static auto* mutex = new std::mutex();
    return *mutex;
}

void setDaoError(CacheDataDao::ErrorOut out, const NSErrorPtr& error) {
    if (out) *out = error;
}

std::shared_ptr<SQLiteDatabase> openDatabase(const std::string& dbName, CacheDataDao::ErrorOut error) {
    const std::string path = CacheDataDao::getDBFilePath(dbName);
    if (path.empty()) {
        setDaoError(error, NSError::errorWithDomain(platform::SQLiteErrorDomain, 14, "No usable database name"));
        return nullptr;
    }
    // The first connection of the process checks the file (a damaged one is set aside for a
    // fresh one) before anything reads it; the others open it as it is.
    auto state = platform::Singleton<DatabasePath>::shared();
    // Threads that arrive during the first open wait here until the file has been checked. Once it
    // has, the lock is released before the plain open, so later connections do not queue behind
    // each other.
    std::unique_lock check(state->checkMutex);
    std::shared_ptr<SQLiteDatabase> db;
    if (!state->checked) {
        db = SQLiteDatabase::openStore(path, "request cache", error);
        // Stays false when the open failed, so the next operation tries the checked open again.
        state->checked = db != nullptr;
    } else {
        check.unlock();
        db = SQLiteDatabase::open(path, SQLiteDatabase::kDefaultFlags, SQLiteDatabase::kDefaultBusyTimeout, error);
    }
    if (!db) platform::log::error("request cache: cannot open {}", path);
    return db;
}

// Runs body in one transaction on a fresh connection; the first error reaches `error`.
bool writeTransaction(const std::string& dbName, CacheDataDao::ErrorOut error,
                      const std::function<bool(SQLiteDatabase&, NSErrorPtr*)>& body) {
    // Taken before the connection is opened and held to the end. The mutex is not recursive: a
    // body that called another write of this class would block forever.
    std::lock_guard lock(writeMutex());
    // Collected locally so that the log has the error even when the caller passed no place for it;
    // the caller's error is written only on failure.
    NSErrorPtr failure;
    auto db = openDatabase(dbName, &failure);
    bool ok = db && db->transaction([&] { return body(*db, &failure); }, &failure);
    if (!ok) {
        platform::log::error("request cache: a write failed: {}", failure ? failure->description() : "");
        setDaoError(error, failure);
    }
    return ok;
}

}  // namespace

std::string CacheDataDao::getDBFilePath(const std::string& dbName) {
    auto state = platform::Singleton<DatabasePath>::shared();
    std::lock_guard lock(state->mutex);
    if (state->path.empty()) {
        // The name is tested only while no path is fixed. After that the fixed path is returned
        // whatever the name, even one that would be refused here.
        if (!platform::isSafePathComponent(dbName)) {
            platform::log::error("request cache: refused the database name {}", dbName);
            return {};
        }
        state->path = NSPath::stringByAppendingPathComponent(platform::documentsDirectory(), dbName);
    }
    return state->path;
}

bool CacheDataDao::createTablesInDB(const std::string& dbName, ErrorOut error) {
    return writeTransaction(dbName, error, [](SQLiteDatabase& db, NSErrorPtr* failure) {
        return db.execute(kCreateData, {}, failure) && db.execute(kCreateVersion, {}, failure) &&
               db.execute(kInsertVersion, {Value(buildVersion())}, failure);
    });
}

bool CacheDataDao::dropTablesInDB(const std::string& dbName, ErrorOut error) {
    return writeTransaction(dbName, error, [](SQLiteDatabase& db, NSErrorPtr* failure) {
        return db.execute(kDropData, {}, failure) && db.execute(kDropVersion, {}, failure);
    });
}

std::optional<std::string> CacheDataDao::getDBVersionInDB(const std::string& dbName, ErrorOut error) {
    auto db = openDatabase(dbName, error);
    if (!db) return std::nullopt;
    auto rows = db->query(kSelectVersion, {}, error);
    if (!rows || rows->empty()) return std::nullopt;
    return rows->front()["VERSIONNO"].stringValue();
}

bool CacheDataDao::setCacheData(const CacheDataEntity& row, bool isNew, const std::string& dbName, ErrorOut error) {
    const std::vector<Value> values{Value(row.cacheKey()), Value(row.requestedCacheData()),
                                    row.savedTime() ? Value(*row.savedTime()) : Value::null()};
    return writeTransaction(dbName, error, [&](SQLiteDatabase& db, NSErrorPtr* failure) {
        if (isNew) {
            const std::string& key = row.cacheKey();
            // For "/a/list?page=1" the address is "/a/list", so the stored "/a/list?page=2" goes
            // too. Without a "?" find gives npos and the whole key is the address.
            const std::string address = key.substr(0, key.find('?'));
            // The delete must come before the insert, since the new row's own key begins with the
            // address and would be removed as well.
            if (!db.execute(kDeletePrefix, {Value(address)}, failure)) return false;
        }
        return db.execute(kInsertRow, values, failure);
    });
}

std::shared_ptr<CacheDataEntity> CacheDataDao::getCacheDataWithKey(const std::string& key, const std::string& dbName,
                                                                   ErrorOut error) {
    auto db = openDatabase(dbName, error);
    if (!db) return nullptr;
    auto statement = db->prepare(kSelectRow, error);
    // Parameters are bound counting from 1, while the columns read below count from 0.
    if (!statement || !statement.bind(1, Value(key))) return nullptr;
    const platform::SQLiteStep step = statement.step(error);
    // No row and a failed step both end here with nullptr; only the error passed to step can tell
    // them apart.
    if (step != platform::SQLiteStep::Row) return nullptr;
    auto entity = alloc<CacheDataEntity>();
    entity->setCacheKey(statement.columnText(0));
    entity->setRequestedCacheData(statement.columnBlob(1));
    // A NULL stamp leaves savedTime as nullopt instead of an empty text.
    if (!statement.columnIsNull(2)) entity->setSavedTime(statement.columnText(2));
    return entity;
}

bool CacheDataDao::clearCacheDataWithInvalidTime(std::int32_t days, const std::string& dbName, ErrorOut error) {
    // The cast comes first so that the product is computed in double: 25000 days are 2160000000
    // seconds, more than a 32-bit integer holds. For 7 days the cut-off lies 604800 seconds back.
    const double cutOff = NSDate::date().timeIntervalSince1970() - static_cast<double>(days) * 24 * 60 * 60;
    return writeTransaction(dbName, error, [&](SQLiteDatabase& db, NSErrorPtr* failure) {
        return db.execute(kDeleteOlder, {Value(timeStamp(cutOff))}, failure);
    });
}

std::string CacheDataDao::buildVersion() {
    return NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion").stringValue().value_or("");
}

// 1.5 seconds give "1500000". Present-day values near 1.7e15 are below 2^53, so a double still
// holds whole microseconds exactly.
std::string CacheDataDao::timeStamp(double secondsSince1970) { return fmt::format("{:.0f}", secondsSince1970 * 1000000); }
