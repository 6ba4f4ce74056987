/*
 * Keeps an object's attribute values in two parallel lists, the current ones and those last
 * stored, both in the entity's attribute order. What changed is found by comparing the two. A
 * write is coerced by its attribute, put in the current list and reported to the context, which
 * lists the object for the next save. The context is a friend and moves the object's state, row
 * number and stored values forward as it inserts, saves, deletes or rolls back.
 */
#include "platform/services/managedstore/NSManagedObject.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/services/managedstore/NSEntityDescription.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"

NSManagedObject::NSManagedObject() = default;
NSManagedObject::~NSManagedObject() = default;

std::shared_ptr<NSManagedObject> NSManagedObject::instantiate(const std::shared_ptr<NSEntityDescription>& entity) {
    std::shared_ptr<NSManagedObject> object;
    if (Class cls = NSClassFromString(entity->managedObjectClassName()))
        object = std::dynamic_pointer_cast<NSManagedObject>(cls->create());
    // Reached when the class name is not registered and also when the registered class is not an
    // NSManagedObject, as the cast then gives null. The value lists are still empty; the caller
    // must fill both with one entry per attribute.
    if (!object) object = std::make_shared<NSManagedObject>();
    object->entity_ = entity;
    return object;
}

std::shared_ptr<NSManagedObject> NSManagedObject::objectWithEntity(
    const std::shared_ptr<NSEntityDescription>& entity, const std::shared_ptr<NSManagedObjectContext>& context) {
    if (!entity) return nullptr;
    auto object = instantiate(entity);
    for (const auto& attribute : entity->attributes()) object->values_.push_back(attribute->defaultValue());
    // Both lists need the same length, because changedValues() and save index them together.
    object->committed_.assign(object->values_.size(), Value());
    // Inserted last, so that the context receives an object whose values are already complete.
    if (context) context->insertObject(object);
    return object;
}

bool NSManagedObject::isUpdated() const {
    // Compares values rather than remembering writes: a stored 5 set to 7 and then back to 5 is
    // not an update.
    return state_ == State::Stored && values_ != committed_;
}

ValueDictionary NSManagedObject::changedValues() const {
    ValueDictionary out;
    if (!entity_) return out;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        // An object not yet saved reports all its attributes, defaults included. A value changed
        // to nil is given as Value::null().
        if (state_ == State::Inserted || values_[i] != committed_[i])
            out.set(entity_->attributes()[i]->name(), values_[i].isNil() ? Value::null() : values_[i]);
    }
    return out;
}

Value NSManagedObject::value(std::string_view key) const {
    const int i = entity_ ? entity_->indexOfAttribute(key) : -1;
    if (i < 0) {
        platform::logProblem("NSManagedObject: " + (entity_ ? entity_->name() : std::string("an object")) +
                             " has no attribute " + std::string(key));
        return Value();
    }
    return values_[static_cast<std::size_t>(i)];
}

bool NSManagedObject::setValue(std::string_view key, const Value& value) {
    const int i = entity_ ? entity_->indexOfAttribute(key) : -1;
    if (i < 0) {
        platform::logProblem("NSManagedObject: " + (entity_ ? entity_->name() : std::string("an object")) +
                             " has no attribute " + std::string(key));
        return false;
    }
    if (state_ == State::Deleted) {
        platform::logProblem("NSManagedObject: changing " + std::string(key) + " of a deleted " + entity_->name());
        return false;
    }
    auto coerced = entity_->attributes()[static_cast<std::size_t>(i)]->coerced(value);
    if (!coerced) {
        platform::logProblem("NSManagedObject: the value " + value.description() + " does not fit " + entity_->name() +
                             "." + std::string(key));
        return false;
    }
    // The context is told of each accepted write, even one that changes nothing; it sorts those
    // out with isUpdated() later. A detached object just takes the value.
    values_[static_cast<std::size_t>(i)] = std::move(*coerced);
    if (auto context = context_.lock()) context->objectDidChange(*this);
    return true;
}

Value NSManagedObject::valueForKey(std::string_view key) const {
    // Looked up first because value() logs unknown keys, and a key declared by the class is no
    // mistake.
    if (entity_ && entity_->indexOfAttribute(key) >= 0) return value(key);
    return NSObject::valueForKey(key);
}

void NSManagedObject::setValueForKey(const Value& v, std::string_view key) {
    if (entity_ && entity_->indexOfAttribute(key) >= 0) {
        // The result is dropped, so through key-value coding a refused value shows only in the
        // log.
        setValue(key, v);
        return;
    }
    NSObject::setValueForKey(v, key);
}

std::string NSManagedObject::description() const {
    if (!entity_) return NSObject::description();
    std::string out = "<" + entity_->name() + " " + std::to_string(rowid_) + "> {";
    for (std::size_t i = 0; i < values_.size(); ++i) {
        out += (i ? "; " : " ") + entity_->attributes()[i]->name() + " = " +
               (values_[i].isString() ? *values_[i].string() : values_[i].description());
    }
    return out + " }";
}
