#pragma once
// Send-on-display, shared by the text cell and the card views: a queued message (1) is sent
// by the first cell that shows it, which makes it sending (2) on the list's own message object
// before the request leaves, so showing it again, here or in another cell, sends nothing.
//
// The reply goes to the message that was sent, whatever the cell shows by then:
// - code 0: sent (0) at the reply's "timestamp" ("yyyyMMddHHmmss", device time zone), or at
//   the reply's local time when that does not read;
// - 1726: the server's message as a toast, the delegate's messageCellChatOver with the
//   message's row in the list now (the cell's row when the delegate does not say); the
//   message is not changed, and the row the screen stored before sending goes;
// - any other code: failed (3), the server's message as a toast except for 5042;
// - a transport failure: failed (3).
// Except after 1726 the outcome is written into the chat store (the row stored before the
// send takes it: CoreDataManager_Chat::finishOutgoingMessage); after every reply the delegate
// hears the code and the server's message. A store that refuses the row logs "访问数据库错误"
// with its description. `ended` then tells the cell, which redraws the send state only if it
// still shows that message. A reply the API client handles by itself (the forced logout)
// reaches none of this: the message stays sending, in the list and in the store, and the
// next run shows it failed.

#include <functional>
#include <memory>

#include "chat/store/MessageInfoEntity.h"
#include "platform/foundation/base/NSRange.h"

class KLChatSession;
class MessageCellProtocol;

namespace ChatCellSending {

// Called after the outcome is applied to the message.
using Ended = std::function<void(const MessageInfoEntityRef& message)>;

// Sends the message when it is queued (1 → 2); false, sending nothing, otherwise.
bool sendIfQueued(const std::shared_ptr<KLChatSession>& session, const MessageInfoEntityRef& message,
                  const std::weak_ptr<MessageCellProtocol>& delegate, NSInteger row, Ended ended);
// Sends the message whatever its state.
void send(const std::shared_ptr<KLChatSession>& session, const MessageInfoEntityRef& message,
          const std::weak_ptr<MessageCellProtocol>& delegate, NSInteger row, Ended ended);

}  // namespace ChatCellSending
