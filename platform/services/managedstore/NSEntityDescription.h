#pragma once
// Entities of a managed object model, declared in code: a name, the class its objects are
// made of (found in the class registry; NSManagedObject when none is registered) and typed
// attributes with defaults.
//
//     auto message = NSEntityDescription::entityWithName("MessageInfo", "MessageInfo");
//     message->addAttribute("messageId", NSInteger64AttributeType)
//            .addAttribute("isVisible", NSBooleanAttributeType, Value(true));

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class NSManagedObject;
class NSManagedObjectContext;

enum NSAttributeType : unsigned long {
    NSUndefinedAttributeType = 0,
    NSInteger16AttributeType = 100,
    NSInteger32AttributeType = 200,
    NSInteger64AttributeType = 300,
    NSDecimalAttributeType = 400,  // kept as a double
    NSDoubleAttributeType = 500,
    NSFloatAttributeType = 600,
    NSStringAttributeType = 700,
    NSBooleanAttributeType = 800,
    NSDateAttributeType = 900,
    NSBinaryDataAttributeType = 1000,
};

class NSAttributeDescription : public NSObject {
public:
    NSAttributeDescription(std::string name, NSAttributeType type, Value defaultValue = Value(), bool optional = true);

    const std::string& name() const { return name_; }
    NSAttributeType attributeType() const { return type_; }
    // The value of a new object (nil when none is declared).
    const Value& defaultValue() const { return defaultValue_; }
    // A non-optional attribute must hold a value when the context saves.
    bool isOptional() const { return optional_; }

    // What a value set on the attribute becomes (integers kept to the type's width); nullopt
    // when it cannot be held.
    std::optional<Value> coerced(const Value& value) const;

private:
    std::string name_;
    NSAttributeType type_;
    Value defaultValue_;
    bool optional_;
};

class NSEntityDescription : public NSObject {
public:
    static std::shared_ptr<NSEntityDescription> entityWithName(std::string name, std::string managedObjectClassName = "");
    NSEntityDescription(std::string name, std::string managedObjectClassName);

    const std::string& name() const { return name_; }
    const std::string& managedObjectClassName() const { return className_; }

    // Declares an attribute (replacing one of the same name); returns the entity.
    NSEntityDescription& addAttribute(std::string name, NSAttributeType type, Value defaultValue = Value(),
                                      bool optional = true);
    const std::vector<std::shared_ptr<NSAttributeDescription>>& attributes() const { return attributes_; }
    // Declares an index over attributes, in that order; the SQL store makes it, also in a
    // store an older model made. Returns the entity.
    NSEntityDescription& addIndex(std::vector<std::string> attributeNames);
    const std::vector<std::vector<std::string>>& indexes() const { return indexes_; }
    std::shared_ptr<NSAttributeDescription> attributeNamed(std::string_view name) const;
    // -1 when the entity has no such attribute.
    int indexOfAttribute(std::string_view name) const;

    // The entity of that name in the context's model; nullptr when there is none.
    static std::shared_ptr<NSEntityDescription> entityForNameInManagedObjectContext(
        std::string_view name, const std::shared_ptr<NSManagedObjectContext>& context);
    // A new object of the entity, inserted into the context. nullptr and an error (no such
    // entity, no context) instead of the original's exception.
    static std::shared_ptr<NSManagedObject> insertNewObjectForEntityForNameInManagedObjectContext(
        std::string_view name, const std::shared_ptr<NSManagedObjectContext>& context, NSErrorPtr* error = nullptr);

    std::string description() const override;

private:
    std::string name_;
    std::string className_;
    std::vector<std::shared_ptr<NSAttributeDescription>> attributes_;
    std::vector<std::vector<std::string>> indexes_;
};
