#pragma once
// The JSON text of a dictionary as the string extension writes it: "{", each entry in the
// dictionary's own order as a quoted key, ":" and the value, joined by ",", then "}". Texts are
// quoted with the escapes JSON requires; dictionaries and lists are written recursively; an
// entry whose value is neither a text, a list nor a dictionary is left out (a list element of
// another kind as well).

#include <string>

#include "platform/foundation/values/Value.h"

namespace NSString_JSON {

std::string jsonStringWithDictionary(const ValueDictionary& dictionary);

}  // namespace NSString_JSON
