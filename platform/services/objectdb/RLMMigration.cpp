/*
 * Gives a migration block its view of the old and new data and passes its changes on to the realm
 * and the store. Enumeration pairs the values saved for each old row with the present object of
 * the same row id.
 */
#include "platform/services/objectdb/RLMMigration.h"

#include "platform/foundation/base/Diagnostics.h"
#include "platform/services/objectdb/ObjectStore.h"
#include "platform/services/objectdb/RLMRealm.h"

using platform::objectdb::Store;
using platform::objectdb::Table;

RLMMigration::RLMMigration(std::shared_ptr<RLMRealm> realm, std::uint64_t oldSchemaVersion)
    : realm_(std::move(realm)), oldSchemaVersion_(oldSchemaVersion) {}

void RLMMigration::enumerateObjects(
    std::string_view className,
    const std::function<void(const ValueDictionary& oldObject, const std::shared_ptr<RLMObject>& newObject)>& block) {
    if (!block) return;
    Store& store = realm_->store();
    Table* table = store.table(className);
    for (auto& [old, rowid] : store.oldRows(className)) {
        std::shared_ptr<RLMObject> now;
        // Without a table for the class the block still receives the old values, but newObject is
        // null, so a block must check it before writing to it.
        if (table) {
            auto row = store.rowFor(*table, rowid);
            if (!store.load(*row)) continue;  // deleted by an earlier call of the block
            now = store.objectFor(row);
        }
        block(old, now);
    }
}

std::shared_ptr<RLMObject> RLMMigration::createObject(std::string_view className, const ValueDictionary& value) {
    return realm_->createOrUpdateObject(className, value);
}

bool RLMMigration::deleteObject(const std::shared_ptr<RLMObject>& object) {
    return realm_->deleteObject(object);
}

bool RLMMigration::deleteDataForClassName(std::string_view className) {
    return realm_->deleteAllObjectsOfClass(className);
}

bool RLMMigration::renamePropertyForClass(std::string_view className, std::string_view oldName,
                                          std::string_view newName) {
    // The store copies columns within a Table, so an unknown class has to be turned away first.
    // The false result does not by itself make the open fail.
    Table* table = realm_->store().table(className);
    if (!table) {
        platform::logProblem("RLMMigration: no stored class named " + std::string(className));
        return false;
    }
    return realm_->store().copyColumn(*table, oldName, newName);
}

// Only records the error: the running block carries on, and a later call replaces an earlier
// error. A null argument becomes RLMErrorFail, so failure() still reports it.
void RLMMigration::fail(NSErrorPtr error) {
    if (!error) error = NSError::errorWithDomain(RLMErrorDomain, RLMErrorFail, "The migration failed");
    failure_ = std::move(error);
}
