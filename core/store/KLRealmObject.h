#pragma once
// Stored classes of the per-user database that carry an integer id.
//
// KLRealmObject is the base of the records with an "ID" primary key: new ids are the highest
// stored id of the class plus one, and pages are read by id. KLRealmBlackUser is a record
// keyed by "cid". KLRealmPatch is one migration step of the database (see KLRealmService).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/objectdb/RLMObject.h"
#include "platform/services/objectdb/RLMObjectSchema.h"

class RLMMigration;

class KLRealmObject : public RLMObject {
    RLM_OBJECT(KLRealmObject)

    static const char* primaryKey() { return "ID"; }

    std::int64_t ID() const { return get<std::int64_t>("ID"); }
    void setID(std::int64_t id) { setValue("ID", id); }

    // A new object of the stored class with the next id, filled by the block (which may be
    // empty) and added to the current user's database. nullptr when that database is not
    // open, the class is unknown or the database refuses the object.
    static std::shared_ptr<KLRealmObject> createNewWithBlock(
        std::string_view className, const std::function<void(const std::shared_ptr<KLRealmObject>&)>& block);
    template <class T>
    static std::shared_ptr<T> createNewWithBlock(const std::function<void(const std::shared_ptr<T>&)>& block) {
        return std::dynamic_pointer_cast<T>(
            createNewWithBlock(T::storedClassName(), [&block](const std::shared_ptr<KLRealmObject>& object) {
                if (block) block(std::dynamic_pointer_cast<T>(object));
            }));
    }
    // The page below an id of the current user's database: at most n objects (20 when n < 1)
    // with an ID below maxId (all when maxId < 1), highest first.
    static std::vector<std::shared_ptr<RLMObject>> obejcts(std::string_view className, std::int64_t n,
                                                           std::int64_t maxId);
    template <class T>
    static std::vector<std::shared_ptr<T>> obejcts(std::int64_t n, std::int64_t maxId) {
        std::vector<std::shared_ptr<T>> typed;
        for (const auto& object : obejcts(T::storedClassName(), n, maxId)) {
            if (auto cast = std::dynamic_pointer_cast<T>(object)) typed.push_back(std::move(cast));
        }
        return typed;
    }
};

class KLRealmBlackUser : public RLMObject {
    RLM_OBJECT(KLRealmBlackUser)

    static const char* primaryKey() { return "cid"; }
    static ValueDictionary defaultPropertyValues() { return ValueDictionary{{"cid", ""}}; }

    std::string cid() const { return get<std::string>("cid"); }
    void setCid(const std::string& cid) { setValue("cid", cid); }
};

class KLRealmPatch : public NSObject {
public:
    // Changes the stored objects for its version; the base step changes nothing.
    virtual void migration(RLMMigration& migration);
};
