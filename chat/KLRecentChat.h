#pragma once
// The recent chats of the logged-in user: one row per one-to-one conversation in the user's
// object database (KLRecentChat, keyed by "%@_%@": the user's cid and the other user's), and
// the class operations the badge model and the messages tab need on them. Only rows with
// visible = 1 are counted. Main thread only; every write is one transaction.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/services/objectdb/RLMObject.h"

class KLRecentChat : public RLMObject {
    RLM_OBJECT(KLRecentChat)

    std::string rideId() const { return get<std::string>("rideId"); }
    std::string friendCid() const { return get<std::string>("friendCid"); }
    std::int32_t friendGender() const { return get<std::int32_t>("friendGender"); }
    std::string friendAvatarUrl() const { return get<std::string>("friendAvatarUrl"); }
    std::string friendPhone() const { return get<std::string>("friendPhone"); }
    std::string friendNickName() const { return get<std::string>("friendNickName"); }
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

class KLRecentChatManager {
public:
    // The sum of the positive unread counts of the visible rows; 0 without a database.
    static long unreadChatMessages();
    // Every row: no unread text, count 0.
    static void clearAllUnreadMsgs();
    // A pushed chat message from another user (logged in, with a cid only): that user's row,
    // made when missing with the name ("" for none); a non-empty text becomes the last unread
    // one and counts one more; the avatar ("" for none) and the chatting date (now) are set.
    static void setLastUnreadMsg(const std::string& text, const std::string& friendCid, const std::string& name,
                                 const std::string& avatarUrl);
    // Deletes the row, then has the badge model tell its listeners.
    static void deleteRecentChat(const KLRecentChatRef& chat);
    // The newest row of that user, or nullptr.
    static KLRecentChatRef recentChatWithFriend(const std::string& friendCid);
};
