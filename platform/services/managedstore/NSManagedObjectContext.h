#pragma once
// A scratch pad of managed objects over a store. Fetches read the store and, by default,
// the context's own unsaved changes (inserted and changed objects that match, not deleted
// ones); save writes every change in one SQLite transaction.
//
// A main-queue (or confinement) context works on the main queue: performBlock runs the block
// there later, in call order; performBlockAndWait runs it there now. A private-queue context
// has a serial queue of its own (a worker thread in the app) and works there the same way;
// give it a coordinator of its own (its own connection to the store file), which then follows
// the context's queue from thread to thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class DispatchQueue;
class NSEntityDescription;
class NSFetchRequest;
class NSManagedObject;
class NSPersistentStoreCoordinator;

enum NSManagedObjectContextConcurrencyType : unsigned long {
    NSConfinementConcurrencyType = 0,
    NSPrivateQueueConcurrencyType = 1,
    NSMainQueueConcurrencyType = 2,
};

class NSManagedObjectContext : public NSObject {
public:
    explicit NSManagedObjectContext(NSManagedObjectContextConcurrencyType type = NSMainQueueConcurrencyType);
    ~NSManagedObjectContext() override;

    NSManagedObjectContextConcurrencyType concurrencyType() const { return type_; }
    const std::shared_ptr<NSPersistentStoreCoordinator>& persistentStoreCoordinator() const { return coordinator_; }
    void setPersistentStoreCoordinator(std::shared_ptr<NSPersistentStoreCoordinator> coordinator);

    void performBlock(std::function<void()> block);
    void performBlockAndWait(const std::function<void()>& block);

    // The matching objects; nullopt and the error when the entity, a key or the predicate is
    // unknown or bad, there is no store, or reading fails. No match is an empty array.
    std::optional<std::vector<std::shared_ptr<NSManagedObject>>> executeFetchRequest(const NSFetchRequest& request,
                                                                                     NSErrorPtr* error = nullptr);
    std::optional<std::size_t> countForFetchRequest(const NSFetchRequest& request, NSErrorPtr* error = nullptr);

    // Straight to the store, past the context (as a batch insert or update request goes), each
    // in one transaction: no objects are made, and objects the context holds take the store's
    // values at their next fetch unless they have changes of their own. How many rows, or
    // nullopt and the error, with nothing done, for an unknown entity or key, a value that does
    // not fit, a required value missing, no store, or a store that refuses.
    //
    // One row per dictionary: attribute values by name, the others take their defaults. A
    // commit survives the process's end at once, and a power cut once the store's log is
    // synced (at its next checkpoint); synced syncs it with this commit, so that then the rows
    // and every commit before them survive a power cut (with no rows, the earlier commits).
    std::optional<std::size_t> executeBatchInsert(const std::string& entityName, const std::vector<ValueDictionary>& objects,
                                                  NSErrorPtr* error = nullptr, bool synced = false);
    // The values set on every stored row the request's predicate matches (its sort, limit and
    // the context's unsaved changes play no part).
    std::optional<std::size_t> executeBatchUpdate(const NSFetchRequest& request, const ValueDictionary& propertiesToUpdate,
                                                  NSErrorPtr* error = nullptr);
    // Deletes the stored rows the request's predicate matches, in one transaction: every one, or
    // with a fetch limit the first that many in the request's sort (any, without one), so that a
    // long delete goes in bounded steps. Its offset and the context's unsaved changes play no
    // part. The objects this context holds of the rows deleted leave it, as a deleted object does
    // once saved (no context, their pending changes dropped); other contexts learn it at
    // refreshAllObjects.
    std::optional<std::size_t> executeBatchDelete(const NSFetchRequest& request, NSErrorPtr* error = nullptr);

    // Reads the rows of every object the context holds again: objects without changes take the
    // stored values; objects whose rows are gone (another context or a batch deleted them)
    // leave the context, their pending changes dropped. False and the error when the store
    // cannot be read; nothing changes then.
    bool refreshAllObjects(NSErrorPtr* error = nullptr);

    // Inserts an object made without a context (objectWithEntity with none).
    void insertObject(const std::shared_ptr<NSManagedObject>& object);
    // Marks the object deleted (an object inserted and not saved just leaves the context).
    void deleteObject(const std::shared_ptr<NSManagedObject>& object);
    // Writes every change in one transaction; on failure nothing is written, the changes
    // stay pending and the error is returned.
    bool save(NSErrorPtr* error = nullptr);
    bool hasChanges() const;
    std::vector<std::shared_ptr<NSManagedObject>> insertedObjects() const { return inserted_; }
    std::vector<std::shared_ptr<NSManagedObject>> updatedObjects() const { return updated_; }
    std::vector<std::shared_ptr<NSManagedObject>> deletedObjects() const { return deleted_; }
    // Drops every unsaved change: inserted objects leave, changed ones take their stored
    // values again, deleted ones come back.
    void rollback();
    // Rollback, and forgets every object it knew.
    void reset();

private:
    friend class NSManagedObject;
    void objectDidChange(NSManagedObject& object);
    std::shared_ptr<NSManagedObject> registeredObject(const std::shared_ptr<NSEntityDescription>& entity,
                                                      std::int64_t rowid, std::vector<Value> values);
    void pruneRegistered();
    // refreshAllObjects for the objects of one entity (nullptr: of every entity).
    bool refreshRegistered(const NSEntityDescription* only, NSErrorPtr* error);

    NSManagedObjectContextConcurrencyType type_;
    std::shared_ptr<DispatchQueue> queue_;  // a private-queue context's own
    std::shared_ptr<NSPersistentStoreCoordinator> coordinator_;
    std::vector<std::shared_ptr<NSManagedObject>> inserted_;
    std::vector<std::shared_ptr<NSManagedObject>> updated_;
    std::vector<std::shared_ptr<NSManagedObject>> deleted_;
    // Objects read from the store, one per row while anyone holds them.
    std::map<std::pair<const NSEntityDescription*, std::int64_t>, std::weak_ptr<NSManagedObject>> registered_;
    std::size_t pruneAt_ = 64;
};
