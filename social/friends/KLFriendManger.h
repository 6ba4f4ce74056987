#pragma once
// The friend store's server side, as far as the session screens need it: the friend-list
// sync. The local friends table is the user's friend records as the server last sent them,
// kept per user with the server's time stamp of that list; a sync asks "/User/getFriends"
// since that stamp and replaces the table when the server names a newer one, posting
// "localFriendListChange". Main thread only.

#include <optional>

#include "platform/foundation/values/Value.h"

inline constexpr const char* kLocalFriendListChangeNotification = "localFriendListChange";

class KLFriendManger {
public:
    // Nothing while logged out.
    static void getServerMyFriendsListToLocal();
    // The logged-in user's local friends (empty while logged out or before a sync).
    static ValueArray getLocalMyFriendsList();
    // The stamp of the local list, or nullopt.
    static std::optional<std::string> localTimestamp();
    // The local record of the person with that cid ("cid", "name", "logourl", ...), the last
    // one when several carry it; nullopt for none, an empty cid, or while logged out.
    static std::optional<ValueDictionary> friendInfoWithCid(const std::optional<std::string>& cid);
};
