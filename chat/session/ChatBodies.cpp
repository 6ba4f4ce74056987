#include "chat/session/ChatBodies.h"

#include <nlohmann/json.hpp>

#include "core/api/RequestUtils.h"
#include "platform/foundation/text/NSString.h"
#include "shell/session/KLAuth.h"
#include "ui/overlays/KLNotifyView.h"

namespace ChatBodies {

std::string jsonText(const std::optional<std::string>& text) { return nlohmann::json(text.value_or("")).dump(); }

std::optional<Json> bodyObject(const std::string& json) {
    if (json.empty()) return std::nullopt;
    Json parsed = Json::parse(json, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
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
