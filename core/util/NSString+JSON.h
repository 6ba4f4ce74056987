#pragma once
// Compact JSON text without the serializer's formatting choices, in the exact form the server
// receives (the client-info text is built with it): no blanks anywhere; a dictionary's entries
// in its own order as a quoted key, ":" and the value, joined by ","; a list's elements joined
// by ","; texts in double quotes. Keys and texts are escaped as JSON requires (quote,
// backslash and the control characters U+0000...U+001F; a line feed as "\n"); everything else,
// Chinese included, is written as it is. Only texts, lists and dictionaries are written: an
// entry or element of another kind (a number, null, nil) is left out, with its key.

#include <optional>
#include <string>

#include "platform/foundation/values/Value.h"

namespace NSString_JSON {

// The text of a text, a dictionary or a list; nullopt for anything else.
std::optional<std::string> jsonStringWithObject(const Value& object);
std::string jsonStringWithString(const std::string& string);
std::string jsonStringWithArray(const ValueArray& array);
std::string jsonStringWithDictionary(const ValueDictionary& dictionary);

}  // namespace NSString_JSON
