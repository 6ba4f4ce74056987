/*
 * Opens, checks and drives SQLite connections, and reports failures as NSError values through
 * optional out-pointers. SQL text without parameters goes through exec, which checks the owning
 * thread, runs the text and then notes whether a transaction began or ended; single statements go
 * through prepare, binding and stepping. openStore adds a damage check and a mutex-guarded,
 * process-wide list of weak connection references, from which checkpointOpenStores later takes its
 * paths. Transactions send their SQL through exec, so a newly made store leaves its unsynced state
 * when its first transaction ends.
 */
#include "platform/foundation/sqlite/SQLiteDatabase.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include "platform/foundation/logging/Log.h"
#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/sqlite/SQLiteFaultVfs.h"
#include "platform/foundation/sqlite/SQLiteStatement.h"
#include "platform/foundation/storage/FileIO.h"

// The header spells these values out without including sqlite3.h, and open passes them straight to
// SQLite, so a mismatch has to stop the build.
static_assert(platform::SQLiteOpenReadOnly == SQLITE_OPEN_READONLY);
static_assert(platform::SQLiteOpenReadWrite == SQLITE_OPEN_READWRITE);
static_assert(platform::SQLiteOpenCreate == SQLITE_OPEN_CREATE);
static_assert(platform::SQLiteOpenMemory == SQLITE_OPEN_MEMORY);

namespace platform {

namespace {

// The low byte of an extended code is its primary code: SQLITE_IOERR_READ, 266, gives 266 & 0xFF =
// 10, which is SQLITE_IOERR.
std::shared_ptr<NSError> makeError(int code, std::string message) {
    return NSError::errorWithDomain(SQLiteErrorDomain, code & 0xFF,
                                    ValueDictionary{{NSLocalizedDescriptionKey, std::move(message)},
                                                    {SQLiteExtendedResultCodeKey, code}});
}

void setError(SQLiteDatabase::ErrorOut out, std::shared_ptr<NSError> error) {
    if (out) *out = std::move(error);
}

// SQLite's word that the file's content is no (sound) database, rather than that it cannot
// be reached now.
bool isDamage(const std::shared_ptr<NSError>& error) {
    // These are primary codes, so the extended forms match as well: SQLITE_CORRUPT_VTAB, 267, has
    // already become 11 in makeError.
    return error && (error->code() == SQLITE_NOTADB || error->code() == SQLITE_CORRUPT);
}

// Why the file is damaged, or nullopt when it is sound. A failure that says nothing about the
// file (busy, I/O) reads as sound: the store's own work will meet it and report it.
std::optional<std::string> damageOf(SQLiteDatabase& db) {
    std::shared_ptr<NSError> e;
    // The first problem is enough; quick_check skips only the index-to-table cross checks.
    auto rows = db.query("PRAGMA quick_check(1)", {}, &e);
    if (!rows) {
        if (isDamage(e)) return e->localizedDescription();
        return std::nullopt;
    }
    // A sound file answers with a single row reading "ok". Having no row at all therefore counts
    // as damage, and any other text is taken as the reason.
    if (rows->empty()) return std::string("no answer to the check");
    const Value& answer = rows->front()["quick_check"];
    if (answer.stringValue() == "ok") return std::nullopt;
    return answer.stringValue().value_or("the check failed");
}

// Files SQLite keeps beside a database. They have to move with a damaged file, or SQLite could
// take a leftover log or journal for that of the fresh file at the same path.
constexpr const char* kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

// How long a checkpoint of the open stores waits for a store's own reader or writer.
constexpr double kStoreCheckpointBusyTimeout = 0.25;

// The store files openStore opened, while their connection lives (the path kept apart: a
// connection is its thread's to read).
struct OpenStore {
    std::string path;
    // Weak, so that being listed never keeps a connection alive.
    std::weak_ptr<SQLiteDatabase> connection;
};
struct OpenStores {
    std::mutex mutex;
    std::vector<OpenStore> stores;
    // Takes no lock itself: the caller holds the mutex.
    void dropClosed() {
        std::erase_if(stores, [](const OpenStore& s) { return s.connection.expired(); });
    }
};

OpenStores& openStores() {
    static OpenStores stores;
    return stores;
}

// Whether a connection of this process has the store file open: checked then, and in use.
bool isOpenStore(const std::string& path) {
    OpenStores& registry = openStores();
    std::lock_guard lock(registry.mutex);
    registry.dropClosed();
    // Paths are compared as text, so a match needs the same spelling the earlier connection was
    // opened with.
    return std::any_of(registry.stores.begin(), registry.stores.end(), [&](const OpenStore& s) { return s.path == path; });
}

void rememberOpenStore(const std::shared_ptr<SQLiteDatabase>& db) {
    OpenStores& registry = openStores();
    std::lock_guard lock(registry.mutex);
    registry.dropClosed();
    registry.stores.push_back({db->path(), db});
}

}  // namespace

// The constructing thread becomes the owner that usable() compares against.
SQLiteDatabase::SQLiteDatabase(std::string path, sqlite3* db)
    : path_(std::move(path)), db_(db), owner_(std::this_thread::get_id()) {}

SQLiteDatabase::~SQLiteDatabase() {
    close();
}

std::shared_ptr<SQLiteDatabase> SQLiteDatabase::open(const std::string& path, ErrorOut error) {
    return open(path, kDefaultFlags, kDefaultBusyTimeout, error);
}

std::shared_ptr<SQLiteDatabase> SQLiteDatabase::open(const std::string& path, int flags, double busyTimeoutSeconds,
                                                     ErrorOut error) {
    sqlite3* db = nullptr;
    // The connection is used by one thread at a time, so SQLite's own locking is not needed.
    int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, sqlite_detail::faultVfsName());
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and has to be
        // closed. Both message and code are read before the close; db is null only when SQLite
        // could not allocate it, and closing null does nothing.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        platform::log::warn("sqlite: cannot open {}: {}", path, message);
        setError(error, makeError(code, "Cannot open database: " + message));
        return nullptr;
    }
    // A database file the app makes is its user's alone; SQLite gives its journals the same bits.
    if ((flags & SQLITE_OPEN_CREATE) && !path.empty() && path != ":memory:" && path.rfind("file:", 0) != 0)
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    sqlite3_extended_result_codes(db, 1);
    // Seconds become whole milliseconds, 0.25 giving 250. Negative, infinite and NaN values become
    // 0, which makes a busy database fail at once, and the cap below keeps the conversion to int
    // in range.
    double ms = std::isfinite(busyTimeoutSeconds) ? std::max(0.0, busyTimeoutSeconds) * 1000.0 : 0.0;
    sqlite3_busy_timeout(db, static_cast<int>(std::min(ms, 2147483647.0)));
    // The constructor is private, so make_shared could not call it.
    return std::shared_ptr<SQLiteDatabase>(new SQLiteDatabase(path, db));
}

std::shared_ptr<SQLiteDatabase> SQLiteDatabase::openStore(const std::string& path, std::string_view what,
                                                          ErrorOut error, bool* setAside) {
    // Cleared first, so that every early return leaves the caller a defined answer.
    if (setAside) *setAside = false;
    // Temporary, in-memory and URI databases have no plain path to stat or move. They skip the
    // check and the list, so checkpointOpenStores does not visit them.
    if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0) return open(path, error);
    std::shared_ptr<NSError> e;
    struct stat before {};
    // Looked at before opening, since opening may create the file. An empty file counts as new.
    const bool existed = ::stat(path.c_str(), &before) == 0 && before.st_size > 0;
    // A second connection to a file the process has open (a store's writer beside its reader)
    // neither reads the whole file again nor moves aside a file the first one works on.
    const bool checked = isOpenStore(path);
    auto db = open(path, kDefaultFlags, kDefaultBusyTimeout, &e);
    std::optional<std::string> damage;
    if (db && checked) {
        rememberOpenStore(db);
        return db;
    }
    if (db) {
        damage = damageOf(*db);
    } else if (isDamage(e)) {
        damage = e->localizedDescription();
    } else {
        setError(error, e);
        return nullptr;
    }
    if (!damage) {
        if (!existed) db->beginCreation();
        rememberOpenStore(db);
        return db;
    }
    // The connection has to be closed before the move, so that SQLite no longer holds the damaged
    // file or its journals while they are renamed.
    db.reset();
    std::vector<std::string> companions(std::begin(kJournalSuffixes), std::end(kJournalSuffixes));
    if (!setAsideDamagedFile(path, what, companions, *damage)) {
        setError(error, makeError(SQLITE_CORRUPT, "The database is damaged and cannot be moved aside: " + *damage));
        return nullptr;
    }
    if (setAside) *setAside = true;
    db = open(path, error);
    if (!db) return nullptr;
    db->beginCreation();
    rememberOpenStore(db);
    return db;
}

void SQLiteDatabase::beginCreation() {
    if (exec("PRAGMA synchronous = OFF")) creating_ = true;
}

void SQLiteDatabase::noteTransactionState() {
    if (!creating_ || !db_) return;
    // Autocommit is off from BEGIN until the outermost COMMIT or ROLLBACK. So BEGIN sets the begun
    // flag, COMMIT finds autocommit on again and restores the level, and statements run before any
    // transaction change nothing. SQLite refuses to change the level inside a transaction, hence
    // the wait.
    if (!sqlite3_get_autocommit(db_)) {
        creationTransactionBegun_ = true;
    } else if (creationTransactionBegun_) {
        // Cleared before exec, which calls this method again and would otherwise recurse without
        // end.
        creating_ = false;
        exec("PRAGMA synchronous = " + synchronousAfterCreation_);
    }
}

bool SQLiteDatabase::setSynchronous(std::string_view level, ErrorOut error) {
    static constexpr std::string_view kLevels[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
    if (std::find(std::begin(kLevels), std::end(kLevels), level) == std::end(kLevels)) {
        setError(error, makeError(SQLITE_MISUSE, "No such synchronous level: " + std::string(level)));
        return false;
    }
    // Applying the level now would end the unsynced building early. It is stored instead, a later
    // call replacing it, and noteTransactionState applies it.
    if (creating_) {
        synchronousAfterCreation_ = std::string(level);
        return true;
    }
    return exec("PRAGMA synchronous = " + std::string(level), error);
}

bool SQLiteDatabase::checkpoint(ErrorOut error) {
    // Asking reads the file's header: a connection that has not read yet knows of no log.
    auto mode = query("PRAGMA journal_mode", {}, error);
    if (!mode) return false;
    if (mode->empty() || mode->front()["journal_mode"].stringValue() != "wal") return true;
    int logFrames = 0;
    int copiedFrames = 0;
    // The query above has already established that the connection is open and owned by this
    // thread. The null name takes in attached databases too.
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames);
    if (rc != SQLITE_OK) {
        setError(error, errorFor(sqlite3_extended_errcode(db_), "checkpoint"));
        return false;
    }
    return true;
}

int checkpointOpenStores() {
    std::vector<std::string> paths;
    {
        // Only the paths are copied under the lock. The checkpoints run after its release, because
        // they may wait on a busy store and openStore needs the same mutex.
        OpenStores& registry = openStores();
        std::lock_guard lock(registry.mutex);
        registry.dropClosed();
        for (const OpenStore& store : registry.stores) {
            // A store with a reader and a writer is listed twice but needs one checkpoint.
            if (std::find(paths.begin(), paths.end(), store.path) == paths.end()) paths.push_back(store.path);
        }
    }
    int done = 0;
    for (const std::string& path : paths) {
        std::shared_ptr<NSError> e;
        // Opened without the create flag, so a file deleted meanwhile is not made again, and
        // through open rather than openStore, so this brief connection is neither checked nor
        // listed.
        auto side = SQLiteDatabase::open(path, SQLiteOpenReadWrite, kStoreCheckpointBusyTimeout, &e);
        if (side && side->checkpoint(&e)) {
            ++done;
        } else {
            platform::log::info("sqlite: {} keeps its log for now: {}", path, e ? e->localizedDescription() : std::string());
        }
    }
    return done;
}

void SQLiteDatabase::close() {
    if (!db_) return;
    // The _v2 form keeps the connection alive until the last statement is finalized.
    sqlite3_close_v2(db_);
    // Null marks the connection as closed for usable() and turns a second close, such as the
    // destructor's, into a no-op.
    db_ = nullptr;
}

void SQLiteDatabase::transferToCurrentThread() {
    // Called on the receiving thread. The old owner is not asked and owner_ has no lock, so that
    // thread must have stopped using the connection first.
    owner_ = std::this_thread::get_id();
}

bool SQLiteDatabase::usable(ErrorOut error) const {
    if (!db_) {
        setError(error, makeError(SQLITE_MISUSE, "The database is closed"));
        return false;
    }
    if (owner_ != std::this_thread::get_id()) {
        platform::log::error("sqlite: connection to {} used from a thread that does not own it", path_);
        setError(error, makeError(SQLITE_MISUSE, "The database connection belongs to another thread"));
        return false;
    }
    return true;
}

std::shared_ptr<NSError> SQLiteDatabase::errorFor(int code, std::string_view context) const {
    // SQLite keeps the message of its latest call only, so this has to run before anything else
    // touches the connection.
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    if (!context.empty()) message = std::string(context) + ": " + message;
    return makeError(code, std::move(message));
}

bool SQLiteDatabase::exec(std::string_view sql, ErrorOut error) {
    if (!usable(error)) return false;
    // A string_view need not end in a null character, which sqlite3_exec requires.
    std::string text(sql);
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        setError(error, errorFor(sqlite3_extended_errcode(db_), ""));
        noteTransactionState();
        return false;
    }
    noteTransactionState();
    return true;
}

SQLiteStatement SQLiteDatabase::prepare(std::string_view sql, ErrorOut error) {
    if (!usable(error)) return {};
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
        setError(error, errorFor(sqlite3_extended_errcode(db_), ""));
        return {};
    }
    // SQLite reports success without a statement for text that is blank or only comments.
    if (!stmt) {
        setError(error, makeError(SQLITE_MISUSE, "No SQL statement in the text"));
        return {};
    }
    // Trailing text other than blanks, semicolons and comments would be silently ignored.
    std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
    if (!rest.empty()) {
        sqlite3_stmt* extra = nullptr;
        // Compiling the rest shows whether it holds anything: "SELECT 1; SELECT 2" leaves " SELECT
        // 2", which yields a statement and is refused, while a trailing comment yields none and
        // passes.
        int restRc = sqlite3_prepare_v2(db_, rest.data(), static_cast<int>(rest.size()), &extra, nullptr);
        if (restRc != SQLITE_OK || extra) {
            sqlite3_finalize(extra);
            sqlite3_finalize(stmt);
            setError(error, makeError(SQLITE_MISUSE, "More than one SQL statement; use exec() for scripts"));
            return {};
        }
    }
    // The statement shares ownership of the connection. This needs the database to be held by a
    // shared_ptr, as open arranges.
    return SQLiteStatement(shared_from_this(), stmt);
}

bool SQLiteDatabase::execute(std::string_view sql, const std::vector<Value>& params, ErrorOut error) {
    SQLiteStatement stmt = prepare(sql, error);
    if (!stmt) return false;
    if (!stmt.bindAll(params)) {
        setError(error, stmt.lastError());
        return false;
    }
    return stmt.run(error);
}

std::optional<std::vector<ValueDictionary>> SQLiteDatabase::query(std::string_view sql, const std::vector<Value>& params,
                                                                  ErrorOut error) {
    SQLiteStatement stmt = prepare(sql, error);
    if (!stmt) return std::nullopt;
    if (!stmt.bindAll(params)) {
        setError(error, stmt.lastError());
        return std::nullopt;
    }
    std::vector<ValueDictionary> rows;
    for (;;) {
        switch (stmt.step(error)) {
            case SQLiteStep::Row: rows.push_back(stmt.rowDictionary()); break;
            case SQLiteStep::Done: return rows;
            // Rows already read are dropped, so the caller gets the full result or nothing.
            case SQLiteStep::Error: return std::nullopt;
        }
    }
}

bool SQLiteDatabase::transaction(const std::function<bool()>& body, ErrorOut error) {
    SQLiteTransaction tx(*this);
    if (!tx.isActive()) {
        setError(error, tx.beginError());
        return false;
    }
    if (!body()) {
        // The error is left untouched here: a body that returns false has to report its own
        // reason.
        tx.rollback();
        return false;
    }
    return tx.commit(error);
}

bool SQLiteDatabase::inTransaction() const {
    // SQLite turns autocommit off for an outermost savepoint as well as for BEGIN. A closed
    // connection answers false.
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

std::int64_t SQLiteDatabase::lastInsertRowId() const {
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

int SQLiteDatabase::changes() const {
    return db_ ? sqlite3_changes(db_) : 0;
}

bool SQLiteDatabase::tableExists(std::string_view table) {
    // Views do not count, and a query that fails also reads as no table.
    auto rows = query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {Value(table)});
    return rows && !rows->empty();
}

std::optional<int> SQLiteDatabase::userVersion(ErrorOut error) {
    auto rows = query("PRAGMA user_version", {}, error);
    // A database whose version was never set answers 0, so nullopt stands for a failed read, not
    // for a new file.
    if (!rows || rows->empty()) return std::nullopt;
    return static_cast<int>(rows->front()["user_version"].integerValue());
}

bool SQLiteDatabase::setUserVersion(int version, ErrorOut error) {
    // Pragmas take no parameters; an integer printed by us is safe to paste.
    return exec("PRAGMA user_version = " + std::to_string(version), error);
}

std::string SQLiteDatabase::nextSavepointName() {
    // The counter only grows, so nested savepoints on one connection get different names, starting
    // with kelo_sp_1, and RELEASE or ROLLBACK TO reaches the intended one.
    return "kelo_sp_" + std::to_string(++savepoints_);
}

// SQLiteTransaction

SQLiteTransaction::SQLiteTransaction(SQLiteDatabase& db, Mode mode) : db_(db) {
    std::string sql;
    // SQLite does not nest BEGIN, so an inner transaction becomes a savepoint and its mode is
    // ignored. At top level, the default IMMEDIATE takes the write lock now, so a busy database
    // shows here rather than at the first write.
    if (db.inTransaction()) {
        savepoint_ = db.nextSavepointName();
        sql = "SAVEPOINT " + savepoint_;
    } else {
        sql = mode == Mode::Deferred ? "BEGIN DEFERRED" : mode == Mode::Exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
    }
    // If this fails, active_ stays false: commit and rollback then refuse, and the destructor does
    // nothing.
    active_ = db_.exec(sql, &beginError_);
}

SQLiteTransaction::~SQLiteTransaction() {
    if (active_) rollback();
}

bool SQLiteTransaction::commit(ErrorOut error) {
    if (!active_) {
        setError(error, makeError(SQLITE_MISUSE, "The transaction is not active"));
        return false;
    }
    if (savepoint_.empty() && !db_.inTransaction()) {
        // SQLite already rolled it back (after a failure inside); nothing left to commit.
        active_ = false;
        setError(error, makeError(SQLITE_ABORT, "The transaction was rolled back"));
        return false;
    }
    if (db_.exec(savepoint_.empty() ? "COMMIT" : "RELEASE " + savepoint_, error)) {
        active_ = false;
        return true;
    }
    // A COMMIT that fails, for instance on a busy database, can leave the transaction open.
    // Rolling back without passing the out-pointer ends it and keeps the commit's error for the
    // caller.
    rollback();
    return false;
}

bool SQLiteTransaction::rollback(ErrorOut error) {
    if (!active_) {
        setError(error, makeError(SQLITE_MISUSE, "The transaction is not active"));
        return false;
    }
    // Cleared before the SQL runs, so the destructor does not repeat a rollback that failed.
    active_ = false;
    if (savepoint_.empty()) {
        // Some failures, a full disk among them, can make SQLite roll back by itself. ROLLBACK
        // would then be an error, though the wanted state is already reached.
        if (!db_.inTransaction()) return true;
        return db_.exec("ROLLBACK", error);
    }
    // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it, and
    // the outer transaction goes on.
    return db_.exec("ROLLBACK TO " + savepoint_ + "; RELEASE " + savepoint_, error);
}

}  // namespace platform
