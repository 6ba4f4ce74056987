#pragma once
// Server records as C++ classes filled from JSON objects.
//
// A record is a JSONModel subclass with plain public members and one field table:
//
//   class VoiceMsgEntity : public JSONModel {
//   public:
//       std::string url;
//       std::int32_t duration_seconds = 0;
//       static bool propertyIsOptional(std::string_view) { return false; }  // all required
//       KL_MODEL(VoiceMsgEntity, KL_FIELD(url), KL_FIELD(duration_seconds))
//   };
//
//   class RideEntity : public JSONModel {
//   public:
//       std::int32_t _id = 0;
//       std::string status;
//       std::shared_ptr<VoiceMsgEntity> voice_msg;
//       std::vector<std::shared_ptr<OrderEntity>> order_list;
//       static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
//       KL_MODEL(RideEntity, KL_FIELD(_id), KL_FIELD(status), KL_FIELD(voice_msg), KL_FIELD(order_list))
//   };
//
//   auto ride = RideEntity::fromDictionary(json, &error);   // nullptr + error on failure
//
// Keys. A property reads the JSON key of its own name unless keyMapper() has an entry
// {json key, property} naming it, or the field says KL_FIELD(name).key("json key"). Entries
// naming no property change nothing. Keys match exactly.
//
// Required fields. Every field is optional unless propertyIsOptional(name) says false or the
// field says .required(). A required value that is absent, null, or of a kind that cannot be
// read (an object for a number, a nested record that fails) makes the record fail. An
// optional one in that state keeps the member's initial value; a failed nested record in an
// optional field leaves it nil while the outer record parses.
//
// Member types and what they take:
//   integers (int32_t, int64_t, any integral)  a number (fraction cut toward zero, saturated
//                                              at the type's limits), a numeric text by
//                                              NSString rules ("12abc" -> 12), a bool
//   double, float                              a number or a numeric text; beyond the type's
//                                              range saturates to its largest finite value
//   bool                                       a bool, a number (non-zero), a text ("true",
//                                              "YES", "1" -> true; "false", "0" -> false)
//   std::string                                a text, or a number as NSNumber prints it
//                                              (12 -> "12", 0.5 -> "0.5", true -> "1")
//   NSDate                                     seconds since 1970, or a text
//                                              "yyyy-MM-dd'T'HH:mm:ssZZZ" (colons optional)
//   std::shared_ptr<M>, M a JSONModel          an object, read by M's own table
//   std::vector<T>                             an array; each element read as T, elements
//                                              that cannot be read are skipped
//   Value, std::vector<Value>, ValueDictionary any value / an array / an object, kept as is
//   std::shared_ptr<Json>                      any value, kept as is
//   std::optional<T> for any T above           nullopt when absent, null or unreadable
// Plain members cannot tell "absent" from "empty": use std::optional<T> (or a shared_ptr)
// where that matters.
//
// Checks. A record that must refuse values its members cannot tell apart (an amount that a
// float member saturates, say) overrides validate(dictionary), which every mapping runs once
// the fields are read: fromDictionary, a nested record, an array's element, an archive, a
// key-value set from a dictionary. A record it refuses fails as one missing a required value
// does: no record at the top, nil in an optional field, a skipped element in an array. A
// record that holds such records uses keptWhereGiven to refuse itself when one it was given
// was refused.
//
// JSON text is read with platform::parseJson: text that does not parse, or nests deeper than
// it allows, is refused as bad JSON.
//
// Writing back (toDictionary, toJSONString) uses the same keys. Members that can be nil
// (nullopt, a null shared_ptr, a nil Value) are left out; everything else is written, so
// strings are always present and arrays may be empty. Dates are written in the text form
// above in the app's time zone.
//
// Archives (NSCoding) hold toJSONString() under the key "json". To be unarchived by name a
// class must be registered: KL_MODEL_DEFINE does it; with KL_MODEL call
// platform::model::registerModelClass<Cls>() once (or override initWithCoder for older forms).
//
// Key-value coding (valueForKey / setValueForKey) reaches every field by property name with
// the same conversions; records come out as objects, arrays as arrays of their elements.
//
// copy() makes a deep copy (NSCopying): a new record of the same class whose fields hold
// copies of this one's, nested records and arrays of them copied in turn.
//
// In headers that many files include, KL_MODEL_DECLARE(Cls) in the class and
// KL_MODEL_DEFINE(Cls, fields...) in its .cpp keep the field table out of every includer.
// A record that extends another uses KL_MODEL_EXTENDS(Cls, Base, fields...) (or
// KL_MODEL_DEFINE_EXTENDS); it inherits the base's fields. The macros leave the class in
// public access.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/storage/NSCoder.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/foundation/values/Value.h"

class JSONModel;

// Pairs of JSON key and property name.
class JSONKeyMapper {
public:
    JSONKeyMapper() = default;
    JSONKeyMapper(std::initializer_list<std::pair<std::string, std::string>> jsonKeyToProperty)
        : entries_(jsonKeyToProperty) {}

    // The JSON key of the first entry that names the property.
    std::optional<std::string> jsonKeyForProperty(std::string_view property) const;
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

inline constexpr const char* JSONModelErrorDomain = "JSONModelErrorDomain";
enum : long {
    JSONModelErrorInvalidData = 1,  // not an object, or required values missing (user info "missingKeys")
    JSONModelErrorBadJSON = 3,      // text that does not parse as JSON
    JSONModelErrorNilInput = 5,     // null input
};

namespace platform::model {

enum class FieldKind { Integer, Real, Boolean, Text, Date, Record, Array, Dictionary, Any };

// The conversions, done where the JSON library is included. read() returns false when the
// value cannot be used for the type (null included); write() stores into a null Json.
namespace io {
bool read(const Json& json, std::int64_t& out);
bool read(const Json& json, double& out);
bool read(const Json& json, float& out);
bool read(const Json& json, bool& out);
bool read(const Json& json, std::string& out);
bool read(const Json& json, NSDate& out);
bool read(const Json& json, Value& out);
bool read(const Json& json, ValueDictionary& out);
bool read(const Json& json, std::shared_ptr<Json>& out);
bool readRecord(const Json& json, JSONModel& record);
std::shared_ptr<JSONModel> copyRecord(const JSONModel& record);
std::shared_ptr<Json> copyJson(const Json& json);
void write(Json& json, std::int64_t value);
void writeUnsigned(Json& json, std::uint64_t value);
void write(Json& json, double value);
void write(Json& json, float value);
void write(Json& json, bool value);
void write(Json& json, const std::string& value);
void write(Json& json, const NSDate& value);
void write(Json& json, const Value& value);
void write(Json& json, const ValueDictionary& value);
void write(Json& json, const Json& value);
void writeRecord(Json& json, const JSONModel& record);
double widened(float value);
Value toValue(const Json& json);
// Calls use with the JSON form of a value (records inside it give their dictionaries).
bool withJson(const Value& value, const std::function<bool(const Json&)>& use);
bool isArray(const Json& json);
std::size_t size(const Json& json);
const Json& element(const Json& json, std::size_t index);
void makeArray(Json& json);
Json& append(Json& array);
}  // namespace io

// How one C++ member type reads and writes.
template <class T, class = void>
struct Codec;

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr FieldKind kind = FieldKind::Integer;
    static bool read(const Json& json, T& out) {
        std::int64_t wide = 0;
        if (!io::read(json, wide)) return false;
        if constexpr (std::is_signed_v<T>) {
            if (wide < static_cast<std::int64_t>(std::numeric_limits<T>::min())) wide = std::numeric_limits<T>::min();
            if (wide > static_cast<std::int64_t>(std::numeric_limits<T>::max())) wide = std::numeric_limits<T>::max();
        } else {
            if (wide < 0) wide = 0;
            if (static_cast<std::uint64_t>(wide) > std::numeric_limits<T>::max()) wide = std::numeric_limits<T>::max();
        }
        out = static_cast<T>(wide);
        return true;
    }
    static bool write(Json& json, T value) {
        if constexpr (std::is_signed_v<T>) io::write(json, static_cast<std::int64_t>(value));
        else io::writeUnsigned(json, static_cast<std::uint64_t>(value));
        return true;
    }
    static Value toValue(T value) {
        if constexpr (std::is_signed_v<T>) return Value(static_cast<std::int64_t>(value));
        else return Value(static_cast<std::int64_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max())));
    }
    static T copy(T value) { return value; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_same_v<T, double> || std::is_same_v<T, float> || std::is_same_v<T, bool> ||
                                 std::is_same_v<T, std::string> || std::is_same_v<T, NSDate> ||
                                 std::is_same_v<T, Value> || std::is_same_v<T, ValueDictionary> ||
                                 std::is_same_v<T, std::shared_ptr<Json>>>> {
    static constexpr FieldKind kind = std::is_floating_point_v<T>             ? FieldKind::Real
                                      : std::is_same_v<T, bool>               ? FieldKind::Boolean
                                      : std::is_same_v<T, std::string>        ? FieldKind::Text
                                      : std::is_same_v<T, NSDate>             ? FieldKind::Date
                                      : std::is_same_v<T, ValueDictionary>    ? FieldKind::Dictionary
                                                                              : FieldKind::Any;
    static bool read(const Json& json, T& out) { return io::read(json, out); }
    static bool write(Json& json, const T& value) {
        if constexpr (std::is_same_v<T, Value>) {
            if (value.isNil()) return false;
        }
        if constexpr (std::is_same_v<T, std::shared_ptr<Json>>) {
            if (!value) return false;
            io::write(json, *value);
        } else {
            io::write(json, value);
        }
        return true;
    }
    static Value toValue(const T& value) {
        if constexpr (std::is_same_v<T, float>) return Value(io::widened(value));
        else if constexpr (std::is_same_v<T, std::shared_ptr<Json>>) return value ? io::toValue(*value) : Value();
        else return Value(value);
    }
    static T copy(const T& value) {
        if constexpr (std::is_same_v<T, std::shared_ptr<Json>>) return value ? io::copyJson(*value) : nullptr;
        else return value;
    }
};

template <class T>
struct Codec<std::optional<T>> {
    static constexpr FieldKind kind = Codec<T>::kind;
    static bool read(const Json& json, std::optional<T>& out) {
        T value{};
        if (!Codec<T>::read(json, value)) return false;
        out = std::move(value);
        return true;
    }
    static bool write(Json& json, const std::optional<T>& value) { return value && Codec<T>::write(json, *value); }
    static Value toValue(const std::optional<T>& value) { return value ? Codec<T>::toValue(*value) : Value(); }
    static bool fromValue(const Value& value, std::optional<T>& out);
    static std::optional<T> copy(const std::optional<T>& value) {
        if (!value) return std::nullopt;
        return Codec<T>::copy(*value);
    }
};

// (Json is excluded first: it is incomplete here and has a codec of its own.)
template <class M>
struct Codec<std::shared_ptr<M>,
             std::enable_if_t<std::conjunction_v<std::negation<std::is_same<M, Json>>, std::is_base_of<JSONModel, M>>>> {
    static constexpr FieldKind kind = FieldKind::Record;
    static bool read(const Json& json, std::shared_ptr<M>& out) {
        auto record = std::make_shared<M>();
        if (!io::readRecord(json, *record)) return false;
        out = std::move(record);
        return true;
    }
    static bool write(Json& json, const std::shared_ptr<M>& value) {
        if (!value) return false;
        io::writeRecord(json, *value);
        return true;
    }
    static Value toValue(const std::shared_ptr<M>& value) { return Value(value); }
    // A record object of the class is taken as it is; a dictionary is read as one.
    static bool fromValue(const Value& value, std::shared_ptr<M>& out) {
        if (auto record = value.object<M>()) {
            out = std::move(record);
            return true;
        }
        if (value.object()) return false;  // an object of another class
        return io::withJson(value, [&](const Json& json) { return read(json, out); });
    }
    // The copy keeps the dynamic class of the record.
    static std::shared_ptr<M> copy(const std::shared_ptr<M>& value) {
        return value ? std::static_pointer_cast<M>(io::copyRecord(*value)) : nullptr;
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static constexpr FieldKind kind = FieldKind::Array;
    static bool read(const Json& json, std::vector<T>& out) {
        if (!io::isArray(json)) return false;
        std::vector<T> elements;
        std::size_t count = io::size(json);
        elements.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            T element{};
            if (Codec<T>::read(io::element(json, i), element)) elements.push_back(std::move(element));
        }
        out = std::move(elements);
        return true;
    }
    static bool write(Json& json, const std::vector<T>& value) {
        io::makeArray(json);
        for (const auto& element : value) Codec<T>::write(io::append(json), element);  // nil stays null
        return true;
    }
    static Value toValue(const std::vector<T>& value) {
        ValueArray out;
        out.reserve(value.size());
        for (const auto& element : value) out.push_back(Codec<T>::toValue(element));
        return Value(std::move(out));
    }
    static bool fromValue(const Value& value, std::vector<T>& out);
    static std::vector<T> copy(const std::vector<T>& value) {
        std::vector<T> out;
        out.reserve(value.size());
        for (const auto& element : value) out.push_back(Codec<T>::copy(element));
        return out;
    }
};

// Key-value coding sets: through the JSON form unless the type takes the value directly.
template <class T>
bool setFromValue(const Value& value, T& out) {
    if constexpr (requires { Codec<T>::fromValue(value, out); }) {
        return Codec<T>::fromValue(value, out);
    } else {
        return io::withJson(value, [&](const Json& json) { return Codec<T>::read(json, out); });
    }
}

template <class T>
bool Codec<std::vector<T>>::fromValue(const Value& value, std::vector<T>& out) {
    const ValueArray* array = value.array();
    if (!array) return false;
    std::vector<T> elements;
    for (const auto& element : *array) {
        T item{};
        if (setFromValue(element, item)) elements.push_back(std::move(item));
    }
    out = std::move(elements);
    return true;
}

template <class T>
bool Codec<std::optional<T>>::fromValue(const Value& value, std::optional<T>& out) {
    T item{};
    if (!setFromValue(value, item)) return false;
    out = std::move(item);
    return true;
}

class ModelSchema;

// The record class a member holds: M for std::shared_ptr<M> and for arrays or optionals of
// it; void for every other member type.
template <class T, class = void>
struct RecordOf {
    using type = void;
};
template <class M>
struct RecordOf<std::shared_ptr<M>,
                std::enable_if_t<std::conjunction_v<std::negation<std::is_same<M, Json>>, std::is_base_of<JSONModel, M>>>> {
    using type = M;
};
template <class T>
struct RecordOf<std::vector<T>> : RecordOf<T> {};
template <class T>
struct RecordOf<std::optional<T>> : RecordOf<T> {};

// A data member of some JSONModel subclass, kept as a pointer to a member of JSONModel.
// Data member pointers share one size and representation whatever the member's type, so the
// table stores them untyped and the member's own operations read them back typed.
struct MemberSlot {
    unsigned char bytes[sizeof(std::ptrdiff_t)] = {};
};

// How a field reaches its member: one table of plain functions per member type, shared by
// every field of that type (no per-field closures to instantiate).
struct FieldOps {
    bool (*read)(JSONModel&, const MemberSlot&, const Json&);
    bool (*write)(const JSONModel&, const MemberSlot&, Json&);
    Value (*get)(const JSONModel&, const MemberSlot&);
    // false when the value does not fit the member (the member is then unchanged).
    bool (*set)(JSONModel&, const MemberSlot&, const Value&);
    void (*clear)(JSONModel&, const MemberSlot&);  // to the type's empty value
    void (*copy)(JSONModel& to, const JSONModel& from, const MemberSlot&);  // deep
};

// One row of a field table. The builder calls refine it: KL_FIELD(x).key("y").required().
struct Field {
    std::string property;
    std::optional<std::string> explicitKey;
    std::optional<bool> explicitRequired;
    FieldKind kind = FieldKind::Any;
    bool scalar = false;  // a plain number or bool: has no empty value apart from 0
    // The table of the record class the field holds (a record, or an array of records);
    // nullptr for other fields.
    const ModelSchema& (*recordSchema)() = nullptr;
    const FieldOps* ops = nullptr;
    MemberSlot member;

    bool read(JSONModel& record, const Json& json) const { return ops->read(record, member, json); }
    bool write(const JSONModel& record, Json& json) const { return ops->write(record, member, json); }
    Value get(const JSONModel& record) const { return ops->get(record, member); }
    bool set(JSONModel& record, const Value& value) const { return ops->set(record, member, value); }
    void clear(JSONModel& record) const { ops->clear(record, member); }
    void copy(JSONModel& to, const JSONModel& from) const { ops->copy(to, from, member); }

    Field key(std::string jsonKey) && {
        explicitKey = std::move(jsonKey);
        return std::move(*this);
    }
    Field required() && {
        explicitRequired = true;
        return std::move(*this);
    }
    Field optional() && {
        explicitRequired = false;
        return std::move(*this);
    }
};

// A class's resolved field table: inherited fields first, then its own, each with its JSON
// key and whether it is required.
class ModelSchema {
public:
    struct Entry {
        Field field;
        std::string key;
        bool required = false;
    };

    ModelSchema() = default;
    ModelSchema(std::string className, const ModelSchema* parent, std::vector<Field> own, const JSONKeyMapper& mapper,
                bool (*isOptional)(std::string_view));

    template <class C>
    static ModelSchema make(const char* className, const ModelSchema* parent, std::vector<Field> own) {
        return ModelSchema(className, parent, std::move(own), C::keyMapper(), &C::propertyIsOptional);
    }

    const std::string& className() const { return className_; }
    const std::vector<Entry>& entries() const { return entries_; }
    const Entry* entryForProperty(std::string_view property) const;

private:
    std::string className_;
    std::vector<Entry> entries_;
};

// Factories behind the per-class statics (KL_MODEL).
std::vector<std::shared_ptr<JSONModel>> arrayOfModels(const Json& array,
                                                      const std::function<std::shared_ptr<JSONModel>()>& make,
                                                      NSErrorPtr* error);

template <class C>
std::shared_ptr<C> makeModel(const Json& dictionary, NSErrorPtr* error) {
    auto record = std::make_shared<C>();
    if (!record->initWithDictionary(dictionary, error)) return nullptr;
    return record;
}

template <class C>
std::shared_ptr<C> makeModelFromText(std::string_view text, NSErrorPtr* error) {
    auto record = std::make_shared<C>();
    if (!record->initWithString(text, error)) return nullptr;
    return record;
}

template <class C>
std::vector<std::shared_ptr<C>> makeModels(const Json& array, NSErrorPtr* error) {
    std::vector<std::shared_ptr<C>> out;
    for (auto& record : arrayOfModels(array, [] { return std::make_shared<C>(); }, error))
        out.push_back(std::static_pointer_cast<C>(std::move(record)));
    return out;
}

}  // namespace platform::model

// The archive key under which a record's JSON text is kept.
inline constexpr std::string_view kJSONModelArchiveKey = "json";

class JSONModel : public NSObject, public NSCoding {
public:
    // Fills the fields from a JSON object. False (and *error) when the input is not an object
    // or a required value is missing; fields read so far keep their values then.
    bool initWithDictionary(const Json& dictionary, NSErrorPtr* error = nullptr);
    // The same from JSON text (UTF-8).
    bool initWithString(std::string_view jsonText, NSErrorPtr* error = nullptr);

    Json toDictionary() const;
    // Only the named properties, in the order given (unknown names are skipped).
    Json toDictionary(const std::vector<std::string>& propertyNames) const;
    // Compact JSON text, UTF-8 unescaped.
    std::string toJSONString() const;
    std::string toJSONString(const std::vector<std::string>& propertyNames) const;

    // What an archive keeps under kJSONModelArchiveKey, and reading it back.
    std::string archiveText() const { return toJSONString(); }
    bool initWithArchiveText(std::string_view text) { return initWithString(text); }
    void encodeWithCoder(NSCoder& coder) override;
    // self, or nullptr when the archive holds no JSON text that makes this record.
    std::shared_ptr<NSObject> initWithCoder(NSCoder& coder) override;

    // Fields by property name; other keys go to NSObject's tables. nil or null empties a
    // text, a container or a record, and is refused (logged) for numbers and bools.
    Value valueForKey(std::string_view key) const override;
    void setValueForKey(const Value& value, std::string_view key) override;

    // "<ClassName> {json}".
    std::string description() const override;

    // A deep copy of the same class. Members outside the field table are not copied.
    std::shared_ptr<JSONModel> copy() const;
    // A new empty record of this object's class.
    virtual std::shared_ptr<JSONModel> newModel() const { return std::make_shared<JSONModel>(); }

    // The record's own check of what it read, given the object it was read from; false
    // refuses the record (see Checks above).
    virtual bool validate(const Json& dictionary);
    // For validate: false when dictionary holds an object under key and the record read from
    // it was refused (`kept` false); a missing, null or non-object value refuses nothing.
    static bool keptWhereGiven(const Json& dictionary, std::string_view key, bool kept);

    // Per-class hooks; a subclass hides them with its own static members of the same names.
    static JSONKeyMapper keyMapper() { return {}; }
    static bool propertyIsOptional(std::string_view) { return true; }

    static const platform::model::ModelSchema& schema();
    virtual const platform::model::ModelSchema& modelSchema() const { return schema(); }
};

namespace platform::model {

template <class M>
struct MemberOps {
    using Pointer = M JSONModel::*;
    static_assert(sizeof(Pointer) == sizeof(MemberSlot), "data member pointers are one offset wide");

    static Pointer pointer(const MemberSlot& slot) {
        Pointer member;
        std::memcpy(&member, slot.bytes, sizeof member);
        return member;
    }
    static bool read(JSONModel& record, const MemberSlot& slot, const Json& json) {
        return Codec<M>::read(json, record.*pointer(slot));
    }
    static bool write(const JSONModel& record, const MemberSlot& slot, Json& json) {
        return Codec<M>::write(json, record.*pointer(slot));
    }
    static Value get(const JSONModel& record, const MemberSlot& slot) { return Codec<M>::toValue(record.*pointer(slot)); }
    static bool set(JSONModel& record, const MemberSlot& slot, const Value& value) {
        return setFromValue(value, record.*pointer(slot));
    }
    static void clear(JSONModel& record, const MemberSlot& slot) { record.*pointer(slot) = M{}; }
    static void copy(JSONModel& to, const JSONModel& from, const MemberSlot& slot) {
        to.*pointer(slot) = Codec<M>::copy(from.*pointer(slot));
    }
    static const FieldOps table;
};

template <class M>
const FieldOps MemberOps<M>::table{&read, &write, &get, &set, &clear, &copy};

// The common member types are instantiated once, in JSONModel.cpp.
extern template struct MemberOps<std::int32_t>;
extern template struct MemberOps<std::int64_t>;
extern template struct MemberOps<double>;
extern template struct MemberOps<float>;
extern template struct MemberOps<bool>;
extern template struct MemberOps<std::string>;
extern template struct MemberOps<NSDate>;
extern template struct MemberOps<Value>;
extern template struct MemberOps<ValueDictionary>;
extern template struct MemberOps<std::shared_ptr<Json>>;
extern template struct MemberOps<std::optional<std::int32_t>>;
extern template struct MemberOps<std::optional<std::int64_t>>;
extern template struct MemberOps<std::optional<double>>;
extern template struct MemberOps<std::optional<bool>>;
extern template struct MemberOps<std::optional<std::string>>;
extern template struct MemberOps<std::vector<std::string>>;
extern template struct MemberOps<std::vector<Value>>;

// The member is used through JSONModel: C derives from it without virtual inheritance, so
// the pointer converts to one of the base and applies to every record of class C.
template <class C, class M>
Field field(const char* property, M C::*member) {
    static_assert(std::is_base_of_v<JSONModel, C>, "fields belong to JSONModel subclasses");
    Field f;
    f.property = property;
    f.kind = Codec<M>::kind;
    f.scalar = std::is_arithmetic_v<M>;
    if constexpr (!std::is_void_v<typename RecordOf<M>::type>) f.recordSchema = &RecordOf<M>::type::schema;
    f.ops = &MemberOps<M>::table;
    auto base = static_cast<M JSONModel::*>(member);
    std::memcpy(f.member.bytes, &base, sizeof base);
    return f;
}

}  // namespace platform::model

#define KL_FIELD(name) ::platform::model::field(#name, &KLModelSelf_::name)

#define KL_MODEL_SCHEMA_BODY_(Cls, Base, ...)                                                      \
    {                                                                                              \
        using KLModelSelf_ [[maybe_unused]] = Cls;                                                 \
        static const ::platform::model::ModelSchema built =                                        \
            ::platform::model::ModelSchema::make<Cls>(#Cls, &Base::schema(), {__VA_ARGS__});       \
        return built;                                                                              \
    }

#define KL_MODEL_COMMON_(Cls)                                                                      \
    const ::platform::model::ModelSchema& modelSchema() const override { return schema(); }        \
    std::shared_ptr<::JSONModel> newModel() const override { return std::make_shared<Cls>(); }     \
    std::shared_ptr<Cls> copy() const { return std::static_pointer_cast<Cls>(::JSONModel::copy()); } \
    static std::shared_ptr<Cls> fromDictionary(const ::Json& dictionary, ::NSErrorPtr* error = nullptr) { \
        return ::platform::model::makeModel<Cls>(dictionary, error);                               \
    }                                                                                              \
    static std::shared_ptr<Cls> fromJSONString(std::string_view text, ::NSErrorPtr* error = nullptr) { \
        return ::platform::model::makeModelFromText<Cls>(text, error);                             \
    }                                                                                              \
    static std::vector<std::shared_ptr<Cls>> arrayOfModelsFromDictionaries(const ::Json& array,   \
                                                                           ::NSErrorPtr* error = nullptr) { \
        return ::platform::model::makeModels<Cls>(array, error);                                   \
    }

#define KL_MODEL_EXTENDS(Cls, Base, ...)                                                           \
public:                                                                                            \
    static const ::platform::model::ModelSchema& schema() KL_MODEL_SCHEMA_BODY_(Cls, Base, __VA_ARGS__) \
    KL_MODEL_COMMON_(Cls)

#define KL_MODEL(Cls, ...) KL_MODEL_EXTENDS(Cls, ::JSONModel __VA_OPT__(, ) __VA_ARGS__)

#define KL_MODEL_DECLARE(Cls)                                                                      \
public:                                                                                            \
    static const ::platform::model::ModelSchema& schema();                                         \
    KL_MODEL_COMMON_(Cls)

namespace platform::model {
// Registers a model class by name, so archives and NSClassFromString can make it. Models
// declared with KL_MODEL_DEFINE register themselves; header-only ones call this once.
template <class C>
bool registerModelClass(std::string name = {}) {
    if (name.empty()) name = demangledClassName(typeid(C));
    return ClassRegistry::add<C>(std::move(name), [](auto&) {});
}
}  // namespace platform::model

#define KL_MODEL_CONCAT2_(a, b) a##b
#define KL_MODEL_CONCAT_(a, b) KL_MODEL_CONCAT2_(a, b)

#define KL_MODEL_DEFINE_EXTENDS(Cls, Base, ...)                                                    \
    namespace {                                                                                    \
    [[maybe_unused]] const bool KL_MODEL_CONCAT_(klModelCodingRegistered_, __COUNTER__) =          \
        ::platform::model::registerModelClass<Cls>(#Cls);                                            \
    }                                                                                              \
    const ::platform::model::ModelSchema& Cls::schema() KL_MODEL_SCHEMA_BODY_(Cls, Base, __VA_ARGS__)

#define KL_MODEL_DEFINE(Cls, ...) KL_MODEL_DEFINE_EXTENDS(Cls, ::JSONModel __VA_OPT__(, ) __VA_ARGS__)
