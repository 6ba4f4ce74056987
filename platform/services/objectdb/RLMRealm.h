#pragma once
// An object database on one SQLite file: a table per stored class (RLMObjectSchema.h), the
// schema version in the file's user_version, write transactions, add-or-update by primary
// key, deletion, and live queries (RLMResults.h) by predicate format with bound arguments.
//
// A database belongs to the thread that opened it (the main thread in the app); opening the
// same file again on that thread while it is open gives the same object. Misuse (a write
// outside a transaction, a nested begin, an object of another database) is refused and
// logged; failures to open come back as an error, never as a crash.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"
#include "platform/services/objectdb/RLMArray.h"
#include "platform/services/objectdb/RLMObject.h"
#include "platform/services/objectdb/RLMRealmConfiguration.h"
#include "platform/services/objectdb/RLMResults.h"

class NSPredicate;
namespace platform::objectdb {
class Store;
}

inline constexpr const char* RLMErrorDomain = "io.realm";
enum : long {
    RLMErrorFail = 1,
    RLMErrorFileAccess = 2,
    RLMErrorSchemaMismatch = 10,
    // A query, key or value the database cannot take.
    RLMErrorInvalidArgument = 100,
    // A write outside a transaction, a nested begin, a commit with none open.
    RLMErrorNotInWriteTransaction = 101,
};

class RLMRealm : public NSObject {
public:
    // Opens (or creates) the database. A damaged file (SQLite cannot read it as a sound
    // database) is moved aside to "<path>.corrupt" and a fresh database made in its place
    // (SQLiteDatabase::openStore). nullptr and the error when the file cannot be opened, was
    // written with a higher schema version, or cannot be migrated.
    static std::shared_ptr<RLMRealm> realmWithConfiguration(const RLMRealmConfiguration& configuration,
                                                            NSErrorPtr* error = nullptr);
    static std::shared_ptr<RLMRealm> defaultRealm(NSErrorPtr* error = nullptr);

    ~RLMRealm() override;

    const RLMRealmConfiguration& configuration() const;
    // The file's path (the in-memory identifier for an in-memory database).
    std::string path() const;
    std::uint64_t schemaVersion() const;
    // The stored classes' schemas, by class name.
    const RLMObjectSchema* schemaForClassName(std::string_view className) const;

    // ---- Transactions ----
    // False (logged) when one is already open or the database is busy.
    bool beginWriteTransaction();
    // False and the error when none is open or the commit fails (everything is then rolled
    // back).
    bool commitWriteTransaction(NSErrorPtr* error = nullptr);
    // Rolls back: objects added in the transaction are invalidated, managed objects read
    // afterwards show the stored values again.
    void cancelWriteTransaction();
    bool inWriteTransaction() const;
    // Runs the block in a write transaction and commits it (unless the block cancelled it).
    bool transactionWithBlock(const std::function<void()>& block, NSErrorPtr* error = nullptr);

    // ---- Writing (inside a write transaction) ----
    // Adds an unmanaged object (and the unmanaged objects of its lists); for a class with a
    // primary key an existing row with the same key is updated instead, and the object then
    // stands for that row. An object already in this database is left alone.
    bool addObject(const std::shared_ptr<RLMObject>& object);
    bool addOrUpdateObject(const std::shared_ptr<RLMObject>& object) { return addObject(object); }
    template <class T>
    bool addObjects(const std::vector<std::shared_ptr<T>>& objects) {
        bool ok = true;
        for (const auto& object : objects) ok = addObject(object) && ok;
        return ok;
    }
    template <class T>
    bool addOrUpdateObjects(const std::vector<std::shared_ptr<T>>& objects) {
        return addObjects(objects);
    }
    // Creates an object from a dictionary of property values (other properties take their
    // defaults); for a class with a primary key, an existing object with the dictionary's key
    // changes only the properties the dictionary names. Returns the managed object, or
    // nullptr (logged) for an unknown class or a value that does not fit.
    std::shared_ptr<RLMObject> createOrUpdateObject(std::string_view className, const ValueDictionary& value);
    // The same from an object's stored properties (all of them).
    std::shared_ptr<RLMObject> createOrUpdateObject(std::string_view className, const std::shared_ptr<RLMObject>& value);

    bool deleteObject(const std::shared_ptr<RLMObject>& object);
    template <class T>
    bool deleteObjects(const std::vector<std::shared_ptr<T>>& objects) {
        bool ok = true;
        for (const auto& object : objects) ok = deleteObject(object) && ok;
        return ok;
    }
    bool deleteObjects(const RLMResults& results);
    bool deleteObjects(const RLMArray& list);
    bool deleteAllObjectsOfClass(std::string_view className);
    // Every object of every class.
    bool deleteAllObjects();

    // ---- Reading ----
    std::shared_ptr<RLMResults> allObjects(std::string_view className);
    template <class... Args>
    std::shared_ptr<RLMResults> objectsWhere(std::string_view className, std::string_view format, Args&&... args) {
        return objectsWhereArgumentArray(className, format, ValueArray{Value(std::forward<Args>(args))...});
    }
    std::shared_ptr<RLMResults> objectsWhereArgumentArray(std::string_view className, std::string_view format,
                                                          const ValueArray& arguments);
    std::shared_ptr<RLMResults> objectsWithPredicate(std::string_view className,
                                                     const std::shared_ptr<NSPredicate>& predicate);
    // nullptr when the class has no primary key or no object has this key.
    std::shared_ptr<RLMObject> objectForPrimaryKey(std::string_view className, const Value& key);

    // The same by stored class type (T declared with RLM_OBJECT).
    template <class T>
    std::shared_ptr<RLMResults> allObjects() {
        return allObjects(T::storedClassName());
    }
    template <class T, class... Args>
    std::shared_ptr<RLMResults> objectsWhere(std::string_view format, Args&&... args) {
        return objectsWhere(T::storedClassName(), format, std::forward<Args>(args)...);
    }
    template <class T>
    std::shared_ptr<T> objectForPrimaryKey(const Value& key) {
        return std::dynamic_pointer_cast<T>(objectForPrimaryKey(T::storedClassName(), key));
    }
    template <class T>
    std::shared_ptr<T> createOrUpdateObject(const ValueDictionary& value) {
        return std::dynamic_pointer_cast<T>(createOrUpdateObject(T::storedClassName(), value));
    }

    platform::objectdb::Store& store() const { return *store_; }

private:
    friend class platform::objectdb::Store;
    RLMRealm();
    std::unique_ptr<platform::objectdb::Store> store_;
};

using RLMRealmPtr = std::shared_ptr<RLMRealm>;
