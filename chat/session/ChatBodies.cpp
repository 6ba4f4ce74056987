/*
 * Stateless helpers that quote text for JSON bodies, wrap and unwrap request parameters, and show
 * non-empty notices.
 */
#include "chat/session/ChatBodies.h"

#include <nlohmann/json.hpp>

#include "core/api/RequestUtils.h"
#include "core/session/KLAuth.h"
#include "ui/overlays/KLNotifyView.h"

namespace ChatBodies {

// dump() adds the quotes and escapes, so the result goes into a body as it is; it throws on text
// that is not valid UTF-8.
std::string jsonText(const std::optional<std::string>& text) { return nlohmann::json(text.value_or("")).dump(); }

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
    // Erased so that the set below adds it after the cids; without a logged-in token none remains.
    params.erase("token");
    // The fallback serves only when KLAuth has no cid; if the chosen one is empty, neither cid key
    // is set.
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
