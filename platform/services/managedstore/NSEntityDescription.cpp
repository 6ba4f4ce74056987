/*
 * Builds entity descriptions attribute by attribute and finds them again by name through a
 * context's coordinator and model. An attribute's position in the list is its identity elsewhere:
 * managed objects keep their values by that index, and the context passes the same indexes to the
 * store. An entity should therefore be complete before objects are made from it, because objects
 * size their value lists once, at creation. Values meant for an attribute, its own default
 * included, go through one coercion step.
 */
#include "platform/services/managedstore/NSEntityDescription.h"

#include <algorithm>

#include <cstdint>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/services/managedstore/NSManagedObject.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"
#include "platform/services/managedstore/NSManagedObjectModel.h"
#include "platform/services/managedstore/NSPersistentStoreCoordinator.h"
#include "platform/services/managedstore/SQLStore.h"

NSAttributeDescription::NSAttributeDescription(std::string name, NSAttributeType type, Value defaultValue,
                                               bool optional)
    : name_(std::move(name)), type_(type), optional_(optional) {
    // The default takes the same coercion as later writes, so a new object starts with a value its
    // attribute could also be given. One that does not fit is logged and the default stays nil.
    if (auto v = coerced(defaultValue)) {
        defaultValue_ = std::move(*v);
    } else {
        platform::logProblem("NSAttributeDescription: the default of " + name_ + " does not fit it");
    }
}

std::optional<Value> NSAttributeDescription::coerced(const Value& value) const {
    auto v = platform::coerceStoredValue(platform::managedstore::storedTypeOf(type_), value, true);
    // The two results differ: nullopt says the value cannot be held, nil says there is no value. A
    // nil for a non-optional attribute passes here and is refused at save.
    if (!v || v->isNil()) return v;
    // Narrowing wraps instead of failing: an integerValue of 70000 on a 16-bit attribute is held
    // as 4464, which is 70000 - 65536.
    if (type_ == NSInteger16AttributeType) return Value(static_cast<std::int16_t>(v->integerValue()));
    if (type_ == NSInteger32AttributeType) return Value(static_cast<std::int32_t>(v->integerValue()));
    return v;
}

std::shared_ptr<NSEntityDescription> NSEntityDescription::entityWithName(std::string name,
                                                                         std::string managedObjectClassName) {
    return std::make_shared<NSEntityDescription>(std::move(name), std::move(managedObjectClassName));
}

NSEntityDescription::NSEntityDescription(std::string name, std::string managedObjectClassName)
    : name_(std::move(name)), className_(managedObjectClassName.empty() ? "NSManagedObject" : std::move(managedObjectClassName)) {}

NSEntityDescription& NSEntityDescription::addAttribute(std::string name, NSAttributeType type, Value defaultValue,
                                                       bool optional) {
    auto attribute = std::make_shared<NSAttributeDescription>(std::move(name), type, std::move(defaultValue), optional);
    for (auto& existing : attributes_) {
        if (existing->name() == attribute->name()) {
            // Replaced in its slot rather than removed and appended, so the indexes of the
            // attributes after it do not shift.
            existing = attribute;
            return *this;
        }
    }
    attributes_.push_back(std::move(attribute));
    return *this;
}

int NSEntityDescription::indexOfAttribute(std::string_view name) const {
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
        if (attributes_[i]->name() == name) return static_cast<int>(i);
    }
    return -1;
}

std::shared_ptr<NSAttributeDescription> NSEntityDescription::attributeNamed(std::string_view name) const {
    int i = indexOfAttribute(name);
    return i < 0 ? nullptr : attributes_[static_cast<std::size_t>(i)];
}

NSEntityDescription& NSEntityDescription::addIndex(std::vector<std::string> attributeNames) {
    // Order counts in the comparison: {a, b} given twice is kept once, while {b, a} is an index of
    // its own. The names are not checked against the attributes here.
    if (std::find(indexes_.begin(), indexes_.end(), attributeNames) == indexes_.end()) indexes_.push_back(std::move(attributeNames));
    return *this;
}

std::shared_ptr<NSEntityDescription> NSEntityDescription::entityForNameInManagedObjectContext(
    std::string_view name, const std::shared_ptr<NSManagedObjectContext>& context) {
    // No context, no coordinator, no model and an unknown name all come back as nullptr, so a
    // caller cannot tell them apart by the result.
    if (!context || !context->persistentStoreCoordinator()) return nullptr;
    const auto& model = context->persistentStoreCoordinator()->managedObjectModel();
    return model ? model->entityNamed(name) : nullptr;
}

std::shared_ptr<NSManagedObject> NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext(
    std::string_view name, const std::shared_ptr<NSManagedObjectContext>& context, NSErrorPtr* error) {
    auto entity = entityForNameInManagedObjectContext(name, context);
    if (!entity) {
        // Only a missing context gets its own message and code; whatever else made the lookup
        // return nullptr is reported as an unknown entity.
        const std::string message = context ? "no such entity: " + std::string(name) : std::string("no context");
        platform::logProblem("NSEntityDescription: " + message);
        if (error)
            *error = NSError::errorWithDomain(ManagedStoreErrorDomain,
                                              context ? ManagedStoreUnknownEntityError : ManagedStoreNoStoreError,
                                              message);
        return nullptr;
    }
    return NSManagedObject::objectWithEntity(entity, context);
}

std::string NSEntityDescription::description() const {
    std::string out = "<NSEntityDescription " + name_ + " (";
    for (std::size_t i = 0; i < attributes_.size(); ++i) out += (i ? ", " : "") + attributes_[i]->name();
    return out + ")>";
}
