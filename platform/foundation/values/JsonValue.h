#pragma once
// Reading and writing server replies and parameter tables as JSON.
//
// Parsing allows fragments (a bare number or text at the top level) and never throws: invalid
// text, invalid UTF-8 inside strings, or nesting deeper than 512 levels give nullopt. So does
// a text whose values would cost more than kJsonMaximumBuildCost to hold: values cost many
// times their text (an 8 MiB array of empty texts would build into some 190 MiB), so the reader
// counts what it builds and gives up past the bound. A repeated key keeps its first place
// and takes the last value.
// Serialising is deterministic (insertion order, shortest round-trip numbers, non-ASCII kept
// as UTF-8, "/" not escaped) and never throws: ill-formed UTF-8 in a text is written as U+FFFD.
//
// Typed reads follow NSNumber/NSString: numbers convert, texts are read by their leading
// number ("12abc" -> 12, "9.99" -> 9 for the integer reads), bool from true/non-zero/"YES"/
// "true"/a leading non-zero digit. Null, absent keys, arrays and objects read as 0/false.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/Value.h"

namespace platform {

// A reply of a few hundred kilobytes costs a few MiB; 24 MiB of counted cost (at most ~36 MiB
// of heap while a vector grows) keeps the largest reply the URL loader accepts, and its
// text, within 64 MiB.
inline constexpr std::size_t kJsonMaximumBuildCost = 24u << 20;

std::optional<Json> parseJson(std::string_view text);
std::optional<Json> parseJson(const NSData& data);
// The same, each text through the filter as it is read (while the text is still in the cache).
std::optional<Json> parseJson(std::string_view text, JsonTextFilter filter);
std::optional<Json> parseJson(const NSData& data, JsonTextFilter filter);
std::string jsonString(const Json& json);
// Two-space indentation, one member per line.
std::string jsonPrettyString(const Json& json);
// The same with every object's keys in sorted (byte) order, at any depth: two values that
// differ only in the order of their keys give the same text.
std::string jsonPrettyString(const Json& json, bool sortedKeys);
NSData jsonData(const Json& json);

// The member of an object, or nullptr (not an object, or no such key).
const Json* jsonMember(const Json& object, std::string_view key);
// The reply-reader test: the key is there, its value is not null and, when a text, not empty.
// The number 0, an empty array and an empty object count as present. False for non-objects.
bool hasKey(const Json& object, std::string_view key);
bool hasKey(const Value& dictionary, std::string_view key);
// The key is there and its value is null (absent is not null).
bool isNull(const Json& object, std::string_view key);
// The key is there, whatever its value.
bool containsKey(const Json& object, std::string_view key);

std::int32_t intValue(const Json& value);
std::int64_t integerValue(const Json& value);
long long longLongValue(const Json& value);
double doubleValue(const Json& value);
float floatValue(const Json& value);
bool boolValue(const Json& value);
// A text as it is, a number as NSNumber prints it ("1" for true); nullopt otherwise.
std::optional<std::string> stringValue(const Json& value);

// The same reads of an object's member (absent reads as null).
std::int32_t intValue(const Json& object, std::string_view key);
std::int64_t integerValue(const Json& object, std::string_view key);
long long longLongValue(const Json& object, std::string_view key);
double doubleValue(const Json& object, std::string_view key);
float floatValue(const Json& object, std::string_view key);
bool boolValue(const Json& object, std::string_view key);
std::optional<std::string> stringValue(const Json& object, std::string_view key);

}  // namespace platform
