/*
 * Stands between callers and the SQL store, tracking which objects were inserted, changed or
 * deleted until a save writes them or a rollback drops them. A fetch is compiled to SQL, run
 * without the rows that have pending changes, and merged with the context's own objects. A map of
 * weak pointers by entity and row number gives a row the same object for as long as someone holds
 * it. Batch calls go straight to the store past the pending lists. Work on the store comes after
 * two checks: that there is one, and that it can be claimed for this context's kind of queue.
 */
#include "platform/services/managedstore/NSManagedObjectContext.h"

#include <algorithm>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/foundation/text/NSPredicate.h"
#include "platform/services/managedstore/NSEntityDescription.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "platform/services/managedstore/NSManagedObject.h"
#include "platform/services/managedstore/NSManagedObjectModel.h"
#include "platform/services/managedstore/NSPersistentStoreCoordinator.h"
#include "platform/services/managedstore/SQLStore.h"

using platform::managedstore::SQLStore;
using platform::managedstore::StoreFetch;
using platform::managedstore::StoreWrite;

namespace {

// Matches by address and does nothing when the object is not listed, so callers need not check
// first.
template <class T>
void eraseObject(std::vector<std::shared_ptr<T>>& list, const T* object) {
    std::erase_if(list, [&](const std::shared_ptr<T>& o) { return o.get() == object; });
}

// Logs even when the caller passed no error pointer. The constant false lets bool methods return
// the call directly; those returning an optional add their own nullopt.
bool failWith(NSErrorPtr* error, long code, const std::string& message, const NSErrorPtr& underlying = nullptr) {
    platform::logProblem("NSManagedObjectContext: " + message);
    if (error) {
        ValueDictionary info{{NSLocalizedDescriptionKey, Value(message)}};
        if (underlying) info.set(NSUnderlyingErrorKey, Value(underlying));
        *error = NSError::errorWithDomain(ManagedStoreErrorDomain, code, std::move(info));
    }
    return false;
}

// A fetch made ready for the store: the entity, the compiled predicate and the sort.
struct PreparedFetch {
    // Shared ownership matters here: the store fetch holds only a raw pointer to this entity.
    std::shared_ptr<NSEntityDescription> entity;
    StoreFetch store;
    // The same order as the store's ORDER BY text, kept as indexes for sorting merged objects in
    // memory. The two must agree.
    std::vector<std::pair<int, bool>> sort;  // attribute index, ascending
};

}  // namespace

NSManagedObjectContext::NSManagedObjectContext(NSManagedObjectContextConcurrencyType type) : type_(type) {
    // A null queue_ stands for the main queue from here on, both when blocks are performed and
    // when the store is claimed.
    if (type_ == NSPrivateQueueConcurrencyType) queue_ = dispatch_queue_create("NSManagedObjectContext", DISPATCH_QUEUE_SERIAL);
}

NSManagedObjectContext::~NSManagedObjectContext() = default;

void NSManagedObjectContext::setPersistentStoreCoordinator(std::shared_ptr<NSPersistentStoreCoordinator> coordinator) {
    coordinator_ = std::move(coordinator);
}

// Queues the block and returns without waiting for it, even when called on the context's own
// queue.
void NSManagedObjectContext::performBlock(std::function<void()> block) {
    if (!block) return;
    // The context stays alive until its work has run.
    dispatch_async(queue_ ? queue_ : dispatch_get_main_queue(), [self = self<NSManagedObjectContext>(), block = std::move(block)] {
        block();
    });
}

void NSManagedObjectContext::performBlockAndWait(const std::function<void()>& block) {
    if (!block) return;
    if (queue_) {
        dispatch_sync(queue_, block);
        return;
    }
    // Waiting on the main queue from the main thread would never end, so the block runs directly.
    if (platform::isMainSystemThread()) {
        block();
        return;
    }
    dispatch_sync(dispatch_get_main_queue(), block);
}

// ---- Fetching --------------------------------------------------------------------------------

namespace {

std::optional<PreparedFetch> prepare(const std::shared_ptr<NSPersistentStoreCoordinator>& coordinator,
                                     const NSFetchRequest& request, NSErrorPtr* error) {
    if (!coordinator || !coordinator->sqlStore()) {
        failWith(error, ManagedStoreNoStoreError, "the context has no store");
        return std::nullopt;
    }
    PreparedFetch fetch;
    fetch.entity = coordinator->managedObjectModel()->entityNamed(request.entityName());
    if (!fetch.entity) {
        failWith(error, ManagedStoreUnknownEntityError, "no such entity: " + request.entityName());
        return std::nullopt;
    }
    const NSEntityDescription& entity = *fetch.entity;
    fetch.store.entity = &entity;
    // Checked before the predicate is used: a format that failed to parse leaves it null, which
    // would otherwise select every row. Batch deletes come through here too, so the check also
    // keeps them from emptying the table.
    if (request.predicateError()) {
        failWith(error, ManagedStoreInvalidFetchError, "the predicate cannot be read", request.predicateError());
        return std::nullopt;
    }
    if (const auto& predicate = request.predicate()) {
        NSPredicateSQLOptions options;
        // Only attribute names become columns; for another key the nullopt tells the predicate
        // that there is no such column. The entity is captured by reference, which holds because
        // the options are used only within this block.
        options.columnForKey = [&entity](const std::string& key) -> std::optional<std::string> {
            if (entity.indexOfAttribute(key) < 0) return std::nullopt;
            return platform::quotedSQLName(key);
        };
        // Texts of digits (millisecond times) compare with numbers by value.
        options.comparesAsNumber = [&entity](const std::string& key) {
            auto attribute = entity.attributeNamed(key);
            return attribute && attribute->attributeType() == NSStringAttributeType;
        };
        NSErrorPtr e;
        auto sql = predicate->sqlWhere(options, &e);
        if (!sql) {
            failWith(error, ManagedStoreInvalidFetchError,
                     "the predicate \"" + predicate->predicateFormat() + "\" cannot run on " + entity.name(), e);
            return std::nullopt;
        }
        // The clause and its parameters belong together and must be handed on as a pair.
        fetch.store.where = std::move(sql->where);
        fetch.store.parameters = std::move(sql->parameters);
    }
    for (const auto& descriptor : request.sortDescriptors()) {
        // A null descriptor gets the index of an unknown attribute, so both are refused below
        // instead of being skipped.
        const int i = descriptor ? entity.indexOfAttribute(descriptor->key()) : -1;
        if (i < 0) {
            failWith(error, ManagedStoreInvalidFetchError,
                     entity.name() + " cannot be sorted by '" + (descriptor ? descriptor->key() : "") + "'");
            return std::nullopt;
        }
        fetch.sort.emplace_back(i, descriptor->ascending());
        // Each term ends in a comma: name ascending, then time descending gives name ASC, time
        // DESC, with the names quoted and the last comma left in. Whoever uses orderBy has to
        // follow it with a final term or cut it off.
        fetch.store.orderBy += platform::quotedSQLName(descriptor->key()) + (descriptor->ascending() ? " ASC, " : " DESC, ");
    }
    return fetch;
}

}  // namespace

std::shared_ptr<NSManagedObject> NSManagedObjectContext::registeredObject(const std::shared_ptr<NSEntityDescription>& entity,
                                                                          std::int64_t rowid, std::vector<Value> values) {
    // Makes an empty slot when the row is not known yet; an empty weak pointer locks to null just
    // like one whose object is gone.
    auto& slot = registered_[{entity.get(), rowid}];
    if (auto existing = slot.lock()) {
        // Unchanged objects follow the store; pending changes are kept.
        if (existing->state_ == NSManagedObject::State::Stored && !existing->isUpdated()) {
            // Copied first, moved second: both lists must end up equal, or the object would count
            // as updated.
            existing->values_ = values;
            existing->committed_ = std::move(values);
        }
        // An object with pending edits or a pending deletion comes back with its own values, and
        // the ones just read are dropped.
        return existing;
    }
    auto object = NSManagedObject::instantiate(entity);
    object->context_ = self<NSManagedObjectContext>();
    object->rowid_ = rowid;
    object->state_ = NSManagedObject::State::Stored;
    object->values_ = values;
    object->committed_ = std::move(values);
    // Filled before pruning, because pruning erases expired entries and an empty weak pointer
    // counts as expired.
    slot = object;
    pruneRegistered();
    return object;
}

void NSManagedObjectContext::pruneRegistered() {
    if (registered_.size() < pruneAt_) return;
    std::erase_if(registered_, [](const auto& entry) { return entry.second.expired(); });
    // The threshold doubles with what survived, so sweeps stay rare as the map grows: 100 live
    // entries put the next sweep at 200, while 10 put it at 64.
    pruneAt_ = std::max<std::size_t>(64, registered_.size() * 2);
}

std::optional<std::vector<std::shared_ptr<NSManagedObject>>> NSManagedObjectContext::executeFetchRequest(
    const NSFetchRequest& request, NSErrorPtr* error) {
    auto fetch = prepare(coordinator_, request, error);
    if (!fetch) return std::nullopt;
    SQLStore& store = *coordinator_->sqlStore();
    // A refused claim ends the call before anything is read, with the error left to the store.
    if (!store.claim(queue_ != nullptr, error)) return std::nullopt;

    const bool pending = request.includesPendingChanges();
    // Changed and deleted objects are judged by what the context holds, not by their rows.
    std::vector<std::shared_ptr<NSManagedObject>> local;
    if (pending) {
        for (const auto& o : deleted_) {
            // Deleted objects are only kept out of the rows; they are not added to the local ones,
            // so they vanish from the results before the save.
            if (o->entity_ == fetch->entity) fetch->store.excluded.push_back(o->rowid_);
        }
        for (const auto& o : updated_) {
            if (o->entity_ != fetch->entity) continue;
            // Left out of the SQL and judged again in memory. If a row holds status 1 and its
            // object now says 2, a fetch for 1 must miss it and a fetch for 2 must find it.
            fetch->store.excluded.push_back(o->rowid_);
            local.push_back(o);
        }
        for (const auto& o : inserted_) {
            // Nothing to exclude here, since an inserted object has no row yet.
            if (o->entity_ == fetch->entity) local.push_back(o);
        }
    }
    // The offset cannot be left to the store, because a pending object may sort ahead of the
    // stored rows. With offset 20 and limit 10 the store reads up to 30 rows, and the slice from
    // 20 is cut after merging.
    if (request.fetchLimit() > 0)
        fetch->store.limit = static_cast<std::int64_t>(request.fetchOffset() + request.fetchLimit());

    NSErrorPtr e;
    auto rows = store.fetch(fetch->store, &e);
    if (!rows) {
        failWith(error, ManagedStoreInvalidFetchError, "reading " + fetch->entity->name() + " failed", e);
        return std::nullopt;
    }
    struct Candidate {
        std::shared_ptr<NSManagedObject> object;
        std::size_t order;  // stored rows first, in the store's order, then the context's
    };
    std::vector<Candidate> candidates;
    // The strong pointers kept here matter: the context's map holds objects weakly, so a new one
    // would otherwise be gone at once.
    for (auto& row : *rows)
        candidates.push_back({registeredObject(fetch->entity, row.rowid, std::move(row.values)), candidates.size()});
    // With nothing to merge, the store's order already stands and no sorting is needed.
    if (!local.empty()) {
        const auto& predicate = request.predicate();
        for (const auto& object : local) {
            // Reads the values directly, giving nil for an unknown key without the log entry
            // value() would write.
            auto getter = [&object](const std::string& key) -> Value {
                const int i = object->entity_->indexOfAttribute(key);
                return i < 0 ? Value() : object->values_[static_cast<std::size_t>(i)];
            };
            // Pending objects pass the same predicate in memory. Their order numbers follow those
            // of the rows: after 3 rows, numbered 0 to 2, the first gets 3 + 3 = 6 and the next 7.
            if (!predicate || predicate->evaluateWithObject(getter))
                candidates.push_back({object, rows->size() + candidates.size()});
        }
        std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
            for (const auto& [i, ascending] : fetch->sort) {
                const auto index = static_cast<std::size_t>(i);
                int c = platform::compareStoredValues(a.object->values_[index], b.object->values_[index]);
                if (c != 0) return ascending ? c < 0 : c > 0;
            }
            // Row number 0 marks an object never saved. On equal sort keys those come after the
            // stored ones, and stored ones follow their row numbers.
            if ((a.object->rowid_ == 0) != (b.object->rowid_ == 0)) return a.object->rowid_ != 0;
            if (a.object->rowid_ != b.object->rowid_ && a.object->rowid_ && b.object->rowid_)
                return a.object->rowid_ < b.object->rowid_;
            // Decides between two unsaved objects, which thus keep the order they were inserted
            // in.
            return a.order < b.order;
        });
    }
    std::vector<std::shared_ptr<NSManagedObject>> results;
    // An offset past the end gives an empty result, not an error.
    const std::size_t start = std::min(request.fetchOffset(), candidates.size());
    std::size_t end = candidates.size();
    // With offset 20, limit 10 and 25 candidates the slice runs from 20 to 25 and holds five
    // objects.
    if (request.fetchLimit() > 0) end = std::min(end, start + request.fetchLimit());
    for (std::size_t i = start; i < end; ++i) results.push_back(std::move(candidates[i].object));
    return results;
}

std::optional<std::size_t> NSManagedObjectContext::countForFetchRequest(const NSFetchRequest& request,
                                                                         NSErrorPtr* error) {
    // Runs the whole fetch, so the count respects offset, limit and pending changes, and costs as
    // much as reading the objects.
    auto results = executeFetchRequest(request, error);
    if (!results) return std::nullopt;
    return results->size();
}

// ---- Batches past the context ------------------------------------------------------------------

namespace {

// The attribute values of a dictionary by index, coerced; nullopt (and the error) for an unknown
// key or a value that does not fit. Without defaults, only the keys given.
std::optional<std::vector<std::pair<int, Value>>> attributeValues(const NSEntityDescription& entity, const ValueDictionary& values,
                                                                  NSErrorPtr* error) {
    std::vector<std::pair<int, Value>> out;
    for (const auto& [key, value] : values) {
        const int i = entity.indexOfAttribute(key);
        if (i < 0) {
            failWith(error, ManagedStoreInvalidFetchError, entity.name() + " has no attribute " + key);
            return std::nullopt;
        }
        auto coerced = entity.attributes()[static_cast<std::size_t>(i)]->coerced(value);
        if (!coerced) {
            failWith(error, ManagedStoreInvalidFetchError, "the value " + value.description() + " does not fit " + entity.name() + "." + key);
            return std::nullopt;
        }
        out.emplace_back(i, std::move(*coerced));
    }
    return out;
}

}  // namespace

std::optional<std::size_t> NSManagedObjectContext::executeBatchInsert(const std::string& entityName,
                                                                      const std::vector<ValueDictionary>& objects, NSErrorPtr* error,
                                                                      bool synced) {
    if (!coordinator_ || !coordinator_->sqlStore()) {
        failWith(error, ManagedStoreNoStoreError, "the context has no store");
        return std::nullopt;
    }
    auto entity = coordinator_->managedObjectModel()->entityNamed(entityName);
    if (!entity) {
        failWith(error, ManagedStoreUnknownEntityError, "no such entity: " + entityName);
        return std::nullopt;
    }
    const auto& attributes = entity->attributes();
    std::vector<Value> defaults;
    for (const auto& attribute : attributes) defaults.push_back(attribute->defaultValue());
    std::vector<std::vector<Value>> rows;
    rows.reserve(objects.size());
    for (const auto& object : objects) {
        auto values = attributeValues(*entity, object, error);
        if (!values) return std::nullopt;
        // Each row starts from the defaults and is overwritten by the keys given. A key whose
        // value coerces to nil replaces its default too.
        std::vector<Value> row = defaults;
        for (auto& [i, value] : *values) row[static_cast<std::size_t>(i)] = std::move(value);
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            // Checked after the defaults are in, so leaving out a required attribute is fine as
            // long as it has a default.
            if (attributes[i]->isOptional() || !row[i].isNil()) continue;
            failWith(error, NSValidationMissingMandatoryPropertyError, attributes[i]->name() + " is a required value.");
            return std::nullopt;
        }
        rows.push_back(std::move(row));
    }
    // The store is touched only once all rows are built and checked, so one bad dictionary means
    // that none is written.
    SQLStore& store = *coordinator_->sqlStore();
    if (!store.claim(queue_ != nullptr, error)) return std::nullopt;
    // No objects are made for the new rows; a later fetch creates them when they are asked for.
    if (!store.insertRows(*entity, rows, error, synced)) return std::nullopt;
    return rows.size();
}

std::optional<std::size_t> NSManagedObjectContext::executeBatchUpdate(const NSFetchRequest& request,
                                                                      const ValueDictionary& propertiesToUpdate, NSErrorPtr* error) {
    auto fetch = prepare(coordinator_, request, error);
    if (!fetch) return std::nullopt;
    auto values = attributeValues(*fetch->entity, propertiesToUpdate, error);
    if (!values) return std::nullopt;
    // Only the attributes being set are checked. The others are not written, so they need no value
    // here.
    for (const auto& [i, value] : *values) {
        const auto& attribute = fetch->entity->attributes()[static_cast<std::size_t>(i)];
        if (attribute->isOptional() || !value.isNil()) continue;
        failWith(error, NSValidationMissingMandatoryPropertyError, attribute->name() + " is a required value.");
        return std::nullopt;
    }
    SQLStore& store = *coordinator_->sqlStore();
    if (!store.claim(queue_ != nullptr, error)) return std::nullopt;
    // Objects already held are not touched by this: they show the new values after a later fetch
    // or refreshAllObjects().
    return store.updateRows(fetch->store, *values, error);
}

std::optional<std::size_t> NSManagedObjectContext::executeBatchDelete(const NSFetchRequest& request, NSErrorPtr* error) {
    auto fetch = prepare(coordinator_, request, error);
    if (!fetch) return std::nullopt;
    SQLStore& store = *coordinator_->sqlStore();
    if (!store.claim(queue_ != nullptr, error)) return std::nullopt;
    // No pending objects are merged here, so the store gets the limit itself, not offset plus
    // limit as in a fetch.
    if (request.fetchLimit() > 0) fetch->store.limit = static_cast<std::int64_t>(request.fetchLimit());
    auto deleted = store.deleteRows(fetch->store, error);
    // Which of the objects held were deleted: a read of their rows alone. A failed read leaves
    // them until the next refresh; the rows are gone all the same.
    if (deleted && *deleted > 0) refreshRegistered(fetch->entity.get(), nullptr);
    return deleted;
}

// A null entity means no filter: the objects of every entity are refreshed.
bool NSManagedObjectContext::refreshAllObjects(NSErrorPtr* error) { return refreshRegistered(nullptr, error); }

bool NSManagedObjectContext::refreshRegistered(const NSEntityDescription* only, NSErrorPtr* error) {
    // Strong pointers, grouped so that each entity needs one read. They keep the objects alive
    // while the second pass takes them off the lists, and let it erase from registered_ without
    // walking that map.
    std::map<const NSEntityDescription*, std::vector<std::shared_ptr<NSManagedObject>>> held;
    for (const auto& [key, weak] : registered_) {
        if (only && key.first != only) continue;
        if (auto o = weak.lock()) held[key.first].push_back(std::move(o));
    }
    // Nothing held is a success, even for a context without a store.
    if (held.empty()) return true;
    if (!coordinator_ || !coordinator_->sqlStore()) return failWith(error, ManagedStoreNoStoreError, "the context has no store");
    SQLStore& store = *coordinator_->sqlStore();
    if (!store.claim(queue_ != nullptr, error)) return false;
    // Every entity read first, so that a failed read changes nothing.
    std::vector<std::pair<std::vector<std::shared_ptr<NSManagedObject>>*, std::vector<platform::managedstore::FetchedRow>>> read;
    for (auto& [entity, objects] : held) {
        StoreFetch fetch;
        fetch.entity = entity;
        // Turns the optional list on before it is filled, limiting the read to the rows of the
        // held objects.
        fetch.only.emplace();
        for (const auto& o : objects) fetch.only->push_back(o->rowid_);
        NSErrorPtr e;
        auto rows = store.fetch(fetch, &e);
        if (!rows) return failWith(error, ManagedStoreInvalidFetchError, "reading " + entity->name() + " failed", e);
        // The pointer goes to a value inside held, which stays in place because that map is not
        // changed any more.
        read.emplace_back(&objects, std::move(*rows));
    }
    for (auto& [objects, rows] : read) {
        std::map<std::int64_t, std::vector<Value>*> stored;
        for (auto& row : rows) stored[row.rowid] = &row.values;
        for (const auto& o : *objects) {
            auto found = stored.find(o->rowid_);
            if (found != stored.end()) {
                // Goes through the usual path, so unchanged objects take the new values and those
                // with pending changes keep theirs.
                registeredObject(o->entity_, o->rowid_, std::move(*found->second));
                continue;
            }
            // The row is gone, so pending edits or a pending deletion have nothing left to act on
            // and must not reach the next save. The object is detached but keeps its values for
            // whoever still holds it.
            eraseObject(updated_, o.get());
            eraseObject(deleted_, o.get());
            o->state_ = NSManagedObject::State::Detached;
            o->context_.reset();
            registered_.erase({o->entity_.get(), o->rowid_});
        }
    }
    return true;
}

// ---- Changes ---------------------------------------------------------------------------------

void NSManagedObjectContext::insertObject(const std::shared_ptr<NSManagedObject>& object) {
    if (!object || !object->entity_) {
        platform::logProblem("NSManagedObjectContext: inserting nil");
        return;
    }
    auto owner = object->context_.lock();
    // An object without a living context passes this test; only one owned by another context is
    // turned away.
    if (owner && owner.get() != this) {
        platform::logProblem("NSManagedObjectContext: an object of another context cannot be inserted");
        return;
    }
    switch (object->state_) {
        case NSManagedObject::State::Detached:
            object->state_ = NSManagedObject::State::Inserted;
            object->context_ = self<NSManagedObjectContext>();
            // The list owns the object, so it survives until the save even when the caller lets go
            // of it.
            inserted_.push_back(object);
            break;
        case NSManagedObject::State::Deleted:
            // Inserting a deleted object takes the deletion back.
            eraseObject(deleted_, object.get());
            // Set before the next call, which ignores objects that are not Stored. Deleting took
            // the object off the updated list, and that call puts it back so that edits made
            // before the deletion are saved after all.
            object->state_ = NSManagedObject::State::Stored;
            objectDidChange(*object);
            break;
        // Inserted and stored objects are already in the context, so inserting them again changes
        // nothing.
        default: break;
    }
}

void NSManagedObjectContext::deleteObject(const std::shared_ptr<NSManagedObject>& object) {
    if (!object) return;
    // Also refuses detached objects, whose context pointer locks to null.
    if (object->context_.lock().get() != this) {
        platform::logProblem("NSManagedObjectContext: only an object of this context can be deleted");
        return;
    }
    switch (object->state_) {
        case NSManagedObject::State::Inserted:
            // It never had a row, so there is nothing to delete in the store; the context simply
            // forgets it.
            eraseObject(inserted_, object.get());
            object->state_ = NSManagedObject::State::Detached;
            object->context_.reset();
            break;
        case NSManagedObject::State::Stored:
            // A deletion replaces any pending update, which keeps an object from being on both
            // lists.
            eraseObject(updated_, object.get());
            object->state_ = NSManagedObject::State::Deleted;
            deleted_.push_back(object);
            break;
        default: break;
    }
}

void NSManagedObjectContext::objectDidChange(NSManagedObject& object) {
    // An inserted object is written whole at save, so its edits need no listing.
    if (object.state_ != NSManagedObject::State::Stored) return;
    // Listed at most once, or the save would write the same row twice.
    const bool listed = std::any_of(updated_.begin(), updated_.end(), [&](const auto& o) { return o.get() == &object; });
    if (!listed) {
        if (auto shared = object.self<NSManagedObject>()) updated_.push_back(shared);
    }
}

bool NSManagedObjectContext::hasChanges() const {
    // Being on the updated list is not enough: an object set back to its stored values is still on
    // it, so each one is compared.
    return !inserted_.empty() || !deleted_.empty() ||
           std::any_of(updated_.begin(), updated_.end(), [](const auto& o) { return o->isUpdated(); });
}

bool NSManagedObjectContext::save(NSErrorPtr* error) {
    if (!hasChanges()) {
        // What is left here was set back to its stored values, so the entries can go without a
        // write.
        updated_.clear();
        return true;
    }
    if (!coordinator_ || !coordinator_->sqlStore()) return failWith(error, ManagedStoreNoStoreError, "the context has no store");
    SQLStore& store = *coordinator_->sqlStore();
    if (!store.claim(queue_ != nullptr, error)) return false;

    // A required attribute without a value stops the whole save, as validation does.
    auto validate = [&](const NSManagedObject& object) {
        const auto& attributes = object.entity_->attributes();
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            if (attributes[i]->isOptional() || !object.values_[i].isNil()) continue;
            const std::string message = attributes[i]->name() + " is a required value.";
            platform::logProblem("NSManagedObjectContext: " + message);
            if (error)
                *error = NSError::errorWithDomain(NSCocoaErrorDomain, NSValidationMissingMandatoryPropertyError,
                                                  ValueDictionary{{NSLocalizedDescriptionKey, Value(message)},
                                                                  {"NSValidationErrorKey", Value(attributes[i]->name())}});
            return false;
        }
        return true;
    };
    std::vector<StoreWrite> deletes, inserts, updates;
    // Deletions are not validated: a missing required value is no reason to keep a row.
    for (const auto& o : deleted_) deletes.push_back({o->entity_.get(), o->rowid_, {}, {}});
    for (const auto& o : inserted_) {
        if (!validate(*o)) return false;
        // The row number goes in as 0 and is read back from this entry after the save. Entries
        // follow the order of inserted_ one for one, which the loop after the save relies on.
        inserts.push_back({o->entity_.get(), 0, o->values_, {}});
    }
    std::vector<std::shared_ptr<NSManagedObject>> written;
    for (const auto& o : updated_) {
        // Objects set back to their stored values are skipped here and simply dropped from the
        // list once the save succeeds.
        if (!o->isUpdated()) continue;
        if (!validate(*o)) return false;
        StoreWrite w{o->entity_.get(), o->rowid_, o->values_, {}};
        for (std::size_t i = 0; i < o->values_.size(); ++i) {
            // Notes which columns differ: values 1, 2, 3 against stored 1, 5, 3 give just index 1.
            if (o->values_[i] != o->committed_[i]) w.changed.push_back(static_cast<int>(i));
        }
        updates.push_back(std::move(w));
        written.push_back(o);
    }
    NSErrorPtr e;
    // No object has been altered up to this point, so after a failure the pending lists are intact
    // and the save can be tried again. The store's error is passed on as it is, without wrapping.
    if (!store.save(deletes, inserts, updates, &e)) {
        if (error) *error = e;
        return false;
    }
    for (std::size_t i = 0; i < inserted_.size(); ++i) {
        auto& o = inserted_[i];
        o->rowid_ = inserts[i].rowid;
        o->state_ = NSManagedObject::State::Stored;
        o->committed_ = o->values_;
        // Registered under its new row number, so that a later fetch returns this object and not a
        // second one for the same row.
        registered_[{o->entity_.get(), o->rowid_}] = o;
    }
    // The stored values catch up with the current ones, which makes isUpdated() false again.
    for (auto& o : written) o->committed_ = o->values_;
    for (auto& o : deleted_) {
        // The object outlives its row as a detached one, values and row number kept, and no longer
        // leads back to this context.
        o->state_ = NSManagedObject::State::Detached;
        o->context_.reset();
        registered_.erase({o->entity_.get(), o->rowid_});
    }
    inserted_.clear();
    updated_.clear();
    deleted_.clear();
    // Comes after the lists are cleared, because they may have held the last strong pointers;
    // objects nobody else keeps are expired by now.
    pruneRegistered();
    return true;
}

void NSManagedObjectContext::rollback() {
    for (auto& o : inserted_) {
        // Detached objects keep their values, so a caller still holding one can read it or insert
        // it again.
        o->state_ = NSManagedObject::State::Detached;
        o->context_.reset();
    }
    // Works from memory alone: the values return to those of the last read or save, not to what
    // the store may hold now.
    for (auto& o : updated_) o->values_ = o->committed_;
    for (auto& o : deleted_) {
        // The deletion is taken back together with any edits made before it.
        o->state_ = NSManagedObject::State::Stored;
        o->values_ = o->committed_;
    }
    inserted_.clear();
    updated_.clear();
    deleted_.clear();
}

void NSManagedObjectContext::reset() {
    // Has to come first: inserted objects are not in registered_, so the loop below would not
    // detach them.
    rollback();
    for (auto& [key, weak] : registered_) {
        if (auto o = weak.lock()) {
            o->state_ = NSManagedObject::State::Detached;
            o->context_.reset();
        }
    }
    // Later fetches build new objects even for rows whose old, now detached objects are still held
    // somewhere.
    registered_.clear();
}
