#pragma once
// The pieces the sessions share to write and read message bodies (JSON objects of string
// members carried as text) and request descriptions ({"url": path, "params": parameters}).

#include <optional>
#include <string>

#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"
#include "platform/services/location/CLLocation.h"

namespace ChatBodies {

// The text as a JSON string literal ("" for none).
std::string jsonText(const std::optional<std::string>& text);
// The body's object, its texts cleaned (ReceivedTexts); nullopt for a missing or unreadable
// body, or one that is no object.
std::optional<Json> bodyObject(const std::string& json);
// A member as text (a number as written); "" when absent or of another kind.
std::string bodyText(const Json& body, const char* key);
// A member as a number (a numeric text read); 0 when absent or unreadable.
double bodyNumber(const Json& body, const char* key);
// The place of a body's two members (bodyNumber each): kCLLocationCoordinate2DInvalid when
// either is not finite or out of the WGS-84 ranges.
CLLocationCoordinate2D bodyCoordinate(const Json& body, const char* latitudeKey, const char* longitudeKey);
// The parameters of a request description (empty when it has none).
ValueDictionary requestParams(const ValueDictionary& info);
ValueDictionary requestInfo(const std::string& path, ValueDictionary params);
// The current user's cid and token as a send names them: "cid", "user_cid", "token", after
// the common parameters stamped now (the token moved after the cids).
ValueDictionary sendingParams(const std::string& fallbackCid);
void toast(const std::optional<std::string>& text);

}  // namespace ChatBodies
