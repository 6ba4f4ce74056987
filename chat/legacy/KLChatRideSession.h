#pragma once
// The older chat bound to one order: its conversation key is "<ride id>_<sender's cid>", the
// server keeps a paged history ("V3/User/receiveChatHistoryMessages" with "last_msg_id", each
// page asked once; nothing more once hasAllHistoryMsgs is set), new messages come from
// "V3/User/receiveChatMessages" and sends go to "V3/User/sendChatMessage" ("txtMsg",
// "receiver_cid"). Its place body is {"address":…,"shortaddress":…,"lon":…,"lat":…}.
// No screen makes one.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "chat/session/KLChatSession.h"

class ChatMessageInfo;
class MsgSend;

inline constexpr const char* kReceiveRideChatMessagesPath = "V3/User/receiveChatMessages";
inline constexpr const char* kReceiveRideChatHistoryPath = "V3/User/receiveChatHistoryMessages";
inline constexpr const char* kSendRideChatMessagePath = "V3/User/sendChatMessage";

class KLChatRideSession : public KLChatSession {
public:
    using RideLoadSuccess = std::function<void(const HTTPRequestOperationPtr& operation,
                                               const std::shared_ptr<ChatMessageInfo>& info, const ErrorEntityPtr& status)>;
    using RideSendSuccess = std::function<void(const HTTPRequestOperationPtr& operation,
                                               const std::shared_ptr<MsgSend>& sent, const ErrorEntityPtr& status)>;

    const std::string& rideID() const { return rideID_; }
    void setRideID(std::string id) { rideID_ = std::move(id); }

    std::string sessionStoreKey() const override;
    std::optional<ValueDictionary> chatRequestLoadingInfo() override;
    std::optional<ValueDictionary> chatRequestSendingDataByMessageRideId(
        const MessageInfoEntity& message, const std::optional<std::string>& rideId) const override;
    void loadRideChatMessagesSuccessFailure(RideLoadSuccess success, Failure failure);
    void sendRideChatMessageSuccessFailure(const MessageInfoEntityRef& message, RideSendSuccess success, Failure failure);

    std::shared_ptr<KLMapPoint> poiPointFromJson(const std::string& json) const override;
    std::string poiJsonFromShortAddressLongAddressLatitudeLongitude(const std::string& shortAddress,
                                                                    const std::string& longAddress, double latitude,
                                                                    double longitude) const override;

private:
    std::string rideID_;
};
using KLChatRideSessionRef = std::shared_ptr<KLChatRideSession>;
