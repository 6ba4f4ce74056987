/*
 * Wraps one sqlite3_stmt from binding through stepping to reading columns. Binds end in a typed
 * sqlite3_bind call, whose result passes through bindResult; a rejected value sets poisoned_, and
 * step then refuses to run until clearBindings. Binding and stepping first ask the connection
 * whether it is usable, so a closed connection or a wrong thread gives an error instead of a call
 * into SQLite. Column reads apply to the row of the last step that returned Row, and hand back
 * copies.
 */
#include "platform/foundation/sqlite/SQLiteStatement.h"

#include <sqlite3.h>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"

namespace platform {

// Takes over the raw statement and will finalize it. The shared pointer keeps the connection
// object alive for as long as this statement refers to it.
SQLiteStatement::SQLiteStatement(std::shared_ptr<SQLiteDatabase> db, sqlite3_stmt* stmt)
    : db_(std::move(db)), stmt_(stmt) {}

// The source is left with a null stmt_, so just one of the two objects finalizes it. The poison
// moves along with the error that explains it.
SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : db_(std::move(other.db_)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      lastError_(std::move(other.lastError_)),
      poisoned_(other.poisoned_) {}

SQLiteStatement& SQLiteStatement::operator=(SQLiteStatement&& other) noexcept {
    if (this != &other) {
        // The old statement is finalized while db_ still holds its connection; the next line may
        // drop the last reference to it. The self-check above keeps x = std::move(x) from
        // destroying its own statement.
        finalize();
        db_ = std::move(other.db_);
        stmt_ = std::exchange(other.stmt_, nullptr);
        lastError_ = std::move(other.lastError_);
        poisoned_ = other.poisoned_;
    }
    return *this;
}

SQLiteStatement::~SQLiteStatement() {
    finalize();
}

// Clearing the pointer makes a second call harmless and turns the object into an invalid
// statement.
void SQLiteStatement::finalize() {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

std::string SQLiteStatement::sql() const {
    const char* text = stmt_ ? sqlite3_sql(stmt_) : nullptr;
    return text ? text : "";
}

// Returns false so that callers can record the error and leave in one expression.
bool SQLiteStatement::fail(std::shared_ptr<NSError> error) {
    lastError_ = std::move(error);
    return false;
}

// SQLITE_RANGE means the index does not exist: index 5 on a statement with four parameters reports
// "No parameter 5".
bool SQLiteStatement::bindResult(int rc, int index) {
    if (rc == SQLITE_OK) return true;
    poisoned_ = true;
    std::string what = rc == SQLITE_RANGE ? "No parameter " + std::to_string(index) : std::string("Cannot bind");
    return fail(db_->errorFor(rc, what));
}

bool SQLiteStatement::bindInt64(int index, std::int64_t value) {
    std::shared_ptr<NSError> error;
    if (!stmt_ || !db_->usable(&error)) return fail(error);
    return bindResult(sqlite3_bind_int64(stmt_, index, value), index);
}

bool SQLiteStatement::bindDouble(int index, double value) {
    std::shared_ptr<NSError> error;
    if (!stmt_ || !db_->usable(&error)) return fail(error);
    return bindResult(sqlite3_bind_double(stmt_, index, value), index);
}

bool SQLiteStatement::bindText(int index, std::string_view text) {
    std::shared_ptr<NSError> error;
    if (!stmt_ || !db_->usable(&error)) return fail(error);
    // SQLITE_TRANSIENT makes SQLite copy the text before returning, so the view may point into a
    // temporary. The explicit size keeps embedded NUL bytes and needs no terminator.
    return bindResult(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
                      index);
}

// For length 0 the pointer is not used and may be null. Passed to sqlite3_bind_blob64, a null
// pointer would store NULL instead of an empty blob.
bool SQLiteStatement::bindBlob(int index, const void* bytes, std::size_t length) {
    std::shared_ptr<NSError> error;
    if (!stmt_ || !db_->usable(&error)) return fail(error);
    // A zero-length blob is still a blob, not NULL.
    int rc = length == 0 ? sqlite3_bind_zeroblob(stmt_, index, 0)
                         : sqlite3_bind_blob64(stmt_, index, bytes, length, SQLITE_TRANSIENT);
    return bindResult(rc, index);
}

bool SQLiteStatement::bindNull(int index) {
    std::shared_ptr<NSError> error;
    if (!stmt_ || !db_->usable(&error)) return fail(error);
    return bindResult(sqlite3_bind_null(stmt_, index), index);
}

// Picks the SQLite type from the value's own type. The distinction between bool or date and plain
// number is lost in storage: true reads back as the integer 1, a date as a real.
bool SQLiteStatement::bind(int index, const Value& value) {
    switch (value.type()) {
        case Value::Type::Nil:
        case Value::Type::Null: return bindNull(index);
        case Value::Type::Bool: return bindInt64(index, value.boolValue() ? 1 : 0);
        case Value::Type::Integer: return bindInt64(index, value.integerValue());
        case Value::Type::Double: return bindDouble(index, value.doubleValue());
        case Value::Type::String: return bindText(index, *value.string());
        case Value::Type::Data: return bindBlob(index, *value.data());
        case Value::Type::Date: return bindDouble(index, value.date()->timeIntervalSince1970());
        default:
            // SQLite is not called for these types, so bindResult cannot set the poison and it is
            // done here.
            poisoned_ = true;
            return fail(NSError::errorWithDomain(SQLiteErrorDomain, SQLITE_MISMATCH,
                                                 "Parameter " + std::to_string(index) + " cannot hold " +
                                                     value.description()));
    }
}

// A bare name is tried with each prefix in turn: "time" fails as ":time" and matches "@time". If a
// statement uses both :x and @x, "x" means :x.
int SQLiteStatement::parameterIndex(std::string_view name) const {
    if (!stmt_ || name.empty()) return 0;
    std::string n(name);
    if (n[0] == ':' || n[0] == '@' || n[0] == '$') return sqlite3_bind_parameter_index(stmt_, n.c_str());
    for (char prefix : {':', '@', '$'}) {
        if (int i = sqlite3_bind_parameter_index(stmt_, (prefix + n).c_str())) return i;
    }
    return 0;
}

bool SQLiteStatement::bind(std::string_view name, const Value& value) {
    int index = parameterIndex(name);
    if (index == 0) {
        poisoned_ = true;
        return fail(NSError::errorWithDomain(SQLiteErrorDomain, SQLITE_RANGE,
                                             "No parameter named " + std::string(name)));
    }
    return bind(index, value);
}

// Compares the counts before binding, so a mismatch leaves the earlier bindings untouched.
// SQLite's count is the highest parameter number, so a name used twice counts once. The + 1 turns
// vector positions into SQLite's numbers; the first failure ends the loop.
bool SQLiteStatement::bindAll(const std::vector<Value>& params) {
    if (static_cast<int>(params.size()) != parameterCount()) {
        poisoned_ = true;
        return fail(NSError::errorWithDomain(SQLiteErrorDomain, SQLITE_RANGE,
                                             "The statement takes " + std::to_string(parameterCount()) +
                                                 " parameters, " + std::to_string(params.size()) + " given"));
    }
    for (std::size_t i = 0; i < params.size(); ++i)
        if (!bind(static_cast<int>(i) + 1, params[i])) return false;
    return true;
}

int SQLiteStatement::parameterCount() const {
    return stmt_ ? sqlite3_bind_parameter_count(stmt_) : 0;
}

// Lifts the poison, which reset() does not: with all parameters back to NULL, the failed bind no
// longer matters.
bool SQLiteStatement::clearBindings() {
    if (!stmt_) return false;
    poisoned_ = false;
    return sqlite3_clear_bindings(stmt_) == SQLITE_OK;
}

// Checks run from cheapest to SQLite itself: a missing statement, an earlier failed bind, an
// unusable connection. The error is kept in lastError_ and also given to the caller if a slot was
// passed.
SQLiteStep SQLiteStatement::step(ErrorOut error) {
    auto failWith = [&](std::shared_ptr<NSError> e) {
        lastError_ = e;
        if (error) *error = std::move(e);
        return SQLiteStep::Error;
    };
    if (!stmt_) return failWith(NSError::errorWithDomain(SQLiteErrorDomain, SQLITE_MISUSE, "Invalid statement"));
    // Reports the bind error again, so a caller that ignored the bind's result still learns the
    // cause here.
    if (poisoned_) return failWith(lastError_);
    std::shared_ptr<NSError> unusable;
    if (!db_->usable(&unusable)) return failWith(unusable);
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return SQLiteStep::Row;
    if (rc == SQLITE_DONE) return SQLiteStep::Done;
    // The error is built before the reset, as later calls on the connection can replace its code
    // and message. The extended code separates, for example, a duplicate primary key from other
    // constraint failures.
    auto e = db_->errorFor(sqlite3_extended_errcode(db_->db_), "");
    sqlite3_reset(stmt_);  // ready to run again after the caller has seen the error
    return failWith(std::move(e));
}

// For statements whose rows don't matter. It does not reset at the end, so reset() must come
// before new bindings.
bool SQLiteStatement::run(ErrorOut error) {
    for (;;) {
        switch (step(error)) {
            case SQLiteStep::Row: continue;
            case SQLiteStep::Done: return true;
            case SQLiteStep::Error: return false;
        }
    }
}

bool SQLiteStatement::reset() {
    if (!stmt_) return false;
    // The result is ignored because sqlite3_reset repeats the failure of the last step, which
    // step() has already reported.
    sqlite3_reset(stmt_);
    return true;
}

int SQLiteStatement::columnCount() const {
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

std::string SQLiteStatement::columnName(int column) const {
    const char* name = stmt_ ? sqlite3_column_name(stmt_, column) : nullptr;
    return name ? name : "";
}

// The comparison is exact, including case, and the first match wins when two columns share a name.
int SQLiteStatement::columnIndex(std::string_view name) const {
    for (int i = 0, n = columnCount(); i < n; ++i)
        if (columnName(i) == name) return i;
    return -1;
}

// Ask for the type before reading the value in another form: SQLite may convert the column in
// place, and the type is undefined after that.
SQLiteColumnType SQLiteStatement::columnType(int column) const {
    switch (stmt_ ? sqlite3_column_type(stmt_, column) : SQLITE_NULL) {
        case SQLITE_INTEGER: return SQLiteColumnType::Integer;
        case SQLITE_FLOAT: return SQLiteColumnType::Float;
        case SQLITE_TEXT: return SQLiteColumnType::Text;
        case SQLITE_BLOB: return SQLiteColumnType::Blob;
        default: return SQLiteColumnType::Null;
    }
}

std::int64_t SQLiteStatement::columnInt64(int column) const {
    return stmt_ ? sqlite3_column_int64(stmt_, column) : 0;
}

// Keeps the low 32 bits of a larger integer: 4294967297 reads as 1. Use columnInt64 where values
// may exceed the int range.
int SQLiteStatement::columnInt(int column) const {
    return stmt_ ? sqlite3_column_int(stmt_, column) : 0;
}

double SQLiteStatement::columnDouble(int column) const {
    return stmt_ ? sqlite3_column_double(stmt_, column) : 0.0;
}

std::string SQLiteStatement::columnText(int column) const {
    if (!stmt_) return {};
    // The text is fetched before its length, because this call may convert the value to UTF-8 and
    // change its size. The pointer lasts only until the statement moves on, hence the copy.
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    int length = sqlite3_column_bytes(stmt_, column);
    return text ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

NSData SQLiteStatement::columnBlob(int column) const {
    if (!stmt_) return {};
    // SQLite returns a null pointer for an empty blob as well as for NULL, so both become empty
    // data here. columnType tells them apart.
    const void* bytes = sqlite3_column_blob(stmt_, column);
    int length = sqlite3_column_bytes(stmt_, column);
    return bytes ? NSData(bytes, static_cast<std::size_t>(length)) : NSData();
}

// Reads the type first and then calls the matching getter, so the value is not converted on the
// way.
Value SQLiteStatement::columnValue(int column) const {
    switch (columnType(column)) {
        case SQLiteColumnType::Integer: return Value(columnInt64(column));
        case SQLiteColumnType::Float: return Value(columnDouble(column));
        case SQLiteColumnType::Text: return Value(columnText(column));
        case SQLiteColumnType::Blob: return Value(columnBlob(column));
        case SQLiteColumnType::Null: return Value::null();
    }
    return Value::null();
}

// NULL columns are entered as Value::null() rather than left out, so a present key does not mean a
// non-null value.
ValueDictionary SQLiteStatement::rowDictionary() const {
    ValueDictionary row;
    for (int i = 0, n = columnCount(); i < n; ++i) row.set(columnName(i), columnValue(i));
    return row;
}

}  // namespace platform
