#pragma once
// Connects a model to its store: one SQLite file (or an in-memory database) with a table
// per entity and a column per attribute. Adding the store checks the file against the model;
// with automatic migration and inferred mapping switched on, a lightweight migration adds
// new entities and attributes (filled with their defaults); any other difference is an error.
//
// The store belongs to one thread at a time: the thread that added it, until a main-queue
// context uses it from the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/values/Value.h"

class NSEntityDescription;
class NSManagedObjectModel;
namespace platform::managedstore {
class SQLStore;
}

inline constexpr const char* NSSQLiteStoreType = "SQLite";
inline constexpr const char* NSInMemoryStoreType = "InMemory";
inline constexpr const char* NSMigratePersistentStoresAutomaticallyOption =
    "NSMigratePersistentStoresAutomaticallyOption";
inline constexpr const char* NSInferMappingModelAutomaticallyOption = "NSInferMappingModelAutomaticallyOption";

// Error codes of NSCocoaErrorDomain the store reports (and NSFileReadCorruptFileError of FileIO.h).
enum : long {
    NSValidationMissingMandatoryPropertyError = 1570,
    NSPersistentStoreInvalidTypeError = 134000,
    NSPersistentStoreSaveError = 134030,
    NSPersistentStoreOpenError = 134080,
    NSPersistentStoreIncompatibleVersionHashError = 134100,
    NSMigrationMissingMappingModelError = 134140,
};

// Errors of the layer itself (no store, no such entity or key).
inline constexpr const char* ManagedStoreErrorDomain = "ManagedStoreErrorDomain";
enum : long {
    ManagedStoreNoStoreError = 1,
    ManagedStoreUnknownEntityError = 2,
    ManagedStoreInvalidFetchError = 3,
};

class NSPersistentStore : public NSObject {
public:
    NSPersistentStore(std::string type, std::string path, ValueDictionary options)
        : type_(std::move(type)), path_(std::move(path)), options_(std::move(options)) {}
    const std::string& type() const { return type_; }
    const std::string& path() const { return path_; }
    const ValueDictionary& options() const { return options_; }

private:
    std::string type_;
    std::string path_;
    ValueDictionary options_;
};

class NSPersistentStoreCoordinator : public NSObject {
public:
    explicit NSPersistentStoreCoordinator(std::shared_ptr<NSManagedObjectModel> model);
    ~NSPersistentStoreCoordinator() override;

    const std::shared_ptr<NSManagedObjectModel>& managedObjectModel() const { return model_; }

    // Opens (or creates) the store file at the path (a "file://" address is taken as its
    // path; ignored for the in-memory type). A damaged file (SQLite cannot read it as a sound
    // database) is moved aside to "<path>.corrupt" and a fresh store made in its place
    // (SQLiteDatabase::openStore). nullptr and the error when the type is unknown, the file
    // cannot be opened or is no store of this kind, a store is already added, or the file does
    // not fit the model and cannot be migrated.
    std::shared_ptr<NSPersistentStore> addPersistentStoreWithType(std::string_view type, std::string_view configuration,
                                                                  std::string_view path, const ValueDictionary& options,
                                                                  NSErrorPtr* error = nullptr);
    std::vector<std::shared_ptr<NSPersistentStore>> persistentStores() const;

    // The store engine (nullptr before a store is added).
    platform::managedstore::SQLStore* sqlStore() const { return sql_.get(); }

private:
    std::shared_ptr<NSManagedObjectModel> model_;
    std::shared_ptr<NSPersistentStore> store_;
    std::unique_ptr<platform::managedstore::SQLStore> sql_;
};
