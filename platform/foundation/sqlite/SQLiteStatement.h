#pragma once
// One prepared statement of an SQLiteDatabase. Move-only; finalized when destroyed.
//
// Parameters are numbered from 1 or named (":name", "@name", "$name"; a bare name finds
// any of them). A failed bind poisons the statement: its next step fails with that error
// rather than run with a parameter left NULL. Columns are numbered from 0.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/values/Value.h"

class NSError;
struct sqlite3_stmt;

namespace platform {

class SQLiteDatabase;

enum class SQLiteStep { Row, Done, Error };
enum class SQLiteColumnType { Integer, Float, Text, Blob, Null };

class SQLiteStatement {
public:
    using ErrorOut = std::shared_ptr<NSError>*;

    SQLiteStatement() = default;
    SQLiteStatement(SQLiteStatement&& other) noexcept;
    SQLiteStatement& operator=(SQLiteStatement&& other) noexcept;
    ~SQLiteStatement();

    bool isValid() const { return stmt_ != nullptr; }
    explicit operator bool() const { return isValid(); }
    std::string sql() const;

    // Binding. Values: nil and NSNull bind NULL, bool 0/1, integers, reals, text, data as a
    // blob, dates as seconds since 1970 (real). Arrays, dictionaries and objects are refused.
    bool bind(int index, const Value& value);
    bool bind(std::string_view name, const Value& value);
    bool bindInt64(int index, std::int64_t value);
    bool bindDouble(int index, double value);
    bool bindText(int index, std::string_view text);
    bool bindBlob(int index, const void* bytes, std::size_t length);
    bool bindBlob(int index, const NSData& data) { return bindBlob(index, data.bytes(), data.length()); }
    bool bindNull(int index);
    // Binds params[i] to parameter i + 1; fails unless the counts agree.
    bool bindAll(const std::vector<Value>& params);
    int parameterCount() const;
    // 0 when there is no such parameter.
    int parameterIndex(std::string_view name) const;
    bool clearBindings();

    // Row: a row is ready to read; Done: finished (reset() to run again).
    SQLiteStep step(ErrorOut error = nullptr);
    // Steps to the end, skipping rows.
    bool run(ErrorOut error = nullptr);
    // Back to the start, keeping the bindings.
    bool reset();

    int columnCount() const;
    std::string columnName(int column) const;
    // -1 when there is no such column.
    int columnIndex(std::string_view name) const;
    SQLiteColumnType columnType(int column) const;
    bool columnIsNull(int column) const { return columnType(column) == SQLiteColumnType::Null; }
    std::int64_t columnInt64(int column) const;
    int columnInt(int column) const;
    double columnDouble(int column) const;
    std::string columnText(int column) const;
    NSData columnBlob(int column) const;
    // By the stored type; NULL is NSNull.
    Value columnValue(int column) const;
    ValueDictionary rowDictionary() const;

    // The error of the last failed bind or step.
    const std::shared_ptr<NSError>& lastError() const { return lastError_; }

private:
    friend class SQLiteDatabase;
    SQLiteStatement(std::shared_ptr<SQLiteDatabase> db, sqlite3_stmt* stmt);
    bool bindResult(int rc, int index);
    bool fail(std::shared_ptr<NSError> error);
    void finalize();

    std::shared_ptr<SQLiteDatabase> db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::shared_ptr<NSError> lastError_;
    bool poisoned_ = false;
};

}  // namespace platform
