#pragma once
// Fetched messages on their way into the private chat: the server is asked through the
// session, and a reply's messages go into the chat store as unread before the list reads
// them back (the store is the list's source of truth). A batch the store refuses stays here
// and is written again, in order, before the next fetch, until it is stored or the screen
// goes; the first refusal of a batch stops it there and logs "访问数据库错误" with the store's
// description. Messages that arrive while a batch is written go in after it.
//
// Of the screen it asks: its session; to take a reply (updateTableViewLastMsgIdIsHistory),
// to remove the loading header after a failed or empty history fetch, and, once messages
// were stored, to read the unread ones and clear the partner's unread count.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"

class ChatMessageEntity;
class ChatMessageEntityInfo;
class SPrivateChatViewController;

class ChatMessageReceiver : public NSObject {
public:
    using Screen = std::shared_ptr<SPrivateChatViewController>;

    // Set once a server reply was handed over, whether or not it held messages.
    bool gotMessages() const { return gotMessages_; }
    void setGotMessages() { gotMessages_ = true; }
    // Fetched messages the store has not taken yet.
    std::size_t pendingCount() const { return pending_.size(); }

    // Asks the server for messages (after lastMsgId for a history fetch).
    void fetch(const Screen& screen, bool isHistory, const std::optional<std::string>& lastMsgId);
    // The reply's messages into the store, after any that wait.
    void take(const Screen& screen, const std::shared_ptr<ChatMessageEntityInfo>& reply);
    // Writes the waiting messages, in order.
    void writePending(const Screen& screen);

private:
    std::vector<std::shared_ptr<ChatMessageEntity>> pending_;
    bool writing_ = false;
    bool gotMessages_ = false;
};
