/*
 * Reads and writes an object's stored properties by name, using the schema to turn a name into an
 * index. That index addresses either the object's own values or those of its database row, and
 * whether row_ is set decides which. Lists take a separate path through RLMArray, and key-value
 * coding, the dictionary form and the description are built on the same accessors.
 */
#include "platform/services/objectdb/RLMObject.h"

#include "platform/foundation/base/Diagnostics.h"
#include "platform/services/objectdb/ObjectStore.h"
#include "platform/services/objectdb/RLMArray.h"
#include "platform/services/objectdb/RLMRealm.h"

using platform::objectdb::storedTypeOf;

RLMObject::RLMObject() = default;
RLMObject::~RLMObject() = default;

const RLMObjectSchema& RLMObject::sharedSchema() {
    static const RLMObjectSchema schema("RLMObject", {}, nullptr);
    return schema;
}

std::shared_ptr<RLMRealm> RLMObject::realm() const {
    return row_ ? row_->realm : nullptr;
}

bool RLMObject::isInvalidated() const {
    return row_ && !row_->valid;
}

// Fills the values on first use, not in the constructor, because objectSchema() is virtual and a
// call from the base constructor would reach RLMObject's own empty schema. Slots follow the order
// of schema.properties(), so one index serves both. Each list slot gets its RLMArray here and
// keeps it, which is why repeated list() calls on an unmanaged object return the same array.
std::vector<Value>& RLMObject::unmanagedValues() const {
    if (!valuesReady_) {
        const RLMObjectSchema& schema = objectSchema();
        const auto& props = schema.properties();
        values_.assign(props.size(), Value());
        for (std::size_t i = 0; i < props.size(); ++i) {
            values_[i] = props[i].isList() ? Value(std::make_shared<RLMArray>(props[i].objectClassName))
                                           : schema.defaultValueAt(i);
        }
        valuesReady_ = true;
    }
    return values_;
}

// Returns a reference into the row's or the object's own values, so copy it before anything that
// may write to them. A list property gives nil here, since only value() and list() hand out
// arrays.
const Value& RLMObject::storedValue(std::string_view property) const {
    const RLMObjectSchema& schema = objectSchema();
    const int i = schema.indexOfProperty(property);
    if (i < 0) {
        platform::logProblem(schema.className() + " has no stored property " + std::string(property));
        return nilValue();
    }
    const auto index = static_cast<std::size_t>(i);
    if (schema.properties()[index].isList()) return nilValue();
    if (row_) {
        // The row has to be loaded before its values are indexed. If loading fails the result is
        // nil, and the problem is logged only when the row is marked invalid.
        if (!row_->realm->store().load(*row_)) {
            if (!row_->valid)
                platform::logProblem("reading " + std::string(property) + " of an invalidated " + schema.className());
            return nilValue();
        }
        return row_->values[index];
    }
    return unmanagedValues()[index];
}

Value RLMObject::value(std::string_view property) const {
    const RLMObjectSchema& schema = objectSchema();
    if (const RLMProperty* p = schema.propertyNamed(property); p && p->isList()) return Value(list(property));
    return storedValue(property);
}

bool RLMObject::setValue(std::string_view property, const Value& value) {
    const RLMObjectSchema& schema = objectSchema();
    const int i = schema.indexOfProperty(property);
    if (i < 0) {
        platform::logProblem(schema.className() + " has no stored property " + std::string(property));
        return false;
    }
    if (row_) return row_->realm->store().setProperty(*row_, i, value);
    return setUnmanaged(static_cast<std::size_t>(i), value);
}

// Sets one slot of an unmanaged object. A list slot keeps its RLMArray and only the content is
// replaced, so arrays handed out earlier by list() see the change. On refusal the old value stays.
bool RLMObject::setUnmanaged(std::size_t index, const Value& value) {
    const RLMObjectSchema& schema = objectSchema();
    const RLMProperty& p = schema.properties()[index];
    auto& values = unmanagedValues();
    if (p.isList()) {
        auto list = values[index].object<RLMArray>();
        std::vector<std::shared_ptr<RLMObject>> items;
        if (auto other = value.object<RLMArray>()) {
            // objects() gives a copy, so setting a list to itself works.
            items = other->objects();
        } else if (const ValueArray* array = value.array()) {
            // Items are gathered in a local vector, so if the third of three cannot be converted,
            // the first two do not reach the list either.
            for (const Value& item : *array) {
                auto object = item.object<RLMObject>();
                if (!object && item.dictionary()) {
                    // A dictionary becomes a new unmanaged object of the list's class.
                    const RLMObjectSchema* target = RLMSchemaRegistry::schemaNamed(p.objectClassName);
                    object = target ? target->makeObject() : nullptr;
                    if (object) {
                        // The result of each setValue is not checked: a key the class does not
                        // store is logged, and the object still joins the list.
                        for (const auto& [key, v] : *item.dictionary()) object->setValue(key, v);
                    }
                }
                if (!object) {
                    platform::logProblem("the list " + schema.className() + "." + p.name + " cannot hold " +
                                         item.description());
                    return false;
                }
                items.push_back(object);
            }
        } else if (!value.isNothing()) {
            // A value that is nothing skips this branch with items still empty, so it clears the
            // list.
            platform::logProblem("the list " + schema.className() + "." + p.name + " cannot be set to " +
                                 value.description());
            return false;
        }
        return list && list->assign(std::move(items));
    }
    // The value is converted to the property's stored type first, with p.optional passed along; if
    // that fails the slot is not touched.
    auto coerced = platform::coerceStoredValue(storedTypeOf(p.type), value, p.optional);
    if (!coerced) {
        platform::logProblem("the value " + value.description() + " does not fit " + schema.className() + "." + p.name);
        return false;
    }
    values[index] = std::move(*coerced);
    return true;
}

std::shared_ptr<RLMArray> RLMObject::list(std::string_view property) const {
    const RLMObjectSchema& schema = objectSchema();
    const int i = schema.indexOfProperty(property);
    if (i < 0 || !schema.properties()[static_cast<std::size_t>(i)].isList()) {
        platform::logProblem(schema.className() + " has no list " + std::string(property));
        return nullptr;
    }
    const RLMProperty& p = schema.properties()[static_cast<std::size_t>(i)];
    if (row_) {
        // A managed object gets a new RLMArray per call, bound to the row and property index. Two
        // calls give different pointers onto the same stored list, and the array shares ownership
        // of the row, so it can outlive this object.
        auto list = std::make_shared<RLMArray>(p.objectClassName);
        list->owner_ = row_;
        list->property_ = i;
        return list;
    }
    return unmanagedValues()[static_cast<std::size_t>(i)].object<RLMArray>();
}

ValueDictionary RLMObject::dictionaryValue() const {
    ValueDictionary out;
    for (const auto& p : objectSchema().properties()) {
        if (p.isList()) continue;
        Value v = value(p.name);
        // A nil becomes an explicit null, so each non-list property has an entry even when it has
        // no value.
        out.set(p.name, v.isNil() ? Value::null() : v);
    }
    return out;
}

Value RLMObject::valueForKey(std::string_view key) const {
    if (objectSchema().indexOfProperty(key) >= 0) return value(key);
    return NSObject::valueForKey(key);
}

// This setter returns nothing, so a refused value does not reach the caller; use setValue() where
// the outcome matters.
void RLMObject::setValueForKey(const Value& v, std::string_view key) {
    if (objectSchema().indexOfProperty(key) >= 0) {
        setValue(key, v);
        return;
    }
    NSObject::setValueForKey(v, key);
}

// Managed objects compare by their shared Row pointer, so two wrappers of one row are equal. An
// unmanaged object equals only itself, even if another holds the same values.
bool RLMObject::isEqual(const NSObject* other) const {
    if (other == this) return true;
    auto object = dynamic_cast<const RLMObject*>(other);
    return object && row_ && row_ == object->row_;
}

// Uses the same row pointer as isEqual, so equal objects hash alike. The source of the hash
// changes once an object gains a row, so do not keep an unmanaged object in a hashed container
// while adding it to a database.
std::size_t RLMObject::hash() const {
    return row_ ? std::hash<const void*>()(row_.get()) : NSObject::hash();
}

std::string RLMObject::description() const {
    const RLMObjectSchema& schema = objectSchema();
    // Checked first because reading the properties of an invalidated object would log a problem
    // for each one.
    if (isInvalidated()) return "[invalid " + schema.className() + "]";
    std::string out = schema.className() + " {\n";
    for (const auto& p : schema.properties()) {
        out += "\t" + p.name + " = ";
        if (p.isList()) {
            // A list prints only its class and count, so objects that hold each other in lists do
            // not recurse.
            auto l = list(p.name);
            out += l ? l->description() : "(null)";
        } else {
            Value v = value(p.name);
            out += v.isString() ? *v.string() : v.description();
        }
        out += ";\n";
    }
    return out + "}";
}
