/*
 * Asks the chat session for messages from the server and passes the outcome to the screen: a reply
 * with content marks that messages came, and other endings may take the loading header away.
 */
#include "chat/screen/ChatMessageReceiver.h"

#include "chat/screen/SPrivateChatViewController.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/session/KLChatFriendSession.h"

void ChatMessageReceiver::fetch(const Screen& screen, bool isHistory, const std::optional<std::string>& lastMsgId) {
    const auto& session = screen->chatSession();
    if (!session) return;
    // The load takes only its callbacks, so the kind of query and the starting id must be in the
    // session before it.
    session->setIsQueryingHistory(isHistory);
    session->setLastMsgID(lastMsgId);
    std::weak_ptr<SPrivateChatViewController> weak = screen;
    std::weak_ptr<ChatMessageReceiver> weakSelf = self<ChatMessageReceiver>();
    // The session has stored the reply's messages by now; what is left is the screen's.
    session->loadChatMessageSuccessFailure(
        [weak, weakSelf, isHistory](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>& info,
                                    const ErrorEntityPtr& status) {
            auto me = weak.lock();
            auto receiver = weakSelf.lock();
            if (!me || !receiver) return;
            if (status && status->code() == 0 && info) {
                receiver->setGotMessages();
            } else if ((status && status->code() == 0) || isHistory) {
                // An empty success clears the header for either kind of fetch, an error only for a
                // history fetch.
                me->clearTableViewHeaderView();
            }
        },
        [weak, isHistory](const HTTPRequestOperationPtr&, const NSErrorPtr&) {
            auto me = weak.lock();
            if (me && isHistory) me->clearTableViewHeaderView();
        });
}
