/*
 * Turns a fetched message into what the chat store takes. receivedBy joins the message's fields
 * with the session's key and receiver; the row-making method fills a new managed object from that
 * same value and saves it.
 */
#include "chat/session/ChatMessageEntity.h"

#include "chat/session/KLChatSession.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/MessageInfo.h"
#include "platform/services/managedstore/NSEntityDescription.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"

KL_MODEL_DEFINE(ChatMessageEntity, KL_FIELD(message), KL_FIELD(msg_type), KL_FIELD(timestamp))
KL_MODEL_DEFINE(ChatMessageEntityInfo, KL_FIELD(msg_list))
KL_MODEL_DEFINE(MsgFriendSend, KL_FIELD(timestamp))

CoreDataManager_Chat::ReceivedChatMessage ChatMessageEntity::receivedBy(const KLChatSession& session) const {
    // The values are matched by position, so their order must follow ReceivedChatMessage.
    return {session.sessionStoreKey(), session.receiverCID(), session.receiverGender(), message, msg_type, timestamp};
}

std::shared_ptr<MessageInfo> ChatMessageEntity::getMessageInfoEntityWithContextSession(
    const std::shared_ptr<NSManagedObjectContext>& context, const KLChatSession& session, NSErrorPtr* error) const {
    auto row = std::dynamic_pointer_cast<MessageInfo>(
        NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext(kMessageInfoEntityName, context, error));
    // Covers both a failed insert and an object that is not a MessageInfo.
    if (!row) return nullptr;
    CoreDataManager_Chat::fillReceivedRow(row, receivedBy(session),
                                          CoreDataManager_Chat::nextMessageIdBySessionKey(session.sessionStoreKey()));
    if (!context->save(error)) {
        // Left in the context, the refused row would be tried again by its next save.
        context->deleteObject(row);
        return nullptr;
    }
    return row;
}
