#pragma once
// The SQLite side of a persistent store coordinator (not for the app): a table per entity, a
// column per attribute, the row id as the object's id. Values are always bound; the entity
// and attribute names reach SQL text only after they passed isValidSQLName.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/values/Value.h"
#include "platform/services/sqlstore/SQLTable.h"

class NSEntityDescription;
class NSManagedObjectModel;
enum NSAttributeType : unsigned long;

namespace platform {
class SQLiteDatabase;
}

namespace platform::managedstore {

StoredType storedTypeOf(NSAttributeType type);

struct FetchedRow {
    std::int64_t rowid = 0;
    std::vector<Value> values;  // by attribute index
};

struct StoreFetch {
    const NSEntityDescription* entity = nullptr;
    std::string where;  // "" for every row
    std::vector<Value> parameters;
    std::string orderBy;  // "" or "a ASC, b DESC, "
    std::vector<std::int64_t> excluded;
    std::optional<std::vector<std::int64_t>> only;  // these rows alone
    std::int64_t limit = -1;
};

struct StoreWrite {
    const NSEntityDescription* entity = nullptr;
    std::int64_t rowid = 0;  // given for updates and deletes, set for inserts
    std::vector<Value> values;
    std::vector<int> changed;  // for updates: the attributes written
};

class SQLStore {
public:
    // Opens the file against the model (":memory:" for an in-memory store). With migrate,
    // missing tables and columns are added with their defaults; otherwise any difference is
    // an error. Errors are of NSCocoaErrorDomain.
    static std::unique_ptr<SQLStore> open(const NSManagedObjectModel& model, const std::string& path, bool migrate,
                                          NSErrorPtr* error);
    ~SQLStore();

    // Takes the connection over when the main thread uses a store added on another one, or
    // (forQueue) when the serial queue of a private context moved to another thread.
    bool claim(bool forQueue, NSErrorPtr* error);

    std::optional<std::vector<FetchedRow>> fetch(const StoreFetch& fetch, NSErrorPtr* error);
    std::optional<std::size_t> count(const StoreFetch& fetch, NSErrorPtr* error);
    // Deletes, inserts (setting their row ids) and updates in one transaction.
    bool save(const std::vector<StoreWrite>& deletes, std::vector<StoreWrite>& inserts,
              const std::vector<StoreWrite>& updates, NSErrorPtr* error);

    // Inserts the rows (values by attribute index) in one transaction, one statement for all.
    // synced: once it returns true the rows, and every commit before them, survive a power cut
    // (with no rows, the earlier commits alone).
    bool insertRows(const NSEntityDescription& entity, const std::vector<std::vector<Value>>& rows, NSErrorPtr* error,
                    bool synced = false);
    // Sets the attributes (by index) on every row the fetch's filter matches, in one statement;
    // how many rows changed.
    std::optional<std::size_t> updateRows(const StoreFetch& fetch, const std::vector<std::pair<int, Value>>& values,
                                          NSErrorPtr* error);
    // Deletes the rows the fetch's filter matches, in one statement: every one (limit -1), or the
    // first `limit` in its order (any, without one). How many went.
    std::optional<std::size_t> deleteRows(const StoreFetch& fetch, NSErrorPtr* error);

private:
    SQLStore() = default;
    std::string whereClause(const StoreFetch& fetch, std::vector<Value>& parameters) const;
    // Runs an UPDATE or DELETE; how many rows it changed.
    std::optional<std::size_t> changeRows(const std::string& sql, const std::vector<Value>& parameters, NSErrorPtr* error);

    std::shared_ptr<SQLiteDatabase> db_;
    std::unique_ptr<StatementCache> statements_;
    std::thread::id owner_;
};

}  // namespace platform::managedstore
