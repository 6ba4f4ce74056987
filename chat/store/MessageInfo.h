#pragma once
// The stored chat message: a row of the entity "MessageInfo" in the chat message store
// "ZizIzuzudeMessages.sqlite" (model "ZizIzuzudeMessage", declared in MessageInfo.cpp). The
// store is one per device; rows of every user who logged in live side by side, kept apart by
// the conversation key `msgKey` ("<current user's cid>_<other user's cid>").
//
// `messageId` numbers the messages of one conversation (each writer gives the next one);
// `isVisible` defaults to 1, `unread` and `sendStatus` to 0. An index on (msgKey, messageId)
// serves the pages and the next id. The model also holds the older layer's recent contacts
// ("RecentContactInfo", chat/legacy/MessageGetControl.h) and the conversations being deleted
// ("ConversationDeletion": a `msgKey` whose rows go, in steps, until its row goes with the last
// of them; CoreDataManager+Chat.h).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/services/managedstore/NSManagedObject.h"

namespace ChatBodies {
struct PlaceBodyFormat;
}

inline constexpr const char* kChatStoreFileName = "ZizIzuzudeMessages.sqlite";
inline constexpr const char* kChatModelName = "ZizIzuzudeMessage";
inline constexpr const char* kMessageInfoEntityName = "MessageInfo";
inline constexpr const char* kConversationDeletionEntityName = "ConversationDeletion";

class MessageInfo : public NSManagedObject {
public:
    std::int64_t messageId() const { return get<std::int64_t>("messageId"); }
    std::string msgKey() const { return get<std::string>("msgKey"); }
    std::string content() const { return get<std::string>("content"); }
    std::string createTime() const { return get<std::string>("createTime"); }
    std::int64_t messageStyle() const { return get<std::int64_t>("messageStyle"); }
    std::string senderId() const { return get<std::string>("senderId"); }
    std::string receiverId() const { return get<std::string>("receiverId"); }
    std::string mediaInfo() const { return get<std::string>("mediaInfo"); }
    std::int64_t unread() const { return get<std::int64_t>("unread"); }
    std::int64_t sendStatus() const { return get<std::int64_t>("sendStatus"); }

    // The one-line summary the recent chats show: the text for texts and tips, "[分享位置：…]"
    // with the short address (the long one when the short is empty) for places, "[视频]",
    // "[图片]", "[发送订单：<day and time>出发]" for trips, the link body's "content" for links;
    // nullopt for any other style. A place's body is read in the chat's format.
    std::optional<std::string> messageThumbnail(const ChatBodies::PlaceBodyFormat& place) const;

    // Registers the model under kChatModelName (once; later calls do nothing).
    static void registerChatModel();
};
using MessageInfoRef = std::shared_ptr<MessageInfo>;
