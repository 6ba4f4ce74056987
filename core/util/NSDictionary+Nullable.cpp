#include "core/util/NSDictionary+Nullable.h"

#include "platform/foundation/values/JsonValue.h"

namespace NSDictionary_Nullable {

bool hasKey(const ValueDictionary& dictionary, std::string_view key) {
    const Value& member = dictionary[key];
    if (member.isNothing()) return false;
    const std::string* text = member.string();
    return !text || !text->empty();
}

bool hasKey(const Value& dictionary, std::string_view key) {
    const ValueDictionary* entries = dictionary.dictionary();
    return entries && hasKey(*entries, key);
}

bool hasKey(const Json& object, std::string_view key) { return platform::hasKey(object, key); }

}  // namespace NSDictionary_Nullable
