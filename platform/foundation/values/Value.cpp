/*
 * Implements a variant value that can hold numbers, text, data, dates, containers or objects, and
 * the ordered dictionary that maps strings to such values. Accessors convert where they can and
 * otherwise fall back to zero, false, nullopt or the shared nil, so callers can read without
 * checking the type first. fromJson and toJson walk nested containers by recursion, and
 * description and equality build on the same accessors.
 */
#include "platform/foundation/values/Value.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/foundation/text/Base64.h"
#include "platform/foundation/text/NumberParsing.h"

const Value& nilValue() {
    // One static instance lets the lookups return a reference even when nothing is found, without
    // pointing at a temporary.
    static const Value nil;
    return nil;
}

// ValueDictionary

ValueDictionary::ValueDictionary(std::initializer_list<Entry> entries) {
    // Going through set means a repeated key keeps its first position but takes the last value,
    // and nil entries are left out.
    for (const auto& [k, v] : entries) set(k, v);
}

const Value* ValueDictionary::find(std::string_view key) const {
    // Entries are searched in order, so the cost of a lookup grows with the size of the
    // dictionary.
    for (const auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

Value* ValueDictionary::find(std::string_view key) {
    for (auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

const Value& ValueDictionary::operator[](std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : nilValue();
}

void ValueDictionary::set(std::string_view key, Value value) {
    // Setting nil removes the key, so set never stores a nil entry.
    if (value.isNil()) {
        erase(key);
        return;
    }
    // Replacing in place keeps the key's position; only a new key goes to the end.
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::string(key), std::move(value));
}

bool ValueDictionary::erase(std::string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::string> ValueDictionary::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

// NSDictionary equality does not depend on order.
bool operator==(const ValueDictionary& a, const ValueDictionary& b) {
    // Equal sizes are needed because the loop only looks up a's keys: without this check, extra
    // keys in b would go unnoticed.
    if (a.size() != b.size()) return false;
    for (const auto& [k, v] : a) {
        const Value* other = b.find(k);
        if (!other || !(*other == v)) return false;
    }
    return true;
}

// Value

std::shared_ptr<NSObject> Value::object() const {
    if (auto p = std::get_if<std::shared_ptr<NSObject>>(&v_)) return *p;
    return nullptr;
}

bool Value::boolValue() const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(v_);
        case Type::Integer: return std::get<std::int64_t>(v_) != 0;
        // A NaN differs from 0.0 and so counts as true.
        case Type::Double: return std::get<double>(v_) != 0.0;
        case Type::String: return platform::leadingBool(std::get<std::string>(v_));
        default: return false;
    }
}

std::int64_t Value::integerValue() const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
        case Type::Integer: return std::get<std::int64_t>(v_);
        case Type::Double: {
            double d = std::get<double>(v_);
            // Converting NaN or an out-of-range double to an integer is undefined in C++, so these
            // cases are settled before the cast.
            if (std::isnan(d)) return 0;
            // The constant is 2^63, one above the largest int64: 1e19 gives 9223372036854775807.
            if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
            if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
            // The cast drops the fraction toward zero, so -2.7 gives -2.
            return static_cast<std::int64_t>(d);
        }
        case Type::String: return platform::leadingInteger(std::get<std::string>(v_));
        default: return 0;
    }
}

std::int32_t Value::intValue() const {
    if (type() == Type::String) return platform::leadingInt32(std::get<std::string>(v_));
    // NSNumber intValue truncates to 32 bits like a C cast.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(integerValue()));
}

double Value::doubleValue() const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
        case Type::Integer: return static_cast<double>(std::get<std::int64_t>(v_));
        case Type::Double: return std::get<double>(v_);
        case Type::String: return platform::leadingDouble(std::get<std::string>(v_));
        default: return 0.0;
    }
}

float Value::floatValue() const {
    double d = doubleValue();
    constexpr double max = std::numeric_limits<float>::max();
    // Casting a finite double beyond float's range is undefined, so 1e39 becomes infinity here.
    // NaN fails both comparisons and passes through the cast.
    if (d > max) return std::numeric_limits<float>::infinity();
    if (d < -max) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// Only strings and numbers have a text form here: true gives "1", while containers, dates, data
// and objects give nullopt.
std::optional<std::string> Value::stringValue() const {
    switch (type()) {
        case Type::String: return std::get<std::string>(v_);
        case Type::Bool: return std::string(std::get<bool>(v_) ? "1" : "0");
        case Type::Integer: return platform::numberDescription(std::get<std::int64_t>(v_));
        case Type::Double: return platform::numberDescription(std::get<double>(v_));
        default: return std::nullopt;
    }
}

const Value& Value::operator[](std::string_view key) const {
    // A value that is not a dictionary answers nil, so chained lookups such as v["a"]["b"] end in
    // nil when a step is missing.
    if (auto d = dictionary()) return (*d)[key];
    return nilValue();
}

const Value& Value::at(std::size_t index) const {
    // The bound is checked before indexing, so an index equal to the size already gives nil.
    if (auto a = array(); a && index < a->size()) return (*a)[index];
    return nilValue();
}

Value Value::fromJson(const Json& json) {
    switch (json.type()) {
        // JSON null becomes Value::null(), not the default-constructed Value that stands for nil.
        case Json::value_t::null: return Value::null();
        case Json::value_t::boolean: return Value(json.get<bool>());
        case Json::value_t::number_integer: return Value(json.get<std::int64_t>());
        case Json::value_t::number_unsigned: {
            auto u = json.get<std::uint64_t>();
            // Integers are held as int64, so 9223372036854775808 and above become doubles and may
            // lose their low digits.
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return Value(static_cast<double>(u));
            return Value(static_cast<std::int64_t>(u));
        }
        case Json::value_t::number_float: return Value(json.get<double>());
        case Json::value_t::string: return Value(json.get<std::string>());
        case Json::value_t::array: {
            ValueArray a;
            a.reserve(json.size());
            for (const auto& e : json) a.push_back(fromJson(e));
            return Value(std::move(a));
        }
        case Json::value_t::object: {
            ValueDictionary d;
            for (const auto& [k, v] : json.items()) d.set(k, fromJson(v));
            return Value(std::move(d));
        }
        case Json::value_t::binary: {
            const auto& b = json.get_binary();
            return Value(NSData(std::vector<std::uint8_t>(b.begin(), b.end())));
        }
        case Json::value_t::discarded: return Value();
    }
    return Value();
}

Json Value::toJson() const {
    switch (type()) {
        case Type::Nil:
        // Nil and null both turn into JSON null, so the difference between them does not survive a
        // round trip.
        case Type::Null: return Json(nullptr);
        case Type::Bool: return Json(std::get<bool>(v_));
        case Type::Integer: return Json(std::get<std::int64_t>(v_));
        case Type::Double: return Json(std::get<double>(v_));
        case Type::String: return Json(std::get<std::string>(v_));
        // JSON text has no type for bytes or dates, so data becomes a base64 string and a date its
        // seconds since 1970. fromJson reads these back as a plain string and number.
        case Type::Data: return Json(platform::base64Encode(std::get<NSData>(v_)));
        case Type::Date: return Json(std::get<NSDate>(v_).timeIntervalSince1970());
        case Type::Array: {
            Json a = Json::array();
            for (const auto& e : std::get<ValueArray>(v_)) a.push_back(e.toJson());
            return a;
        }
        case Type::Dictionary: {
            Json o = Json::object();
            for (const auto& [k, v] : std::get<ValueDictionary>(v_)) o[k] = v.toJson();
            return o;
        }
        case Type::Object: return Json(object()->description());
    }
    return Json(nullptr);
}

std::string Value::description() const {
    switch (type()) {
        case Type::Nil: return "(null)";
        case Type::Null: return "<null>";
        case Type::String: return std::get<std::string>(v_);
        case Type::Bool:
        case Type::Integer:
        // The dereference is sound because stringValue returns text for these three types.
        case Type::Double: return *stringValue();
        case Type::Object: return object()->description();
        // Data described directly appears as hex in angle brackets, but inside an array or
        // dictionary it goes through toJson and appears as base64.
        case Type::Data: return std::get<NSData>(v_).description();
        default: return toJson().dump();
    }
}

bool operator==(const Value& a, const Value& b) {
    // Numbers compare by value across bool, integer and double, as NSNumber does.
    if (a.isNumber() && b.isNumber()) {
        // One double is enough to compare as doubles, so true, 1 and 1.0 are all equal. Other
        // pairs compare as int64, because doubles cannot tell 9007199254740993 from
        // 9007199254740992.
        if (a.type() == Value::Type::Double || b.type() == Value::Type::Double) return a.doubleValue() == b.doubleValue();
        return a.integerValue() == b.integerValue();
    }
    // Asks the object itself, so two separate NSUUID instances with the same bytes are equal;
    // comparing the pointers would call them different.
    if (a.type() == Value::Type::Object && b.type() == Value::Type::Object) return a.object()->isEqual(b.object());
    // Variants holding different alternatives are unequal, so the integer 1 does not equal the
    // string "1".
    return a.v_ == b.v_;
}
