#pragma once
// A small, strict wrapper of one SQLite connection, the base of the stores.
//
// Threads: one connection per thread. A connection belongs to the thread that opened it;
// any use from another thread fails with an SQLITE_MISUSE error instead of racing. A store
// that opens on one thread and works on another hands the connection over explicitly with
// transferToCurrentThread(). Statements follow their connection.
//
// Values are bound, never pasted into SQL text. Errors are NSError values of
// SQLiteErrorDomain whose code is SQLite's primary result code (extended code in the user
// info under "SQLiteExtendedResultCode"); no call throws.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/foundation/values/Value.h"

class NSError;
struct sqlite3;

namespace platform {

inline constexpr const char* SQLiteErrorDomain = "SQLiteErrorDomain";
inline constexpr const char* SQLiteExtendedResultCodeKey = "SQLiteExtendedResultCode";

// Open flags (SQLite's own values).
enum SQLiteOpenFlags : int {
    SQLiteOpenReadOnly = 0x01,
    SQLiteOpenReadWrite = 0x02,
    SQLiteOpenCreate = 0x04,
    SQLiteOpenMemory = 0x80,
};

class SQLiteStatement;

class SQLiteDatabase : public std::enable_shared_from_this<SQLiteDatabase> {
public:
    using ErrorOut = std::shared_ptr<NSError>*;
    static constexpr int kDefaultFlags = SQLiteOpenReadWrite | SQLiteOpenCreate;
    static constexpr double kDefaultBusyTimeout = 5.0;

    // Nullptr (and the error) when the file cannot be opened as a database. ":memory:"
    // opens a private in-memory database.
    static std::shared_ptr<SQLiteDatabase> open(const std::string& path, ErrorOut error = nullptr);
    static std::shared_ptr<SQLiteDatabase> open(const std::string& path, int flags, double busyTimeoutSeconds,
                                                ErrorOut error = nullptr);

    // The file of a store the app keeps, opened as open() does and checked (PRAGMA
    // quick_check) before anything reads it. A file SQLite finds damaged (not a database,
    // malformed, a failed check) is moved aside with its journals to "<path>.corrupt"
    // (setAsideDamagedFile: one set kept, an older one replaced), logged once under `what`,
    // and a fresh empty file is opened in its place; setAside (optional) tells whether that
    // happened. Any other failure (no folder, no permission, a busy or unreadable disk) fails
    // as open() does and leaves the file as it is. ":memory:" is opened as it is, and so is a
    // file a connection openStore gave still has open: it was checked then, and moving it aside
    // would take it from under that connection.
    static std::shared_ptr<SQLiteDatabase> openStore(const std::string& path, std::string_view what,
                                                     ErrorOut error = nullptr, bool* setAside = nullptr);

    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    const std::string& path() const { return path_; }
    bool isOpen() const { return db_ != nullptr; }
    // Later calls fail; statements still alive are finalized when they go.
    void close();
    void transferToCurrentThread();

    // Runs SQL text of one or more statements that take no parameters (schema, pragmas).
    bool exec(std::string_view sql, ErrorOut error = nullptr);
    // One statement; an invalid statement (false in a condition) on error.
    SQLiteStatement prepare(std::string_view sql, ErrorOut error = nullptr);
    // One statement with positional parameters, run to its end (rows are skipped).
    bool execute(std::string_view sql, const std::vector<Value>& params = {}, ErrorOut error = nullptr);
    // One statement with positional parameters; every row as column name -> value (NULL is
    // NSNull). Nullopt on error.
    std::optional<std::vector<ValueDictionary>> query(std::string_view sql, const std::vector<Value>& params = {},
                                                      ErrorOut error = nullptr);

    // Runs the body in a transaction (a savepoint when one is already open): committed when
    // the body returns true, rolled back when it returns false or a commit fails.
    bool transaction(const std::function<bool()>& body, ErrorOut error = nullptr);
    bool inTransaction() const;

    std::int64_t lastInsertRowId() const;
    int changes() const;
    bool tableExists(std::string_view table);

    // A store file that openStore makes (none was there, or a damaged one was set aside) is
    // built without waiting for the disk: synchronous stays OFF until its first transaction
    // ends. A power loss meanwhile leaves a file the next openStore finds damaged and makes
    // again; nothing of the user's is in it yet. setSynchronous sets the level (a PRAGMA
    // synchronous value) at once, or for after the building.
    bool setSynchronous(std::string_view level, ErrorOut error = nullptr);
    bool isBeingCreated() const { return creating_; }

    // Copies the write-ahead log into the database file and empties it (PRAGMA
    // wal_checkpoint(TRUNCATE)). False (and the error) when a reader or writer of another
    // connection held it past the busy timeout; the log is then kept for a later checkpoint.
    // A database without a write-ahead log has nothing to copy and succeeds.
    bool checkpoint(ErrorOut error = nullptr);

    // PRAGMA user_version: the schema version the stores keep.
    std::optional<int> userVersion(ErrorOut error = nullptr);
    bool setUserVersion(int version, ErrorOut error = nullptr);

    // The connection (for the few calls this wrapper does not cover).
    sqlite3* handle() const { return db_; }

private:
    friend class SQLiteStatement;
    friend class SQLiteTransaction;
    SQLiteDatabase(std::string path, sqlite3* db);

    // False (with an error) when closed or called from a thread that does not own it.
    bool usable(ErrorOut error) const;
    std::shared_ptr<NSError> errorFor(int code, std::string_view context) const;
    std::string nextSavepointName();

    std::string path_;
    sqlite3* db_ = nullptr;
    std::thread::id owner_;
    std::uint64_t savepoints_ = 0;
    bool creating_ = false;
    bool creationTransactionBegun_ = false;
    std::string synchronousAfterCreation_ = "FULL";

    void beginCreation();
    // Ends the building once its first transaction has ended (at a return to autocommit).
    void noteTransactionState();
};

// Checkpoints (SQLiteDatabase::checkpoint) the file of every store openStore opened whose
// connection is still open, each through a short connection of its own, so the store's thread
// need not be the caller's. A store busy past a short wait keeps its log until the next call.
// A log left uncheckpointed stays as large as it once grew; the application calls this when it
// enters the background and when it ends. Returns how many files were checkpointed.
int checkpointOpenStores();

// Test hook: while set, every write of a database file opened by this wrapper fails as on a
// full disk (SQLITE_FULL); reads go on. Connections opened before the call are covered too.
void setSQLiteDiskFullForTesting(bool full);

// Test hook: while on, the files of databases opened by this wrapper that were written and not
// synced since (what a power cut may take back), by path; turning it on or off forgets them.
void trackUnsyncedSQLiteWritesForTesting(bool on);
std::vector<std::string> unsyncedSQLiteFilesForTesting();

// Begins on construction (a savepoint inside an open transaction); rolls back on
// destruction unless committed.
class SQLiteTransaction {
public:
    enum class Mode { Deferred, Immediate, Exclusive };
    using ErrorOut = std::shared_ptr<NSError>*;

    explicit SQLiteTransaction(SQLiteDatabase& db, Mode mode = Mode::Immediate);
    ~SQLiteTransaction();
    SQLiteTransaction(const SQLiteTransaction&) = delete;
    SQLiteTransaction& operator=(const SQLiteTransaction&) = delete;

    // True between a successful begin and commit/rollback.
    bool isActive() const { return active_; }
    // Why beginning failed (nullptr when it began).
    const std::shared_ptr<NSError>& beginError() const { return beginError_; }

    bool commit(ErrorOut error = nullptr);
    bool rollback(ErrorOut error = nullptr);

private:
    SQLiteDatabase& db_;
    std::string savepoint_;  // empty for a top-level transaction
    bool active_ = false;
    std::shared_ptr<NSError> beginError_;
};

}  // namespace platform
