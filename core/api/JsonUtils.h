#pragma once
// Typed reads out of reply dictionaries for the older request client.

#include <string_view>

#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"

class JsonUtils {
public:
    enum ValueType : int {
        TypeNumber = 0,        // a number; a text gives the number of its double value
        TypeBool = 1,          // a number; "true"/"YES"/"1"... or "false"/"NO"/"0"
        TypeText = 2,          // a text; a number written "%.8f"
        TypeIntegerText = 3,   // a text; a number written "%.0f"
        TypeDictionary = 4,
        TypeList = 5,
    };

    // The value under the key converted to the type; nil for a missing key, a null value, a
    // dictionary that is not one, or a value the type does not take.
    static Value getValue(int type, const Json& dictionary, std::string_view key);
};
