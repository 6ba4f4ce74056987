#pragma once
// The session of a one-to-one chat, used by the chat screen and by every screen that tells a
// user something without it (booking, the waiting order, the invitations: a trip card, then a
// text). Set the sender (the current user), the receiver and the order first.
//
// Fetch ("V3/Chat/receiveChatMsg", "user_cid" and "friend_cid"): the server hands out the
// other user's messages not handed out before; a code-0 reply that brings messages gives them
// to ChatInbox (the store) before the caller hears of it, and sets the poll interval back to 3 s.
// Its reply is read up to kReceiveChatMsgReplyMaximumLength. Send ("V3/Chat/sendChatMsg"): the ride id is rideOrRouteId when
// set, else the attached order's id, else none.
//
// sendMessage, without the chat screen: the message is stored as sending before it leaves
// (CoreDataManager_Chat::storeOutgoingMessage); a code-0 reply stores it as sent at the
// server's time and shows the success text; another code shows the server's message and
// stores it as failed at the time of the reply; a transport failure shows the error's text
// and removes the stored row, leaving nothing. Each outcome stored then writes the
// conversation's recent-chat row.
// Toasts only for non-empty texts. The session keeps itself alive until its work has ended.
//
// Bodies are JSON objects of string members written in a fixed order and spacing, texts
// escaped as JSON requires.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "chat/session/KLChatSession.h"

class MessageInfo;

inline constexpr const char* kReceiveChatMsgPath = "V3/Chat/receiveChatMsg";
inline constexpr const char* kSendChatMsgPath = "V3/Chat/sendChatMsg";
// A fetch's reply holds every message not handed out before, however many: it is read up to
// a backlog of 32,768 messages at the longest text a message may have (4,000 bytes, and under
// 96 for its fields and quotes), 128 MiB, where any other reply stops at 8 MiB.
inline constexpr std::uint64_t kChatBacklogLongest = 32768;
inline constexpr std::uint64_t kReceiveChatMsgReplyMaximumLength = kChatBacklogLongest * (4000 + 96);

class KLChatFriendSession : public KLChatSession {
public:
    void init() {}

    std::string sessionStoreKey() const override;
    std::optional<ValueDictionary> chatRequestLoadingInfo() override;
    std::optional<ValueDictionary> chatRequestSendingDataByMessageRideId(
        const MessageInfoEntity& message, const std::optional<std::string>& rideId) const override;
    void loadChatMessageSuccessFailure(LoadSuccess success, Failure failure) override;
    void sendChatMessageSuccessFailure(const MessageInfoEntityRef& message, SendSuccess success, Failure failure) override;
    // The ride id a send names: rideOrRouteId, else the order's id, else none.
    std::optional<std::string> rideIdForSending() const;

    std::shared_ptr<KLMapPoint> poiPointFromJson(const std::string& json) const override;
    std::string poiJsonFromShortAddressLongAddressLatitudeLongitude(const std::string& shortAddress,
                                                                    const std::string& longAddress, double latitude,
                                                                    double longitude) const override;
    std::optional<Json> rideInfoFromJson(const std::string& json) const override;
    std::string rideInfoJsonFromRideIdPlanStartTimeStartShorAddressEndAddressRideIdInserted(
        const std::optional<std::string>& rideId, const std::optional<std::string>& planStartTime,
        const std::optional<std::string>& startShortAddress, const std::optional<std::string>& endAddress,
        const std::optional<std::string>& rideIdInserted) const override;
    std::optional<Json> linkMsgFromJson(const std::string& json) const override;
    std::string linkMsgWithMsgLink(const std::string& text, const std::string& link) const override;

    // The trip body, {"ride_id":"…", "plan_start_time":"…", "start_address": "…",
    // "end_address": "…", "insert_ride_id": "…"}; an absent text is written as "".
    static std::string rideInfoJson(const std::optional<std::string>& rideId, const std::optional<std::string>& planStartTime,
                                    const std::optional<std::string>& startShortAddress,
                                    const std::optional<std::string>& endAddress,
                                    const std::optional<std::string>& rideIdInserted);

    // Sends one message of the style (an empty text too) without the chat screen.
    void sendMessage(const std::string& content, std::int64_t messageStyle, const std::optional<std::string>& successMsg);
    // Writes the message as a row at the time, then the recent-chat row. done (optional) hears
    // the store's error, or nullptr once both are written.
    void insertMessageMessageImfo(const std::string& createTime, const MessageInfoEntityRef& message,
                                  std::function<void(const NSErrorPtr& error)> done = nullptr);
    // The conversation's recent-chat row after a send of this session.
    void saveDraftAndLastMsg(const MessageInfo& row);
};
using KLChatFriendSessionRef = std::shared_ptr<KLChatFriendSession>;
