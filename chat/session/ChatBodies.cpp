#include "chat/session/ChatBodies.h"

#include <nlohmann/json.hpp>

#include "core/api/ReceivedTexts.h"
#include "core/api/RequestUtils.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"
#include "ui/overlays/KLNotifyView.h"

namespace ChatBodies {

std::string jsonText(const std::optional<std::string>& text) { return nlohmann::json(text.value_or("")).dump(); }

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
    return CLLocationCoordinate2DIsValid(place) ? place : kCLLocationCoordinate2DInvalid;
}

ValueDictionary requestParams(const ValueDictionary& info) {
    const ValueDictionary* params = info["params"].dictionary();
    return params ? *params : ValueDictionary{};
}

ValueDictionary requestInfo(const std::string& path, ValueDictionary params) {
    ValueDictionary info;
    info.set("url", path);
    info.set("params", Value(std::move(params)));
    return info;
}

ValueDictionary sendingParams(const std::string& fallbackCid) {
    ValueDictionary params;
    RequestUtils::generalParametersEncapsulate(params, RequestUtils::getTimeString());
    params.erase("token");
    const std::string cid = KLAuth::userCid().value_or(fallbackCid);
    if (!cid.empty()) {
        params.set("cid", cid);
        params.set("user_cid", cid);
    }
    if (auto token = KLAuth::token()) params.set("token", *token);
    return params;
}

void toast(const std::optional<std::string>& text) {
    if (text && !text->empty()) KLNotifyView::showMessage(*text);
}

}  // namespace ChatBodies
