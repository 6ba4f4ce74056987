/*
 * Maps a managed object model onto SQLite tables and runs reads and writes on them. SQLStore::open
 * checks names, opens the file and creates or compares the tables in one transaction, handing out
 * a store only once that commits. Afterwards claim moves the connection between threads, and
 * whereClause builds the filter that fetch, count, updateRows and deleteRows share. Statements
 * built here carry table and column names in their text and bind the values, so the order of the
 * parameters must follow the order of the placeholders.
 */
#include "platform/services/managedstore/SQLStore.h"

#include <sqlite3.h>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/services/managedstore/NSEntityDescription.h"
#include "platform/services/managedstore/NSManagedObjectModel.h"
#include "platform/services/managedstore/NSPersistentStoreCoordinator.h"

namespace platform::managedstore {

// Several attribute types share one stored type, so changing Integer16 to Integer64 in a model is
// no difference to an existing file, while changing Double to Float is one. Altering this mapping
// would make open reject stores written with the old one.
StoredType storedTypeOf(NSAttributeType type) {
    switch (type) {
        case NSInteger16AttributeType:
        case NSInteger32AttributeType:
        case NSInteger64AttributeType: return StoredType::Integer;
        case NSDecimalAttributeType:
        case NSDoubleAttributeType: return StoredType::Double;
        case NSFloatAttributeType: return StoredType::Float;
        case NSStringAttributeType: return StoredType::Text;
        case NSBooleanAttributeType: return StoredType::Boolean;
        case NSDateAttributeType: return StoredType::Date;
        case NSBinaryDataAttributeType:
        case NSUndefinedAttributeType: return StoredType::Data;
    }
    // Reached only by a value that is none of the listed enumerators.
    return StoredType::Data;
}

namespace {

// The underlying error goes in only when there is one, so its key is absent otherwise.
NSErrorPtr cocoaError(long code, const std::string& message, const NSErrorPtr& underlying = nullptr) {
    ValueDictionary info{{NSLocalizedDescriptionKey, Value(message)}};
    if (underlying) info.set(NSUnderlyingErrorKey, Value(underlying));
    return NSError::errorWithDomain(NSCocoaErrorDomain, code, std::move(info));
}

std::string describeStoreError(const NSErrorPtr& error) {
    return error ? error->localizedDescription() : std::string("unknown error");
}

// Follows the order of attributes(), which fetch relies on when reading columns by position and
// the inserts when binding values. Empty for an entity without attributes, a case the callers
// handle themselves.
std::string columnsOf(const NSEntityDescription& entity) {
    std::string out;
    for (const auto& a : entity.attributes()) out += (out.empty() ? "" : ", ") + quotedSQLName(a->name());
    return out;
}

// The rows to leave out, as one bound JSON array, so the statement text stays the same.
std::string jsonArray(const std::vector<std::int64_t>& ids) {
    // {3, 8} gives "[3,8]" and an empty list gives "[]", which json_each expands to no rows.
    std::string out = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + std::to_string(ids[i]);
    return out + "]";
}

}  // namespace

SQLStore::~SQLStore() = default;

// Fails in two ways: through fail before the transaction begins or when its commit fails, and
// through abandon while it is open. Either way the half-built store is destroyed on return and the
// caller gets nullptr with the error.
std::unique_ptr<SQLStore> SQLStore::open(const NSManagedObjectModel& model, const std::string& path, bool migrate,
                                         NSErrorPtr* error) {
    auto fail = [&](NSErrorPtr e) {
        if (error) *error = std::move(e);
        return std::unique_ptr<SQLStore>();
    };
    // Names cannot be bound as parameters and end up in the SQL text, so they are all checked
    // before the file is touched.
    for (const auto& entity : model.entities()) {
        if (!isValidSQLName(entity->name()))
            return fail(cocoaError(NSPersistentStoreOpenError, "The entity name \"" + entity->name() +
                                                                   "\" cannot be stored"));
        for (const auto& a : entity->attributes()) {
            // A column named rowid would hide SQLite's own row key, which the statements below use
            // to identify rows.
            if (!isValidSQLName(a->name()) || a->name() == "rowid")
                return fail(cocoaError(NSPersistentStoreOpenError, "The attribute name \"" + entity->name() + "." +
                                                                       a->name() + "\" cannot be stored"));
        }
        for (const auto& index : entity->indexes()) {
            for (const auto& name : index) {
                if (index.empty() || entity->indexOfAttribute(name) < 0)
                    return fail(cocoaError(NSPersistentStoreOpenError, "The index on \"" + entity->name() + "." + name +
                                                                           "\" names no attribute"));
            }
        }
    }
    std::unique_ptr<SQLStore> store(new SQLStore());
    NSErrorPtr e;
    // A damaged file is set aside for a fresh one before anything reads it.
    store->db_ = SQLiteDatabase::openStore(path, "managed store", &e);
    if (!store->db_)
        return fail(cocoaError(NSPersistentStoreOpenError, "The store at '" + path + "' cannot be opened", e));
    // The opening thread is the first owner; claim compares against this.
    store->owner_ = std::this_thread::get_id();
    store->statements_ = std::make_unique<StatementCache>(store->db_);
    SQLiteDatabase& db = *store->db_;
    // Write-ahead logging comes first because SQLite cannot switch into it inside a transaction.
    // BEGIN IMMEDIATE takes the write lock at once, so no other connection can change the tables
    // between the checks and the changes below.
    if (!useWriteAheadLog(db, &e) || !db.exec("BEGIN IMMEDIATE", &e)) {
        const bool corrupt = e && (e->code() == SQLITE_NOTADB || e->code() == SQLITE_CORRUPT);
        return fail(cocoaError(corrupt ? long{NSFileReadCorruptFileError} : long{NSPersistentStoreOpenError},
                               "The store cannot be opened: " + describeStoreError(e), e));
    }
    // Rolls back before the store goes away, so tables and columns added before a failure do not
    // stay in the file.
    auto abandon = [&](NSErrorPtr why) {
        db.exec("ROLLBACK");
        return fail(std::move(why));
    };
    auto tables = db.query("SELECT count(*) AS n FROM sqlite_master WHERE type = 'table'", {}, &e);
    if (!tables) return abandon(cocoaError(NSFileReadCorruptFileError, "The file is not a store: " + describeStoreError(e), e));
    // Taken before any table is created. A file without tables is set up in full even when migrate
    // is off; in one that has tables, a missing table is a difference.
    const bool fresh = (*tables)[0]["n"].integerValue() == 0;

    // Collected across all entities rather than stopping at the first, so the error message names
    // each mismatch found.
    std::vector<std::string> differences;
    bool incompatibleKind = false;
    for (const auto& entity : model.entities()) {
        auto existing = tableColumns(db, entity->name(), &e);
        if (!existing) return abandon(cocoaError(NSFileReadCorruptFileError, "The file is not a store: " + describeStoreError(e), e));
        // No columns means that the table does not exist.
        if (existing->empty()) {
            if (!fresh && !migrate) {
                differences.push_back("no table for " + entity->name());
                continue;
            }
            std::vector<SQLColumnDef> columnDefs;
            for (const auto& a : entity->attributes()) columnDefs.push_back({a->name(), storedTypeOf(a->attributeType()), false});
            if (!createTable(db, entity->name(), columnDefs, &e))
                return abandon(cocoaError(NSPersistentStoreOpenError, "The store cannot be set up: " + describeStoreError(e), e));
            continue;
        }
        for (const auto& a : entity->attributes()) {
            const StoredType type = storedTypeOf(a->attributeType());
            auto column = std::find_if(existing->begin(), existing->end(),
                                       [&](const SQLColumnInfo& c) { return c.name == a->name(); });
            if (column == existing->end()) {
                if (!migrate) {
                    differences.push_back("no column for " + entity->name() + "." + a->name());
                    continue;
                }
                // Rows already in the table take this value in the new column. A default that
                // cannot be coerced to the attribute's type becomes a null Value.
                Value fill = a->coerced(a->defaultValue()).value_or(Value());
                if (!addColumn(db, entity->name(), {a->name(), type, false}, fill, &e))
                    return abandon(cocoaError(NSPersistentStoreOpenError, "The store cannot be migrated: " + describeStoreError(e), e));
            } else if (storedTypeForDeclaredSQL(column->declaredType) != type) {
                differences.push_back(entity->name() + "." + a->name() + " was stored as " + column->declaredType);
                incompatibleKind = true;
            }
        }
        // Columns the model no longer has count as a difference only without migration; with it
        // they stay in the table and are passed over.
        if (!migrate) {
            for (const auto& c : *existing) {
                if (entity->indexOfAttribute(c.name) < 0) differences.push_back(entity->name() + "." + c.name + " is gone");
            }
        }
    }
    if (!differences.empty()) {
        std::string detail;
        for (const auto& d : differences) detail += (detail.empty() ? "" : "; ") + d;
        // With migrate on, missing tables and columns were added above, so what is left is a
        // changed kind, reported as a missing mapping.
        if (migrate && incompatibleKind)
            return abandon(cocoaError(NSMigrationMissingMappingModelError,
                                      "Can't find mapping model for migration: " + detail));
        return abandon(cocoaError(NSPersistentStoreIncompatibleVersionHashError,
                                  "The model used to open the store is incompatible with the one used to create the "
                                  "store: " +
                                      detail));
    }
    // Indexes come after the loop over tables, because they may cover a column that was only just
    // added. This runs at each open, not just for new tables.
    for (const auto& entity : model.entities()) {
        for (const auto& index : entity->indexes()) {
            if (!index.empty() && !createIndex(db, entity->name(), index, &e))
                return abandon(cocoaError(NSPersistentStoreOpenError, "The store cannot be set up: " + describeStoreError(e), e));
        }
    }
    if (!db.exec("COMMIT", &e))
        return fail(cocoaError(NSPersistentStoreOpenError, "The store cannot be set up: " + describeStoreError(e), e));
    return store;
}

// Returns at once for the owning thread. Another thread may take over if it is the main thread or
// the caller passes forQueue; otherwise the call fails and ownership stays put. There is no lock
// here, so the previous owner must have finished with the store before a hand-over.
bool SQLStore::claim(bool forQueue, NSErrorPtr* error) {
    if (owner_ == std::this_thread::get_id()) return true;
    if (!forQueue && !NSThread::isMainThread()) {
        if (error)
            *error = NSError::errorWithDomain(ManagedStoreErrorDomain, ManagedStoreNoStoreError,
                                              "The store is in use on another thread");
        return false;
    }
    // The connection is moved before owner_ is updated, so that both name the same thread when the
    // caller goes on.
    db_->transferToCurrentThread();
    owner_ = std::this_thread::get_id();
    return true;
}

// Appends its values in placeholder order: excluded ids, the fetch's own parameters, then the only
// ids. Callers must already have added the values for placeholders that stand earlier in the
// statement, and add later ones, such as a limit, afterwards.
std::string SQLStore::whereClause(const StoreFetch& fetch, std::vector<Value>& parameters) const {
    std::string sql = " WHERE rowid NOT IN (SELECT value FROM json_each(?))";
    parameters.push_back(Value(jsonArray(fetch.excluded)));
    // The brackets keep an OR inside the condition from escaping the exclusion that is joined to
    // it by AND.
    if (!fetch.where.empty()) {
        sql += " AND (" + fetch.where + ")";
        parameters.insert(parameters.end(), fetch.parameters.begin(), fetch.parameters.end());
    }
    // A list that is set but empty matches no row, whereas an unset one does not restrict the
    // rows.
    if (fetch.only) {
        sql += " AND rowid IN (SELECT value FROM json_each(?))";
        parameters.push_back(Value(jsonArray(*fetch.only)));
    }
    return sql;
}

// Reads all rows into memory, each with its values in the order of attributes(). An error partway
// discards the rows read so far and returns nullopt, so a caller never takes a partial result for
// a full one.
std::optional<std::vector<FetchedRow>> SQLStore::fetch(const StoreFetch& fetch, NSErrorPtr* error) {
    const NSEntityDescription& entity = *fetch.entity;
    std::vector<Value> parameters;
    const std::string columns = columnsOf(entity);
    // orderBy is put straight before rowid, so it must be empty or end in a comma, as in "name"
    // DESC, followed by rowid. The closing rowid settles ties and makes the order repeatable.
    // SQLite takes a negative limit as no limit.
    std::string sql = "SELECT rowid" + (columns.empty() ? std::string() : ", " + columns) + " FROM " +
                      quotedSQLName(entity.name()) + whereClause(fetch, parameters) + " ORDER BY " + fetch.orderBy +
                      "rowid LIMIT ?";
    parameters.push_back(Value(fetch.limit));
    auto st = statements_->statement(sql, parameters, error);
    if (!st) return std::nullopt;
    std::vector<FetchedRow> rows;
    const auto& attributes = entity.attributes();
    for (;;) {
        SQLiteStep step = st->step(error);
        if (step == SQLiteStep::Error) return std::nullopt;
        if (step == SQLiteStep::Done) break;
        FetchedRow row;
        row.rowid = st->columnInt64(0);
        row.values.reserve(attributes.size());
        // Column 0 holds the rowid, so attribute i is read from column i + 1.
        for (std::size_t i = 0; i < attributes.size(); ++i)
            row.values.push_back(
                storedValueFromColumn(storedTypeOf(attributes[i]->attributeType()), st->columnValue(static_cast<int>(i) + 1)));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Counts each row that passes the filter; the fetch's limit and order play no part.
std::optional<std::size_t> SQLStore::count(const StoreFetch& fetch, NSErrorPtr* error) {
    std::vector<Value> parameters;
    auto rows = statements_->rows("SELECT count(*) FROM " + quotedSQLName(fetch.entity->name()) +
                                      whereClause(fetch, parameters),
                                  parameters, error);
    if (!rows) return std::nullopt;
    return rows->empty() ? 0 : static_cast<std::size_t>((*rows)[0][0].integerValue());
}

// Runs deletes, inserts and updates in that order in one transaction, so they take effect together
// or not at all. Once a step fails, ok stays false, the remaining loops stop at their first check
// and the rollback undoes the earlier steps.
bool SQLStore::save(const std::vector<StoreWrite>& deletes, std::vector<StoreWrite>& inserts,
                    const std::vector<StoreWrite>& updates, NSErrorPtr* error) {
    NSErrorPtr e;
    SQLiteDatabase& db = *db_;
    if (!db.exec("BEGIN IMMEDIATE", &e)) {
        if (error) *error = cocoaError(NSPersistentStoreSaveError, "The store cannot be written: " + describeStoreError(e), e);
        return false;
    }
    bool ok = true;
    for (const auto& d : deletes) {
        if (!ok) break;
        ok = statements_->run("DELETE FROM " + quotedSQLName(d.entity->name()) + " WHERE rowid = ?", {Value(d.rowid)}, &e);
    }
    for (auto& insert : inserts) {
        if (!ok) break;
        const auto& attributes = insert.entity->attributes();
        std::string sql = "INSERT INTO " + quotedSQLName(insert.entity->name());
        // SQLite accepts no empty column list, so a row without attributes needs its own form of
        // INSERT.
        if (attributes.empty()) {
            sql += " DEFAULT VALUES";
        } else {
            std::string marks;
            for (std::size_t i = 0; i < attributes.size(); ++i) marks += i ? ", ?" : "?";
            sql += " (" + columnsOf(*insert.entity) + ") VALUES (" + marks + ")";
        }
        // insert.values must hold one value per attribute, in the order of attributes().
        ok = statements_->run(sql, attributes.empty() ? std::vector<Value>{} : insert.values, &e);
        // Read directly after the insert, before another one replaces it. The id written back is
        // meaningful only if save returns true, since a rollback removes the row.
        if (ok) insert.rowid = db.lastInsertRowId();
    }
    for (const auto& update : updates) {
        if (!ok) break;
        if (update.changed.empty()) continue;
        std::string sql = "UPDATE " + quotedSQLName(update.entity->name()) + " SET ";
        std::vector<Value> values;
        // changed holds attribute positions, and values is indexed by the same positions. With
        // changed {0, 2} the statement sets the first and third attributes from values[0] and
        // values[2], and the rowid is bound last.
        for (std::size_t i = 0; i < update.changed.size(); ++i) {
            const auto index = static_cast<std::size_t>(update.changed[i]);
            sql += (i ? ", " : "") + quotedSQLName(update.entity->attributes()[index]->name()) + " = ?";
            values.push_back(update.values[index]);
        }
        values.push_back(Value(update.rowid));
        ok = statements_->run(sql + " WHERE rowid = ?", values, &e);
    }
    if (ok) ok = db.exec("COMMIT", &e);
    if (!ok) {
        // Called without an error argument, so e still describes the step that failed. It also
        // ends a transaction left open by a failed COMMIT.
        db.exec("ROLLBACK");
        logProblem("NSManagedObjectContext: saving failed: " + describeStoreError(e));
        if (error) *error = cocoaError(NSPersistentStoreSaveError, "The store cannot be written: " + describeStoreError(e), e);
        return false;
    }
    return true;
}

// Adds many rows of one entity with a single prepared statement, all or none. Unlike save, it does
// not report the new rowids. With synced true it returns true only after the commit ran at
// synchronous FULL.
bool SQLStore::insertRows(const NSEntityDescription& entity, const std::vector<std::vector<Value>>& rows, NSErrorPtr* error,
                          bool synced) {
    NSErrorPtr e;
    SQLiteDatabase& db = *db_;
    auto refused = [&] {
        logProblem("NSManagedObjectContext: saving failed: " + describeStoreError(e));
        if (error) *error = cocoaError(NSPersistentStoreSaveError, "The store cannot be written: " + describeStoreError(e), e);
        return false;
    };
    if (rows.empty()) {
        // No commit to sync: the log's earlier ones reach the file through a checkpoint, which syncs both.
        if (synced && !db.checkpoint(&e)) return refused();
        return true;
    }
    if (entity.attributes().empty()) {
        e = cocoaError(NSPersistentStoreSaveError, "An entity without attributes takes no rows");
        return refused();
    }
    std::string marks;
    for (std::size_t i = 0; i < entity.attributes().size(); ++i) marks += i ? ", ?" : "?";
    const std::string sql = "INSERT INTO " + quotedSQLName(entity.name()) + " (" + columnsOf(entity) + ") VALUES (" + marks + ")";
    // The log is otherwise synced only at checkpoints (synchronous NORMAL): FULL for this commit
    // syncs it, and with it every commit before.
    std::optional<std::int64_t> level;
    if (synced) {
        auto current = db.query("PRAGMA synchronous", {}, &e);
        if (!current || current->empty() || !db.exec("PRAGMA synchronous = FULL", &e)) return refused();
        // The level found before the switch, kept so that restore can put it back; it stays unset
        // when synced is false, and restore then does nothing.
        level = current->front()["synchronous"].integerValue();
    }
    auto restore = [&] {
        if (level) db.exec("PRAGMA synchronous = " + std::to_string(*level));
    };
    // The level is switched before this and restored after the transaction ends, because SQLite
    // does not allow changing it inside one.
    if (!db.exec("BEGIN IMMEDIATE", &e)) {
        restore();
        return refused();
    }
    SQLiteStatement* statement = statements_->prepared(sql, &e);
    bool ok = statement != nullptr;
    // Each row must hold its values in the order of attributes(). If preparing the statement
    // failed, ok is already false and no row is bound.
    for (const auto& row : rows) {
        if (!ok) break;
        auto bound = StatementCache::bound(statement, row, &e);
        ok = bound && bound->step(&e) == SQLiteStep::Done;
    }
    if (ok) ok = db.exec("COMMIT", &e);
    if (!ok) db.exec("ROLLBACK");
    restore();
    // refused reports e, which the rollback and restore left alone, and returns false.
    return ok || refused();
}

// Sets the same values in each row that passes the filter, whatever the fetch's limit. Each pair
// is an attribute position and its new value; with no pairs there is nothing to set, and the store
// is not touched.
std::optional<std::size_t> SQLStore::updateRows(const StoreFetch& fetch, const std::vector<std::pair<int, Value>>& values,
                                                NSErrorPtr* error) {
    if (values.empty()) return std::size_t{0};
    std::vector<Value> parameters;
    std::string sql = "UPDATE " + quotedSQLName(fetch.entity->name()) + " SET ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        sql += (i ? ", " : "") + quotedSQLName(fetch.entity->attributes()[static_cast<std::size_t>(values[i].first)]->name()) + " = ?";
        parameters.push_back(values[i].second);
    }
    // The SET placeholders come first in the text, so their values were added before whereClause
    // appends its own.
    sql += whereClause(fetch, parameters);
    return changeRows(sql, parameters, error);
}

std::optional<std::size_t> SQLStore::deleteRows(const StoreFetch& fetch, NSErrorPtr* error) {
    const std::string table = quotedSQLName(fetch.entity->name());
    std::vector<Value> parameters;
    // A negative limit means no limit. changeRows takes parameters by reference, so it sees what
    // whereClause adds while the arguments are evaluated.
    if (fetch.limit < 0) return changeRows("DELETE FROM " + table + whereClause(fetch, parameters), parameters, error);
    // The first rows in the fetch's order (any, without one), a step along the index that serves
    // it: no order of its own (by rowid) that would sort every matching row for each step.
    std::string order = fetch.orderBy.empty() ? std::string() : " ORDER BY " + fetch.orderBy + "rowid";
    std::string sql = "DELETE FROM " + table + " WHERE rowid IN (SELECT rowid FROM " + table + whereClause(fetch, parameters) +
                      order + " LIMIT ?)";
    // LIMIT is the last placeholder, after those of whereClause. A limit of 0 deletes nothing.
    parameters.push_back(Value(fetch.limit));
    return changeRows(sql, parameters, error);
}

// Opens no transaction of its own: SQLite makes a single statement atomic, so a failure leaves no
// row half changed.
std::optional<std::size_t> SQLStore::changeRows(const std::string& sql, const std::vector<Value>& parameters, NSErrorPtr* error) {
    NSErrorPtr e;
    if (!statements_->run(sql, parameters, &e)) {
        logProblem("NSManagedObjectContext: saving failed: " + describeStoreError(e));
        if (error) *error = cocoaError(NSPersistentStoreSaveError, "The store cannot be written: " + describeStoreError(e), e);
        return std::nullopt;
    }
    // Must be read before another statement changes rows on this connection. For an update it
    // counts the rows matched, including those that already held the new value.
    return static_cast<std::size_t>(db_->changes());
}

}  // namespace platform::managedstore
