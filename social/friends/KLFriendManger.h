#pragma once
// The friend store's server side, as far as the session screens need it: the friend-list
// sync. The local friends table is the user's friend records as the server last sent them,
// kept per user with the server's time stamp of that list; a sync asks "/User/getFriends"
// since that stamp and replaces the table when the server names a newer one, posting
// "localFriendListChange". An instance opens the friend request form for a screen and hands
// the form's result back to that screen. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "core/api/KLPhpClient.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"
#include "social/KLRequestFriendController.h"

class SimpleUserEntity;
class UserSimpleEntity;

inline constexpr const char* kLocalFriendListChangeNotification = "localFriendListChange";

// The screen that asked for a friend request: 0 nothing happened (cancelled), 1 the two are
// friends already, 2 the request was sent.
class KLAddFriendOperationDelegate {
public:
    virtual ~KLAddFriendOperationDelegate() = default;
    virtual void addFriendResult(long result) = 0;
};

class KLFriendManger : public NSObject, public KLRequestFriendControllerDelegate {
public:
    // Whether the logged-in user's local friends hold that cid; false logged out, for an empty
    // cid and before a sync.
    static bool isMyFriend(const std::optional<std::string>& cid);

    // Presents the request form ("Friend" / "KLRequestFriendController") for the user in a
    // navigation controller from the key window's root screen, with the title when given.
    void addFriendOperation(const std::shared_ptr<SimpleUserEntity>& user, const std::string& lastRideTime,
                            const std::optional<std::string>& title);
    std::shared_ptr<KLAddFriendOperationDelegate> addFriendOperationDelegate() const { return delegate_.lock(); }
    void setAddFriendOperationDelegate(const std::shared_ptr<KLAddFriendOperationDelegate>& delegate) {
        delegate_ = delegate;
    }
    // The form's answer, passed on.
    void addFriendResult(long result) override;

    // Nothing while logged out.
    static void getServerMyFriendsListToLocal();
    // The logged-in user's local friends (empty while logged out or before a sync).
    static ValueArray getLocalMyFriendsList();
    // The stamp of the local list, or nullopt.
    static std::optional<std::string> localTimestamp();
    // The local record of the person with that cid ("cid", "name", "logourl", ...), the last
    // one when several carry it; nullopt for none, an empty cid, or while logged out.
    static std::optional<ValueDictionary> friendInfoWithCid(const std::optional<std::string>& cid);

    // "/User/removeFriend"; on success the local list loses that friend, "删除好友成功" is shown
    // and success(nil, reply) runs; otherwise the reply's message (else the error's
    // description) is shown and failure(error, reply) runs. An empty cid does nothing.
    static void deleteFriend(const std::string& cid, KLPhpClient::Completion success, KLPhpClient::Completion failure);
    // The local record of that user, when one exists, takes the record's name, ride count,
    // avatar, gender and driver state.
    static void updateLocalFriend(const std::shared_ptr<UserSimpleEntity>& user);

private:
    std::weak_ptr<KLAddFriendOperationDelegate> delegate_;
};
