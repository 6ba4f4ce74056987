#pragma once
// One-to-one chat between users of the world.
//
//   "V3/Chat/sendChatMsg"     keeps a message for "friend_cid" and pushes 703 to it
//   "V3/Chat/receiveChatMsg"  hands out the friend's messages to the caller not handed out
//                             before, oldest first, marking them in the same step: two
//                             fetches never get one message twice; one reply at a time takes
//                             a conversation (another fetch meanwhile answers an empty list)
//
// Checks, before anything is kept: "user_cid"/"cid" naming another user than the session's
// 216; "friend_cid" not another existing user 214; "msg_type" other than 1, 4, 8 215; a place
// or trip "message" that is not a JSON object of string members (a place's coordinates in
// range, a trip's "ride_id" a ride of the sender: another's ride 216) 215; a text of more than
// 4,000 UTF-8 bytes 215 (an empty text is kept). Then 1726 when the receiver has blacklisted
// the sender, and 5042 when the two are not friends, share no ride as passenger and driver,
// and the message names no ride or route ("ride_id" with "id_type") of either.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace httplib {
class Server;
}

namespace simserver {

struct ServerContext;

inline constexpr int kCodeChatBlacklisted = 1726;
inline constexpr int kCodeChatNotFriends = 5042;
inline constexpr int kChatPushType = 703;
inline constexpr std::size_t kChatTextMaxBytes = 4000;

struct User;
struct Reply;

// One message as a send names it (the parameters of "V3/Chat/sendChatMsg").
struct ChatSend {
    std::string friendCid;
    std::string msgType;
    std::string message;
    std::string mediaInfo;
    std::string rideId;
    std::string idType;
};

void registerChatRoutes(ServerContext& context);
// The send as the sender, checked, kept and pushed: the path's reply (the control's `sim chat`
// sends through it too).
Reply sendChatMessage(ServerContext& context, const User& sender, const ChatSend& message);
// "/__sim/cid" {"phone"} -> {"cid"}; "/__sim/chat" {"from", "to", "text"}: a text from one
// phone's user to the other's, as that user sends it; "/__sim/backlog" {"from", "to", "count",
// "bytes"}: texts waiting for the receiver's fetch (README).
void serveChatControl(ServerContext& context, httplib::Server& server, bool enabled);

// Notices and quick phrases (ChatNotices.cpp), registered with the chat's routes and controls.
inline constexpr int kNoticeBroadcast = 1;
inline constexpr int kNoticeActivity = 2;
inline constexpr int kNoticeBroadcastPush = 121;
inline constexpr int kNoticeActivityPush = 126;
inline constexpr const char* kQuickChatPhraseKind = "quick_chat";
class World;
// The scenario keys "notices" ([{"type", "title", "text", "url", "image_url", "create_time"}])
// and "quick_chats" (the server phrases in order); an error text, or nullopt.
std::optional<std::string> loadChatScenarioParts(World& world, const nlohmann::json& scenario);
void registerNoticeRoutes(ServerContext& context);
void serveNoticeControl(ServerContext& context, httplib::Server& server, bool enabled);
// Stores a notice of type 1 or 2 and pushes 121 or 126 to every user; its id, or nullopt.
std::optional<std::int64_t> publishNotice(ServerContext& context, int type, const std::string& title, const std::string& text,
                                          const std::string& url, const std::string& imageUrl);

// The one line a message shows in a push ("<thumbnail>"): the text, "[分享位置：…]",
// "[发送订单：…出发]".
std::string chatThumbnail(int style, const nlohmann::json& body, const std::string& text);

}  // namespace simserver
