#pragma once
// The records of the friend session's replies, read by key from the whole reply object:
// the fetched messages ("msg_list" of "message", "msg_type", "timestamp") and the sent
// message's server time ("timestamp", "yyyyMMddHHmmss").

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chat/store/CoreDataManager+Chat.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/model/JSONModel.h"

class KLChatSession;
class MessageInfo;
class NSManagedObjectContext;

class ChatMessageEntity : public JSONModel {
public:
    std::string message;  // the text, or the body of a place, trip or link
    std::int64_t msg_type = 0;
    std::string timestamp;

    // Writes the message as a received row of the session's conversation (unread, visible,
    // sent, the next id, the session's receiver as sender; "timestamp" in milliseconds, "0"
    // when it does not read) and saves the context at once. nullptr and the store's error
    // when the row cannot be made or saved; the unsaved row is then dropped.
    // The message as the store takes it, received in the session's conversation.
    CoreDataManager_Chat::ReceivedChatMessage receivedBy(const KLChatSession& session) const;

    std::shared_ptr<MessageInfo> getMessageInfoEntityWithContextSession(
        const std::shared_ptr<NSManagedObjectContext>& context, const KLChatSession& session,
        NSErrorPtr* error = nullptr) const;

    KL_MODEL_DECLARE(ChatMessageEntity)
};
using ChatMessageEntityRef = std::shared_ptr<ChatMessageEntity>;

class ChatMessageEntityInfo : public JSONModel {
public:
    // Empty for a fetch's reply: its messages go from the reply's file to the store as they
    // are read (ChatReceivedReplies), never into a list; `received` says how many it brought.
    std::vector<ChatMessageEntityRef> msg_list;
    std::uint64_t received = 0;
    KL_MODEL_DECLARE(ChatMessageEntityInfo)
};

class MsgFriendSend : public JSONModel {
public:
    std::string timestamp;
    KL_MODEL_DECLARE(MsgFriendSend)
};
