/*
 * Turns a message's stored JSON text into typed values: bodyObject parses and cleans the text,
 * bodyText and bodyNumber read members leniently, bodyCoordinate checks two numbers as a pair, and
 * placePoint chains them into a map point.
 */
#include "chat/store/MessageBodies.h"

#include <nlohmann/json.hpp>

#include "core/api/ReceivedTexts.h"
#include "map/KLMapPoint.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"

namespace ChatBodies {

std::optional<Json> bodyObject(const std::string& json) {
    if (json.empty()) return std::nullopt;
    // The body's texts come from the sender as much as the message's own text does.
    auto parsed = platform::parseJson(json, &ReceivedTexts::cleanText);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

std::string bodyText(const Json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

double bodyNumber(const Json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end()) return 0;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) return NSString::doubleValue(it->get<std::string>());
    return 0;
}

CLLocationCoordinate2D bodyCoordinate(const Json& body, const char* latitudeKey, const char* longitudeKey) {
    const CLLocationCoordinate2D place{bodyNumber(body, latitudeKey), bodyNumber(body, longitudeKey)};
    // An absent or unreadable member counts as 0, which is in range, so {"lat":"39.9"} gives
    // (39.9, 0); a latitude of 91 makes the whole pair invalid.
    return CLLocationCoordinate2DIsValid(place) ? place : kCLLocationCoordinate2DInvalid;
}

std::shared_ptr<KLMapPoint> placePoint(const std::string& json, const PlaceBodyFormat& format) {
    auto point = std::make_shared<KLMapPoint>();
    // Stays only when the body does not read; an object with out-of-range members replaces it with
    // kCLLocationCoordinate2DInvalid, so callers can meet either value.
    point->setCoordinate(CLLocationCoordinate2D{0, 0});
    if (auto body = bodyObject(json)) {
        point->setCoordinate(bodyCoordinate(*body, format.latitude, format.longitude));
        point->setAddress(bodyText(*body, format.longAddress), bodyText(*body, format.shortAddress));
    }
    return point;
}

}  // namespace ChatBodies
