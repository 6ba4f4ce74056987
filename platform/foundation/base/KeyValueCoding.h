#pragma once
// Key-value coding beyond NSObject::valueForKey / setValueForKey: questions about the keys an
// object declares, and setting keys named by outside input (a URL's query, a push) through
// an allow-list, so such input can only reach the keys a caller chose.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class NSObject;
class Value;
class ValueDictionary;

namespace platform {

// Whether the object's classes declare the key (what "responds to the key's getter" asks).
bool hasProperty(const NSObject& obj, std::string_view key);
// Every declared key of the object, its own class's first, each once.
std::vector<std::string> keysOf(const NSObject& obj);

using KeyAllowList = std::set<std::string, std::less<>>;

// Sets the key when the list allows it; any other key is skipped and logged. Returns whether
// the key was allowed (an allowed key the object does not declare is then skipped and logged
// by setValueForKey).
bool setValueForAllowedKey(NSObject& obj, const Value& value, std::string_view key, const KeyAllowList& allowed);
// The same for every entry of a dictionary, in its order. Returns how many were allowed.
std::size_t setValuesForAllowedKeys(NSObject& obj, const ValueDictionary& values, const KeyAllowList& allowed);

}  // namespace platform
