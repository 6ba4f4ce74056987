#include "chat/session/ChatMessageEntity.h"

#include "chat/session/KLChatSession.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/MessageInfo.h"
#include "platform/services/managedstore/NSEntityDescription.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"

KL_MODEL_DEFINE(ChatMessageEntity, KL_FIELD(message), KL_FIELD(msg_type), KL_FIELD(timestamp))
KL_MODEL_DEFINE(ChatMessageEntityInfo, KL_FIELD(msg_list))
KL_MODEL_DEFINE(MsgFriendSend, KL_FIELD(timestamp))

std::shared_ptr<MessageInfo> ChatMessageEntity::getMessageInfoEntityWithContextSession(
    const std::shared_ptr<NSManagedObjectContext>& context, const KLChatSession& session, NSErrorPtr* error) const {
    auto row = std::dynamic_pointer_cast<MessageInfo>(
        NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext(kMessageInfoEntityName, context, error));
    if (!row) return nullptr;
    const bool body = msg_type == KLChatMessageStylePlace || msg_type == KLChatMessageStyleTripCard;
    row->setValue(body ? "mediaInfo" : "content", message);
    row->setValue("createTime", CoreDataManager_Chat::millisecondsFromServerTime(timestamp).value_or("0"));
    row->setValue("senderId", session.receiverCID());
    row->setValue("senderGender", session.receiverGender());
    const std::string key = session.sessionStoreKey();
    row->setValue("messageId", CoreDataManager_Chat::nextMessageIdBySessionKey(key));
    row->setValue("msgKey", key);
    row->setValue("messageShowType", std::int64_t{1});
    row->setValue("messageStyle", msg_type);
    row->setValue("messageType", std::int64_t{1});
    row->setValue("isVisible", true);
    row->setValue("unread", true);
    row->setValue("sendStatus", std::int64_t{KLChatSendStatusSent});
    if (!context->save(error)) {
        context->deleteObject(row);
        return nullptr;
    }
    return row;
}
