#pragma once
// The shape of a stored class: its properties (kind, optional or not, default, index), its
// primary key, and how to make an object of it. Each stored class declares it once:
//
//     // KLRecentChat.h
//     class KLRecentChat : public RLMObject {
//         RLM_OBJECT(KLRecentChat)
//     public:
//         std::string friendCid() const { return get<std::string>("friendCid"); }
//         void setFriendCid(const std::string& cid) { setValue("friendCid", cid); }
//     };
//
//     // KLRecentChat.cpp
//     RLM_OBJECT_DEFINE(KLRecentChat, RLMObject) {
//         schema.text("friendCid", "").integer("friendGender", 1).date("lastChattingDate")
//             .text("keyPath", "").primaryKey("keyPath")
//             .defaultValue("lastChattingDate", [] { return Value(NSDate::date()); });
//     }
//
// A subclass starts from its parent's properties. Every defined class is registered; a
// configuration that names no classes stores all of them (one table each).
//
// Kinds: integer (any width; the reader picks its C++ type), boolean, float, double, text,
// date, data, and an ordered list of objects of another stored class. Numbers and booleans may
// not be nil unless made optional; texts, dates and data may be nil unless made required.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/values/Value.h"

class RLMObject;

enum class RLMPropertyType { Int, Bool, Float, Double, String, Date, Data, Array };

struct RLMProperty {
    std::string name;
    RLMPropertyType type = RLMPropertyType::String;
    bool optional = false;
    bool indexed = false;
    bool isPrimary = false;
    // The stored class of a list's objects.
    std::string objectClassName;
    // The value of a new object; empty: nil for optional properties, else the kind's zero.
    std::function<Value()> defaultValue;
    // Whether defaultValue computes a new value each time (else it is a constant).
    bool computedDefault = false;

    bool isList() const { return type == RLMPropertyType::Array; }
};

class RLMSchemaBuilder;

class RLMObjectSchema {
public:
    using Factory = std::function<std::shared_ptr<RLMObject>()>;

    RLMObjectSchema() = default;
    RLMObjectSchema(std::string className, std::vector<RLMProperty> properties, Factory factory);

    // Builds a class's schema from its parent's and the class's declaration.
    static RLMObjectSchema make(std::string className, const RLMObjectSchema& parent, Factory factory,
                                void (*declare)(RLMSchemaBuilder&));
    template <class C>
    static Factory factoryFor() {
        if constexpr (std::is_abstract_v<C> || !std::is_default_constructible_v<C>) {
            return nullptr;
        } else {
            return [] { return std::static_pointer_cast<RLMObject>(std::make_shared<C>()); };
        }
    }

    const std::string& className() const { return className_; }
    const std::vector<RLMProperty>& properties() const { return properties_; }
    // -1 when the class has no such property.
    int indexOfProperty(std::string_view name) const;
    const RLMProperty* propertyNamed(std::string_view name) const;
    const RLMProperty* primaryKeyProperty() const;
    int primaryKeyIndex() const { return primaryKey_; }

    // A new object of the class (nullptr for a class that cannot be made).
    std::shared_ptr<RLMObject> makeObject() const;
    // The value a new object has for the property.
    Value defaultValueAt(std::size_t index) const;

    // Why the schema cannot be stored (bad names, a key of the wrong kind, a list of an
    // unknown class); nullopt when it can. knownClasses answers whether a class is stored.
    std::optional<std::string> validate(const std::function<bool(std::string_view)>& knownClasses) const;

private:
    friend class RLMSchemaBuilder;
    void settle();

    std::string className_;
    std::vector<RLMProperty> properties_;
    int primaryKey_ = -1;
    Factory factory_;
    std::vector<Value> constantDefaults_;  // by property, for the defaults that never change
};

// What a class's declaration uses to add properties. Each call returns the builder.
class RLMSchemaBuilder {
public:
    explicit RLMSchemaBuilder(RLMObjectSchema& schema) : schema_(schema) {}

    RLMSchemaBuilder& integer(std::string name, std::int64_t defaultValue = 0);
    RLMSchemaBuilder& boolean(std::string name, bool defaultValue = false);
    RLMSchemaBuilder& floatNumber(std::string name, float defaultValue = 0);
    RLMSchemaBuilder& doubleNumber(std::string name, double defaultValue = 0);
    // A text property, nil by default unless a default is given.
    RLMSchemaBuilder& text(std::string name);
    RLMSchemaBuilder& text(std::string name, std::string defaultValue);
    RLMSchemaBuilder& date(std::string name);
    RLMSchemaBuilder& data(std::string name);
    RLMSchemaBuilder& list(std::string name, std::string objectClassName);

    // Changes to a property declared before (here or in the parent).
    RLMSchemaBuilder& primaryKey(std::string_view name);
    RLMSchemaBuilder& indexed(std::string_view name);
    RLMSchemaBuilder& required(std::string_view name);
    RLMSchemaBuilder& optional(std::string_view name);
    RLMSchemaBuilder& defaultValue(std::string_view name, Value value);
    // Computed for each new object (a date of "now").
    RLMSchemaBuilder& defaultValue(std::string_view name, std::function<Value()> make);
    // Leaves out a property the parent declares.
    RLMSchemaBuilder& ignore(std::string_view name);

private:
    RLMSchemaBuilder& add(RLMProperty property);
    RLMProperty* find(std::string_view name);

    RLMObjectSchema& schema_;
};

// The defined stored classes by name.
class RLMSchemaRegistry {
public:
    using SchemaGetter = const RLMObjectSchema& (*)();
    static bool add(std::string className, SchemaGetter getter);
    // nullptr when no class of that name is defined.
    static const RLMObjectSchema* schemaNamed(std::string_view className);
    // Every defined class, by name.
    static std::vector<const RLMObjectSchema*> allSchemas();
};

// In the class body: the class's schema accessors (leaves the access at public).
#define RLM_OBJECT(C)                                                                         \
public:                                                                                       \
    static const ::RLMObjectSchema& sharedSchema();                                           \
    static const char* storedClassName() { return #C; }                                       \
    const ::RLMObjectSchema& objectSchema() const override { return sharedSchema(); }

// In the class's .cpp: defines the schema; the body adds properties through `schema`.
#define RLM_OBJECT_DEFINE(C, Parent)                                                          \
    static void rlmDeclareSchema_##C(::RLMSchemaBuilder& schema);                             \
    const ::RLMObjectSchema& C::sharedSchema() {                                              \
        static const ::RLMObjectSchema s = ::RLMObjectSchema::make(                           \
            #C, Parent::sharedSchema(), ::RLMObjectSchema::factoryFor<C>(), rlmDeclareSchema_##C); \
        return s;                                                                             \
    }                                                                                         \
    [[maybe_unused]] static const bool rlmSchemaRegistered_##C =                              \
        ::RLMSchemaRegistry::add(#C, &C::sharedSchema);                                       \
    static void rlmDeclareSchema_##C([[maybe_unused]] ::RLMSchemaBuilder& schema)
