/*
 * Guards the opening of a single store per coordinator. addPersistentStoreWithType checks the
 * request, lets SQLStore::open do the work on the file, and then keeps both the engine and a
 * descriptive NSPersistentStore. That descriptor doubles as the sign that a store is present,
 * which refuses a second add and decides what persistentStores returns.
 */
#include "platform/services/managedstore/NSPersistentStoreCoordinator.h"

#include "platform/services/managedstore/NSManagedObjectModel.h"
#include "platform/services/managedstore/SQLStore.h"

NSPersistentStoreCoordinator::NSPersistentStoreCoordinator(std::shared_ptr<NSManagedObjectModel> model)
    : model_(std::move(model)) {}

// Defined here, where SQLStore is a complete type, because the unique_ptr member needs that to
// delete it.
NSPersistentStoreCoordinator::~NSPersistentStoreCoordinator() = default;

std::shared_ptr<NSPersistentStore> NSPersistentStoreCoordinator::addPersistentStoreWithType(
    std::string_view type, std::string_view /*configuration*/, std::string_view path, const ValueDictionary& options,
    NSErrorPtr* error) {
    auto fail = [&](long code, const std::string& message) {
        if (error) *error = NSError::errorWithDomain(NSCocoaErrorDomain, code, message);
        return std::shared_ptr<NSPersistentStore>();
    };
    if (!model_) return fail(NSPersistentStoreOpenError, "No model for the store");
    if (store_) return fail(NSPersistentStoreOpenError, "The coordinator already has its store");
    const bool inMemory = type == NSInMemoryStoreType;
    if (!inMemory && type != NSSQLiteStoreType)
        return fail(NSPersistentStoreInvalidTypeError, "Unknown store type \"" + std::string(type) + "\"");
    std::string file(path);
    if (file.rfind("file://", 0) == 0) file.erase(0, 7);
    if (!inMemory && file.empty()) return fail(NSPersistentStoreOpenError, "No file for the store");
    // Lightweight migration needs both switches, as in the original.
    const bool migrate = options[NSMigratePersistentStoresAutomaticallyOption].boolValue() &&
                         options[NSInferMappingModelAutomaticallyOption].boolValue();
    auto sql = platform::managedstore::SQLStore::open(*model_, inMemory ? ":memory:" : file, migrate, error);
    // SQLStore::open has already filled in the error.
    if (!sql) return nullptr;
    // Both members are set only after the open succeeded, so a refused call leaves the coordinator
    // empty and can be repeated with other arguments.
    sql_ = std::move(sql);
    store_ = std::make_shared<NSPersistentStore>(std::string(type), inMemory ? std::string() : file, options);
    return store_;
}

std::vector<std::shared_ptr<NSPersistentStore>> NSPersistentStoreCoordinator::persistentStores() const {
    if (!store_) return {};
    return {store_};
}
