#pragma once
// The properties a class declares for key-value coding: each a getter and a setter reached by
// name, moving values as Value. Tables are declared with the class (KELO_CLASS in
// ClassRegistry.h); NSObject::valueForKey / setValueForKey look them up.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/values/Value.h"

namespace platform {

// How a property of type T is read from and written to a Value. fromValue gives nullopt when
// the value cannot become a T; the set is then ignored and logged. Texts read as numbers by
// NSString's rules ("12abc" -> 12, "9.99" -> 9 for integers, "YES"/"true"/"1" -> true);
// numbers become text as NSNumber prints them. nil and null set text and containers empty and
// objects to nullptr; for a number or a bool they are refused, as there is nothing to read.
// Specialise it for another property type.
template <class T, class Enable = void>
struct KeyValueConversion;

template <>
struct KeyValueConversion<bool> {
    static std::optional<bool> fromValue(const Value& v) {
        if (!v.isNumber() && !v.isString()) return std::nullopt;
        return v.boolValue();
    }
    static Value toValue(bool b) { return Value(b); }
};

template <class T>
struct KeyValueConversion<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::optional<T> fromValue(const Value& v) {
        if (!v.isNumber() && !v.isString()) return std::nullopt;
        // int reads saturate at 32 bits, as intValue does; wider types read 64 bits.
        if constexpr (std::is_signed_v<T> && sizeof(T) <= sizeof(std::int32_t)) {
            return static_cast<T>(v.intValue());
        } else {
            return static_cast<T>(v.integerValue());
        }
    }
    static Value toValue(T i) { return Value(static_cast<std::int64_t>(i)); }
};

template <class T>
struct KeyValueConversion<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::optional<T> fromValue(const Value& v) {
        if (!v.isNumber() && !v.isString()) return std::nullopt;
        return static_cast<T>(v.doubleValue());
    }
    static Value toValue(T d) { return Value(static_cast<double>(d)); }
};

template <class T>
struct KeyValueConversion<T, std::enable_if_t<std::is_enum_v<T>>> {
    using Raw = KeyValueConversion<std::underlying_type_t<T>>;
    static std::optional<T> fromValue(const Value& v) {
        if (auto raw = Raw::fromValue(v)) return static_cast<T>(*raw);
        return std::nullopt;
    }
    static Value toValue(T e) { return Raw::toValue(static_cast<std::underlying_type_t<T>>(e)); }
};

template <>
struct KeyValueConversion<std::string> {
    static std::optional<std::string> fromValue(const Value& v) {
        if (v.isNothing()) return std::string();
        return v.stringValue();
    }
    static Value toValue(const std::string& s) { return Value(s); }
};

template <>
struct KeyValueConversion<Value> {
    static std::optional<Value> fromValue(const Value& v) { return v; }
    static Value toValue(const Value& v) { return v; }
};

// Dictionaries, arrays, data and dates: only their own kind (nil and null give an empty
// container; a date has no empty form, so nil is refused for it).
template <class T>
struct KeyValueConversion<T, std::enable_if_t<std::is_same_v<T, ValueDictionary> || std::is_same_v<T, ValueArray> ||
                                              std::is_same_v<T, NSData> || std::is_same_v<T, NSDate>>> {
    static const T* get(const Value& v) {
        if constexpr (std::is_same_v<T, ValueDictionary>) return v.dictionary();
        else if constexpr (std::is_same_v<T, ValueArray>) return v.array();
        else if constexpr (std::is_same_v<T, NSData>) return v.data();
        else return v.date();
    }
    static std::optional<T> fromValue(const Value& v) {
        if (auto p = get(v)) return *p;
        if constexpr (!std::is_same_v<T, NSDate>) {
            if (v.isNothing()) return T{};
        }
        return std::nullopt;
    }
    static Value toValue(const T& t) { return Value(t); }
};

template <class T>
struct KeyValueConversion<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<NSObject, T>>> {
    static std::optional<std::shared_ptr<T>> fromValue(const Value& v) {
        if (v.isNothing()) return std::shared_ptr<T>();
        if (auto o = v.object<T>()) return o;
        return std::nullopt;
    }
    static Value toValue(const std::shared_ptr<T>& o) { return Value(o); }
};

template <class T>
struct KeyValueConversion<std::weak_ptr<T>, std::enable_if_t<std::is_base_of_v<NSObject, T>>> {
    static std::optional<std::weak_ptr<T>> fromValue(const Value& v) {
        if (auto o = KeyValueConversion<std::shared_ptr<T>>::fromValue(v)) return std::weak_ptr<T>(*o);
        return std::nullopt;
    }
    static Value toValue(const std::weak_ptr<T>& o) { return Value(o.lock()); }
};

// An optional property is nil-able: nil and null clear it, anything else converts as T.
template <class T>
struct KeyValueConversion<std::optional<T>> {
    static std::optional<std::optional<T>> fromValue(const Value& v) {
        if (v.isNothing()) return std::optional<T>();
        if (auto t = KeyValueConversion<T>::fromValue(v)) return std::optional<T>(std::move(*t));
        return std::nullopt;
    }
    static Value toValue(const std::optional<T>& t) { return t ? KeyValueConversion<T>::toValue(*t) : Value(); }
};

// One class's own properties, by name.
class PropertyTable {
public:
    struct Property {
        std::function<Value(const NSObject&)> get;  // empty: write-only
        // Empty: read-only. Returns false when the value cannot become the property's type.
        std::function<bool(NSObject&, const Value&)> set;
    };

    // Declares a property, replacing one of the same name.
    void add(std::string name, Property property);
    const Property* find(std::string_view name) const;
    // Names in the order they were declared.
    const std::vector<std::string>& keys() const { return order_; }
    bool empty() const { return order_.empty(); }

private:
    std::map<std::string, Property, std::less<>> properties_;
    std::vector<std::string> order_;
};

}  // namespace platform
