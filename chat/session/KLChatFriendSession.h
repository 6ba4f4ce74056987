#pragma once
// The session of a one-to-one chat, used by the chat screen and by every screen that tells a
// user something without it (booking, the waiting order, the invitations: a trip card, then a
// text). Set the sender (the current user), the receiver and the order first.
//
// Fetch ("V3/Chat/receiveChatMsg", "user_cid" and "friend_cid"): the server hands out the
// other user's messages not handed out before. The reply is written to the store's journal as
// it arrives, off the main thread (up to kReceiveChatMsgReplyMaximumLength), and handed to
// ChatReceivedReplies once whole and on disk; a reply cut off or failed is dropped and the failure
// handler hears the transport's error. What the server handed out is lost unless it arrives,
// so the fetch has no whole-request deadline and no guard on how far a compressed reply
// expands, only the length bound: a reply that keeps arriving is taken however long it takes,
// and only one that stops for longer than the idle time-out fails. A short reply that cannot
// hold a message (a poll that brings nothing) is read in memory and costs no file and no
// flush. The fetch counts as network activity until its reply is handed on.
//
// One fetch of a conversation at a time: asked (a poll, a push, another session of the same
// key) while the conversation's fetch is out, no request leaves; when the reply lands, or the
// fetch fails, one fetch follows for everyone who asked meanwhile, and each of them hears its
// outcome. So the server hands the conversation to one reply at a time, its messages are stored
// in the order it handed them, and a process ended while a reply arrives loses that reply's
// part alone.
//
// A fetch ends with the login session it was sent in: when that session ends (a logout, a
// forced one, another login) it is cancelled, those waiting are let go, and neither handler
// runs. Its file and its place among the chat's replies go (later replies are stored at once)
// unless its end was already under way: a reply that then lands whole is stored in its turn,
// before any later reply of the chat. The reply is then
// read through once off the main thread, and the caller hears it as HttpManager's callers do (205 ends the session and neither
// handler runs; a success that does not map fails with 102): a code-0 reply's record holds how
// many messages it brought (`received`, its messages go to the store, not into the record),
// and one that brought messages sets the poll interval back to 3 s. Send ("V3/Chat/sendChatMsg"): the ride id is rideOrRouteId when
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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "chat/session/KLChatSession.h"

class MessageInfo;

inline constexpr const char* kReceiveChatMsgPath = "V3/Chat/receiveChatMsg";
inline constexpr const char* kSendChatMsgPath = "V3/Chat/sendChatMsg";
// A fetch's reply holds every message not handed out before, however many: the server sets no
// limit, so the bound is the disk's, not memory's (the reply is read as a stream, a batch at a
// time, whatever its length). The reply's file and then its rows take its size twice on disk;
// 512 MiB (131,072 messages at the longest text a message may have: 4,000 bytes and under 96
// for its fields and quotes), so at most 1 GiB of the device's storage at once, is far over any
// backlog a chat gathers and is the only bound on this road: the transport and the reply's file
// refuse more, the reader has none of its own.
inline constexpr std::uint64_t kChatBacklogLongest = 131072;
inline constexpr std::uint64_t kReceiveChatMsgReplyMaximumLength = kChatBacklogLongest * (4000 + 96);
// A reply of at most this many bytes waits in memory until it is whole: a poll's empty reply is
// a few dozen.
inline constexpr std::size_t kReceiveChatMsgHeldReplyLength = 16 * 1024;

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
