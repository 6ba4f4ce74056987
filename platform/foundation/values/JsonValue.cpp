#include "platform/foundation/values/JsonValue.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {
namespace {

constexpr int kJsonMaxDepth = 512;

// Deep nesting would overflow the stack of the recursive writers and destructors later on.
bool nestingWithinLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kJsonMaxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Scalars go through Value, so JSON reads and dynamic-value reads share one set of rules.
Value scalar(const Json& json) {
    if (json.is_array() || json.is_object()) return Value();
    return Value::fromJson(json);
}

const Json& memberOrNull(const Json& object, std::string_view key) {
    static const Json null;
    const Json* member = jsonMember(object, key);
    return member ? *member : null;
}

}  // namespace

std::optional<Json> parseJson(std::string_view text) {
    if (!nestingWithinLimit(text)) return std::nullopt;
    Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

std::optional<Json> parseJson(const NSData& data) {
    return parseJson(std::string_view(reinterpret_cast<const char*>(data.bytes()), data.length()));
}

std::string jsonString(const Json& json) {
    return json.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::string jsonPrettyString(const Json& json) {
    return json.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
}

namespace {

Json jsonWithSortedKeys(const Json& json) {
    if (json.is_array()) {
        Json out = Json::array();
        for (const Json& item : json) out.push_back(jsonWithSortedKeys(item));
        return out;
    }
    if (!json.is_object()) return json;
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    Json out = Json::object();
    for (const std::string& key : keys) out[key] = jsonWithSortedKeys(json[key]);
    return out;
}

}  // namespace

std::string jsonPrettyString(const Json& json, bool sortedKeys) {
    return jsonPrettyString(sortedKeys ? jsonWithSortedKeys(json) : json);
}

NSData jsonData(const Json& json) {
    return NSData::fromString(jsonString(json));
}

const Json* jsonMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool hasKey(const Json& object, std::string_view key) {
    const Json* member = jsonMember(object, key);
    if (!member || member->is_null()) return false;
    if (member->is_string()) return !member->get_ref<const std::string&>().empty();
    return true;
}

bool hasKey(const Value& dictionary, std::string_view key) {
    const Value& member = dictionary[key];
    if (member.isNothing()) return false;
    if (const std::string* s = member.string()) return !s->empty();
    return true;
}

bool isNull(const Json& object, std::string_view key) {
    const Json* member = jsonMember(object, key);
    return member && member->is_null();
}

bool containsKey(const Json& object, std::string_view key) {
    return jsonMember(object, key) != nullptr;
}

std::int32_t intValue(const Json& value) {
    return scalar(value).intValue();
}

std::int64_t integerValue(const Json& value) {
    return scalar(value).integerValue();
}

long long longLongValue(const Json& value) {
    return scalar(value).longLongValue();
}

double doubleValue(const Json& value) {
    return scalar(value).doubleValue();
}

float floatValue(const Json& value) {
    return scalar(value).floatValue();
}

bool boolValue(const Json& value) {
    return scalar(value).boolValue();
}

std::optional<std::string> stringValue(const Json& value) {
    return scalar(value).stringValue();
}

std::int32_t intValue(const Json& object, std::string_view key) {
    return intValue(memberOrNull(object, key));
}

std::int64_t integerValue(const Json& object, std::string_view key) {
    return integerValue(memberOrNull(object, key));
}

long long longLongValue(const Json& object, std::string_view key) {
    return longLongValue(memberOrNull(object, key));
}

double doubleValue(const Json& object, std::string_view key) {
    return doubleValue(memberOrNull(object, key));
}

float floatValue(const Json& object, std::string_view key) {
    return floatValue(memberOrNull(object, key));
}

bool boolValue(const Json& object, std::string_view key) {
    return boolValue(memberOrNull(object, key));
}

std::optional<std::string> stringValue(const Json& object, std::string_view key) {
    return stringValue(memberOrNull(object, key));
}

}  // namespace platform
