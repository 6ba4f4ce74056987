#include "tools/simserver/core/Database.h"

#include <sqlite3.h>

namespace simserver {

const DbValue* DbRow::find(std::string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The match is exact, and the first of two columns with the same name wins. The pointer
        // refers into this row and lasts only as long as its values stay unchanged.
        if (names[i] == name) return &values[i];
    }
    return nullptr;
}

std::string DbRow::text(std::string_view name) const {
    const DbValue* v = find(name);
    if (!v) return {};
    if (auto s = std::get_if<std::string>(v)) return *s;
    if (auto i = std::get_if<std::int64_t>(v)) return std::to_string(*i);
    // to_string writes six decimals, so 1.5 becomes "1.500000".
    if (auto d = std::get_if<double>(v)) return std::to_string(*d);
    return {};
}

std::int64_t DbRow::integer(std::string_view name) const {
    const DbValue* v = find(name);
    if (!v) return 0;
    if (auto i = std::get_if<std::int64_t>(v)) return *i;
    // The fraction is dropped toward zero: 2.9 gives 2.
    if (auto d = std::get_if<double>(v)) return static_cast<std::int64_t>(*d);
    // Leading digits count and the rest is ignored: "12ab" gives 12, and a text without a leading
    // number gives 0.
    if (auto s = std::get_if<std::string>(v)) return std::strtoll(s->c_str(), nullptr, 10);
    return 0;
}

double DbRow::real(std::string_view name) const {
    const DbValue* v = find(name);
    if (!v) return 0;
    if (auto d = std::get_if<double>(v)) return *d;
    if (auto i = std::get_if<std::int64_t>(v)) return static_cast<double>(*i);
    if (auto s = std::get_if<std::string>(v)) return std::strtod(s->c_str(), nullptr);
    return 0;
}

bool DbRow::isNull(std::string_view name) const {
    const DbValue* v = find(name);
    // A missing column counts as NULL, in line with the empty or zero results of the other
    // getters.
    return !v || std::holds_alternative<std::nullptr_t>(*v);
}

Database::~Database() { close(); }

std::optional<std::string> Database::open(const std::string& path) {
    auto guard = lock();
    // Reopening drops the old connection and its cached statements, which could not be used with
    // the new one. The mutex is recursive, so close() may lock again.
    close();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // SQLite usually leaves a handle even when opening fails, and the error text belongs to
        // it, so the text is copied before close() releases the handle.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        close();
        return message;
    }
    // A lock held by another connection to the file is waited for up to five seconds before a
    // statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    commits_ = 0;
    // The hook returns 0 to let the commit proceed; any other value would turn it into a rollback.
    // It keeps a raw pointer to this object, which works because a Database cannot be copied or
    // moved.
    sqlite3_commit_hook(
        db_,
        [](void* self) {
            ++static_cast<Database*>(self)->commits_;
            return 0;
        },
        this);
    // A file that is not a database fails here, not at the first request. In WAL mode NORMAL
    // keeps every commit through a crash of the server; only a power cut may lose the last
    // ones, and a commit no longer waits for the disk.
    if (!exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;")) {
        std::string message = lastError_;
        close();
        return message;
    }
    return std::nullopt;
}

void Database::close() {
    auto guard = lock();
    // Statements are finalized before the connection closes, since an unfinalized one would keep
    // it alive inside SQLite. A second close() finds an empty cache and a null handle and does
    // nothing.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool Database::exec(std::string_view sql) {
    auto guard = lock();
    if (!db_) {
        lastError_ = "database is not open";
        return false;
    }
    char* message = nullptr;
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        lastError_ = message ? message : "unknown error";
        // SQLite allocated the message, so it is freed here once lastError_ has its copy.
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Runs under the lock that query() holds, and the caller must not finalize the result. Values
// belong in params: SQL with values written into it would add a cache entry for each distinct
// text.
sqlite3_stmt* Database::prepare(std::string_view sql, const std::vector<DbValue>& params) {
    if (!db_) {
        lastError_ = "database is not open";
        return nullptr;
    }
    sqlite3_stmt* stmt = nullptr;
    auto cached = statements_.find(std::string(sql));
    if (cached != statements_.end()) {
        stmt = cached->second;
        sqlite3_reset(stmt);
        // A reset keeps the old bindings. Clearing them makes a parameter left out this time read
        // as NULL instead of the previous call's value.
        sqlite3_clear_bindings(stmt);
    } else {
        if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            lastError_ = sqlite3_errmsg(db_);
            return nullptr;
        }
        statements_.emplace(std::string(sql), stmt);
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1.
        const int at = static_cast<int>(i) + 1;
        const DbValue& p = params[i];
        // Text is bound as SQLITE_TRANSIENT, so SQLite takes its own copy; the cached statement
        // outlives the caller's params.
        if (auto n = std::get_if<std::int64_t>(&p)) sqlite3_bind_int64(stmt, at, *n);
        else if (auto d = std::get_if<double>(&p)) sqlite3_bind_double(stmt, at, *d);
        else if (auto s = std::get_if<std::string>(&p))
            sqlite3_bind_text(stmt, at, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
        else sqlite3_bind_null(stmt, at);
    }
    return stmt;
}

std::optional<std::vector<DbRow>> Database::query(std::string_view sql, const std::vector<DbValue>& params) {
    auto guard = lock();
    sqlite3_stmt* stmt = prepare(sql, params);
    if (!stmt) return std::nullopt;
    std::vector<DbRow> rows;
    int rc = SQLITE_ROW;
    // A statement that returns no rows, such as a plain INSERT, does its work in the first step
    // and yields an empty vector, not nullopt.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        DbRow row;
        const int count = sqlite3_column_count(stmt);
        for (int c = 0; c < count; ++c) {
            row.names.emplace_back(sqlite3_column_name(stmt, c));
            switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER: row.values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c))); break;
                case SQLITE_FLOAT: row.values.emplace_back(sqlite3_column_double(stmt, c)); break;
                case SQLITE_NULL: row.values.emplace_back(nullptr); break;
                default: {
                    // Text and blobs are both copied by byte count, so embedded zeros survive. An
                    // empty blob gives a null pointer, hence the fallback.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_blob(stmt, c));
                    row.values.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
                }
            }
        }
        rows.push_back(std::move(row));
    }
    // Reset, not finalized: the statement is kept for its next use.
    if (rc != SQLITE_DONE) {
        lastError_ = sqlite3_errmsg(db_);
        sqlite3_reset(stmt);
        return std::nullopt;
    }
    sqlite3_reset(stmt);
    return rows;
}

bool Database::run(std::string_view sql, const std::vector<DbValue>& params) {
    return query(sql, params).has_value();
}

std::optional<DbRow> Database::first(std::string_view sql, const std::vector<DbValue>& params) {
    auto rows = query(sql, params);
    // An error and an empty result look the same here; a caller that must tell them apart uses
    // query().
    if (!rows || rows->empty()) return std::nullopt;
    return std::move(rows->front());
}

// This value and changes() belong to the connection, not to a thread. Hold lock() from the write
// until the read, or another thread's write may come between.
std::int64_t Database::lastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

int Database::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

int Database::userVersion() {
    auto row = first("PRAGMA user_version");
    // A failed read gives 0, as does a new database.
    return row ? static_cast<int>(row->integer("user_version")) : 0;
}

bool Database::setUserVersion(int version) {
    return exec("PRAGMA user_version=" + std::to_string(version));
}

}  // namespace simserver
