/*
 * Makes the user's outgoing messages, stores them and puts them on the list, whose cells then do
 * the sending. A text goes straight through send; trips and places are first turned into a JSON
 * body and handed back to the screen with their style. A failed message takes a second path:
 * askResend remembers it, resendAnswered collects it, and resend deletes the stored row before the
 * same object is queued again at the end. The pager is shared by both paths, and storing comes
 * before listing in each.
 */
#include "chat/screen/ChatMessageSender.h"

#include "chat/screen/ChatHistoryPager.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/session/ChatBodies.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "core/location/KLLocation.h"
#include "core/model/MapPointEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/store/CoreDataManager.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "ui/KLAlertView.h"

bool ChatMessageSender::send(const Screen& screen, const std::string& text, std::int64_t style, const std::string& mediaInfo,
                             const std::string& receiverName) {
    // Trimming serves this test alone: "  hi " passes and keeps its spaces in content, while
    // spaces and line breaks by themselves are refused before the list or the store is touched.
    if (NSString::stringByTrimmingCharactersInSet(text, NSCharacterSet::whitespaceAndNewlineCharacterSet()).empty()) {
        ChatBodies::toast(std::string("不能发送空信息!"));
        return false;
    }
    // The newest messages come back first; the new one goes below them.
    pager_->bringNewestBack(screen);
    auto user = GlobalObj::userInfoEntity();
    auto message = std::make_shared<MessageInfoEntity>();
    // Together with the session key, this text is what resend finds the stored row by, so it has
    // to stay the same once the message is stored.
    message->createTime = CoreDataManager_Chat::millisecondsText(NSDate::date().timeIntervalSince1970());
    message->content = text;
    message->mediaInfo = mediaInfo;
    message->receiverName = receiverName;
    message->messageShowType = 1;
    message->messageType = 1;
    message->messageStyle = style;
    message->receiverId = screen->otherCid();
    message->receiverGender = screen->otherGenderValue();
    // Without a user entity the sender fields keep their defaults; the message is still stored and
    // listed.
    if (user) {
        message->senderId = user->cid;
        message->senderName = user->name;
        message->senderRole = user->role;
        message->senderGender = NSString::integerValue(user->gender);
        message->senderLogo = user->logoUrl;
    }
    // The key has to be set before the id is chosen, as ids are counted per key and the loop below
    // compares against it.
    message->msgKey = screen->sessionStoreKey();
    message->sendStatus = KLChatSendStatusQueued;
    // The store proposes an id and the loop lifts it above the listed messages of the same key.
    // With 12 proposed and 12 and 14 listed, it becomes 13 and then 15; messages of another key
    // are passed over.
    message->messageId = CoreDataManager_Chat::nextMessageIdBySessionKey(message->msgKey);
    // An unsent message still in the list holds its id too.
    for (const auto& shown : pager_->messages())
        if (shown->msgKey == message->msgKey && shown->messageId >= message->messageId) message->messageId = shown->messageId + 1;
    // Stored before it is sent: a process ended while it is on its way keeps it (failed, with
    // its resend, at the next run). A store that refuses it does not hold the message back.
    CoreDataManager_Chat::storeOutgoingMessage(message);
    // Listed after id, key, status and body are filled in, since being listed is what sets the
    // sending off.
    pager_->append(screen->chatContentTableView(), message);
    screen->scrollToBottomAnimated(true);
    return true;
}

void ChatMessageSender::sendTrip(const Screen& screen) {
    // Counted ahead of the checks, so a tap is recorded even when there is no session or ride to
    // make a card from.
    UsageAnalytics::primary()->event("all_im_sendorder");
    const auto& session = screen->chatSession();
    const auto& ride = screen->rideEntity();
    if (!session || !ride) return;
    // A ride lacking its start or end point still gives a card, with an empty address in that
    // place.
    const std::string body = session->rideInfoJsonFromRideIdPlanStartTimeStartShorAddressEndAddressRideIdInserted(
        std::to_string(ride->_id), ride->plan_start_time, ride->from_poi ? ride->from_poi->short_address : std::string(),
        ride->to_poi ? ride->to_poi->short_address : std::string(), screen->tripIdInserted());
    // The JSON goes in as the message text here, whereas a place puts its JSON in the body beside
    // a readable text.
    screen->sendTextMsgMessageStyle(body, KLChatMessageStyleTripCard);
}

void ChatMessageSender::sendPlace(const Screen& screen, const std::shared_ptr<KLLocation>& location) {
    const auto& session = screen->chatSession();
    if (!location || !session) return;
    // Without a network a place ends here and leaves no message to resend; send has no such check
    // and queues a text regardless.
    if (!ApplicationUtils::connectedToNetwork()) {
        ChatBodies::toast(std::string("网络不给力哦"));
        return;
    }
    const std::string body = session->poiJsonFromShortAddressLongAddressLatitudeLongitude(
        location->short_address(), location->address(), location->coordinate().latitude, location->coordinate().longitude);
    // The list shows "发送了一个位置"; the card reads the body, which must be on the message
    // before it is listed (its cell sends it at once).
    screen->sendMessageWithBody("发送了一个位置", KLChatMessageStylePlace, body, screen->otherName());
}

// ---- Resending ----

void ChatMessageSender::askResend(const Screen& screen, const MessageInfoEntityRef& message, NSInteger row) {
    // One message is remembered at a time: a second question asked before the first is answered
    // replaces it.
    resendMessage_ = message;
    auto alert = alloc<KLAlertView>();
    alert->setContent(std::string("消息发送失败，是否重发？"));
    alert->setCancelText(std::string("取消"));
    alert->setConfirmText(std::string("重发"));
    alert->setTag(row);
    alert->setAlertDelegate(screen);
    alert->show();
}

void ChatMessageSender::resendAnswered(const Screen& screen, long index) {
    // Taken out before the answer is looked at, so cancelling forgets the message too and a
    // repeated answer finds nothing to resend.
    auto message = resendMessage_;
    resendMessage_.reset();
    if (index != 1 || !message) return;
    resend(screen, message);
}

void ChatMessageSender::resend(const Screen& screen, const MessageInfoEntityRef& message) {
    // Weak references, so a pending delete does not keep a closed screen or its sender alive.
    std::weak_ptr<SPrivateChatViewController> weakScreen = screen;
    std::weak_ptr<ChatMessageSender> weak = weakSelf<ChatMessageSender>();
    auto request = CoreDataManager_Chat::fetchRequestBySessionKeyCreateTime(screen->sessionStoreKey(), message->createTime);
    // The rest waits for the delete to succeed. The message keeps its createTime here, so a copy
    // stored earlier would match the same request and could be deleted with the old one. If the
    // delete fails, the problem is logged and the message stays where it is in the list.
    CoreDataManager_Chat::sharedChatManager()->deleteObject(
        request,
        [weakScreen, weak, message] {
            auto screen = weakScreen.lock();
            auto me = weak.lock();
            if (!screen || !me) return;
            me->pager_->takeOut(message);
            me->pager_->bringNewestBack(screen);
            // Set before storing and listing, so that the new row and the cell both start from
            // queued instead of the failed state.
            message->sendStatus = KLChatSendStatusQueued;
            // Stored again before it leaves, as a new message is.
            CoreDataManager_Chat::storeOutgoingMessage(message);
            const auto& table = screen->chatContentTableView();
            me->pager_->putBackAtEnd(table, message);
            if (table) screen->scrollToBottomAnimated(true);
        },
        [](const NSErrorPtr& error) {
            platform::logProblem("访问数据库错误 " + (error ? error->description() : std::string()));
        });
}

// Wraps the tip as a server reply holding one link message, so it takes the screen's path for
// received messages and needs no display code of its own.
void ChatMessageSender::addFriendRequestTip(const Screen& screen, const std::string& serverText) {
    const auto& session = screen->chatSession();
    if (!session) return;
    auto tip = std::make_shared<ChatMessageEntity>();
    tip->message = session->linkMsgWithMsgLink(serverText, "kelorusomi://requestFriend");
    tip->msg_type = KLChatMessageStyleLink;
    // One second ahead, because the text has no finer unit: at 10:15:30 it ends in 101531, which
    // puts the tip after a message made within the current second.
    tip->timestamp = platform::stringFromDate(NSDate::dateWithTimeIntervalSince1970(NSDate::date().timeIntervalSince1970() + 1),
                                              "yyyyMMddHHmmss");
    auto reply = std::make_shared<ChatMessageEntityInfo>();
    reply->msg_list.push_back(tip);
    // The session's last id and history flag are passed as they stand, since no fetch lies behind
    // this reply.
    screen->insertLocalMsgLastMsgIdIsHistory(reply, session->lastMsgID(), session->isQueryingHistory());
}
