#pragma once
// Tables of the SQLite-backed stores: names, columns as they are on disk, creating tables and
// adding columns, and a cache of prepared statements.
//
// Table and column names come from declared schemas, never from outside input; they are still
// checked (plain identifiers only) before any reaches SQL text. Values are always bound.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/sqlite/SQLiteStatement.h"
#include "platform/services/sqlstore/StoredValue.h"

namespace platform {

// Letters, digits and "_", not starting with a digit, not SQLite's own "sqlite_" prefix.
bool isValidSQLName(std::string_view name);
// The name in double quotes (only for names that passed isValidSQLName).
std::string quotedSQLName(std::string_view name);

struct SQLColumnInfo {
    std::string name;
    std::string declaredType;
    bool primaryKey = false;
};

// A column to make. An integer primary key becomes the row id; any other key gets a unique
// index (the row id stays separate).
struct SQLColumnDef {
    std::string name;
    StoredType type = StoredType::Text;
    bool primaryKey = false;
};

// The table's columns in order; an empty list when there is no such table. Nullopt on error.
std::optional<std::vector<SQLColumnInfo>> tableColumns(SQLiteDatabase& db, std::string_view table,
                                                       NSErrorPtr* error = nullptr);
bool createTable(SQLiteDatabase& db, std::string_view table, const std::vector<SQLColumnDef>& columns,
                 NSErrorPtr* error = nullptr);
// Adds a column and gives every existing row the value (bound, not written into the SQL).
bool addColumn(SQLiteDatabase& db, std::string_view table, const SQLColumnDef& column, const Value& fill,
               NSErrorPtr* error = nullptr);
bool createIndex(SQLiteDatabase& db, std::string_view table, std::string_view column, NSErrorPtr* error = nullptr);
// An index over several columns, in order, named after the table and the columns; kept when
// it already exists.
bool createIndex(SQLiteDatabase& db, std::string_view table, const std::vector<std::string>& columns,
                 NSErrorPtr* error = nullptr);

// A column of the current row read straight as the stored type's value (SQL NULL -> nil);
// the same result as storedValueFromColumn(type, statement.columnValue(column)).
Value storedValueAt(const SQLiteStatement& statement, int column, StoredType type);

// Write-ahead logging with normal syncing, as phone stores run: a commit is one append to the
// log, safe against the app being killed. Fails on a file that is not a database.
bool useWriteAheadLog(SQLiteDatabase& db, NSErrorPtr* error = nullptr);

// Prepared statements by SQL text, made once per connection. A statement handed out is reset
// when its handle goes, so no read stays open between calls.
class StatementCache {
public:
    class Handle {
    public:
        Handle() = default;
        explicit Handle(SQLiteStatement* statement) : statement_(statement) {}
        Handle(Handle&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}
        Handle& operator=(Handle&&) = delete;
        ~Handle() {
            if (statement_) statement_->reset();
        }
        explicit operator bool() const { return statement_ != nullptr; }
        SQLiteStatement* operator->() const { return statement_; }
        SQLiteStatement& operator*() const { return *statement_; }

    private:
        SQLiteStatement* statement_ = nullptr;
    };

    explicit StatementCache(std::shared_ptr<SQLiteDatabase> db) : db_(std::move(db)) {}

    // The statement with the parameters bound; an empty handle (and the error) when the SQL
    // does not prepare or a value cannot be bound.
    Handle statement(const std::string& sql, const std::vector<Value>& params = {}, NSErrorPtr* error = nullptr);
    // The prepared statement itself, to keep for repeated use: it stays valid until clear().
    // nullptr (and the error) when the SQL does not prepare.
    SQLiteStatement* prepared(const std::string& sql, NSErrorPtr* error = nullptr);
    // A kept statement, reset, with the parameters bound.
    static Handle bound(SQLiteStatement* statement, const std::vector<Value>& params, NSErrorPtr* error = nullptr);
    // Runs a statement to its end.
    bool run(const std::string& sql, const std::vector<Value>& params = {}, NSErrorPtr* error = nullptr);
    // Every row as its column values in order (NULL as NSNull). Nullopt on error.
    std::optional<std::vector<std::vector<Value>>> rows(const std::string& sql, const std::vector<Value>& params = {},
                                                        NSErrorPtr* error = nullptr);
    // Drops every statement (before the schema changes).
    void clear() { statements_.clear(); }

    SQLiteDatabase& database() const { return *db_; }

private:
    std::shared_ptr<SQLiteDatabase> db_;
    std::unordered_map<std::string, SQLiteStatement> statements_;
};

}  // namespace platform
