#pragma once
// The chat screen's fetches: the server is asked through the session, whose reply puts its
// messages into the chat store through ChatReceivedReplies before this sees it (so a reply that lands
// after the screen went is stored all the same). The screen reads stored messages when the
// store says they are stored, not from the reply.
//
// Of the screen it asks: its session, and to remove the loading header after a failed or
// empty history fetch.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"

class SPrivateChatViewController;

class ChatMessageReceiver : public NSObject {
public:
    using Screen = std::shared_ptr<SPrivateChatViewController>;

    // Set once a server reply was handed over, whether or not it held messages.
    bool gotMessages() const { return gotMessages_; }
    void setGotMessages() { gotMessages_ = true; }

    // Asks the server for messages (after lastMsgId for a history fetch).
    void fetch(const Screen& screen, bool isHistory, const std::optional<std::string>& lastMsgId);

private:
    bool gotMessages_ = false;
};
