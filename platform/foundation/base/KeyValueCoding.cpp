/*
 * Reads and writes an object's properties by string key. Each access walks the object's registered
 * classes, nearest first, and uses the first declaration of the key, whose get and set functions
 * do the work. A key that no class declares goes to the object's associated values if one of its
 * classes takes undefined keys. Any other key is logged, and a read of it gives nil. Keys from
 * outside input must pass an allow-list before they join the same path.
 */
#include "platform/foundation/base/KeyValueCoding.h"

#include <algorithm>

#include "platform/foundation/base/AssociatedObjects.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"

namespace platform {
namespace {

// Keys of classes that take any key live among the associated values, apart from the app's.
std::string undefinedKeySlot(std::string_view key) {
    // The key "tag" is stored under "kvc:tag".
    return "kvc:" + std::string(key);
}

const char* typeName(const Value& v) {
    switch (v.type()) {
        case Value::Type::Nil: return "nil";
        case Value::Type::Null: return "null";
        case Value::Type::Bool: return "bool";
        case Value::Type::Integer: return "integer";
        case Value::Type::Double: return "double";
        case Value::Type::String: return "string";
        case Value::Type::Data: return "data";
        case Value::Type::Date: return "date";
        case Value::Type::Array: return "array";
        case Value::Type::Dictionary: return "dictionary";
        case Value::Type::Object: return "object";
    }
    // The switch has no default, so a compiler can warn when a new type lacks a name. This line
    // covers values outside the enumerators.
    return "unknown";
}

// The flag means something only while property is null, because the search stops at a declaration
// and may not have asked the remaining classes.
struct Lookup {
    const PropertyTable::Property* property = nullptr;
    bool storesUndefinedKeys = false;
};

Lookup lookUp(const NSObject& obj, std::string_view key) {
    Lookup found;
    // Going from the object's own class upwards lets a subclass shadow a key that its base also
    // declares.
    for (Class cls : ClassRegistry::lineage(obj)) {
        if (auto p = cls->properties().find(key)) {
            found.property = p;
            return found;
        }
        // One class in the lineage is enough, so subclasses inherit the ability to take any key.
        found.storesUndefinedKeys = found.storesUndefinedKeys || cls->storesUndefinedKeys();
    }
    return found;
}

void logUnknownKey(const NSObject& obj, std::string_view key) {
    logProblem(obj.className() + " is not key value coding-compliant for the key " + std::string(key) + ".");
}

}  // namespace

bool hasProperty(const NSObject& obj, std::string_view key) {
    return lookUp(obj, key).property != nullptr;
}

std::vector<std::string> keysOf(const NSObject& obj) {
    std::vector<std::string> keys;
    for (Class cls : ClassRegistry::lineage(obj)) {
        for (const auto& key : cls->properties().keys()) {
            // A key that a subclass redeclares turns up again at its base and is skipped, which
            // keeps the nearest-first order.
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        }
    }
    return keys;
}

bool setValueForAllowedKey(NSObject& obj, const Value& value, std::string_view key, const KeyAllowList& allowed) {
    if (!allowed.contains(key)) {
        logProblem(obj.className() + ": the key " + std::string(key) + " may not be set from outside input.");
        return false;
    }
    obj.setValueForKey(value, key);
    return true;
}

std::size_t setValuesForAllowedKeys(NSObject& obj, const ValueDictionary& values, const KeyAllowList& allowed) {
    std::size_t count = 0;
    for (const auto& [key, value] : values) {
        if (setValueForAllowedKey(obj, value, key, allowed)) ++count;
    }
    return count;
}

}  // namespace platform

Value NSObject::valueForKey(std::string_view key) const {
    platform::Lookup found = platform::lookUp(*this, key);
    if (found.property && found.property->get) return found.property->get(*this);
    // A declared property without a getter ends here and does not fall through to the storage for
    // undefined keys.
    if (found.property) {
        platform::logProblem(className() + "." + std::string(key) + " cannot be read.");
        return Value();
    }
    // A key that was never set reads as nil without a log line.
    if (found.storesUndefinedKeys) return platform::associated(*this).get(platform::undefinedKeySlot(key));
    platform::logUnknownKey(*this, key);
    return Value();
}

void NSObject::setValueForKey(const Value& value, std::string_view key) {
    platform::Lookup found = platform::lookUp(*this, key);
    if (!found.property) {
        if (found.storesUndefinedKeys) {
            platform::associated(*this).set(platform::undefinedKeySlot(key), value);
        } else {
            platform::logUnknownKey(*this, key);
        }
        return;
    }
    if (!found.property->set) {
        platform::logProblem(className() + "." + std::string(key) + " is read-only.");
        return;
    }
    // The setter returns false when the value does not convert to the property's type.
    if (!found.property->set(*this, value)) {
        platform::logProblem(className() + "." + std::string(key) + " cannot take a " + platform::typeName(value) +
                             " value.");
    }
}
