/*
 * Gives callers one database object and passes the real work to its Store, which holds the
 * transaction state, the tables and the SQL statements. Calls that take a class name first look up
 * its table, and an unknown name ends there with nullptr, false or results that carry an error.
 * Writes need an open transaction, which the caller begins and commits or leaves to
 * transactionWithBlock. Deletions also check that the object or results came from this very
 * database.
 */
#include "platform/services/objectdb/RLMRealm.h"

#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/text/NSPredicate.h"
#include "platform/services/objectdb/ObjectStore.h"

using platform::objectdb::Row;
using platform::objectdb::Store;
using platform::objectdb::Table;

// The constructor and destructor are defined here because the header only forward-declares Store,
// and unique_ptr needs the full type to destroy it.
RLMRealm::RLMRealm() = default;

RLMRealm::~RLMRealm() {
    // The constructor leaves store_ empty, so an object that never received a store must get past
    // this test as well.
    if (store_ && store_->inWrite()) {
        platform::logProblem("RLMRealm: closed with a write transaction open; it is rolled back");
        store_->cancel();
    }
}

std::shared_ptr<RLMRealm> RLMRealm::realmWithConfiguration(const RLMRealmConfiguration& configuration,
                                                           NSErrorPtr* error) {
    return Store::open(configuration, error);
}

std::shared_ptr<RLMRealm> RLMRealm::defaultRealm(NSErrorPtr* error) {
    return realmWithConfiguration(RLMRealmConfiguration::defaultConfiguration(), error);
}

const RLMRealmConfiguration& RLMRealm::configuration() const {
    return store_->configuration();
}

std::string RLMRealm::path() const {
    const auto& c = store_->configuration();
    // A non-empty in-memory identifier takes precedence, even if the configuration also has a
    // path.
    return c.inMemoryIdentifier.empty() ? c.path : c.inMemoryIdentifier;
}

std::uint64_t RLMRealm::schemaVersion() const {
    return store_->configuration().schemaVersion;
}

const RLMObjectSchema* RLMRealm::schemaForClassName(std::string_view className) const {
    // Looks among this database's own tables, so a class that is registered but not stored here
    // gives nullptr.
    Table* table = store_->table(className);
    return table ? table->schema : nullptr;
}

bool RLMRealm::beginWriteTransaction() {
    // No error is passed on, so the caller learns of a failure only from the result;
    // transactionWithBlock does hand over its error.
    return store_->begin(nullptr);
}

bool RLMRealm::commitWriteTransaction(NSErrorPtr* error) {
    return store_->commit(error);
}

void RLMRealm::cancelWriteTransaction() {
    store_->cancel();
}

bool RLMRealm::inWriteTransaction() const {
    return store_->inWrite();
}

bool RLMRealm::transactionWithBlock(const std::function<void()>& block, NSErrorPtr* error) {
    if (!store_->begin(error)) return false;
    if (block) block();
    // A commit inside the block also ends the transaction. Committing again with none open would
    // report a failure.
    if (!store_->inWrite()) return true;  // the block cancelled it
    return store_->commit(error);
}

bool RLMRealm::addObject(const std::shared_ptr<RLMObject>& object) {
    if (!object) {
        platform::logProblem("RLMRealm: adding nil");
        return false;
    }
    return store_->add(*object);
}

namespace {

// For callers that can only return nullptr or false, so the log is where the unknown name shows
// up. allObjects does its own lookup because it can put the error in its results.
Table* storedTable(const Store& store, std::string_view className) {
    Table* table = store.table(className);
    if (!table) platform::logProblem("RLMRealm: no stored class named " + std::string(className));
    return table;
}

}  // namespace

std::shared_ptr<RLMObject> RLMRealm::createOrUpdateObject(std::string_view className, const ValueDictionary& value) {
    Table* table = storedTable(*store_, className);
    return table ? store_->createOrUpdate(*table, value) : nullptr;
}

// Turns the object into a dictionary and then follows the same path as the dictionary form. The
// object may be of another class: its values are matched to the table's properties by name. A nil
// object gives nullptr.
std::shared_ptr<RLMObject> RLMRealm::createOrUpdateObject(std::string_view className,
                                                          const std::shared_ptr<RLMObject>& value) {
    Table* table = storedTable(*store_, className);
    if (!table || !value) return nullptr;
    ValueDictionary properties;
    const RLMObjectSchema& from = value->objectSchema();
    for (const auto& p : table->schema->properties()) {
        // If the object has a and b while the table has b and c, only b is passed on; c is not
        // named in the dictionary, so an existing row keeps its value.
        if (from.indexOfProperty(p.name) < 0) continue;
        Value v;
        if (p.isList()) {
            auto list = value->list(p.name);
            ValueArray items;
            // A missing list becomes an empty array, so the property is still passed on.
            if (list) {
                for (const auto& item : list->objects()) items.push_back(Value(item));
            }
            v = Value(std::move(items));
        } else {
            v = value->value(p.name);
        }
        // A nil value goes in as an explicit null, so the property is named in the dictionary
        // instead of being left out like one the source class lacks.
        properties.set(p.name, v.isNil() ? Value::null() : std::move(v));
    }
    return store_->createOrUpdate(*table, properties);
}

bool RLMRealm::deleteObject(const std::shared_ptr<RLMObject>& object) {
    // A nil object and an unmanaged one both end up without a row and are refused with the same
    // message.
    Row* row = object ? Store::rowOf(*object) : nullptr;
    if (!row) {
        platform::logProblem("RLMRealm: only a stored object can be deleted");
        return false;
    }
    if (row->realm.get() != this) {
        platform::logProblem("RLMRealm: an object of another database cannot be deleted here");
        return false;
    }
    return store_->remove(*row);
}

bool RLMRealm::deleteObjects(const RLMResults& results) {
    if (results.realm().get() != this) {
        platform::logProblem("RLMRealm: results of another database cannot be deleted here");
        return false;
    }
    // Asked before looking at the rows, so that even results with nothing in them are refused
    // outside a transaction.
    if (!store_->requireWrite("deleting results")) return false;
    // Results whose query has no table have nothing to delete, which counts as success.
    if (!results.query()->table) return true;
    // A copy: every deletion changes what the results hold.
    const auto rows = store_->evaluate(*results.query());
    bool ok = true;
    for (const auto& row : rows) {
        // A row that is no longer valid when its turn comes is skipped and is not a failure.
        // remove stands before ok so that it still runs after an earlier failure: if the second of
        // three rows fails, the third is removed and the result is false.
        if (row->valid) ok = store_->remove(*row) && ok;
    }
    return ok;
}

bool RLMRealm::deleteObjects(const RLMArray& list) {
    // Deletes the stored objects the list holds, rather than just taking them out of the list.
    return deleteObjects(list.objects());
}

bool RLMRealm::deleteAllObjectsOfClass(std::string_view className) {
    Table* table = storedTable(*store_, className);
    return table && store_->removeAll(*table);
}

bool RLMRealm::deleteAllObjects() {
    // One check up front gives a single refusal for the whole call instead of one for each table.
    if (!store_->requireWrite("deleting every object")) return false;
    bool ok = true;
    for (Table* table : store_->allTables()) ok = store_->removeAll(*table) && ok;
    return ok;
}

// Does not return nullptr for an unknown class: the results then carry the error, and the caller
// can go on filtering them.
std::shared_ptr<RLMResults> RLMRealm::allObjects(std::string_view className) {
    auto self = this->self<RLMRealm>();
    Table* table = store_->table(className);
    if (!table)
        return std::make_shared<RLMResults>(
            self, store_->failedQuery(nullptr, NSError::errorWithDomain(RLMErrorDomain, RLMErrorInvalidArgument,
                                                                        "no stored class named " +
                                                                            std::string(className))));
    return std::make_shared<RLMResults>(self, store_->makeQuery(*table, nullptr, {}));
}

std::shared_ptr<RLMResults> RLMRealm::objectsWhereArgumentArray(std::string_view className, std::string_view format,
                                                                const ValueArray& arguments) {
    // Needs no null test, because allObjects returns a results object on both of its paths.
    return allObjects(className)->objectsWhereArgumentArray(format, arguments);
}

std::shared_ptr<RLMResults> RLMRealm::objectsWithPredicate(std::string_view className,
                                                           const std::shared_ptr<NSPredicate>& predicate) {
    return allObjects(className)->objectsWithPredicate(predicate);
}

std::shared_ptr<RLMObject> RLMRealm::objectForPrimaryKey(std::string_view className, const Value& key) {
    Table* table = storedTable(*store_, className);
    if (!table) return nullptr;
    const RLMProperty* p = table->schema->primaryKeyProperty();
    if (!p) {
        platform::logProblem("RLMRealm: " + table->name + " has no primary key");
        return nullptr;
    }
    // Brings the key to the column's stored type before comparing. The false treats it as a
    // required value, and a key that does not fit gives nullptr without running a query.
    auto coerced = platform::coerceStoredValue(platform::objectdb::storedTypeOf(p->type), key, false);
    if (!coerced) return nullptr;
    // Names cannot be bound in SQL, so they are quoted into the text, while the key is bound to
    // the question mark.
    auto rows = store_->statements().rows("SELECT rowid FROM " + table->quotedName + " WHERE " +
                                              platform::quotedSQLName(p->name) + " = ?",
                                          {*coerced});
    // A failed statement and a key that no row has look the same to the caller.
    if (!rows || rows->empty()) return nullptr;
    // The single selected column is the rowid. If the key "a" is stored in row 7, the cell [0][0]
    // holds 7, and the store turns that into its row and then the managed object.
    return store_->objectFor(store_->rowFor(*table, (*rows)[0][0].integerValue()));
}
