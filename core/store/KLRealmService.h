#pragma once
// The object database of the logged-in user: Documents/<cid>/"realmdb.realm", schema version
// 2, opened once and kept open; each write below runs in a write transaction of its own.
// Features that run their own queries and transactions take the open database from realm().
//
// The cid becomes a folder name by KLStorePaths::folderName, so a cid can never point
// outside the Documents folder. A damaged file is moved aside as "realmdb.realm.corrupt" and
// the user starts on a fresh database (what the server holds is fetched again). A database
// that still cannot be opened is logged and leaves the service without one: reads give
// nothing, and every write reports false. Main thread only.
//
// Migration steps are kept in a table by schema version (registerPatch); when a file of an
// older version opens, the steps from its version through the current one run in order.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class KLRealmPatch;
class RLMObject;
class RLMRealm;

inline constexpr const char* KLRealmFileName = "realmdb.realm";
inline constexpr std::uint64_t KLRealmSchemaVersion = 2;

class KLRealmService : public NSObject {
public:
    using PatchFactory = std::function<std::shared_ptr<KLRealmPatch>()>;

    // The service of the logged-in user; made again whenever the cid has changed. With nobody
    // logged in, a new service on the engine's default database at every call.
    static std::shared_ptr<KLRealmService> userService();
    // Two-phase creation: alloc<KLRealmService>()->initWithDomain(cid) opens that user's
    // database (the default database for nil). A folder Caches/<cid> left by an older version
    // is moved to Documents/<cid> the first time.
    std::shared_ptr<KLRealmService> initWithDomain(const std::optional<std::string>& cid);

    // The migration step of a schema version (replacing an earlier one); forgotten with the
    // singletons.
    static void registerPatch(std::uint64_t version, PatchFactory factory);
    static std::map<std::uint64_t, PatchFactory> patches();

    // Creates the object from the dictionary, or changes the named properties of the stored
    // object with the same primary key; returns the stored object (nullptr on failure).
    std::shared_ptr<RLMObject> createOrUpdateWithClass(std::string_view className, const ValueDictionary& value);
    std::shared_ptr<RLMObject> createOrUpdateWithClass(std::string_view className,
                                                       const std::shared_ptr<RLMObject>& value);
    // Adds the object, or updates the stored one with the same primary key.
    bool addObject(const std::shared_ptr<RLMObject>& object);
    bool addObjectFromArray(const std::vector<std::shared_ptr<RLMObject>>& objects);
    bool removeObject(const std::shared_ptr<RLMObject>& object);
    bool removeObjectFromArray(const std::vector<std::shared_ptr<RLMObject>>& objects);
    bool removeAllDataWithClass(std::string_view className);

    // The object of the class with the highest ID, or nullptr.
    std::shared_ptr<RLMObject> lastObjectOfClass(std::string_view className);
    std::shared_ptr<RLMObject> objectOfClass(std::string_view className) { return lastObjectOfClass(className); }
    // At most n objects (20 when n < 1) with an ID below maxId (all when maxId < 1), highest
    // ID first.
    std::vector<std::shared_ptr<RLMObject>> objects(std::int64_t n, std::int64_t maxId, std::string_view className);
    // Every object of the class that matches the predicate format (its arguments bound, never
    // pasted into the query), sorted by the property.
    std::vector<std::shared_ptr<RLMObject>> objectsWhere(std::string_view format, const ValueArray& arguments,
                                                         std::string_view property, bool ascending,
                                                         std::string_view className);
    std::vector<std::shared_ptr<RLMObject>> objectsWhere(std::string_view format, std::string_view property,
                                                         bool ascending, std::string_view className) {
        return objectsWhere(format, {}, property, ascending, className);
    }
    // Deletes every object of the database.
    bool clean();

    // The highest stored ID of the class plus one, or 1 when there is none.
    std::int64_t nextIdOfClass(std::string_view className);

    const std::optional<std::string>& domain() const { return domain_; }
    // The open database; nullptr when it could not be opened.
    const std::shared_ptr<RLMRealm>& realm() const { return realm_; }

private:
    // Runs the work in one write transaction; false when there is no database or it fails.
    bool write(const std::function<bool(RLMRealm&)>& work);
    static std::optional<std::string> userFolder(const std::string& cid);

    std::optional<std::string> domain_;
    std::shared_ptr<RLMRealm> realm_;
};
