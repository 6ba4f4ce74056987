#include "core/util/NSString+JSON.h"

#include <nlohmann/json.hpp>

namespace NSString_JSON {

std::string jsonStringWithString(const std::string& string) {
    // The serializer's string escaping is RFC 8259's; bad UTF-8 becomes U+FFFD.
    return nlohmann::json(string).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string jsonStringWithArray(const ValueArray& array) {
    std::string out = "[";
    bool first = true;
    for (const Value& element : array) {
        auto text = jsonStringWithObject(element);
        if (!text) continue;
        if (!first) out += ',';
        first = false;
        out += *text;
    }
    out += ']';
    return out;
}

std::string jsonStringWithDictionary(const ValueDictionary& dictionary) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : dictionary) {
        auto text = jsonStringWithObject(value);
        if (!text) continue;
        if (!first) out += ',';
        first = false;
        out += jsonStringWithString(key);
        out += ':';
        out += *text;
    }
    out += '}';
    return out;
}

std::optional<std::string> jsonStringWithObject(const Value& object) {
    if (const std::string* text = object.string()) return jsonStringWithString(*text);
    if (const ValueDictionary* dictionary = object.dictionary()) return jsonStringWithDictionary(*dictionary);
    if (const ValueArray* array = object.array()) return jsonStringWithArray(*array);
    return std::nullopt;
}

}  // namespace NSString_JSON
