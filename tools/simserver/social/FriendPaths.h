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
// Control (with --control): GET /__sim/friends?phone=P: the user's "friends" (partner records),
// "requests" waiting for the user and "sent" by it ({"cid", "comment"}), and "timestamp".

#include <nlohmann/json.hpp>

#include <cstdint>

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

// The partner record of `person` as `viewer` sees it.
nlohmann::json partnerRecord(ServerContext& context, const User& person, std::int64_t viewer);
void registerFriendRoutes(ServerContext& context);
void serveFriendControl(ServerContext& context, httplib::Server& server, bool control);

}  // namespace simserver
