#pragma once
// The friend store: one KLRealmUserInfo record per person the app knows socially, in the
// logged-in user's object database, written through record dictionaries (always with "ID";
// fields not named keep their values, or the defaults on a new record). Records are never
// deleted: flags are cleared. Lookups take the record with the highest ID; every value of a
// query is bound as an argument, never pasted into its text. With nobody logged in reads give
// nothing and writes do nothing.
//
// The friend marks follow the server by the list's stamp ("<cid>_friendsListTimestampKeyStr"),
// posting "localFriendListChange" when a new list was saved; the address book is read at most
// once in 7 days and its numbers uploaded, under the phone cipher, when they changed. An
// instance opens the friend-request form for a screen and hands the form's result back to it.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/KLPhpClient.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"
#include "shell/links/KLLinks.h"

class ChatUserEntity;
class KLRealmUserInfo;
class SimpleUserEntity;
class UserSimpleEntity;

inline constexpr const char* kLocalFriendListChangeNotification = "localFriendListChange";
// Posted once the weekly sync has put the address book into the store.
inline constexpr const char* kLocalContactsSyncedNotification = "localContactsSynced";
// Seconds between two reads of the address book.
inline constexpr double kContactsSyncInterval = 604800;

// The screen that asked for a friend request: 0 closed without sending, 1 the two are
// friends already, 2 the request was sent.
class KLAddFriendOperationDelegate {
public:
    virtual ~KLAddFriendOperationDelegate() = default;
    virtual void addFriendResult(long result) = 0;
};

class KLFriendManger : public NSObject, public KLRequestFriendControllerDelegate {
public:
    using Record = std::shared_ptr<KLRealmUserInfo>;
    using Records = std::vector<Record>;

    // ---- Record dictionaries
    // {"ID", "cid", "phone"}: the ID of the record of the cid, else of the phone, else a new
    // one; the given phone, else the found record's; no "phone" when both are empty.
    static ValueDictionary userInfoDicWithCid(const std::optional<std::string>& cid,
                                              const std::optional<std::string>& phone);
    // A server entry as a record dictionary, its phone deciphered (an undecipherable phone
    // counts as none), isKeloUser 1.
    static ValueDictionary getValueWithChatUser(const ChatUserEntity& entry);

    // ---- Writes
    static Record createOrUpdateWithValue(const ValueDictionary& value);
    // Only for an entry that carries a phone; nullptr otherwise.
    static Record addorUpdateLocalFriend(const std::shared_ptr<ChatUserEntity>& entry);
    static Record addorUpdateLocalMyAddFriends(const std::shared_ptr<ChatUserEntity>& entry);
    static Record addorUpdateLocalMyAcceptFriends(const std::shared_ptr<ChatUserEntity>& entry, const std::string& comment);
    static void removeLocalAcceptAddFriendWithCid(const std::string& cid);
    // The record of that user, when one exists, takes its name, ride count, avatar, gender and
    // driver state.
    static void updateLocalFriend(const std::shared_ptr<UserSimpleEntity>& user);
    // Partner records (JSON objects), each written as a friend, in order.
    static void saveLocalMyFriendsList(const Json& friends);
    // The same, then "localFriendListChange".
    static void updateLocalMyFriends(const Json& friends);
    static void removeLocalAllMyFriends();
    static void deleteLocalMyFriend(const std::optional<std::string>& cid);

    // ---- Reads (detached copies, highest ID first unless said)
    static Record friendInfoWithCid(const std::optional<std::string>& cid);
    static Record friendInfoWithPhone(const std::optional<std::string>& phone);
    static bool isMyFriend(const std::optional<std::string>& cid);
    static Records getLocalMyFriendsList();
    static Records getLocalmyAcceptAddFriendsList();
    // Friends in the address book, by index letter.
    static Records getLocalmyAddSuccessFriendsList();
    // Address-book entries the server does not know and the user has not asked, by index letter.
    static Records getLocalNotKeloUserList();
    // The stamp of the last list applied, or nullopt.
    static std::optional<std::string> localTimestamp();
    // The logged-in user's store opened on the main thread's next turn (the database belongs to
    // the thread that opens it), so that the first screen reading it, a chat's title, finds it
    // open. Nothing when nobody is logged in by then.
    static void openStoreWhenIdle();

    // ---- Server
    // "/User/getFriends" since the stored stamp; a newer stamp replaces every friend mark. A
    // reply arriving after the session changed changes nothing.
    static void getServerMyFriendsListToLocal();
    // At most once in 7 days: the address book into the store (then
    // kLocalContactsSyncedNotification), then its numbers uploaded.
    static void synchroLocalAddServerContactInfo();
    // The numbers joined by ","; skipped when the device last uploaded the same list.
    static void uploadContacts(const std::string& phones);
    // "/User/removeFriend"; on success the friend mark goes, "删除好友成功" is shown and
    // success(nil, reply) runs; otherwise the reply's message (else the error's description)
    // is shown and failure(error, reply) runs. An empty cid does nothing.
    static void deleteFriend(const std::string& cid, KLPhpClient::Completion success, KLPhpClient::Completion failure);

    // ---- The request form
    // Presents "Friend" / "KLRequestFriendController" for the user in a navigation controller
    // from the key window's root screen, with the title and the request text when given.
    void addFriendOperation(const std::shared_ptr<SimpleUserEntity>& user, const std::string& lastRideTime,
                            const std::optional<std::string>& title);
    void addFriendOperation(const std::shared_ptr<SimpleUserEntity>& user, const std::string& lastRideTime,
                            const std::optional<std::string>& title, const std::optional<std::string>& des);
    std::shared_ptr<KLAddFriendOperationDelegate> addFriendOperationDelegate() const { return delegate_.lock(); }
    void setAddFriendOperationDelegate(const std::shared_ptr<KLAddFriendOperationDelegate>& delegate) {
        delegate_ = delegate;
    }
    // The form's answer, passed on.
    void addFriendResult(long result) override;

private:
    std::weak_ptr<KLAddFriendOperationDelegate> delegate_;
};
