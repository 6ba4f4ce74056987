/*
 * Turns one member of a JSON object into a Value of the wanted type. The member is looked up
 * first, and a missing or null one ends as nil before the type matters. After that each type
 * accepts its own JSON kinds, with scalars converted and containers taken over whole; anything
 * else gives nil, never an error.
 */
#include "core/api/JsonUtils.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"

namespace {

// Booleans count as numbers here, so true and false are accepted by the number and text types too.
bool isNumber(const Json& value) {
    return value.is_number() || value.is_boolean();
}

// The boolean test comes first because the JSON library holds booleans apart from numbers:
// is_number_integer is false for one, and get<double> would throw.
Value numberValue(const Json& value) {
    if (value.is_boolean()) return Value(value.get<bool>());
    if (value.is_number_integer()) return Value(platform::integerValue(value));
    return Value(value.get<double>());
}

}  // namespace

Value JsonUtils::getValue(int type, const Json& dictionary, std::string_view key) {
    const Json* value = platform::jsonMember(dictionary, key);
    if (!value || value->is_null()) return Value();
    switch (type) {
        case TypeNumber:
            if (isNumber(*value)) return numberValue(*value);
            if (value->is_string()) return Value(NSString::doubleValue(value->get_ref<const std::string&>()));
            return Value();
        case TypeBool:
            // A number passes through unchanged, so 2 stays 2 and does not become true.
            if (isNumber(*value)) return numberValue(*value);
            if (value->is_string()) {
                const std::string& text = value->get_ref<const std::string&>();
                // The comparison is exact; a spelling outside the two lists, such as "True", gives
                // nil.
                if (text == "true" || text == "TRUE" || text == "YES" || text == "yes" || text == "1") return Value(true);
                if (text == "false" || text == "FALSE" || text == "NO" || text == "no" || text == "0") return Value(false);
            }
            return Value();
        case TypeText:
        case TypeIntegerText:
            if (isNumber(*value)) {
                return Value(NSString::stringWithFormat(type == TypeText ? "%.8f" : "%.0f", platform::doubleValue(*value)));
            }
            if (value->is_string()) return Value(value->get<std::string>());
            return Value();
        case TypeDictionary:
            return value->is_object() ? Value::fromJson(*value) : Value();
        case TypeList:
            return value->is_array() ? Value::fromJson(*value) : Value();
        default:
            return Value();
    }
}
