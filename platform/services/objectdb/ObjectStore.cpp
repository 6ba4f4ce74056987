/*
 * Stores objects in SQLite, with one table per class and one link table per list property, and
 * lets the objects of one record share a single Row. Store::open checks or updates the schema,
 * builds the Table descriptions with their SQL and runs a migration, all in one transaction that
 * is rolled back if a step fails. Later changes need begin() first, and a failed statement marks
 * the transaction so that commit() rolls it back. Two kinds of counter keep the caches honest:
 * epoch_ makes the loaded values of rows stale, while the ticks of tables, columns and lists tell
 * which results must be read again.
 */
#include "platform/services/objectdb/ObjectStore.h"

#include <algorithm>
#include <unordered_set>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/text/NSPredicate.h"
#include "platform/services/objectdb/RLMMigration.h"

namespace platform::objectdb {

StoredType storedTypeOf(RLMPropertyType type) {
    switch (type) {
        case RLMPropertyType::Int: return StoredType::Integer;
        case RLMPropertyType::Bool: return StoredType::Boolean;
        case RLMPropertyType::Float: return StoredType::Float;
        case RLMPropertyType::Double: return StoredType::Double;
        case RLMPropertyType::String: return StoredType::Text;
        case RLMPropertyType::Date: return StoredType::Date;
        case RLMPropertyType::Data:
        // Lists share the Data kind here only to complete the mapping: prepareSchema and
        // buildTables skip list properties when they deal with columns, and keep their contents in
        // link tables.
        case RLMPropertyType::Array: return StoredType::Data;
    }
    return StoredType::Data;
}

namespace {

// Open databases of this thread by file (or in-memory name): opening one again gives the
// same object, so every object of a file shares one row registry.
thread_local std::unordered_map<std::string, std::weak_ptr<RLMRealm>> openRealms;

// The underlying error is added only when there is one, so a caller that finds
// NSUnderlyingErrorKey can rely on a real cause behind it.
NSErrorPtr makeError(long code, const std::string& message, const NSErrorPtr& underlying = nullptr) {
    ValueDictionary info{{NSLocalizedDescriptionKey, Value(message)}};
    if (underlying) info.set(NSUnderlyingErrorKey, Value(underlying));
    return NSError::errorWithDomain(RLMErrorDomain, code, std::move(info));
}

std::string describeRealmError(const NSErrorPtr& error) {
    return error ? error->localizedDescription() : std::string("unknown error");
}

std::string linkTableName(const std::string& className, const std::string& property) {
    // Dots cannot occur in class or property names, so these names cannot meet a class's.
    return quotedSQLName(className + "." + property);
}

// For the table TestPerson and the column phone the name is TestPerson_phone_index. prepareSchema
// creates and drops indexes by this name, so a changed pattern would leave the indexes of existing
// files behind.
std::string indexName(const std::string& table, const std::string& column) {
    return quotedSQLName(table + "_" + column + "_index");
}

}  // namespace

// The row holds its realm strongly and its table by plain pointer. That is enough, because the
// realm owns the store and the store owns the table.
Row::Row(std::shared_ptr<RLMRealm> realm_, Table* table_, std::int64_t rowid_)
    : realm(std::move(realm_)), table(table_), rowid(rowid_) {}

// The registry holds plain pointers, so a dying row must take itself out. It first checks that the
// entry is its own: after record 7 is deleted and another 7 is added, the entry belongs to the new
// Row, and the old one must leave it in place.
Row::~Row() {
    auto it = table->rows.find(rowid);
    if (it != table->rows.end() && it->second == this) table->rows.erase(it);
}

Store::~Store() = default;

// Null when no shared_ptr owns the realm, for instance while it is being destroyed. open() creates
// the shared_ptr before the store, so this already works during a migration.
std::shared_ptr<RLMRealm> Store::realm() const {
    return std::static_pointer_cast<RLMRealm>(owner_.weak_from_this().lock());
}

// Logs, fills the error if the caller wants one, and returns false so that callers can return the
// call itself. It does not mark the transaction as failed; writeFailed does that, so a refused
// argument leaves the transaction usable.
bool Store::fail(NSErrorPtr* error, long code, const std::string& message) const {
    logProblem("RLMRealm: " + message);
    if (error) *error = makeError(code, message);
    return false;
}

std::vector<Table*> Store::allTables() const {
    std::vector<Table*> out;
    for (const auto& [name, table] : tables_) out.push_back(table.get());
    return out;
}

Table* Store::table(std::string_view className) const {
    auto it = tables_.find(std::string(className));
    return it == tables_.end() ? nullptr : it->second.get();
}

// Remembers the table by the schema's address, which saves the lookup by name on later calls. A
// class that is not stored here gives null and is not remembered.
Table* Store::tableFor(const RLMObjectSchema& schema) {
    if (auto it = tablesBySchema_.find(&schema); it != tablesBySchema_.end()) return it->second;
    Table* t = table(schema.className());
    if (t) tablesBySchema_[&schema] = t;
    return t;
}

// ---- Opening ---------------------------------------------------------------------------------

std::shared_ptr<RLMRealm> Store::open(const RLMRealmConfiguration& configuration, NSErrorPtr* error) {
    // Serves the failures up to and including BEGIN, when there is nothing to roll back. Later
    // ones are collected in openError and handled together at the end.
    auto failWith = [&](long code, const std::string& message, const NSErrorPtr& underlying = nullptr) {
        if (error) *error = makeError(code, message, underlying);
        return std::shared_ptr<RLMRealm>();
    };
    const bool inMemory = !configuration.inMemoryIdentifier.empty();
    if (!inMemory && configuration.path.empty()) return failWith(RLMErrorFileAccess, "No file path to open");
    // The prefix keeps in-memory names apart from file paths. A path is used exactly as
    // configured, so callers that want to share one realm must spell it the same way.
    const std::string key = inMemory ? "memory:" + configuration.inMemoryIdentifier : configuration.path;

    if (auto it = openRealms.find(key); it != openRealms.end()) {
        if (auto open = it->second.lock()) {
            // A database that is already open is handed out as it is. Only the schema version is
            // compared; the class list and the migration steps of the new configuration are not
            // looked at.
            if (open->store().configuration_.schemaVersion != configuration.schemaVersion)
                return failWith(RLMErrorSchemaMismatch, "The database at '" + key +
                                                            "' is already open with schema version " +
                                                            std::to_string(open->schemaVersion()));
            return open;
        }
        // The last holder has let go of that realm, so the entry is dropped and the database is
        // opened afresh below.
        openRealms.erase(it);
    }

    std::vector<const RLMObjectSchema*> schemas;
    if (configuration.objectClasses.empty()) {
        schemas = RLMSchemaRegistry::allSchemas();
    } else {
        for (const auto& name : configuration.objectClasses) {
            const RLMObjectSchema* schema = RLMSchemaRegistry::schemaNamed(name);
            if (!schema) return failWith(RLMErrorFail, "No stored class named '" + name + "'");
            // A class named twice is taken once, so its table is not prepared and built twice.
            if (std::find(schemas.begin(), schemas.end(), schema) == schemas.end()) schemas.push_back(schema);
        }
    }
    // Lets a schema's validation ask whether a class name, such as the target of a list, is among
    // the classes being opened.
    auto known = [&](std::string_view name) {
        return std::any_of(schemas.begin(), schemas.end(), [&](auto* s) { return s->className() == name; });
    };
    for (const auto* schema : schemas) {
        if (auto why = schema->validate(known)) return failWith(RLMErrorFail, *why);
    }

    std::shared_ptr<RLMRealm> realm(new RLMRealm());
    realm->store_ = std::make_unique<Store>(*realm);
    Store& store = *realm->store_;
    store.configuration_ = configuration;
    store.key_ = key;

    NSErrorPtr underlying;
    // A damaged file is set aside for a fresh one before anything reads it.
    store.db_ = SQLiteDatabase::openStore(inMemory ? ":memory:" : configuration.path, "object database", &underlying);
    if (!store.db_)
        return failWith(RLMErrorFileAccess, "Unable to open a database at '" + key + "'", underlying);
    store.statements_ = std::make_unique<StatementCache>(store.db_);
    // The order matters: SQLite cannot switch to write-ahead logging inside a transaction. BEGIN
    // IMMEDIATE then takes the write lock at once, so no other connection can change the schema
    // between the checks and the commit.
    if (!useWriteAheadLog(*store.db_, &underlying) || !store.db_->exec("BEGIN IMMEDIATE", &underlying))
        return failWith(RLMErrorFileAccess, "Unable to open a database at '" + key + "': " + describeRealmError(underlying),
                        underlying);

    bool isNew = false;
    std::uint64_t storedVersion = 0;
    NSErrorPtr openError;
    bool ok = store.prepareSchema(schemas, isNew, storedVersion, &openError);
    if (ok) {
        store.buildTables(schemas);
        // A new file needs no migration even when the configured version is above 0: opened with
        // version 3 it is simply stamped 3. An existing file at version 1 opened with 3 is
        // migrated first.
        if (!isNew && storedVersion < configuration.schemaVersion) ok = store.runMigration(storedVersion, &openError);
        // A write inside the migration may have failed without the migration block reporting it.
        // The recorded failure still stops the open, so no partly migrated file is committed.
        if (ok && store.writeFailure_) {
            openError = store.writeFailure_;
            ok = false;
        }
        store.writeFailure_.reset();
    }
    if (ok && (isNew || storedVersion != configuration.schemaVersion)) {
        NSErrorPtr e;
        // The version is written in the same transaction as the schema and the migrated data, so a
        // file cannot carry the new version with the old contents.
        if (!store.db_->setUserVersion(static_cast<int>(configuration.schemaVersion), &e)) {
            openError = makeError(RLMErrorFileAccess, "Unable to write the schema version: " + describeRealmError(e), e);
            ok = false;
        }
    }
    if (ok) {
        NSErrorPtr e;
        if (!store.db_->exec("COMMIT", &e)) {
            openError = makeError(RLMErrorFileAccess, "Unable to commit the schema: " + describeRealmError(e), e);
            ok = false;
        }
    }
    if (!ok) {
        // Takes back the created tables, the changed columns and the migrated rows together, which
        // leaves the file as it was before this open.
        store.db_->exec("ROLLBACK");
        // Objects a failed migration made stand for nothing now.
        for (auto& [name, table] : store.tables_) {
            for (auto& [rowid, row] : table->rows) row->valid = false;
        }
        if (error) *error = openError;
        return nullptr;
    }
    // Makes the values loaded during the migration stale, so the first read of such a row
    // afterwards goes to the database.
    store.epoch_++;
    // Registered only after the commit, so a failed open leaves nothing behind for a later call to
    // find.
    openRealms[key] = realm;
    return realm;
}

// Brings the tables into line with the classes inside the transaction that open() began.
// Differences that it cannot settle are gathered over all classes and reported together, and a
// false result makes open() roll everything back.
bool Store::prepareSchema(const std::vector<const RLMObjectSchema*>& schemas, bool& isNew,
                          std::uint64_t& storedVersion, NSErrorPtr* error) {
    NSErrorPtr e;
    auto version = db_->userVersion(&e);
    if (!version) {
        if (error) *error = makeError(RLMErrorFileAccess, "The file is not a database: " + describeRealmError(e), e);
        return false;
    }
    // SQLite's user_version is a signed number; a negative one is treated as version 0.
    storedVersion = *version < 0 ? 0 : static_cast<std::uint64_t>(*version);
    auto tableCount = db_->query("SELECT count(*) AS n FROM sqlite_master WHERE type = 'table'", {}, &e);
    if (!tableCount) {
        if (error) *error = makeError(RLMErrorFileAccess, "The file is not a database: " + describeRealmError(e), e);
        return false;
    }
    // Both conditions are needed. A file at version 0 that already has tables is an existing
    // database, and opening it with version 1 must run the migration.
    isNew = storedVersion == 0 && (*tableCount)[0]["n"].integerValue() == 0;
    const std::uint64_t wanted = configuration_.schemaVersion;
    if (storedVersion > wanted) {
        if (error)
            *error = makeError(RLMErrorSchemaMismatch, "Provided schema version " + std::to_string(wanted) +
                                                           " is less than last set version " +
                                                           std::to_string(storedVersion));
        return false;
    }
    // A raised version is what permits a column to change its kind further down. With the same
    // version that counts as a mismatch.
    const bool bumped = storedVersion < wanted;
    std::vector<std::string> mismatches;
    auto sqlFailed = [&](const NSErrorPtr& cause) {
        if (error) *error = makeError(RLMErrorFileAccess, "Unable to update the schema: " + describeRealmError(cause), cause);
        return false;
    };

    for (const RLMObjectSchema* schema : schemas) {
        const std::string& name = schema->className();
        auto existing = tableColumns(*db_, name, &e);
        if (!existing) return sqlFailed(e);
        // Records the columns as they are before anything is altered. buildTables passes them on
        // to the table, and oldRows uses them during the migration. For a new table the list stays
        // empty.
        auto& before = columnsBeforeOpen_[name];
        for (const auto& c : *existing) before.emplace_back(c.name, c.declaredType);

        const auto& props = schema->properties();
        if (existing->empty()) {
            std::vector<SQLColumnDef> columnDefs;
            for (const auto& p : props) {
                if (!p.isList()) columnDefs.push_back({p.name, storedTypeOf(p.type), p.isPrimary});
            }
            if (!createTable(*db_, name, columnDefs, &e)) return sqlFailed(e);
        } else {
            std::string storedKey;
            for (const auto& c : *existing) {
                // A key column called _row is passed over, so a table that has it counts as having
                // no primary key and matches a class that declares none.
                if (c.primaryKey && c.name != "_row") storedKey = c.name;
            }
            const RLMProperty* key = schema->primaryKeyProperty();
            const std::string wantedKey = key ? key->name : "";
            if (storedKey != wantedKey) {
                mismatches.push_back("the primary key of " + name + " changed from '" + storedKey + "' to '" +
                                     wantedKey + "'");
                // A changed key is refused even under a raised version. The columns of this class
                // need no further look, since the open fails anyway.
                continue;
            }
            for (std::size_t i = 0; i < props.size(); ++i) {
                const RLMProperty& p = props[i];
                if (p.isList()) continue;
                // Never marked as the key: had the key column been missing, the comparison of the
                // keys above would already have skipped this class.
                const SQLColumnDef newColumn{p.name, storedTypeOf(p.type), false};
                auto column = std::find_if(existing->begin(), existing->end(),
                                           [&](const SQLColumnInfo& c) { return c.name == p.name; });
                if (column == existing->end()) {
                    // The index i runs over all properties, lists included, as defaultValueAt
                    // expects, and not over the columns alone.
                    if (!addColumn(*db_, name, newColumn, schema->defaultValueAt(i), &e)) return sqlFailed(e);
                    continue;
                }
                // Compares the stored kinds and not the declared text, so two spellings of one
                // kind count as equal. A declaration with no known kind counts as a change.
                if (storedTypeForDeclaredSQL(column->declaredType) == newColumn.type) continue;
                // If phone goes from text to integer, the same version gives a mismatch and a
                // raised version replaces the column; a primary key is refused in both cases. The
                // replacement drops the index first, because SQLite will not drop a column that an
                // index still uses.
                if (!bumped || p.isPrimary) {
                    mismatches.push_back("the property " + name + "." + p.name + " changed from " +
                                         column->declaredType + " to " + declaredSQLType(newColumn.type));
                    continue;
                }
                // A new kind under a new version: the old values go, as the stored kind no
                // longer fits them; every row starts from the default.
                if (!db_->execute("DROP INDEX IF EXISTS " + indexName(name, p.name), {}, &e) ||
                    !db_->execute("ALTER TABLE " + quotedSQLName(name) + " DROP COLUMN " + quotedSQLName(p.name), {},
                                  &e) ||
                    !addColumn(*db_, name, newColumn, schema->defaultValueAt(i), &e))
                    return sqlFailed(e);
            }
        }
        // Runs after the columns are settled, because an index needs its column to exist. It
        // serves new and existing tables alike, and also restores the index of a column that was
        // just replaced.
        for (const auto& p : props) {
            if (p.isList()) {
                // The key (owner, position) serves reading a list in order, and the extra index on
                // target serves unlinkTarget, which looks for the lists that hold a deleted
                // object.
                const std::string link = linkTableName(name, p.name);
                if (!db_->execute("CREATE TABLE IF NOT EXISTS " + link +
                                      " (owner INTEGER NOT NULL, position INTEGER NOT NULL, target INTEGER NOT NULL,"
                                      " PRIMARY KEY (owner, position)) WITHOUT ROWID",
                                  {}, &e) ||
                    !db_->execute("CREATE INDEX IF NOT EXISTS " + quotedSQLName(name + "." + p.name + "_target") +
                                      " ON " + link + " (target)",
                                  {}, &e))
                    return sqlFailed(e);
            } else if (p.indexed && !p.isPrimary) {
                // A primary key is left out because its uniqueness already gives SQLite a way to
                // look it up.
                if (!db_->execute("CREATE INDEX IF NOT EXISTS " + indexName(name, p.name) + " ON " +
                                      quotedSQLName(name) + " (" + quotedSQLName(p.name) + ")",
                                  {}, &e))
                    return sqlFailed(e);
            }
        }
    }
    if (!mismatches.empty()) {
        std::string text = "Migration is required: ";
        for (std::size_t i = 0; i < mismatches.size(); ++i) text += (i ? "; " : "") + mismatches[i];
        if (error) *error = makeError(RLMErrorSchemaMismatch, text);
        return false;
    }
    return true;
}

// Must follow prepareSchema, since it hands over the columns recorded there and then clears them.
// A first pass makes the tables and their SQL, and a second connects the lists to their target
// tables.
void Store::buildTables(const std::vector<const RLMObjectSchema*>& schemas) {
    tables_.clear();
    tablesBySchema_.clear();
    statements_->clear();
    for (const RLMObjectSchema* schema : schemas) {
        auto table = std::make_unique<Table>();
        table->schema = schema;
        table->name = schema->className();
        table->quotedName = quotedSQLName(table->name);
        const auto& props = schema->properties();
        // Maps a property to its place in lists, with -1 for plain columns. For the properties ID,
        // a list and text, listIndex is {-1, 0, -1} and columns is {0, 2}.
        table->listIndex.assign(props.size(), -1);
        table->columnTicks.assign(props.size(), 0);
        std::string placeholders, updates;
        for (std::size_t i = 0; i < props.size(); ++i) {
            const RLMProperty& p = props[i];
            if (p.isList()) {
                table->listIndex[i] = static_cast<int>(table->lists.size());
                ListLink link;
                link.property = static_cast<int>(i);
                link.quotedTable = linkTableName(table->name, p.name);
                table->lists.push_back(std::move(link));
                continue;
            }
            const std::string column = quotedSQLName(p.name);
            if (!table->columns.empty()) {
                table->columnList += ", ";
                placeholders += ", ";
            }
            table->columns.push_back(static_cast<int>(i));
            table->columnList += column;
            placeholders += "?";
            // The key stays out of the update part, because the conflict already shows that it is
            // equal. With the key ID and one more property name, the part reads name =
            // excluded.name.
            if (!p.isPrimary) updates += (updates.empty() ? "" : ", ") + column + " = excluded." + column;
        }
        if (auto it = columnsBeforeOpen_.find(table->name); it != columnsBeforeOpen_.end())
            table->columnsBeforeOpen = it->second;
        // A class with nothing but lists has no columns of its own, so the statement selects the
        // rowid to remain valid SQL and still show whether the row exists.
        table->selectRowSQL = "SELECT " + (table->columns.empty() ? std::string("rowid") : table->columnList) +
                              " FROM " + table->quotedName + " WHERE rowid = ?";
        if (table->columns.empty()) {
            table->upsertSQL = "INSERT INTO " + table->quotedName + " DEFAULT VALUES";
        } else {
            table->upsertSQL = "INSERT INTO " + table->quotedName + " (" + table->columnList + ") VALUES (" +
                               placeholders + ")";
            if (const RLMProperty* key = schema->primaryKeyProperty()) {
                const std::string k = quotedSQLName(key->name);
                // When the key is the only column, it is set to itself. This changes nothing but
                // still counts as an update, so a text key gets its rowid from RETURNING; DO
                // NOTHING would return no row on a conflict.
                table->upsertSQL += " ON CONFLICT (" + k + ") DO UPDATE SET " +
                                    (updates.empty() ? k + " = excluded." + k : updates);
                // An integer key is the row id itself; a text key asks for it.
                if (key->type != RLMPropertyType::Int) table->upsertSQL += " RETURNING rowid";
            }
        }
        tables_[table->name] = std::move(table);
    }
    // Needs its own pass, since a list may point to a class that comes later in the order, or to
    // its own class. The target stays null when the class has no table here.
    for (auto& [name, table] : tables_) {
        for (auto& link : table->lists) {
            const RLMProperty& p = table->schema->properties()[static_cast<std::size_t>(link.property)];
            link.target = this->table(p.objectClassName);
        }
    }
    columnsBeforeOpen_.clear();
}

bool Store::runMigration(std::uint64_t storedVersion, NSErrorPtr* error) {
    // Set by hand because open() has already begun the transaction. begin() would try to start a
    // second one, yet the write methods called by the migration insist on this flag.
    inWrite_ = true;
    RLMMigration migration(realm(), storedVersion);
    if (configuration_.migrationBlock) configuration_.migrationBlock(migration, storedVersion);
    for (const auto& [version, step] : configuration_.migrationSteps) {
        if (migration.failure()) break;
        // Both ends count: going from stored version 2 to 4 runs the steps for 2, 3 and 4 and
        // skips those for 1 and 5. An empty step is passed over.
        if (version >= storedVersion && version <= configuration_.schemaVersion && step) step(migration);
    }
    inWrite_ = false;
    if (migration.failure()) {
        if (error) *error = migration.failure();
        return false;
    }
    return true;
}

// ---- Transactions ----------------------------------------------------------------------------

bool Store::requireWrite(std::string_view operation, NSErrorPtr* error) const {
    // The gate that the changing methods pass before they touch the database. A refusal is logged
    // even when the caller passes no error, so a change attempted outside a transaction leaves a
    // trace.
    if (!inWrite_)
        return fail(error, RLMErrorNotInWriteTransaction, std::string(operation) + " outside a write transaction");
    // After a failed statement SQLite may have rolled the whole transaction back; a later
    // write would then stand alone, committed at once.
    if (writeFailure_)
        return fail(error, RLMErrorFail, std::string(operation) + " after a failed write of the same transaction");
    return true;
}

// Keeps the first failure, as later ones often just follow from it. From here on requireWrite
// refuses further changes, and commit() reports this cause when it rolls back.
bool Store::writeFailed(const std::string& message, const NSErrorPtr& cause) {
    const std::string text = cause ? message + ": " + describeRealmError(cause) : message;
    if (!writeFailure_) writeFailure_ = makeError(RLMErrorFail, text, cause);
    return fail(nullptr, RLMErrorFail, text);
}

bool Store::begin(NSErrorPtr* error) {
    if (inWrite_) return fail(error, RLMErrorNotInWriteTransaction, "a write transaction is already open");
    NSErrorPtr e;
    // IMMEDIATE asks for the write lock now, so a competing writer shows up here and not at some
    // later statement in the middle of the changes.
    if (!db_->exec("BEGIN IMMEDIATE", &e)) return fail(error, RLMErrorFail, "cannot begin writing: " + describeRealmError(e));
    inWrite_ = true;
    writeFailure_.reset();
    return true;
}

bool Store::commit(NSErrorPtr* error) {
    if (!inWrite_) return fail(error, RLMErrorNotInWriteTransaction, "commit without a write transaction");
    if (writeFailure_) {
        // A transaction whose write failed is not half kept.
        NSErrorPtr why = writeFailure_;
        // The cause is copied beforehand because cancel() clears writeFailure_.
        cancel();
        if (error) *error = makeError(RLMErrorFail, "The write transaction was rolled back: " + describeRealmError(why), why);
        logProblem("RLMRealm: a transaction with a failed write was rolled back");
        return false;
    }
    NSErrorPtr e;
    if (db_->exec("COMMIT", &e)) {
        inWrite_ = false;
        return true;
    }
    // A commit that fails leaves the transaction open in SQLite, so it is rolled back here.
    // Whether commit() succeeds or fails, no transaction is open afterwards, and the caller must
    // call begin() before trying again.
    cancel();
    if (error) *error = makeError(RLMErrorFail, "The write transaction could not be committed: " + describeRealmError(e), e);
    logProblem("RLMRealm: commit failed: " + describeRealmError(e));
    return false;
}

void Store::cancel() {
    if (!inWrite_) {
        logProblem("RLMRealm: cancel without a write transaction");
        return;
    }
    // SQLite may already have rolled back on its own after an error, in which case this statement
    // fails. The result is not consulted, and the store's state is reset in either case.
    db_->exec("ROLLBACK");
    inWrite_ = false;
    writeFailure_.reset();
    revalidateRows();
}

// After a rollback the cached values and query results may describe changes that no longer exist.
// The new epoch makes rows load again and the reset tick makes queries run again; then each
// registered row is checked, and those whose record was undone become invalid. A row deleted in
// the transaction has left the registry and stays invalid, though its record is back.
void Store::revalidateRows() {
    epoch_++;
    resetTick_ = nextTick();
    for (auto& [name, table] : tables_) {
        // The rows to drop are collected first, since erasing them inside the loop would
        // invalidate its iterator. If the check itself fails, the row is kept.
        std::vector<Row*> gone;
        for (auto& [rowid, row] : table->rows) {
            auto found = statements_->rows("SELECT 1 FROM " + table->quotedName + " WHERE rowid = ?", {Value(rowid)});
            if (found && found->empty()) gone.push_back(row);
        }
        for (Row* row : gone) {
            row->valid = false;
            table->rows.erase(row->rowid);
        }
    }
}

// ---- Rows ------------------------------------------------------------------------------------

std::shared_ptr<Row> Store::rowFor(Table& table, std::int64_t rowid, const std::shared_ptr<RLMRealm>* owner) {
    // Returns the live Row of a record when there is one, so its objects see the same values. The
    // rowid is not checked against the database; callers pass one they have just read or written.
    if (auto it = table.rows.find(rowid); it != table.rows.end()) return it->second->shared_from_this();
    auto row = std::make_shared<Row>(owner ? *owner : realm(), &table, rowid);
    // A plain pointer, so the registry does not keep the row alive; the destructor of Row removes
    // the entry.
    table.rows[rowid] = row.get();
    return row;
}

namespace {

// The object of a stored class that has no C++ class of its own to make (an abstract base):
// it answers with the class's schema.
class RLMDynamicObject : public RLMObject {
public:
    explicit RLMDynamicObject(const RLMObjectSchema& schema) : schema_(schema) {}
    const RLMObjectSchema& objectSchema() const override { return schema_; }

private:
    const RLMObjectSchema& schema_;
};

}  // namespace

// Gives the same object back for as long as someone holds it, so two lookups of one record compare
// equal by pointer. The object holds the row strongly and the row holds the object weakly, which
// avoids a cycle.
std::shared_ptr<RLMObject> Store::objectFor(const std::shared_ptr<Row>& row) {
    if (!row) return nullptr;
    if (auto existing = row->accessor.lock()) return existing;
    auto object = row->table->schema->makeObject();
    if (!object) object = std::make_shared<RLMDynamicObject>(*row->table->schema);
    attach(*object, row);
    return object;
}

// Turns an object into a view of the row: its own values are dropped, and reads come from the
// shared ones. If the row already has a living object, that one stays its accessor, as when an
// object is added whose key is already stored and in use.
void Store::attach(RLMObject& object, const std::shared_ptr<Row>& row) {
    object.row_ = row;
    object.values_.clear();
    object.valuesReady_ = false;
    if (row->accessor.expired()) {
        if (auto shared = object.weak_from_this().lock()) row->accessor = std::static_pointer_cast<RLMObject>(shared);
    }
}

// Reads a row only when its values belong to an older epoch. An SQL error leaves the row valid for
// a later attempt, while a missing record makes it invalid for good and takes it out of the
// registry.
bool Store::load(Row& row) {
    if (!row.valid) return false;
    if (row.loadedEpoch == epoch_) return true;
    Table& table = *row.table;
    if (!table.selectRow) table.selectRow = statements_->prepared(table.selectRowSQL);
    auto st = StatementCache::bound(table.selectRow, {Value(row.rowid)});
    if (!st) return false;
    NSErrorPtr e;
    SQLiteStep step = st->step(&e);
    if (step == SQLiteStep::Error) {
        logProblem("RLMRealm: reading a row failed: " + describeRealmError(e));
        return false;
    }
    if (step == SQLiteStep::Done) {
        row.valid = false;
        table.rows.erase(row.rowid);
        return false;
    }
    const auto& props = table.schema->properties();
    row.values.resize(props.size());
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const auto i = static_cast<std::size_t>(table.columns[c]);
        // The select lists the columns without the lists, so position c must be mapped back. With
        // a list as property 1, column 1 holds property 2.
        row.values[i] = storedValueAt(*st, static_cast<int>(c), storedTypeOf(props[i].type));
    }
    row.loadedEpoch = epoch_;
    return true;
}

// Inserts a record, or overwrites every non-key column of the one with the same key. The values
// are indexed by property; list slots are skipped, as they have no column. The rowid is set on
// success only.
bool Store::writeRow(Table& table, const std::vector<Value>& values, std::int64_t& rowid, NSErrorPtr* error) {
    if (!table.upsert) table.upsert = statements_->prepared(table.upsertSQL, error);
    SQLiteStatement* statement = table.upsert;
    if (!statement) return false;
    // SQLite does not accept new bindings on a statement that is still in the middle of a run.
    statement->reset();
    int parameter = 1;
    for (int i : table.columns) {
        if (!statement->bind(parameter++, values[static_cast<std::size_t>(i)])) {
            if (error) *error = statement->lastError();
            statement->clearBindings();
            return false;
        }
    }
    StatementCache::Handle st(statement);  // reset when done
    SQLiteStep step = st->step(error);
    if (step == SQLiteStep::Error) return false;
    const RLMProperty* key = table.schema->primaryKeyProperty();
    if (key && key->type == RLMPropertyType::Int) {
        // The last insert id would not do here: when the key was already stored the statement
        // updates a row and leaves that id at its older value.
        rowid = values[static_cast<std::size_t>(table.schema->primaryKeyIndex())].integerValue();
    } else if (key) {
        // The statement for a text key ends in RETURNING, so a successful run must yield a row
        // that holds the id.
        if (step != SQLiteStep::Row) return false;
        rowid = st->columnInt64(0);
    } else {
        rowid = db_->lastInsertRowId();
    }
    return true;
}

bool Store::add(RLMObject& object) {
    if (!requireWrite("adding an object")) return false;
    if (object.row_) {
        // Adding an object that is already stored here succeeds without doing anything, so callers
        // need not check first.
        if (object.row_->realm.get() == &owner_ && object.row_->valid) return true;
        return fail(nullptr, RLMErrorInvalidArgument,
                    object.row_->valid ? "an object of another database cannot be added"
                                       : "an invalidated object cannot be added");
    }
    const RLMObjectSchema& schema = object.objectSchema();
    Table* t = tableFor(schema);
    if (!t) return fail(nullptr, RLMErrorInvalidArgument, schema.className() + " is not stored in this database");
    // The object's own values become the row's; they go back if the write fails.
    std::vector<Value> values = std::move(object.unmanagedValues());
    object.valuesReady_ = false;
    std::int64_t rowid = 0;
    NSErrorPtr e;
    if (!writeRow(*t, values, rowid, &e)) {
        object.values_ = std::move(values);
        object.valuesReady_ = true;
        return writeFailed("adding a " + t->name + " failed", e);
    }
    // Raised for an overwritten record as well as for a new one, so every query on this table runs
    // again, whatever columns it depends on.
    t->rowsTick = nextTick();
    std::vector<std::pair<int, std::vector<std::shared_ptr<RLMObject>>>> lists;
    for (const auto& link : t->lists) {
        auto& slot = values[static_cast<std::size_t>(link.property)];
        // The items are set aside and the slot is emptied, because a stored list lives in its link
        // table and not in the row's values.
        auto list = slot.object<RLMArray>();
        lists.emplace_back(link.property, list ? list->items_ : std::vector<std::shared_ptr<RLMObject>>{});
        slot = Value();
    }
    // When the key was stored already this may be a Row that other objects use. They then see the
    // new values at once.
    auto row = rowFor(*t, rowid);
    row->valid = true;
    row->values = std::move(values);
    row->loadedEpoch = epoch_;
    attach(object, row);
    // Lists after the row exists, so an object in its own list finds itself managed.
    bool ok = true;
    // assignList stands before "&& ok" so that the remaining lists are still tried after one has
    // been refused.
    for (const auto& [property, items] : lists) ok = assignList(*row, property, items) && ok;
    return ok;
}

namespace {

// The objects a list property is given: RLMObjects, dictionaries (made in the list's class),
// or an RLMArray. Nullopt when the value is none of these.
std::optional<std::vector<std::shared_ptr<RLMObject>>> listItems(Store& store, Table* target, const Value& value) {
    std::vector<std::shared_ptr<RLMObject>> items;
    // Nothing means an empty list, so setting a list property to nothing clears it.
    if (value.isNothing()) return items;
    if (auto list = value.object<RLMArray>()) return list->objects();
    const ValueArray* array = value.array();
    if (!array) return std::nullopt;
    for (const Value& item : *array) {
        if (auto object = item.object<RLMObject>()) {
            items.push_back(object);
        } else if (item.dictionary() && target) {
            // A dictionary is stored at once, or updates the record with the same key, so the list
            // links to an object that already has a row.
            auto made = store.createOrUpdate(*target, *item.dictionary());
            if (!made) return std::nullopt;
            items.push_back(made);
        } else {
            return std::nullopt;
        }
    }
    return items;
}

}  // namespace

// Unlike add(), this changes only the properties that are given when the record exists. For a
// stored record 7, {ID: 7, phone: "1"} changes the phone and keeps the rest, while add() would
// overwrite all its columns. Plain values are checked before the first write, so one that does not
// fit leaves the record untouched.
std::shared_ptr<RLMObject> Store::createOrUpdate(Table& table, const ValueDictionary& value) {
    if (!requireWrite("creating an object")) return nullptr;
    const RLMObjectSchema& schema = *table.schema;
    const auto& props = schema.properties();
    std::vector<std::pair<int, Value>> given;
    std::vector<std::pair<int, Value>> lists;
    for (const auto& [key, v] : value) {
        int i = schema.indexOfProperty(key);
        if (i < 0) {
            logProblem("RLMRealm: " + table.name + " has no property " + key + "; ignored");
            continue;
        }
        const RLMProperty& p = props[static_cast<std::size_t>(i)];
        if (p.isList()) {
            // Lists wait until the record has a row, since their links need the owner's rowid.
            lists.emplace_back(i, v);
            continue;
        }
        auto coerced = coerceStoredValue(storedTypeOf(p.type), v, p.optional);
        if (!coerced) {
            fail(nullptr, RLMErrorInvalidArgument,
                 "the value " + v.description() + " does not fit " + table.name + "." + p.name);
            return nullptr;
        }
        given.emplace_back(i, std::move(*coerced));
    }
    std::optional<std::int64_t> existing;
    const int key = schema.primaryKeyIndex();
    if (key >= 0) {
        // Without a key in the dictionary the key's default is looked up, so a record stored under
        // that default is updated rather than made twice.
        Value keyValue = schema.defaultValueAt(static_cast<std::size_t>(key));
        for (const auto& [i, v] : given) {
            if (i == key) keyValue = v;
        }
        auto found = statements_->rows("SELECT rowid FROM " + table.quotedName + " WHERE " +
                                           quotedSQLName(props[static_cast<std::size_t>(key)].name) + " = ?",
                                       {keyValue});
        if (!found) return nullptr;
        if (!found->empty()) existing = (*found)[0][0].integerValue();
    }
    std::shared_ptr<Row> row;
    if (existing) {
        row = rowFor(table, *existing);
        row->valid = true;
        for (const auto& [i, v] : given) {
            if (i != key && !setProperty(*row, i, v)) return nullptr;
        }
    } else {
        std::vector<Value> values(props.size());
        for (std::size_t i = 0; i < props.size(); ++i) values[i] = schema.defaultValueAt(i);
        // Laid over the defaults, so a new record gets a value for each property that the
        // dictionary leaves out.
        for (const auto& [i, v] : given) values[static_cast<std::size_t>(i)] = v;
        std::int64_t rowid = 0;
        NSErrorPtr e;
        if (!writeRow(table, values, rowid, &e)) {
            writeFailed("creating a " + table.name + " failed", e);
            return nullptr;
        }
        table.rowsTick = nextTick();
        row = rowFor(table, rowid);
        row->valid = true;
        row->values = std::move(values);
        for (const auto& link : table.lists) row->values[static_cast<std::size_t>(link.property)] = Value();
        row->loadedEpoch = epoch_;
    }
    for (const auto& [i, v] : lists) {
        if (!setProperty(*row, i, v)) return nullptr;
    }
    return objectFor(row);
}

bool Store::setProperty(Row& row, int property, const Value& value) {
    Table& table = *row.table;
    const RLMProperty& p = table.schema->properties()[static_cast<std::size_t>(property)];
    if (!requireWrite("changing " + table.name + "." + p.name)) return false;
    if (!row.valid) return fail(nullptr, RLMErrorInvalidArgument, "changing an invalidated " + table.name);
    if (p.isList()) {
        auto& link = table.lists[static_cast<std::size_t>(table.listIndex[static_cast<std::size_t>(property)])];
        auto items = listItems(*this, link.target, value);
        if (!items)
            return fail(nullptr, RLMErrorInvalidArgument,
                        "the value " + value.description() + " does not fit the list " + table.name + "." + p.name);
        return assignList(row, property, *items);
    }
    auto coerced = coerceStoredValue(storedTypeOf(p.type), value, p.optional);
    if (!coerced)
        return fail(nullptr, RLMErrorInvalidArgument,
                    "the value " + value.description() + " does not fit " + table.name + "." + p.name);
    if (p.isPrimary) {
        // Writing the same key again is accepted and does nothing, so a caller may copy a whole
        // set of values onto a stored object. The row is loaded first because the comparison needs
        // its current key.
        if (load(row) && row.values[static_cast<std::size_t>(property)] == *coerced) return true;
        return fail(nullptr, RLMErrorInvalidArgument, "the primary key of a stored " + table.name + " cannot change");
    }
    NSErrorPtr e;
    if (!statements_->run("UPDATE " + table.quotedName + " SET " + quotedSQLName(p.name) + " = ? WHERE rowid = ?",
                          {*coerced, Value(row.rowid)}, &e))
        return writeFailed("changing " + table.name + "." + p.name + " failed", e);
    // A row whose values are out of date is left alone: the next load reads the new value together
    // with the others.
    if (row.loadedEpoch == epoch_) row.values[static_cast<std::size_t>(property)] = std::move(*coerced);
    // Only this column's tick rises, so queries that neither filter nor sort by it keep their
    // result. Their rows still show the new value, because the Row is shared.
    table.columnTicks[static_cast<std::size_t>(property)] = nextTick();
    return true;
}

// Removes a deleted record, or with no rowid all records of the table, from the lists of every
// class. Positions may be left with gaps, such as 0 and 2 after losing 1; that does no harm, as
// listRows only sorts by them.
bool Store::unlinkTarget(Table& target, std::optional<std::int64_t> rowid) {
    bool ok = true;
    for (auto& [name, table] : tables_) {
        for (auto& link : table->lists) {
            if (link.target != &target) continue;
            // The statement runs before ok is considered, so one failure does not keep the other
            // link tables from being handled.
            ok = (rowid ? statements_->run("DELETE FROM " + link.quotedTable + " WHERE target = ?", {Value(*rowid)})
                        : statements_->run("DELETE FROM " + link.quotedTable)) &&
                 ok;
            link.tick = nextTick();
        }
    }
    return ok;
}

bool Store::remove(Row& row) {
    Table& table = *row.table;
    if (!requireWrite("deleting a " + table.name)) return false;
    if (!row.valid) return fail(nullptr, RLMErrorInvalidArgument, "deleting an invalidated " + table.name);
    NSErrorPtr e;
    if (!statements_->run("DELETE FROM " + table.quotedName + " WHERE rowid = ?", {Value(row.rowid)}, &e))
        return writeFailed("deleting a " + table.name + " failed", e);
    // The links must go with the record. One added later with the same integer key gets the same
    // rowid and would otherwise inherit the old list.
    for (auto& link : table.lists) {
        if (!statements_->run("DELETE FROM " + link.quotedTable + " WHERE owner = ?", {Value(row.rowid)}, &e))
            return writeFailed("deleting the lists of a " + table.name + " failed", e);
        link.tick = nextTick();
    }
    if (!unlinkTarget(table, row.rowid)) return writeFailed("unlinking a " + table.name + " failed", nullptr);
    row.valid = false;
    // This removes just the plain pointer. The Row itself lives on for the objects that hold it,
    // which now find it invalid.
    table.rows.erase(row.rowid);
    table.rowsTick = nextTick();
    return true;
}

bool Store::removeAll(Table& table) {
    if (!requireWrite("deleting every " + table.name)) return false;
    NSErrorPtr e;
    if (!statements_->run("DELETE FROM " + table.quotedName, {}, &e))
        return writeFailed("deleting every " + table.name + " failed", e);
    for (auto& link : table.lists) {
        if (!statements_->run("DELETE FROM " + link.quotedTable, {}, &e))
            return writeFailed("deleting the lists of every " + table.name + " failed", e);
        link.tick = nextTick();
    }
    if (!unlinkTarget(table, std::nullopt)) return writeFailed("unlinking every " + table.name + " failed", nullptr);
    // Must come before the registry is cleared, which is the store's only way to reach the rows
    // that are still in use.
    for (auto& [rowid, row] : table.rows) row->valid = false;
    table.rows.clear();
    table.rowsTick = nextTick();
    return true;
}

// ---- Lists -----------------------------------------------------------------------------------

std::vector<std::shared_ptr<Row>> Store::listRows(Row& owner, int property) {
    std::vector<std::shared_ptr<Row>> out;
    // An invalid owner, a list without a target table and a failed read all give an empty list.
    if (!owner.valid) return out;
    Table& table = *owner.table;
    const auto& link = table.lists[static_cast<std::size_t>(table.listIndex[static_cast<std::size_t>(property)])];
    if (!link.target) return out;
    auto rows = statements_->rows("SELECT target FROM " + link.quotedTable + " WHERE owner = ? ORDER BY position",
                                  {Value(owner.rowid)});
    if (!rows) return out;
    // A record that appears twice in the list gives the same Row twice.
    for (const auto& r : *rows) out.push_back(rowFor(*link.target, r[0].integerValue()));
    return out;
}

bool Store::assignList(Row& owner, int property, const std::vector<std::shared_ptr<RLMObject>>& objects) {
    Table& table = *owner.table;
    const RLMProperty& p = table.schema->properties()[static_cast<std::size_t>(property)];
    if (!requireWrite("changing the list " + table.name + "." + p.name)) return false;
    if (!owner.valid) return fail(nullptr, RLMErrorInvalidArgument, "changing a list of an invalidated " + table.name);
    auto& link = table.lists[static_cast<std::size_t>(table.listIndex[static_cast<std::size_t>(property)])];
    std::vector<std::int64_t> targets;
    for (const auto& object : objects) {
        // The class name must match exactly, so an object of a subclass is refused as well.
        if (!object || object->objectSchema().className() != p.objectClassName)
            return fail(nullptr, RLMErrorInvalidArgument,
                        "the list " + table.name + "." + p.name + " holds only " + p.objectClassName);
        // Objects not yet stored are added on the way. This ends even when an object is in its own
        // list, because add() attaches the row before it assigns the lists.
        if (!object->row_ && !add(*object)) return false;
        if (object->row_->realm.get() != &owner_ || !object->row_->valid)
            return fail(nullptr, RLMErrorInvalidArgument, "a list takes only valid objects of its own database");
        targets.push_back(object->row_->rowid);
    }
    NSErrorPtr e;
    // The whole list is rewritten with positions from 0. For owner 3 and the targets 5, 9, 5 the
    // new entries are (3, 0, 5), (3, 1, 9) and (3, 2, 5). The links are touched only after every
    // object has passed the checks above.
    bool ok = statements_->run("DELETE FROM " + link.quotedTable + " WHERE owner = ?", {Value(owner.rowid)}, &e);
    const std::string insert = "INSERT INTO " + link.quotedTable + " (owner, position, target) VALUES (?, ?, ?)";
    for (std::size_t i = 0; ok && i < targets.size(); ++i)
        ok = statements_->run(insert, {Value(owner.rowid), Value(i), Value(targets[i])}, &e);
    link.tick = nextTick();
    if (!ok) return writeFailed("changing the list " + table.name + "." + p.name + " failed", e);
    return true;
}

// ---- Queries ---------------------------------------------------------------------------------

std::shared_ptr<Query> Store::failedQuery(Table* table, NSErrorPtr error) {
    // A query that cannot run is still an object, so callers need no null check: evaluate() gives
    // no rows for it, count() gives 0, and the reason is logged here once.
    auto query = std::make_shared<Query>();
    query->table = table;
    query->error = std::move(error);
    logProblem("RLMRealm: " + describeRealmError(query->error));
    return query;
}

std::shared_ptr<Query> Store::makeQuery(Table& table, std::shared_ptr<NSPredicate> predicate,
                                        std::vector<RLMSortDescriptor> sort, const Query* base) {
    // Only assembles the text, the parameters and the columns that the result depends on. The
    // statement is prepared when evaluate() first needs it.
    auto query = std::make_shared<Query>();
    query->table = &table;
    query->predicate = predicate;
    query->sort = sort;
    const RLMObjectSchema& schema = *table.schema;
    auto addDependency = [&](int i) {
        if (std::find(query->dependencies.begin(), query->dependencies.end(), i) == query->dependencies.end())
            query->dependencies.push_back(i);
    };
    // Compares the predicates by pointer, so only a re-sort of the very same query takes this way.
    // A base that failed has no filter to take over and is compiled again.
    if (predicate && base && base->table == &table && base->predicate == predicate && !base->error) {
        // Only the order changes: the compiled filter stays.
        query->where = base->where;
        query->parameters = base->parameters;
        for (const auto& key : predicate->referencedKeyPaths()) {
            int i = schema.indexOfProperty(key);
            if (i >= 0) addDependency(i);
        }
    } else if (predicate) {
        NSPredicateSQLOptions options;
        // Maps a key to a column only when it is a plain property of this class; unknown names and
        // lists get no column.
        options.columnForKey = [&schema](const std::string& key) -> std::optional<std::string> {
            const RLMProperty* p = schema.propertyNamed(key);
            if (!p || p->isList()) return std::nullopt;
            return quotedSQLName(key);
        };
        NSErrorPtr e;
        auto sql = predicate->sqlWhere(options, &e);
        if (!sql)
            return failedQuery(&table, makeError(RLMErrorInvalidArgument, "the query \"" +
                                                                              predicate->predicateFormat() + "\" on " +
                                                                              table.name + " cannot run: " +
                                                                              describeRealmError(e)));
        query->where = std::move(sql->where);
        query->parameters = std::move(sql->parameters);
        for (const auto& key : predicate->referencedKeyPaths()) {
            int i = schema.indexOfProperty(key);
            if (i >= 0) addDependency(i);
        }
    }
    for (const auto& d : sort) {
        int i = schema.indexOfProperty(d.keyPath);
        if (i < 0 || schema.properties()[static_cast<std::size_t>(i)].isList())
            return failedQuery(&table, makeError(RLMErrorInvalidArgument,
                                                 "cannot sort " + table.name + " by '" + d.keyPath + "'"));
        query->orderBy += quotedSQLName(d.keyPath) + (d.ascending ? " ASC, " : " DESC, ");
        addDependency(i);
    }
    // Completes the trailing comma and settles ties: sorting by firstLetter downwards gives
    // firstLetter DESC, rowid, so records with equal letters keep a fixed order from run to run.
    query->orderBy += "rowid";
    return query;
}

// The newest change that can affect the result. With a reset tick of 4, a rows tick of 9 and a
// dependent column at 12 the stamp is 12, and a change to some other column at 13 leaves it there.
std::uint64_t Store::stampOf(const Query& query) const {
    std::uint64_t stamp = std::max(resetTick_, query.table->rowsTick);
    for (int i : query.dependencies) stamp = std::max(stamp, query.table->columnTicks[static_cast<std::size_t>(i)]);
    return stamp;
}

// Runs the query only when its stamp has moved. The returned reference is to the query's own rows,
// so a later evaluation may replace what it shows.
const std::vector<std::shared_ptr<Row>>& Store::evaluate(Query& query) {
    if (query.error) {
        query.rows.clear();
        return query.rows;
    }
    const std::uint64_t stamp = stampOf(query);
    if (query.rowsStamp == stamp) return query.rows;
    Table& table = *query.table;
    std::vector<std::shared_ptr<Row>> rows;
    NSErrorPtr e;
    if (!query.select) {
        // Made on first use: most intermediate results (before a refinement or a sort) never run.
        const std::string sql = "SELECT rowid" + (table.columns.empty() ? std::string() : ", " + table.columnList) +
                                " FROM " + table.quotedName +
                                (query.where.empty() ? std::string() : " WHERE " + query.where) + " ORDER BY " +
                                query.orderBy;
        query.select = statements_->prepared(sql, &e);
    }
    auto st = StatementCache::bound(query.select, query.parameters, &e);
    if (!st) {
        logProblem("RLMRealm: a query on " + table.name + " failed: " + describeRealmError(e));
        query.rows.clear();
        return query.rows;
    }
    const auto& props = table.schema->properties();
    // Fetched once and passed to rowFor, which would otherwise lock the owner's weak pointer again
    // for each new row.
    const auto owner = realm();
    rows.reserve(query.rows.size());
    for (;;) {
        SQLiteStep step = st->step(&e);
        if (step == SQLiteStep::Error) {
            logProblem("RLMRealm: a query on " + table.name + " failed: " + describeRealmError(e));
            break;
        }
        if (step == SQLiteStep::Done) break;
        auto row = rowFor(table, st->columnInt64(0), &owner);
        row->valid = true;
        row->values.resize(props.size());
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const auto i = static_cast<std::size_t>(table.columns[c]);
            // Column 0 is the rowid, so the properties start one place later.
            row->values[i] = storedValueAt(*st, static_cast<int>(c) + 1, storedTypeOf(props[i].type));
        }
        // The row was read in full, so reading its properties needs no further select until the
        // epoch changes.
        row->loadedEpoch = epoch_;
        rows.push_back(std::move(row));
    }
    // The previous rows are let go only now, so a record found in both results keeps its Row and
    // the object attached to it.
    query.rows = std::move(rows);
    query.rowsStamp = stamp;
    return query.rows;
}

// Uses the rows if they are current and otherwise lets SQLite count, which avoids loading the
// records. That count has a stamp of its own, as it says nothing about whether the rows are fresh.
std::size_t Store::count(Query& query) {
    if (query.error) return 0;
    const std::uint64_t stamp = stampOf(query);
    if (query.rowsStamp == stamp) return query.rows.size();
    if (query.countStamp == stamp) return query.count;
    auto rows = statements_->rows("SELECT count(*) FROM " + query.table->quotedName +
                                      (query.where.empty() ? std::string() : " WHERE " + query.where),
                                  query.parameters);
    query.count = rows && !rows->empty() ? static_cast<std::size_t>((*rows)[0][0].integerValue()) : 0;
    query.countStamp = stamp;
    return query.count;
}

Value Store::aggregate(Query& query, std::string_view function, std::string_view property) {
    Table& table = *query.table;
    const RLMProperty* p = table.schema->propertyNamed(property);
    // Dates can be compared but not added up, so they are refused for sum and avg and allowed for
    // the other functions.
    const bool averaging = function == "sum" || function == "avg";
    if (!p || p->isList() || p->type == RLMPropertyType::String || p->type == RLMPropertyType::Data ||
        p->type == RLMPropertyType::Bool || (averaging && p->type == RLMPropertyType::Date)) {
        logProblem("RLMResults: " + std::string(function) + " of '" + std::string(property) +"' on " + table.name +
                   " is not a number");
        return Value();
    }
    if (query.error) return function == "sum" ? Value(std::int64_t{0}) : Value();
    auto rows = statements_->rows("SELECT " + std::string(function) + "(" + quotedSQLName(p->name) + ") FROM " +
                                      table.quotedName + (query.where.empty() ? std::string() : " WHERE " + query.where),
                                  query.parameters);
    Value result = rows && !rows->empty() ? (*rows)[0][0] : Value();
    if (function == "sum") {
        // SQL gives NULL for the sum of no rows. Here it becomes 0, as an integer or a
        // floating-point number to suit the property.
        if (result.isNothing()) return p->type == RLMPropertyType::Int ? Value(std::int64_t{0}) : Value(0.0);
        return p->type == RLMPropertyType::Int ? Value(result.integerValue()) : Value(result.doubleValue());
    }
    if (function == "avg") return result.isNothing() ? Value() : Value(result.doubleValue());
    // The other functions return one of the stored values, so it is turned back into the
    // property's own kind; a date comes out as a date.
    return storedValueFromColumn(storedTypeOf(p->type), result);
}

// ---- Migration support -------------------------------------------------------------------

std::vector<std::pair<ValueDictionary, std::int64_t>> Store::oldRows(std::string_view className) {
    std::vector<std::pair<ValueDictionary, std::int64_t>> out;
    // The name goes into the SQL text as a table name, where it cannot be passed as a bound
    // parameter, so it is checked first.
    if (!isValidSQLName(className)) return out;
    std::vector<std::pair<std::string, std::string>> before;
    // A class that is part of this open uses the columns recorded before the schema was updated.
    // For others, such as one the app no longer declares, the table is read as it stands.
    if (Table* t = table(className)) {
        before = t->columnsBeforeOpen;
    } else if (auto columns = tableColumns(*db_, className)) {
        for (const auto& c : *columns) before.emplace_back(c.name, c.declaredType);
    }
    auto now = tableColumns(*db_, className);
    if (!now || now->empty()) return out;
    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& c : before) {
        // prepareSchema adds columns but does not drop those that the class no longer declares, so
        // a migration can still read the values of a removed property here.
        if (std::any_of(now->begin(), now->end(), [&](const SQLColumnInfo& n) { return n.name == c.first; }))
            kept.push_back(c);
    }
    std::string sql = "SELECT rowid";
    for (const auto& c : kept) sql += ", " + quotedSQLName(c.first);
    sql += " FROM " + quotedSQLName(className) + " ORDER BY rowid";
    auto rows = statements_->rows(sql);
    if (!rows) return out;
    for (const auto& r : *rows) {
        ValueDictionary old;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            auto type = storedTypeForDeclaredSQL(kept[i].second);
            const Value& raw = r[i + 1];
            // Converted by the kind declared before this open. When that kind is not known the raw
            // value is passed on, with NULL as nothing.
            old.set(kept[i].first, type ? storedValueFromColumn(*type, raw) : (raw.isNull() ? Value() : raw));
        }
        out.emplace_back(std::move(old), r[0].integerValue());
    }
    return out;
}

bool Store::copyColumn(Table& table, std::string_view from, std::string_view to) {
    if (!requireWrite("renaming a property")) return false;
    const RLMProperty* p = table.schema->propertyNamed(to);
    // The source need only be a valid name, as it is normally an old column that the class no
    // longer declares. The destination must be a plain property of the class.
    if (!isValidSQLName(from) || !p || p->isList())
        return fail(nullptr, RLMErrorInvalidArgument, "cannot rename '" + std::string(from) + "' to '" +
                                                          std::string(to) + "' in " + table.name);
    NSErrorPtr e;
    if (!statements_->run("UPDATE " + table.quotedName + " SET " + quotedSQLName(to) + " = " + quotedSQLName(from), {},
                          &e))
        return writeFailed("renaming in " + table.name + " failed", e);
    // One statement changed the column in every row without touching the loaded values, so they
    // are all made stale, and the tick below does the same for the table's queries.
    epoch_++;
    table.rowsTick = nextTick();
    return true;
}

}  // namespace platform::objectdb
