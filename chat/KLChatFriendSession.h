#pragma once
// A chat with one user used without the chat screen: the booking forms, the waiting order and
// the invitation screens tell a driver or a friend about an order with a trip card (style 8)
// and a text (style 1). Set the sender (the current user), the receiver and the order, then
// send. For now a message is only posted ("V3/Chat/sendChatMsg"); the stored copy of it and
// the recent-chat row come with the chat screen.
//
// A reply with code 0 shows the success text as a toast when one is given; another code shows
// the server's message, a failed request the error's description (each when not empty). The
// session keeps itself alive until its request has ended.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"

class RideEntity;

inline constexpr const char* kSendChatMsgPath = "V3/Chat/sendChatMsg";

// Message styles of a chat message.
enum KLChatMessageStyle : std::int64_t {
    KLChatMessageStyleText = 1,
    KLChatMessageStylePlace = 4,
    KLChatMessageStyleTripCard = 8,
    KLChatMessageStyleLink = 9,
};

class KLChatFriendSession : public NSObject {
public:
    void init() {}

    const std::string& senderCID() const { return senderCID_; }
    void setSenderCID(std::string cid) { senderCID_ = std::move(cid); }
    const std::string& receiverCID() const { return receiverCID_; }
    void setReceiverCID(std::string cid) { receiverCID_ = std::move(cid); }
    const std::string& receiverLogourl() const { return receiverLogourl_; }
    void setReceiverLogourl(std::string url) { receiverLogourl_ = std::move(url); }
    const std::string& receiverName() const { return receiverName_; }
    void setReceiverName(std::string name) { receiverName_ = std::move(name); }
    std::int64_t receiverGender() const { return receiverGender_; }
    void setReceiverGender(std::int64_t gender) { receiverGender_ = gender; }
    const std::shared_ptr<RideEntity>& rideEntity() const { return rideEntity_; }
    void setRideEntity(std::shared_ptr<RideEntity> ride) { rideEntity_ = std::move(ride); }
    // The order or route the chat is about, by id, and what the id names ("ride" or "route").
    const std::optional<std::string>& rideOrRouteId() const { return rideOrRouteId_; }
    void setRideOrRouteId(std::optional<std::string> id) { rideOrRouteId_ = std::move(id); }
    const std::string& idType() const { return idType_; }
    void setIdType(std::string type) { idType_ = std::move(type); }

    // The trip card's body, {"ride_id":"…", "plan_start_time":"…", "start_address": "…",
    // "end_address": "…", "insert_ride_id": "…"}: the members in that order and spacing, each
    // text escaped as JSON requires, an absent one written as "".
    static std::string rideInfoJson(const std::optional<std::string>& rideId, const std::optional<std::string>& planStartTime,
                                    const std::optional<std::string>& startShortAddress,
                                    const std::optional<std::string>& endAddress,
                                    const std::optional<std::string>& rideIdInserted);

    // Posts one message of the style to the receiver (an empty text too).
    void sendMessage(const std::string& content, std::int64_t messageStyle, const std::optional<std::string>& successMsg);

private:
    std::string senderCID_;
    std::string receiverCID_;
    std::string receiverLogourl_;
    std::string receiverName_;
    std::int64_t receiverGender_ = 0;
    std::shared_ptr<RideEntity> rideEntity_;
    std::optional<std::string> rideOrRouteId_;
    std::string idType_ = "ride";
};
using KLChatFriendSessionRef = std::shared_ptr<KLChatFriendSession>;
