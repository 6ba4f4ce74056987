#pragma once
// What a migration block works with while a database written with a lower schema version
// opens. New classes and new properties already exist (filled with their defaults); the
// block changes the stored objects to fit the new version. Everything runs in the opening
// write transaction: when any of it fails, the file is left as it was and the open fails.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/values/Value.h"

class RLMObject;
class RLMRealm;

class RLMMigration {
public:
    RLMMigration(std::shared_ptr<RLMRealm> realm, std::uint64_t oldSchemaVersion);

    std::uint64_t oldSchemaVersion() const { return oldSchemaVersion_; }
    // The database being opened, inside its write transaction.
    const std::shared_ptr<RLMRealm>& realm() const { return realm_; }

    // Calls the block for every stored object of the class: the values it had before this
    // open (columns of removed properties included, new properties absent) and the object
    // as it is now, to change.
    void enumerateObjects(std::string_view className,
                          const std::function<void(const ValueDictionary& oldObject,
                                                   const std::shared_ptr<RLMObject>& newObject)>& block);
    std::shared_ptr<RLMObject> createObject(std::string_view className, const ValueDictionary& value);
    bool deleteObject(const std::shared_ptr<RLMObject>& object);
    // Deletes every object of the class.
    bool deleteDataForClassName(std::string_view className);
    // Copies the values of a property that was renamed from its old column.
    bool renamePropertyForClass(std::string_view className, std::string_view oldName, std::string_view newName);

    // Makes the open fail with this error (the migration is rolled back).
    void fail(NSErrorPtr error);
    const NSErrorPtr& failure() const { return failure_; }

private:
    std::shared_ptr<RLMRealm> realm_;
    std::uint64_t oldSchemaVersion_;
    NSErrorPtr failure_;
};
