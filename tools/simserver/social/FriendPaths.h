#pragma once
// Friends and friend requests: the friend list with its stamp ("/User/getFriends"), removing a
// friend ("/User/removeFriend"), asking ("/User/requestFriend"), the requests waiting for the
// caller ("/User/getFriendAddedRequest") and answering one ("/User/handleFriendAddedRequest").
// Every path needs a session; another user's "user_cid" answers 216, a value the server
// cannot take 215.
//
// A person goes out as a partner record: "user_info" (cid, name, gender, logourl,
// driver_state, stats), "last_ride_time" of the last ride the two shared (when any) and, to a
// friend only, "phone" under the phone key; a waiting request is {"user_info": the requester's
// partner record, "comment"}. The list's stamp is "1" while the user has no
// friends, else the server time in ms of its last change. A request is kept until answered (a
// repeat renews it) and tells its target by custom message 701; an accepted one tells the
// requester by 702 with the accepter as "sender".
//
// The address book: "/User/uploadContacts" keeps the numbers (at most 5,000 of 5-20 digits,
// enciphered under the phone key and joined by ",") for the user and for the request's device
// (its "idfa"); "/User/getContactList" pages through the registered users whose number the
// user or that device uploaded, by number, after "last" (the enciphered number of the previous
// page's last entry); such a person's partner record carries the phone. "/User/inviteFriend"
// answers the text of an invitation naming the inviter and the download page, at most 20 a day.
//
// Scenario keys: "friend_requests" [{"from", "to", "comment"}] (phones) and
// "recommended_friends" {"<phone>": [phones]}, people recommended after those who shared a ride.
//
// Control (with --control): GET /__sim/friends?phone=P: the user's "friends" (partner records),
// "requests" waiting for the user and "sent" by it ({"cid", "comment"}), and "timestamp".

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace httplib {
class Server;
}

namespace simserver {

struct ServerContext;
struct User;

// A comment of a friend request holds at most this many characters.
inline constexpr std::size_t kFriendRequestCommentMax = 200;
inline constexpr int kFriendRequestPageMax = 50;
inline constexpr int kCodeAlreadyFriends = 212;
inline constexpr std::size_t kContactUploadMax = 5000;
inline constexpr long long kContactPageMax = 500;
inline constexpr int kInvitationsPerDay = 20;
inline constexpr std::size_t kInviteeNameMax = 50;

class World;

// The partner record of `person` as `viewer` sees it; `device` is the viewer's device, whose
// uploaded numbers count as the viewer's own.
nlohmann::json partnerRecord(ServerContext& context, const User& person, std::int64_t viewer, const std::string& device = {});
void registerFriendRoutes(ServerContext& context);
std::optional<std::string> loadFriendScenario(World& world, const nlohmann::json& scenario);
void serveFriendControl(ServerContext& context, httplib::Server& server, bool control);

}  // namespace simserver
