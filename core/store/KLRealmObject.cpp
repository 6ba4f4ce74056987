/*
 * Defines the columns and primary keys of the stored base records, and creates new records that
 * carry an integer ID. Creation goes from the schema to an object, gives it the next ID, lets the
 * block fill it and then hands it to the current user's service.
 */
#include "core/store/KLRealmObject.h"

#include "core/store/KLRealmService.h"
#include "platform/services/objectdb/RLMRealm.h"

RLM_OBJECT_DEFINE(KLRealmObject, RLMObject) {
    schema.integer("ID", 0).primaryKey("ID");
}

RLM_OBJECT_DEFINE(KLRealmBlackUser, RLMObject) {
    schema.text("cid", "").primaryKey("cid");
}

std::shared_ptr<KLRealmObject> KLRealmObject::createNewWithBlock(
    std::string_view className, const std::function<void(const std::shared_ptr<KLRealmObject>&)>& block) {
    auto service = KLRealmService::userService();
    const RLMObjectSchema* schema = RLMSchemaRegistry::schemaNamed(className);
    if (!service->realm() || !schema) return nullptr;
    // A known class that does not derive from KLRealmObject, such as KLRealmBlackUser, ends here
    // with nullptr.
    auto object = std::dynamic_pointer_cast<KLRealmObject>(schema->makeObject());
    if (!object) return nullptr;
    // Set before the block runs, so the block can already read the ID.
    object->setID(service->nextIdOfClass(className));
    if (block) block(object);
    // A record the database refused is no record: callers must not go on as if it were kept.
    if (!service->addObject(object)) return nullptr;
    return object;
}

std::vector<std::shared_ptr<RLMObject>> KLRealmObject::obejcts(std::string_view className, std::int64_t n,
                                                               std::int64_t maxId) {
    return KLRealmService::userService()->objects(n, maxId, className);
}

void KLRealmPatch::migration(RLMMigration&) {}
