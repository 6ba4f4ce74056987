/*
 * Turns a class's declared properties into a settled schema and keeps a table of the defined
 * classes. A schema starts from a property vector, usually the parent's; the builder then edits
 * that vector in place, and settling derives the key index and the cached defaults from the
 * result. Those derived values go by position, so any edit to the vector must be followed by
 * another settling before the schema is read. The registry holds getters rather than schemas, so a
 * schema can be built when it is first asked for.
 */
#include "platform/services/objectdb/RLMObjectSchema.h"

#include <map>
#include <mutex>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/services/objectdb/ObjectStore.h"
#include "platform/services/sqlstore/SQLTable.h"

RLMObjectSchema::RLMObjectSchema(std::string className, std::vector<RLMProperty> properties, Factory factory)
    : className_(std::move(className)), properties_(std::move(properties)), factory_(std::move(factory)) {
    settle();
}

RLMObjectSchema RLMObjectSchema::make(std::string className, const RLMObjectSchema& parent, Factory factory,
                                      void (*declare)(RLMSchemaBuilder&)) {
    // The parent's properties are copied with their flags, so its primary key carries over unless
    // the declaration changes it.
    RLMObjectSchema schema(std::move(className), parent.properties_, std::move(factory));
    RLMSchemaBuilder builder(schema);
    if (declare) declare(builder);
    // The constructor settled the parent's properties only. If the parent has two and the
    // declaration adds one, constantDefaults_ still has two entries here, and defaultValueAt(2)
    // would read past its end without this second pass.
    schema.settle();
    return schema;
}

// Recomputes everything derived from properties_, starting afresh so that it can run again after
// edits. If several properties are marked primary, the last one becomes the key.
void RLMObjectSchema::settle() {
    primaryKey_ = -1;
    constantDefaults_.assign(properties_.size(), Value());
    for (std::size_t i = 0; i < properties_.size(); ++i) {
        const RLMProperty& p = properties_[i];
        if (p.isPrimary) primaryKey_ = static_cast<int>(i);
        // Lists and computed defaults keep the empty Value put there by assign, so the indexes of
        // both vectors still match. defaultValueAt handles these two kinds before it looks in the
        // cache.
        if (p.isList() || p.computedDefault) continue;
        const platform::StoredType type = platform::objectdb::storedTypeOf(p.type);
        std::optional<Value> v;
        if (p.defaultValue) {
            v = platform::coerceStoredValue(type, p.defaultValue(), p.optional);
            if (!v) platform::logProblem("RLMObjectSchema: the default of " + className_ + "." + p.name + " does not fit it");
        }
        // A missing default and one that does not fit end the same way: nil if the property is
        // optional, else the zero of its kind. For example, text("id") followed by
        // primaryKey("id") is required and has no default, so it gets the zero text value.
        constantDefaults_[i] = v ? std::move(*v) : (p.optional ? Value() : platform::zeroStoredValue(type));
    }
}

int RLMObjectSchema::indexOfProperty(std::string_view name) const {
    for (std::size_t i = 0; i < properties_.size(); ++i) {
        if (properties_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

const RLMProperty* RLMObjectSchema::propertyNamed(std::string_view name) const {
    int i = indexOfProperty(name);
    return i < 0 ? nullptr : &properties_[static_cast<std::size_t>(i)];
}

const RLMProperty* RLMObjectSchema::primaryKeyProperty() const {
    return primaryKey_ < 0 ? nullptr : &properties_[static_cast<std::size_t>(primaryKey_)];
}

std::shared_ptr<RLMObject> RLMObjectSchema::makeObject() const {
    return factory_ ? factory_() : nullptr;
}

// Constants come from the cache already coerced, while a computed default is called and coerced on
// every request, so two objects can get different values. An index past the end gives an empty
// Value.
Value RLMObjectSchema::defaultValueAt(std::size_t index) const {
    if (index >= properties_.size()) return Value();
    const RLMProperty& p = properties_[index];
    if (p.isList()) return Value();
    if (!p.computedDefault) return constantDefaults_[index];
    const platform::StoredType type = platform::objectdb::storedTypeOf(p.type);
    if (auto v = platform::coerceStoredValue(type, p.defaultValue(), p.optional)) return *v;
    platform::logProblem("RLMObjectSchema: the default of " + className_ + "." + p.name + " does not fit it");
    return p.optional ? Value() : platform::zeroStoredValue(type);
}

// Stops at the first problem and returns its text. Nothing here changes the schema, and the
// builder does not call it, so a declaration with a bad name is still built and is refused only
// when this is asked.
std::optional<std::string> RLMObjectSchema::validate(const std::function<bool(std::string_view)>& knownClasses) const {
    if (!platform::isValidSQLName(className_)) return "the class name \"" + className_ + "\" cannot be stored";
    for (std::size_t i = 0; i < properties_.size(); ++i) {
        const RLMProperty& p = properties_[i];
        // SQLite tables have a built-in rowid, which objectForPrimaryKey in RLMRealm.cpp selects;
        // a column of that name would hide it.
        if (!platform::isValidSQLName(p.name) || p.name == "rowid" || p.name == "_row")
            return className_ + ": the property name \"" + p.name + "\" cannot be stored";
        // Comparing with the earlier properties alone still covers each pair: for a, b, a the
        // clash shows at i = 2, j = 0. The builder replaces equal names, so duplicates come from a
        // vector given to the constructor.
        for (std::size_t j = 0; j < i; ++j) {
            if (properties_[j].name == p.name) return className_ + ": two properties named " + p.name;
        }
        if (p.isPrimary && p.type != RLMPropertyType::Int && p.type != RLMPropertyType::String)
            return className_ + ": the primary key " + p.name + " must be an integer or a text";
        // The empty name is tested first, so knownClasses is asked only about lists that name a
        // class.
        if (p.isList() && (p.objectClassName.empty() || !knownClasses(p.objectClassName)))
            return className_ + "." + p.name + ": the list's class \"" + p.objectClassName + "\" is not stored";
        if (p.isList() && p.indexed) return className_ + "." + p.name + ": a list cannot be indexed";
    }
    return std::nullopt;
}

// ---- Builder -------------------------------------------------------------------------------

RLMSchemaBuilder& RLMSchemaBuilder::add(RLMProperty property) {
    // A new property is the usual case here: look it up without reporting it missing.
    for (auto& existing : schema_.properties_) {
        if (existing.name == property.name) {
            // Redeclaring replaces the whole property but keeps its position. The old flags go
            // too, so a redeclared key must be marked with primaryKey again.
            existing = std::move(property);
            return *this;
        }
    }
    schema_.properties_.push_back(std::move(property));
    return *this;
}

// The pointer leads into the schema's vector, so it must not be kept across add or ignore, which
// can move the elements.
RLMProperty* RLMSchemaBuilder::find(std::string_view name) {
    for (auto& p : schema_.properties_) {
        if (p.name == name) return &p;
    }
    platform::logProblem("RLMSchemaBuilder: " + schema_.className_ + " has no property " + std::string(name));
    return nullptr;
}

namespace {

RLMProperty makeProperty(std::string name, RLMPropertyType type, bool optional, std::optional<Value> def) {
    RLMProperty p;
    p.name = std::move(name);
    p.type = type;
    p.optional = optional;
    // Without a default the function stays empty, which settle reads as nil or zero. Otherwise the
    // lambda owns the value and returns a copy at each call.
    if (def) p.defaultValue = [v = std::move(*def)] { return v; };
    return p;
}

}  // namespace

RLMSchemaBuilder& RLMSchemaBuilder::integer(std::string name, std::int64_t defaultValue) {
    return add(makeProperty(std::move(name), RLMPropertyType::Int, false, Value(defaultValue)));
}
RLMSchemaBuilder& RLMSchemaBuilder::boolean(std::string name, bool defaultValue) {
    return add(makeProperty(std::move(name), RLMPropertyType::Bool, false, Value(defaultValue)));
}
RLMSchemaBuilder& RLMSchemaBuilder::floatNumber(std::string name, float defaultValue) {
    return add(makeProperty(std::move(name), RLMPropertyType::Float, false, Value(defaultValue)));
}
RLMSchemaBuilder& RLMSchemaBuilder::doubleNumber(std::string name, double defaultValue) {
    return add(makeProperty(std::move(name), RLMPropertyType::Double, false, Value(defaultValue)));
}
RLMSchemaBuilder& RLMSchemaBuilder::text(std::string name) {
    return add(makeProperty(std::move(name), RLMPropertyType::String, true, std::nullopt));
}
RLMSchemaBuilder& RLMSchemaBuilder::text(std::string name, std::string defaultValue) {
    return add(makeProperty(std::move(name), RLMPropertyType::String, true, Value(std::move(defaultValue))));
}
RLMSchemaBuilder& RLMSchemaBuilder::date(std::string name) {
    return add(makeProperty(std::move(name), RLMPropertyType::Date, true, std::nullopt));
}
RLMSchemaBuilder& RLMSchemaBuilder::data(std::string name) {
    return add(makeProperty(std::move(name), RLMPropertyType::Data, true, std::nullopt));
}
RLMSchemaBuilder& RLMSchemaBuilder::list(std::string name, std::string objectClassName) {
    RLMProperty p = makeProperty(std::move(name), RLMPropertyType::Array, false, std::nullopt);
    p.objectClassName = std::move(objectClassName);
    return add(std::move(p));
}

RLMSchemaBuilder& RLMSchemaBuilder::primaryKey(std::string_view name) {
    // The old mark is cleared first, so a subclass can choose another key than its parent. The
    // former key stays required, and a name that is not found leaves the class without a key.
    for (auto& p : schema_.properties_) p.isPrimary = false;
    if (RLMProperty* p = find(name)) {
        p->isPrimary = true;
        p->optional = false;
    }
    return *this;
}
RLMSchemaBuilder& RLMSchemaBuilder::indexed(std::string_view name) {
    if (RLMProperty* p = find(name)) p->indexed = true;
    return *this;
}
RLMSchemaBuilder& RLMSchemaBuilder::required(std::string_view name) {
    if (RLMProperty* p = find(name)) p->optional = false;
    return *this;
}
RLMSchemaBuilder& RLMSchemaBuilder::optional(std::string_view name) {
    // Keys and lists silently stay non-optional, so calling this after primaryKey cannot undo what
    // that set.
    if (RLMProperty* p = find(name); p && !p->isPrimary && !p->isList()) p->optional = true;
    return *this;
}
RLMSchemaBuilder& RLMSchemaBuilder::defaultValue(std::string_view name, Value value) {
    if (RLMProperty* p = find(name)) {
        p->defaultValue = [v = std::move(value)] { return v; };
        // Clears the mark a parent's computed default may have left, so that settle caches this
        // constant.
        p->computedDefault = false;
    }
    return *this;
}
RLMSchemaBuilder& RLMSchemaBuilder::defaultValue(std::string_view name, std::function<Value()> make) {
    if (RLMProperty* p = find(name)) {
        p->defaultValue = std::move(make);
        // An empty function removes the default. The flag must then be false, or defaultValueAt
        // would call an empty std::function, which throws.
        p->computedDefault = static_cast<bool>(p->defaultValue);
    }
    return *this;
}
RLMSchemaBuilder& RLMSchemaBuilder::ignore(std::string_view name) {
    // Later properties move down one index, which is harmless before make settles the schema.
    // Unlike the other changes, an unknown name is not logged.
    std::erase_if(schema_.properties_, [&](const RLMProperty& p) { return p.name == name; });
    return *this;
}

// ---- Registry ------------------------------------------------------------------------------

namespace {

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, RLMSchemaRegistry::SchemaGetter, std::less<>>& registry() {
    static std::map<std::string, RLMSchemaRegistry::SchemaGetter, std::less<>> r;
    return r;
}

}  // namespace

// Stores the getter without calling it, so no schema is built during static initialization. A
// second class of the same name replaces the first; the constant result lets RLM_OBJECT_DEFINE use
// the call as an initializer.
bool RLMSchemaRegistry::add(std::string className, SchemaGetter getter) {
    std::lock_guard lock(registryMutex());
    registry()[std::move(className)] = getter;
    return true;
}

const RLMObjectSchema* RLMSchemaRegistry::schemaNamed(std::string_view className) {
    SchemaGetter getter = nullptr;
    {
        std::lock_guard lock(registryMutex());
        auto it = registry().find(className);
        if (it == registry().end()) return nullptr;
        getter = it->second;
    }
    // Called after the lock is released: a first call may build the schema and run its
    // declaration, and a registry lookup from there would deadlock on this non-recursive mutex.
    return &getter();
}

std::vector<const RLMObjectSchema*> RLMSchemaRegistry::allSchemas() {
    std::vector<SchemaGetter> getters;
    {
        std::lock_guard lock(registryMutex());
        // The getters are copied under the lock and called after it, for the same reason as in
        // schemaNamed. The map is sorted, so the schemas come out in name order.
        for (const auto& [name, getter] : registry()) getters.push_back(getter);
    }
    std::vector<const RLMObjectSchema*> out;
    for (auto getter : getters) out.push_back(&getter());
    return out;
}
