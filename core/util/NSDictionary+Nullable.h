#pragma once
// The null-safe key test every reader of server replies uses: true exactly when the
// dictionary holds a value for the key that is not null and, for a text, not empty. The
// number 0, an empty list and an empty dictionary count as present.

#include <string_view>

#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"

namespace NSDictionary_Nullable {

bool hasKey(const ValueDictionary& dictionary, std::string_view key);
// A value that is no dictionary has no keys.
bool hasKey(const Value& dictionary, std::string_view key);
bool hasKey(const Json& object, std::string_view key);

}  // namespace NSDictionary_Nullable
