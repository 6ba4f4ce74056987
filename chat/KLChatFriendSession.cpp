#include "chat/KLChatFriendSession.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/api/ServerReply.h"
#include "core/model/RideEntity.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

std::string chatJsonText(const std::optional<std::string>& text) { return nlohmann::json(text.value_or("")).dump(); }

void chatToast(const std::optional<std::string>& text) {
    if (text && !text->empty()) KLNotifyView::showMessage(*text);
}

}  // namespace

std::string KLChatFriendSession::rideInfoJson(const std::optional<std::string>& rideId,
                                              const std::optional<std::string>& planStartTime,
                                              const std::optional<std::string>& startShortAddress,
                                              const std::optional<std::string>& endAddress,
                                              const std::optional<std::string>& rideIdInserted) {
    return "{\"ride_id\":" + chatJsonText(rideId) + ", \"plan_start_time\":" + chatJsonText(planStartTime) +
           ", \"start_address\": " + chatJsonText(startShortAddress) + ", \"end_address\": " + chatJsonText(endAddress) +
           ", \"insert_ride_id\": " + chatJsonText(rideIdInserted) + "}";
}

void KLChatFriendSession::sendMessage(const std::string& content, std::int64_t messageStyle,
                                      const std::optional<std::string>& successMsg) {
    ValueDictionary params;
    params.set("cid", senderCID_);
    params.set("user_cid", senderCID_);
    params.set("msg_type", messageStyle);
    params.set("message", content);
    if (messageStyle == KLChatMessageStylePlace || messageStyle == KLChatMessageStyleTripCard) params.set("media_info", content);
    params.set("friend_cid", receiverCID_);
    std::string rideId = rideOrRouteId_.value_or("");
    if (rideId.empty() && rideEntity_) rideId = std::to_string(rideEntity_->_id);
    if (!rideId.empty()) params.set("ride_id", rideId);
    params.set("id_type", idType_);
    auto keep = self<KLChatFriendSession>();
    KLPhpClient::request(
        kSendChatMsgPath, params,
        [keep, successMsg](const NSErrorPtr&, const std::optional<Json>&) { chatToast(successMsg); },
        [keep](const NSErrorPtr& error, const std::optional<Json>& reply) {
            if (reply) chatToast(ServerReply::message(*reply));
            else if (error) chatToast(error->localizedDescription());
        });
}
