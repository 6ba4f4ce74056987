#pragma once
// The recent chats of the logged-in user: one row per one-to-one conversation in the user's
// object database (KLRecentChat, primary key `keyPath`, the conversation key "%@_%@" of the
// user's cid and the other user's), and the class operations that read, count, clear and
// delete them. Only rows with visible = 1 are listed and counted. Main thread only; every
// write is one transaction; without a logged-in user's database nothing is read or written.
//
// Rows are written when a chat push arrives (setLastUnreadMsg), when the chat screen opens and
// when it is left (saveDraftOfChat, saveLeavingChat), when the app leaves the foreground with a
// chat open (saveDraftOfChat), when received messages are stored (saveStoredMessages, as each
// batch is, in the database of the conversation's owner whoever is logged in: so a conversation
// with stored messages is listed whichever way the app or the session ends), and after a
// session's own send (saveLastMessageOfSession); saveLeavingChat, saveStoredMessages (of the
// logged-in user) and saveLastMessageOfSession post "recent_chat_did_save".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/values/NSDate.h"
#include "platform/services/objectdb/RLMObject.h"

class RLMResults;

inline constexpr const char* kRecentChatDidSaveNotification = "recent_chat_did_save";

class KLRecentChat : public RLMObject {
    RLM_OBJECT(KLRecentChat)

    std::string rideId() const { return get<std::string>("rideId"); }
    std::string friendCid() const { return get<std::string>("friendCid"); }
    std::int32_t friendGender() const { return get<std::int32_t>("friendGender"); }
    std::string friendAvatarUrl() const { return get<std::string>("friendAvatarUrl"); }
    std::string friendPhone() const { return get<std::string>("friendPhone"); }
    std::string friendNickName() const { return get<std::string>("friendNickName"); }
    NSDate lastChattingDate() const { return get<NSDate>("lastChattingDate"); }
    std::int32_t visible() const { return get<std::int32_t>("visible"); }
    std::string lastUnreadMsg() const { return get<std::string>("lastUnreadMsg"); }
    std::string lastReadMsg() const { return get<std::string>("lastReadMsg"); }
    std::string draft() const { return get<std::string>("draft"); }
    std::int32_t unreadMsgsCount() const { return get<std::int32_t>("unreadMsgsCount"); }
    std::string keyPath() const { return get<std::string>("keyPath"); }
    // The last unread text, else the last read one, else "[草稿] %@" with the draft, else "".
    std::string messageForReading() const;
};
using KLRecentChatRef = std::shared_ptr<KLRecentChat>;

// What the chat screen knows of the other user when it is left.
struct KLRecentChatVisit {
    std::string keyPath;
    std::string rideId;  // "%d" of the chat's order, or ""
    std::string friendCid;
    // Whether the avatar, name, phone and gender below are the user's own (an opener's or the
    // server's). When they are only what a link claimed, the row keeps the details it has (a
    // new row none).
    bool withDetails = true;
    std::string friendAvatarUrl;
    std::string friendNickName;
    std::string friendPhone;
    std::int32_t friendGender = 1;
    std::string inputText;  // the input bar's text as it is
    // The newest stored message of the conversation: its thumbnail and createTime (ms).
    std::optional<std::string> lastReadMsg;
    std::optional<std::string> lastCreateTime;
};

// Received messages of a conversation were stored (ChatRecentRowKeeper).
struct KLRecentChatStored {
    std::string owner;  // the user whose conversation it is, logged in or not
    std::string keyPath;
    std::string friendCid;
    // The conversation's newest message when it came with them: its thumbnail and time.
    std::optional<std::string> lastReadMsg;
    NSDate date;
    // How many of the conversation's stored messages are unread, once counted.
    std::optional<std::int32_t> unread;
};

class KLRecentChatManager {
public:
    // Every row, newest first.
    static std::vector<KLRecentChatRef> recentChatsOfFriends();
    // The listed rows (visible, with a read or unread text), newest first; a live result that
    // follows later writes. nullptr without a database.
    static std::shared_ptr<RLMResults> recentVisibleChatsOfFriends();
    // The newest row of that user, or nullptr.
    static KLRecentChatRef recentChatWithFriend(const std::string& friendCid);
    static void deleteRecentChatWithFriend(const std::string& friendCid);
    // Deletes the row, then has the badge model emit "update" once.
    static void deleteRecentChat(const KLRecentChatRef& chat);
    // The messages tab's deletion: the conversation's stored messages (ending later), then the row.
    static void deleteRecentChatAndMessages(const KLRecentChatRef& chat);
    static bool hasUnreadChatMsgs() { return unreadChatMessages() > 0; }
    // The sum of the positive unread counts of the visible rows; 0 without a database.
    static long unreadChatMessages();
    // A pushed chat message from another user (logged in, with a cid only): that user's row,
    // made when missing with the name ("" for none); a non-empty text becomes the last unread
    // one and counts one more; the avatar ("" for none) and the chatting date (now) are set.
    static void setLastUnreadMsg(const std::string& text, const std::string& friendCid, const std::string& name,
                                 const std::string& avatarUrl);
    // The first row of that user: count 0, no unread text.
    static void clearUnreadMsgsWithFriend(const std::string& friendCid);
    // Every row: no unread text, count 0.
    static void clearAllUnreadMsgs();
    // Leaving the chat screen: the row of the key (made with the ride id and friend when
    // missing) takes the user's details (withDetails), now, the trimmed draft and count 0; with a stored
    // message its thumbnail and time. The unread text stays. The conversation's stored messages
    // so far are read from now on (in the store's order of operations), as the count says.
    static void saveLeavingChat(const KLRecentChatVisit& visit);
    // The app leaves the foreground with the chat screen open: the row of the key (made when
    // missing) takes the user's details (withDetails) and the trimmed draft, nothing else, at once, so a
    // process the system ends in the background keeps what was typed. False when it could
    // not be written. Posts nothing.
    static bool saveDraftOfChat(const KLRecentChatVisit& visit);
    // After a session's send: the row of the key (made when missing) takes the avatar and the
    // name, the stored message's thumbnail and its time. Draft, count and gender stay.
    static void saveLastMessageOfSession(const std::string& keyPath, const std::string& rideId,
                                         const std::string& friendCid, const std::string& avatarUrl,
                                         const std::string& name, const std::string& lastReadMsg, NSDate date);
    // Received messages were stored: the owner's row of the key (made with the friend, and no
    // details, when missing) takes the newest message's thumbnail and time when given, and an
    // unread count of at least the one given (texts a push counted may not be stored yet).
    // Details, draft and unread text stay. Without the owner's database nothing is written.
    static void saveStoredMessages(const KLRecentChatStored& stored);
    // The user's own details as the server or the friend store gave them (never a link's
    // claim): every row of that user takes them; posts "recent_chat_did_save" when a row changed.
    static void setFriendDetails(const std::string& friendCid, const std::string& avatarUrl, const std::string& name,
                                 const std::string& phone, std::int32_t gender);
    // Outside the "online" environment, for a logged-in user: tops the "robot…" rows up to 5.
    static void createRobotRecentChatting();
};
