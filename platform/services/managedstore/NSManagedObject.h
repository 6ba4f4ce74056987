#pragma once
// An object of an entity, living in a context. Its attributes are read and written by key
// (key-value coding, or get<T> / setValue); changes stay in the context until it saves.
// A subclass named by the entity (registered with KELO_CLASS) adds typed accessors:
//
//     class MessageInfo : public NSManagedObject {
//     public:
//         std::int64_t messageId() const { return get<std::int64_t>("messageId"); }
//     };

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/PropertyTable.h"
#include "platform/foundation/values/Value.h"

class NSEntityDescription;
class NSManagedObjectContext;

class NSManagedObject : public NSObject {
public:
    NSManagedObject();
    ~NSManagedObject() override;

    // A new object of the entity (its class from the registry), with the attributes'
    // defaults, inserted into the context when one is given.
    static std::shared_ptr<NSManagedObject> objectWithEntity(const std::shared_ptr<NSEntityDescription>& entity,
                                                             const std::shared_ptr<NSManagedObjectContext>& context);

    const std::shared_ptr<NSEntityDescription>& entity() const { return entity_; }
    // nullptr once the object was deleted and saved, rolled back out of its context, or
    // never inserted.
    std::shared_ptr<NSManagedObjectContext> managedObjectContext() const { return context_.lock(); }
    // The stored row's number; 0 until the object has been saved.
    std::int64_t objectID() const { return rowid_; }

    bool isInserted() const { return state_ == State::Inserted; }
    bool isDeleted() const { return state_ == State::Deleted; }
    // Stored and changed since the last save.
    bool isUpdated() const;
    bool hasChanges() const { return isInserted() || isDeleted() || isUpdated(); }
    // The changed attributes with their new values.
    ValueDictionary changedValues() const;

    // An attribute's value; nil for an unknown key (logged).
    Value value(std::string_view key) const;
    // Sets an attribute; false (logged) for an unknown key, a value that does not fit, or a
    // deleted object.
    bool setValue(std::string_view key, const Value& value);
    template <class T>
    T get(std::string_view key) const {
        if constexpr (std::is_same_v<T, Value>) {
            return value(key);
        } else {
            auto converted = platform::KeyValueConversion<T>::fromValue(value(key));
            return converted ? std::move(*converted) : T{};
        }
    }

    // Attributes first, then what the class declares in the class registry.
    Value valueForKey(std::string_view key) const override;
    void setValueForKey(const Value& value, std::string_view key) override;
    std::string description() const override;

private:
    friend class NSManagedObjectContext;
    // An object of the entity's class (NSManagedObject when the registry has none), detached.
    static std::shared_ptr<NSManagedObject> instantiate(const std::shared_ptr<NSEntityDescription>& entity);
    enum class State { Detached, Inserted, Stored, Deleted };

    std::shared_ptr<NSEntityDescription> entity_;
    std::weak_ptr<NSManagedObjectContext> context_;
    std::int64_t rowid_ = 0;
    State state_ = State::Detached;
    std::vector<Value> values_;     // by attribute index
    std::vector<Value> committed_;  // as stored
};

using NSManagedObjectPtr = std::shared_ptr<NSManagedObject>;
