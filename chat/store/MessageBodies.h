#pragma once
// Reading a stored message's body: a JSON object of string members carried as text (a place, a
// trip, a link). The chat's sessions write these bodies; the store reads them for the recent
// chats' thumbnails, the sessions and cells for what they show.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/Json.h"
#include "platform/services/location/CLLocation.h"

class KLMapPoint;

namespace ChatBodies {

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

// How a place message's body names its members: the one thing the chats' bodies differ in.
struct PlaceBodyFormat {
    const char* latitude;
    const char* longitude;
    const char* longAddress;
    const char* shortAddress;
};
// The friend chat's ({"long_address", "short_address", "longitude", "latitude"}) and the older
// ride chat's ({"address", "shortaddress", "lon", "lat"}).
inline constexpr PlaceBodyFormat kFriendPlaceBody{"latitude", "longitude", "long_address", "short_address"};
inline constexpr PlaceBodyFormat kRidePlaceBody{"lat", "lon", "address", "shortaddress"};
// The place a body of the format holds: its coordinate (bodyCoordinate) and addresses; (0, 0)
// and no address for a body that does not read.
std::shared_ptr<KLMapPoint> placePoint(const std::string& json, const PlaceBodyFormat& format);

}  // namespace ChatBodies
