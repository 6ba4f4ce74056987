/*
 * Picks a text policy by key and applies it to JSON replies, payload dictionaries and single
 * strings, so all of them follow one table. A reply is cleaned either while the manager's
 * serializer reads it, once cleanOnRead has set the filter, or afterwards in receivedReply.
 */
#include "core/api/ReceivedTexts.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/net/HTTPHeaderFields.h"
#include "platform/foundation/net/HTTPRequestManager.h"

namespace ReceivedTexts {

platform::TextPolicy policyForKey(std::string_view key) {
    if (key == "message") return {true, kChatTextBytes, 0};
    if (key == "content" || key == "text") return {true, kLongTextBytes, 0};
    if (key == "comment" || key == "initiator_comment" || key == "origin_initiator_comment") return {true, 0, kCommentLength};
    // The size check keeps size() - 4 from wrapping on short keys. "nickName" matches and gets one
    // line of 100 units; "names" does not and gets the default policy.
    if (key.size() >= 4 && platform::equalsIgnoringASCIICase(key.substr(key.size() - 4), "name")) return {false, 0, kNameLength};
    return {};
}

void clean(Json& reply) { platform::sanitizeTexts(reply, policyForKey); }

void clean(ValueDictionary& payload) { platform::sanitizeTexts(payload, policyForKey); }

void cleanText(std::string& text, std::string_view key) { platform::sanitizeText(text, policyForKey(key)); }

void cleanOnRead(HTTPRequestManager& manager) {
    // With a serializer of another type no filter is set and cleansOnRead answers false.
    if (auto json = std::dynamic_pointer_cast<JSONResponseSerializer>(manager.responseSerializer()))
        json->setTextFilter(&cleanText);
}

bool cleansOnRead(const HTTPRequestManager& manager) {
    auto json = std::dynamic_pointer_cast<JSONResponseSerializer>(manager.responseSerializer());
    return json && json->textFilter() == &cleanText;
}

std::optional<Json> receivedReply(const Json& responseObject) { return receivedReply(Json(responseObject)); }

std::optional<Json> receivedReply(Json&& responseObject, bool cleanedOnRead) {
    if (responseObject.is_null()) return std::nullopt;
    std::optional<Json> reply(std::move(responseObject));
    if (!cleanedOnRead) clean(*reply);
    return reply;
}

}  // namespace ReceivedTexts
