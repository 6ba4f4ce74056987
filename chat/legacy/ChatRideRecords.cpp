/*
 * Maps the ride-bound chat's JSON replies to records and turns a fetched message into a row of the
 * local message store. The model definitions tie each field to its JSON key; the conversion then
 * copies a parsed BMsgEntity into a new managed object under the given conversation key. The
 * caller's last message id decides only the row's send status.
 */
#include "chat/legacy/ChatRideRecords.h"

#include "chat/legacy/MessageGetControl.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/MessageInfo.h"
#include "chat/store/MessageInfoEntity.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/services/managedstore/NSEntityDescription.h"

// A field's name is its JSON key unless key() gives another: _id is read from "id" and createdTiem
// from "create_time". Renaming a field without adding key() would therefore change what is read
// from the reply.
KL_MODEL_DEFINE(UserChatSessionInfo, KL_FIELD(ride_id), KL_FIELD(user_cid), KL_FIELD(other_unread_count),
                KL_FIELD(other_last_access_msg_id), KL_FIELD(unread_count), KL_FIELD(unread_scount),
                KL_FIELD(last_access_msg_id), KL_FIELD(last_write_time), KL_FIELD(last_read_time))
KL_MODEL_DEFINE(BMsgEntity, KL_FIELD(_id).key("id"), KL_FIELD(session_id), KL_FIELD(sender_cid), KL_FIELD(msg_type),
                KL_FIELD(text), KL_FIELD(url), KL_FIELD(image_url), KL_FIELD(media_info), KL_FIELD(create_time),
                KL_FIELD(ruserid), KL_FIELD(ruserlogo), KL_FIELD(rusername), KL_FIELD(rgender), KL_FIELD(receiverrole),
                KL_FIELD(suserlogo), KL_FIELD(susername), KL_FIELD(sgender), KL_FIELD(senderrole))
KL_MODEL_DEFINE(ChatMessageInfo, KL_FIELD(userSession), KL_FIELD(bmsMessages))
KL_MODEL_DEFINE(MsgSend, KL_FIELD(msg_id), KL_FIELD(createdTiem).key("create_time"))
KL_MODEL_DEFINE(GroupInfo, KL_FIELD(groupSimpleEntity))

std::shared_ptr<MessageInfo> BMsgEntity::getMessageInfoEntityWithContextSessionStoreKeyLastMsgId(
    const std::shared_ptr<NSManagedObjectContext>& context, const std::string& sessionStoreKey, std::int64_t lastMsgId) const {
    // Tested before the insert, so a refused style, such as 8 or 9, leaves no row behind in the
    // context.
    if (msg_type != KLChatMessageStyleText && msg_type != KLChatMessageStyleTip && msg_type != KLChatMessageStylePlace)
        return nullptr;
    auto row = std::dynamic_pointer_cast<MessageInfo>(
        NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext(kMessageInfoEntityName, context));
    if (!row) return nullptr;
    row->setValue("content", text);
    row->setValue("messageId", std::int64_t{_id});
    // A record without a time it can be shown under takes the moment it is stored.
    row->setValue("createTime", CoreDataManager_Chat::millisecondsFromServerTime(create_time)
                                    .value_or(CoreDataManager_Chat::millisecondsText(platform::Clock::wallTime())));
    row->setValue("receiverId", ruserid);
    row->setValue("receiverGender", std::int64_t{rgender});
    row->setValue("receiverLogo", ruserlogo);
    row->setValue("receiverName", rusername);
    row->setValue("receiverRole", std::int64_t{receiverrole});
    row->setValue("senderId", sender_cid);
    row->setValue("senderGender", std::int64_t{sgender});
    row->setValue("senderLogo", suserlogo);
    row->setValue("senderName", susername);
    row->setValue("senderRole", std::int64_t{senderrole});
    // Ties the row to its conversation; rows are looked up by this key, "8812_me" for instance.
    row->setValue("msgKey", sessionStoreKey);
    row->setValue("messageShowType", std::int64_t{1});
    row->setValue("messageStyle", std::int64_t{msg_type});
    row->setValue("messageType", std::int64_t{1});
    row->setValue("mediaValue", image_url);
    row->setValue("mediaInfo", media_info);
    row->setValue("isVisible", true);
    // Set whatever lastMsgId says: a row whose status becomes read below still starts as unread
    // here.
    row->setValue("unread", true);
    // Ids up to and including lastMsgId count as read, and 0 means no read position is known. With
    // lastMsgId 10, message 10 is stored as read and message 11 as sent; with 0, message 12 is
    // stored as sent.
    const bool read = lastMsgId != 0 && lastMsgId >= _id;
    row->setValue("sendStatus", std::int64_t{read ? KLChatSendStatusRead : KLChatSendStatusSent});
    return row;
}
