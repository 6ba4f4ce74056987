/*
 * Opens one object database per user and runs reads and writes on it. userService() compares the
 * logged-in cid with the service it holds and, when they differ, builds a new one, which finds or
 * makes the user's folder and opens the file with the registered migration steps. Changes go
 * through write(), which opens a transaction or joins the caller's. Reads query the database
 * directly and give an empty result when none is open.
 */
#include "core/store/KLRealmService.h"

#include <algorithm>
#include <mutex>

#include "core/session/KLAuth.h"
#include "core/store/KLRealmObject.h"
#include "core/store/KLStorePaths.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/services/objectdb/RLMMigration.h"
#include "platform/services/objectdb/RLMRealm.h"
#include "platform/services/objectdb/RLMRealmConfiguration.h"
#include "platform/services/objectdb/RLMResults.h"

namespace {

constexpr std::int64_t kDefaultPageSize = 20;

// The service of the logged-in user, forgotten with the singletons.
class CurrentService : public NSObject {
public:
    std::mutex mutex;
    // This reference keeps the user's database open between calls.
    std::shared_ptr<KLRealmService> service;
};

class PatchTable : public NSObject {
public:
    std::mutex mutex;
    std::map<std::uint64_t, KLRealmService::PatchFactory> patches;
};

// The test of cid matters because two empty optionals compare equal. Without it, a service made
// while nobody was logged in would be reused.
bool servesCid(const std::shared_ptr<KLRealmService>& service, const std::optional<std::string>& cid) {
    return service && cid && service->domain() == cid;
}

}  // namespace

std::shared_ptr<KLRealmService> KLRealmService::userService() {
    const std::optional<std::string> cid = KLAuth::userCid();
    auto current = platform::Singleton<CurrentService>::shared();
    // The lock is held while the database opens, and migration steps run during that opening. A
    // step must therefore not call userService(), which would lock the same mutex again.
    std::lock_guard lock(current->mutex);
    if (servesCid(current->service, cid)) return current->service;
    // The old user's database closes before the new one opens.
    current->service.reset();
    current->service = alloc<KLRealmService>()->initWithDomain(cid);
    return current->service;
}

void KLRealmService::registerPatch(std::uint64_t version, PatchFactory factory) {
    auto table = platform::Singleton<PatchTable>::shared();
    std::lock_guard lock(table->mutex);
    table->patches[version] = std::move(factory);
}

std::map<std::uint64_t, KLRealmService::PatchFactory> KLRealmService::patches() {
    auto table = platform::Singleton<PatchTable>::shared();
    std::lock_guard lock(table->mutex);
    // Returns a copy made under the lock, so initWithDomain can walk the table while later
    // registrations go to the original.
    return table->patches;
}

std::optional<std::string> KLRealmService::userFolder(const std::string& cid) {
    const std::string name = KLStorePaths::folderName(cid);
    if (name != cid) platform::log::warn("object database: a cid that is no plain folder name was hashed");
    auto files = NSFileManager::defaultManager();
    const std::string folder = NSPath::stringByAppendingPathComponent(platform::documentsDirectory(), name);
    // A folder in Documents wins. The move from Caches is tried only while there is none, so it
    // cannot overwrite newer data.
    if (files->fileExistsAtPath(folder)) return folder;
    // Older versions kept the user's folder in Caches.
    const std::string old = NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), name);
    bool isDirectory = false;
    // A plain file of that name in Caches is not moved. When the move fails, control goes on to
    // make an empty folder.
    if (files->fileExistsAtPath(old, &isDirectory) && isDirectory && files->moveItemAtPath(old, folder)) return folder;
    if (files->createDirectoryAtPath(folder, true)) return folder;
    platform::log::error("object database: cannot make the user's folder");
    return std::nullopt;
}

std::shared_ptr<KLRealmService> KLRealmService::initWithDomain(const std::optional<std::string>& cid) {
    // Keeps the cid as given and not the folder name, because servesCid compares it with the
    // login's cid. For "a/b" the two differ, and the database would be reopened at each call. It
    // is also set when the opening fails, so that service stays in use for the same user.
    domain_ = cid;
    NSErrorPtr error;
    // An empty cid has no folder of its own and is served by the default database, like no cid at
    // all.
    if (cid && !cid->empty()) {
        if (auto folder = userFolder(*cid)) {
            RLMRealmConfiguration configuration;
            configuration.path = NSPath::stringByAppendingPathComponent(*folder, KLRealmFileName);
            configuration.schemaVersion = KLRealmSchemaVersion;
            for (auto& [version, factory] : patches()) {
                // The step copies the factory because it runs after this loop, when the copied
                // table is gone.
                configuration.migrationSteps[version] = [factory = factory](RLMMigration& migration) {
                    // An empty factory, or one that returns no patch, makes the step do nothing.
                    if (auto patch = factory ? factory() : nullptr) patch->migration(migration);
                };
            }
            realm_ = RLMRealm::realmWithConfiguration(configuration, &error);
        }
    } else {
        realm_ = RLMRealm::defaultRealm(&error);
    }
    if (!realm_) {
        // There is no error object when the folder could not be made, since the opening was not
        // tried; the text then says so.
        platform::log::error("object database: the user's database cannot be opened: {}",
                             error ? error->description() : std::string("no folder"));
    }
    // The service is returned even without a database, so callers test realm() and not this
    // pointer.
    return self<KLRealmService>();
}

bool KLRealmService::write(const std::function<bool(RLMRealm&)>& work) {
    if (!realm_) return false;
    // Inside a transaction the caller opened, the work joins it and the caller commits.
    if (realm_->inWriteTransaction()) return work(*realm_);
    if (!realm_->beginWriteTransaction()) return false;
    // A false result undoes the whole transaction, so a list that fails halfway leaves none of its
    // changes. In a joined transaction nothing is undone here; the caller gets false and decides.
    if (!work(*realm_)) {
        realm_->cancelWriteTransaction();
        return false;
    }
    NSErrorPtr error;
    if (realm_->commitWriteTransaction(&error)) return true;
    platform::log::error("object database: a write failed: {}", error ? error->description() : std::string());
    return false;
}

std::shared_ptr<RLMObject> KLRealmService::createOrUpdateWithClass(std::string_view className,
                                                                   const ValueDictionary& value) {
    std::shared_ptr<RLMObject> stored;
    // The lambda hands the object out through stored, and its null test tells write() whether to
    // commit or cancel.
    write([&](RLMRealm& realm) { return (stored = realm.createOrUpdateObject(className, value)) != nullptr; });
    return stored;
}

std::shared_ptr<RLMObject> KLRealmService::createOrUpdateWithClass(std::string_view className,
                                                                   const std::shared_ptr<RLMObject>& value) {
    std::shared_ptr<RLMObject> stored;
    write([&](RLMRealm& realm) { return (stored = realm.createOrUpdateObject(className, value)) != nullptr; });
    return stored;
}

bool KLRealmService::addObject(const std::shared_ptr<RLMObject>& object) {
    // The null test comes first, so no transaction is opened for a missing object.
    return object && write([&](RLMRealm& realm) { return realm.addObject(object); });
}

bool KLRealmService::addObjectFromArray(const std::vector<std::shared_ptr<RLMObject>>& objects) {
    return write([&](RLMRealm& realm) { return realm.addObjects(objects); });
}

bool KLRealmService::removeObject(const std::shared_ptr<RLMObject>& object) {
    return object && write([&](RLMRealm& realm) { return realm.deleteObject(object); });
}

bool KLRealmService::removeObjectFromArray(const std::vector<std::shared_ptr<RLMObject>>& objects) {
    return write([&](RLMRealm& realm) { return realm.deleteObjects(objects); });
}

bool KLRealmService::removeAllDataWithClass(std::string_view className) {
    if (!realm_) return false;
    return removeObjectFromArray(realm_->allObjects(className)->objects());
}

std::shared_ptr<RLMObject> KLRealmService::lastObjectOfClass(std::string_view className) {
    if (!realm_) return nullptr;
    // Sorted in descending order, the first object is the one with the highest ID.
    return realm_->allObjects(className)->sortedResultsUsingProperty("ID", false)->firstObject();
}

std::vector<std::shared_ptr<RLMObject>> KLRealmService::objects(std::int64_t n, std::int64_t maxId,
                                                                std::string_view className) {
    if (!realm_) return {};
    // maxId itself is left out, so the lowest ID of one page can be passed as maxId for the next.
    // With IDs 1 to 30 and n = 5, maxId 12 gives 11 to 7, and maxId 7 then gives 6 to 2.
    auto results = maxId < 1 ? realm_->allObjects(className) : realm_->objectsWhere(className, "ID < %@", maxId);
    auto sorted = results->sortedResultsUsingProperty("ID", false);
    // n is tested before the cast because a negative number would turn into a huge unsigned limit;
    // -3 gives 20 here.
    const auto limit = static_cast<std::size_t>(n < 1 ? kDefaultPageSize : n);
    std::vector<std::shared_ptr<RLMObject>> page;
    for (NSUInteger i = 0, count = sorted->count(); i < count && page.size() < limit; ++i) {
        page.push_back(sorted->objectAtIndex(i));
    }
    return page;
}

std::vector<std::shared_ptr<RLMObject>> KLRealmService::objectsWhere(std::string_view format,
                                                                     const ValueArray& arguments,
                                                                     std::string_view property, bool ascending,
                                                                     std::string_view className) {
    if (!realm_) return {};
    auto results = realm_->objectsWhereArgumentArray(className, format, arguments);
    // A refused query is caught before its results are used, so the caller gets an empty list and
    // the log holds the reason.
    if (results->error()) {
        platform::log::error("object database: query refused: {}", results->error()->description());
        return {};
    }
    return results->sortedResultsUsingProperty(property, ascending)->objects();
}

bool KLRealmService::clean() {
    return write([](RLMRealm& realm) { return realm.deleteAllObjects(); });
}

std::int64_t KLRealmService::nextIdOfClass(std::string_view className) {
    if (!realm_) return 1;
    const Value highest = realm_->allObjects(className)->maxOfProperty("ID");
    // The ID comes from what is stored now, so a deleted highest ID is given out again: after 1,
    // 2, 3 and the removal of 3, the next is 3. An empty class starts at 1.
    return highest.isNil() ? 1 : highest.integerValue() + 1;
}
