#pragma once
// The engine under RLMRealm (not for the app): tables, rows, live queries and the SQL they
// run. One Store per open database; everything here runs on the database's thread.
//
// Rows are unique per (table, row id) while anyone holds them, so every object standing for
// a row shares its cached values, and a deletion reaches them all. Changes are counted with
// one increasing tick: a table remembers the tick of its last added/deleted row and of each
// property's last change, so a query knows whether its cached rows are still current.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/values/Value.h"
#include "platform/services/objectdb/RLMRealm.h"
#include "platform/services/sqlstore/SQLTable.h"
#include "platform/services/sqlstore/StoredValue.h"

namespace platform {
class SQLiteDatabase;
class SQLiteStatement;
}

namespace platform::objectdb {

StoredType storedTypeOf(RLMPropertyType type);

struct Table;

struct Row : std::enable_shared_from_this<Row> {
    Row(std::shared_ptr<RLMRealm> realm, Table* table, std::int64_t rowid);
    ~Row();
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;

    std::shared_ptr<RLMRealm> realm;
    Table* table;
    std::int64_t rowid;
    bool valid = true;
    std::uint64_t loadedEpoch = 0;  // the store's epoch the values were read in; 0: not read
    std::vector<Value> values;      // by property index; lists stay nil
    std::weak_ptr<RLMObject> accessor;
};

struct ListLink {
    int property = -1;
    std::string quotedTable;  // "Owner.property": (owner, position, target)
    Table* target = nullptr;
    std::uint64_t tick = 0;
};

struct Table {
    const RLMObjectSchema* schema = nullptr;
    std::string name;
    std::string quotedName;
    std::vector<int> columns;  // property indices kept in columns, in order
    std::string columnList;    // their quoted names, comma separated
    std::vector<int> listIndex;  // by property index: index into lists, or -1
    std::vector<ListLink> lists;
    std::unordered_map<std::int64_t, Row*> rows;
    std::uint64_t rowsTick = 0;
    std::vector<std::uint64_t> columnTicks;  // by property index
    // Columns (name, declared type) the table had before this open, for migrations.
    std::vector<std::pair<std::string, std::string>> columnsBeforeOpen;
    std::string selectRowSQL;
    std::string upsertSQL;
    // Kept prepared (valid while the store's statement cache is).
    SQLiteStatement* selectRow = nullptr;
    SQLiteStatement* upsert = nullptr;
};

struct Query {
    Table* table = nullptr;
    std::shared_ptr<NSPredicate> predicate;
    std::vector<RLMSortDescriptor> sort;
    NSErrorPtr error;
    // Compiled.
    std::string where;  // "" for every row
    std::vector<Value> parameters;
    std::string orderBy;
    std::vector<int> dependencies;  // properties filtered or sorted on
    SQLiteStatement* select = nullptr;
    // Cache (stamp 0: not yet run).
    std::uint64_t rowsStamp = 0;
    std::vector<std::shared_ptr<Row>> rows;
    std::uint64_t countStamp = 0;
    std::size_t count = 0;
};

class Store {
public:
    static std::shared_ptr<RLMRealm> open(const RLMRealmConfiguration& configuration, NSErrorPtr* error);

    explicit Store(RLMRealm& owner) : owner_(owner) {}
    ~Store();

    const RLMRealmConfiguration& configuration() const { return configuration_; }
    static Row* rowOf(const RLMObject& object) { return object.row_.get(); }
    std::vector<Table*> allTables() const;
    std::string key() const { return key_; }
    Table* table(std::string_view className) const;
    // The table of an object's class (by its schema, then by name).
    Table* tableFor(const RLMObjectSchema& schema);

    // Transactions.
    bool inWrite() const { return inWrite_; }
    bool begin(NSErrorPtr* error);
    bool commit(NSErrorPtr* error);
    void cancel();
    // False (logged) outside a write transaction.
    bool requireWrite(std::string_view operation, NSErrorPtr* error = nullptr) const;

    // Rows and their objects.
    // realm: the owner, when the caller holds it already (saves a lookup per row).
    std::shared_ptr<Row> rowFor(Table& table, std::int64_t rowid, const std::shared_ptr<RLMRealm>* realm = nullptr);
    std::shared_ptr<RLMObject> objectFor(const std::shared_ptr<Row>& row);
    // Reads the row when its values are not current; false when it is gone (then invalid).
    bool load(Row& row);
    void attach(RLMObject& object, const std::shared_ptr<Row>& row);

    // Writes (inside a write transaction; each false and logged on failure).
    bool add(RLMObject& object);
    std::shared_ptr<RLMObject> createOrUpdate(Table& table, const ValueDictionary& value);
    bool setProperty(Row& row, int property, const Value& value);
    bool remove(Row& row);
    bool removeAll(Table& table);

    // Lists.
    std::vector<std::shared_ptr<Row>> listRows(Row& owner, int property);
    bool assignList(Row& owner, int property, const std::vector<std::shared_ptr<RLMObject>>& objects);

    // Queries.
    // base: a query with the same predicate whose compiled filter can be reused.
    std::shared_ptr<Query> makeQuery(Table& table, std::shared_ptr<NSPredicate> predicate,
                                     std::vector<RLMSortDescriptor> sort, const Query* base = nullptr);
    // A query that fails with the error (always empty).
    std::shared_ptr<Query> failedQuery(Table* table, NSErrorPtr error);
    const std::vector<std::shared_ptr<Row>>& evaluate(Query& query);
    std::size_t count(Query& query);
    Value aggregate(Query& query, std::string_view function, std::string_view property);

    // Migration support.
    std::vector<std::pair<ValueDictionary, std::int64_t>> oldRows(std::string_view className);
    bool copyColumn(Table& table, std::string_view from, std::string_view to);

    StatementCache& statements() { return *statements_; }
    RLMRealm& owner() const { return owner_; }

private:
    std::shared_ptr<RLMRealm> realm() const;
    std::uint64_t nextTick() { return ++tick_; }
    std::uint64_t stampOf(const Query& query) const;
    bool prepareSchema(const std::vector<const RLMObjectSchema*>& schemas, bool& isNew, std::uint64_t& storedVersion,
                       NSErrorPtr* error);
    void buildTables(const std::vector<const RLMObjectSchema*>& schemas);
    bool runMigration(std::uint64_t storedVersion, NSErrorPtr* error);
    void revalidateRows();
    bool fail(NSErrorPtr* error, long code, const std::string& message) const;
    // A statement of the open write transaction failed: logged, and the transaction can no
    // longer be committed (later writes in it fail too).
    bool writeFailed(const std::string& message, const NSErrorPtr& cause);
    bool writeRow(Table& table, const std::vector<Value>& values, std::int64_t& rowid, NSErrorPtr* error);
    bool unlinkTarget(Table& target, std::optional<std::int64_t> rowid);

    RLMRealm& owner_;
    RLMRealmConfiguration configuration_;
    std::string key_;
    std::shared_ptr<SQLiteDatabase> db_;
    std::unique_ptr<StatementCache> statements_;
    std::unordered_map<std::string, std::unique_ptr<Table>> tables_;
    std::unordered_map<const RLMObjectSchema*, Table*> tablesBySchema_;
    std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> columnsBeforeOpen_;
    // Ticks start at 1, so a query's stamp is never 0, the stamp of "never ran".
    std::uint64_t tick_ = 1;
    std::uint64_t resetTick_ = 1;
    std::uint64_t epoch_ = 1;
    bool inWrite_ = false;
    NSErrorPtr writeFailure_;  // the first failed write of the open transaction
};

}  // namespace platform::objectdb
