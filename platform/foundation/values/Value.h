#pragma once
// A dynamically typed value: what an Objective-C `id` holds in dictionaries, arrays, user
// defaults, archives, notification and error user info, and key-value coding.
//
// Nil (absent) and Null (NSNull) are different. Numbers keep bool, integer and double apart
// (as NSNumber does for property lists). Objects of any class ride along as Object.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/NSDate.h"

class Value;

// An insertion-ordered string-keyed dictionary (NSDictionary enumeration order is
// deterministic here). Members that touch the entries are defined after Value, which must be
// complete by then for every compiler.
class ValueDictionary {
public:
    using Entry = std::pair<std::string, Value>;
    ValueDictionary() = default;
    ValueDictionary(std::initializer_list<Entry> entries);

    std::size_t size() const;
    bool empty() const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // The value for a key, or nil.
    const Value& operator[](std::string_view key) const;
    // Sets or replaces, keeping the key's first position; setting nil removes the key.
    void set(std::string_view key, Value value);
    bool erase(std::string_view key);
    void clear();
    std::vector<std::string> keys() const;

    auto begin() const;
    auto end() const;

    friend bool operator==(const ValueDictionary& a, const ValueDictionary& b);

private:
    std::vector<Entry> entries_;
};

using ValueArray = std::vector<Value>;

class Value {
public:
    enum class Type { Nil, Null, Bool, Integer, Double, String, Data, Date, Array, Dictionary, Object };
    struct NullTag {
        friend bool operator==(NullTag, NullTag) { return true; }
    };

    Value() = default;
    static Value null() { return Value(NullTag{}); }
    Value(NullTag) : v_(NullTag{}) {}
    Value(bool b) : v_(b) {}
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    Value(T i) : v_(static_cast<std::int64_t>(i)) {}
    Value(float d) : v_(static_cast<double>(d)) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(NSData d) : v_(std::move(d)) {}
    Value(NSDate d) : v_(d) {}
    Value(ValueArray a) : v_(std::move(a)) {}
    Value(ValueDictionary d) : v_(std::move(d)) {}
    template <class T>
        requires std::is_base_of_v<NSObject, T>
    Value(std::shared_ptr<T> o) {
        if (o) v_ = std::static_pointer_cast<NSObject>(std::move(o));
    }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNil() const { return type() == Type::Nil; }
    bool isNull() const { return type() == Type::Null; }
    // Nil or Null: "nothing there" for most readers.
    bool isNothing() const { return isNil() || isNull(); }
    bool isNumber() const { return type() == Type::Bool || type() == Type::Integer || type() == Type::Double; }
    bool isString() const { return type() == Type::String; }
    explicit operator bool() const { return !isNil(); }

    // Direct access; nullptr when the value is of another type.
    const std::string* string() const { return std::get_if<std::string>(&v_); }
    const NSData* data() const { return std::get_if<NSData>(&v_); }
    const NSDate* date() const { return std::get_if<NSDate>(&v_); }
    const ValueArray* array() const { return std::get_if<ValueArray>(&v_); }
    ValueArray* array() { return std::get_if<ValueArray>(&v_); }
    const ValueDictionary* dictionary() const { return std::get_if<ValueDictionary>(&v_); }
    ValueDictionary* dictionary() { return std::get_if<ValueDictionary>(&v_); }
    std::shared_ptr<NSObject> object() const;
    template <class T>
    std::shared_ptr<T> object() const {
        return std::dynamic_pointer_cast<T>(object());
    }

    // NSNumber / NSString reading rules: numbers convert, texts are read by their leading
    // number ("12abc" -> 12, "9.99" -> 9 as an integer), bool from "YES"/"true"/non-zero.
    // Anything else reads as 0 / false.
    bool boolValue() const;
    std::int32_t intValue() const;
    std::int64_t integerValue() const;
    std::int64_t longLongValue() const { return integerValue(); }
    double doubleValue() const;
    // Out-of-range doubles saturate to the float range instead of overflowing.
    float floatValue() const;
    // Text of a string; numbers as NSNumber prints them; nil otherwise.
    std::optional<std::string> stringValue() const;

    // Dictionary lookup (nil when not a dictionary or no such key) and array access (nil when
    // out of range).
    const Value& operator[](std::string_view key) const;
    const Value& at(std::size_t index) const;

    // JSON bridge: null <-> Null, objects keep their order. Data, dates and objects have no
    // JSON form: data becomes Base64 text, dates their seconds since 1970, objects their
    // description.
    static Value fromJson(const Json& json);
    Json toJson() const;

    // NSObject description-like text ("(null)" for nil, "<null>" for Null).
    std::string description() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, NullTag, bool, std::int64_t, double, std::string, NSData, NSDate, ValueArray,
                 ValueDictionary, std::shared_ptr<NSObject>>
        v_;
};

// Every reply, store and default is held as values: no alternative may be larger than a text, so a
// value is a text and its index (an NSData keeps what it shares out of line).
static_assert(sizeof(NSData) <= sizeof(std::string));
static_assert(sizeof(Value) <= sizeof(std::string) + sizeof(void*));

inline std::size_t ValueDictionary::size() const {
    return entries_.size();
}
inline bool ValueDictionary::empty() const {
    return entries_.empty();
}
inline void ValueDictionary::clear() {
    entries_.clear();
}
inline auto ValueDictionary::begin() const {
    return entries_.begin();
}
inline auto ValueDictionary::end() const {
    return entries_.end();
}

// The shared nil value, for references that must point somewhere.
const Value& nilValue();
