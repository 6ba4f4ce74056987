#pragma once
// The user's messages in the private chat, up to the moment their cells send them: a text,
// place or trip message is made queued (1) with the chat's next local id (past any unsent
// one still listed), stored before it leaves (a process ended on its way keeps it, failed,
// for a resend at the next run; a store that refuses it does not hold it back) and put at the
// list's end, the newest page first brought back. A text empty after trimming is refused with
// "不能发送空信息!". The resend question ("消息发送失败，是否重发？") remembers its message;
// on "重发" the stored copy goes, and the message, queued again and stored again, moves to the
// end. A send refused with 5042 leaves a local link tip to "kelorusomi://requestFriend",
// stored as if the partner had sent it.
//
// Of the screen it asks: the partner (cid, gender, name), the ride and the order looked at,
// its session and store key, its table, to scroll to the bottom, to answer the resend alert
// (KLAlertDelegate) and to take the link tip as a server reply (insertLocalMsg...).

#include <cstdint>
#include <memory>
#include <string>

#include "chat/store/MessageInfoEntity.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/NSRange.h"

class ChatHistoryPager;
class KLLocation;
class SPrivateChatViewController;

class ChatMessageSender : public NSObject {
public:
    using Screen = std::shared_ptr<SPrivateChatViewController>;

    explicit ChatMessageSender(std::shared_ptr<ChatHistoryPager> pager) : pager_(std::move(pager)) {}

    // Adds a message of the user (queued) with the card's body and the partner's name; false
    // when the text was refused.
    bool send(const Screen& screen, const std::string& text, std::int64_t style, const std::string& mediaInfo,
              const std::string& receiverName);
    // The screen's ride as a trip card.
    void sendTrip(const Screen& screen);
    // The chosen place as a place card ("网络不给力哦" without a network).
    void sendPlace(const Screen& screen, const std::shared_ptr<KLLocation>& location);

    // The resend question for a failed message, and its answer (1 resends).
    void askResend(const Screen& screen, const MessageInfoEntityRef& message, NSInteger row);
    void resendAnswered(const Screen& screen, long index);
    // A send refused with 5042: the link tip below the failed message.
    void addFriendRequestTip(const Screen& screen, const std::string& serverText);

private:
    void resend(const Screen& screen, const MessageInfoEntityRef& message);

    std::shared_ptr<ChatHistoryPager> pager_;
    MessageInfoEntityRef resendMessage_;
};
