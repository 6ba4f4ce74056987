/*
 * Builds SQL text for tables, columns and indexes, reads rows back as typed values, and reuses
 * prepared statements. Names are spliced into the SQL inside quotes, while values travel as bound
 * parameters. The schema functions run directly on the database; StatementCache goes through
 * prepared, then bound, then a Handle whose destructor resets the statement. Callers asking for
 * the same SQL text share one statement, so a second request rewinds a read still in progress on
 * the first. Handles must be gone before clear(), since they point into the map it empties.
 */
#include "platform/services/sqlstore/SQLTable.h"

#include <cctype>

namespace platform {

// The size limit counts bytes. Digits are allowed after the first character, so "a1" passes and
// "1a" does not.
bool isValidSQLName(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name) {
        // The cast matters because the <cctype> functions are undefined for negative char values,
        // which bytes above 127 can be.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    std::string lower;
    // SQLite reserves the prefix in any letter case, so "SQLite_x" is lowered and refused. substr
    // stops at the end of a shorter name, so "sqlite" without the underscore passes.
    for (char c : name.substr(0, 7)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower != "sqlite_";
}

std::string quotedSQLName(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

std::optional<std::vector<SQLColumnInfo>> tableColumns(SQLiteDatabase& db, std::string_view table, NSErrorPtr* error) {
    // table_info takes the name as a bound argument through its table-valued form.
    auto rows = db.query("SELECT name, type, pk FROM pragma_table_info(?)", {Value(table)}, error);
    if (!rows) return std::nullopt;
    std::vector<SQLColumnInfo> columns;
    for (const auto& row : *rows) {
        SQLColumnInfo c;
        c.name = row["name"].stringValue().value_or("");
        c.declaredType = row["type"].stringValue().value_or("");
        // pk is the column's position within the primary key, counted from 1, and 0 outside it;
        // testing for nonzero therefore marks each column of a composite key.
        c.primaryKey = row["pk"].integerValue() != 0;
        columns.push_back(std::move(c));
    }
    return columns;
}

namespace {

// An Integer key named id gives "id" INTEGER PRIMARY KEY, with the name in quotes.
std::string columnDefinition(const SQLColumnDef& column) {
    std::string sql = quotedSQLName(column.name) + " " + declaredSQLType(column.type);
    if (column.primaryKey) sql += " PRIMARY KEY";
    return sql;
}

}  // namespace

bool createTable(SQLiteDatabase& db, std::string_view table, const std::vector<SQLColumnDef>& columns,
                 NSErrorPtr* error) {
    // There is no IF NOT EXISTS, so creating a table that is already there returns false with the
    // error.
    std::string sql = "CREATE TABLE " + quotedSQLName(table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) sql += ", ";
        sql += columnDefinition(columns[i]);
    }
    // A table without columns still needs one to exist; the row id carries it.
    if (columns.empty()) sql += "\"_row\" INTEGER PRIMARY KEY";
    sql += ")";
    return db.execute(sql, {}, error);
}

bool addColumn(SQLiteDatabase& db, std::string_view table, const SQLColumnDef& column, const Value& fill,
               NSErrorPtr* error) {
    SQLColumnDef plain = column;
    plain.primaryKey = false;  // SQLite adds no key columns to an existing table
    if (!db.execute("ALTER TABLE " + quotedSQLName(table) + " ADD COLUMN " + columnDefinition(plain), {}, error))
        return false;
    // Existing rows already read NULL in a column added without a default, so a nil fill needs no
    // update.
    if (fill.isNothing()) return true;
    // The column exists by now, so false from here means that the fill failed and not that the
    // table is unchanged.
    return db.execute("UPDATE " + quotedSQLName(table) + " SET " + quotedSQLName(column.name) + " = ?", {fill}, error);
}

bool createIndex(SQLiteDatabase& db, std::string_view table, std::string_view column, NSErrorPtr* error) {
    // Table notes with column owner gives notes_owner_index. IF NOT EXISTS looks at the name
    // alone, so an index already using that name is kept whatever it covers.
    std::string index = std::string(table) + "_" + std::string(column) + "_index";
    return db.execute("CREATE INDEX IF NOT EXISTS " + quotedSQLName(index) + " ON " + quotedSQLName(table) + " (" +
                          quotedSQLName(column) + ")",
                      {}, error);
}

bool createIndex(SQLiteDatabase& db, std::string_view table, const std::vector<std::string>& columns, NSErrorPtr* error) {
    std::string index(table);
    std::string list;
    // Name and column list grow together: notes with owner and created gives
    // notes_owner_created_index over ("owner", "created"). The order matters, because SQLite
    // searches such an index from its leftmost column.
    for (const auto& column : columns) {
        index += "_" + column;
        list += (list.empty() ? "" : ", ") + quotedSQLName(column);
    }
    index += "_index";
    return db.execute("CREATE INDEX IF NOT EXISTS " + quotedSQLName(index) + " ON " + quotedSQLName(table) + " (" + list + ")",
                      {}, error);
}

Value storedValueAt(const SQLiteStatement& statement, int column, StoredType type) {
    const SQLiteColumnType stored = statement.columnType(column);
    if (stored == SQLiteColumnType::Null) return Value();
    const bool number = stored == SQLiteColumnType::Integer || stored == SQLiteColumnType::Float;
    // Each case reads directly when the storage class fits the type, and otherwise breaks to the
    // conversion at the end. A change to a direct read must be matched in storedValueFromColumn,
    // or the result would depend on how the value was stored.
    switch (type) {
        case StoredType::Integer:
            if (stored == SQLiteColumnType::Integer) return Value(statement.columnInt64(column));
            break;
        case StoredType::Boolean:
            if (stored == SQLiteColumnType::Integer) return Value(statement.columnInt64(column) != 0);
            break;
        case StoredType::Float:
        case StoredType::Double:
            // Integer storage is accepted too, so a stored 3 reads as 3.0.
            if (number) return Value(statement.columnDouble(column));
            break;
        case StoredType::Text:
            if (stored == SQLiteColumnType::Text) return Value(statement.columnText(column));
            break;
        case StoredType::Date:
            if (number) return Value(NSDate::dateWithTimeIntervalSince1970(statement.columnDouble(column)));
            break;
        case StoredType::Data:
            if (stored == SQLiteColumnType::Blob) return Value(statement.columnBlob(column));
            break;
    }
    // A value stored with another type than its column's: the general conversion.
    return storedValueFromColumn(type, statement.columnValue(column));
}

bool useWriteAheadLog(SQLiteDatabase& db, NSErrorPtr* error) {
    // An in-memory database answers "memory" and stays so; that is fine.
    return db.query("PRAGMA journal_mode = WAL", {}, error).has_value() &&
           db.setSynchronous("NORMAL", error);
}

// A failed prepare leaves nothing in the map, so the next call with that SQL tries again. Pointers
// to unordered_map elements survive rehashing, which lets callers keep the result while other
// statements are added.
SQLiteStatement* StatementCache::prepared(const std::string& sql, NSErrorPtr* error) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        SQLiteStatement made = db_->prepare(sql, error);
        if (!made) return nullptr;
        it = statements_.emplace(sql, std::move(made)).first;
    }
    return &it->second;
}

StatementCache::Handle StatementCache::bound(SQLiteStatement* statement, const std::vector<Value>& params,
                                             NSErrorPtr* error) {
    // Passes on a failed prepare, whose error has already been reported.
    if (!statement) return Handle();
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    statement->reset();
    if (!statement->bindAll(params)) {
        // Taken before the bindings are cleared, so that the error reported is the one from the
        // bind.
        if (error) *error = statement->lastError();
        // A failed bind poisons the statement; clearing the bindings makes it usable again.
        statement->clearBindings();
        return Handle();
    }
    return Handle(statement);
}

StatementCache::Handle StatementCache::statement(const std::string& sql, const std::vector<Value>& params,
                                                 NSErrorPtr* error) {
    return bound(prepared(sql, error), params, error);
}

bool StatementCache::run(const std::string& sql, const std::vector<Value>& params, NSErrorPtr* error) {
    Handle st = statement(sql, params, error);
    // An empty handle stops here with the error already filled in; otherwise the handle resets the
    // statement on return.
    return st && st->run(error);
}

std::optional<std::vector<std::vector<Value>>> StatementCache::rows(const std::string& sql,
                                                                    const std::vector<Value>& params,
                                                                    NSErrorPtr* error) {
    Handle st = statement(sql, params, error);
    if (!st) return std::nullopt;
    std::vector<std::vector<Value>> out;
    const int n = st->columnCount();
    for (;;) {
        SQLiteStep step = st->step(error);
        // An error partway drops the rows gathered so far, so a caller gets the whole result or
        // none of it.
        if (step == SQLiteStep::Error) return std::nullopt;
        if (step == SQLiteStep::Done) break;
        std::vector<Value> row;
        row.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) row.push_back(st->columnValue(i));
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace platform
