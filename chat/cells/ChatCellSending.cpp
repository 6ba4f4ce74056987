/*
 * Sends one chat message through a session and turns the answer into a state on that message, a
 * row in the chat store and a call to the delegate. The queued check and the actual send are
 * separate, and the message is marked sending before the request leaves, so the shared message
 * object is itself the guard against a second send. The callbacks hold the message strongly and
 * the delegate weakly, so an answer still lands when the screen is gone.
 */
#include "chat/cells/ChatCellSending.h"

#include <nlohmann/json.hpp>

#include "chat/cells/MessageCellProtocol.h"
#include "chat/session/ChatBodies.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/session/KLChatSession.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/Diagnostics.h"

namespace {

constexpr std::int32_t kChatOverCode = 1726;
constexpr std::int32_t kNotFriendsCode = 5042;

void storeSent(const MessageInfoEntityRef& message) {
    // The creation time is read here, so a new one must be set on the message before this call.
    CoreDataManager_Chat::finishOutgoingMessage(message, message->createTime,
                                                [](const std::shared_ptr<MessageInfo>&, const NSErrorPtr& error) {
                                                    if (error) platform::logProblem("访问数据库错误 " + error->description());
                                                });
}

}  // namespace

namespace ChatCellSending {

bool sendIfQueued(const std::shared_ptr<KLChatSession>& session, const MessageInfoEntityRef& message,
                  const std::weak_ptr<MessageCellProtocol>& delegate, NSInteger row, Ended ended) {
    if (!message || message->sendStatus != KLChatSendStatusQueued) return false;
    send(session, message, delegate, row, std::move(ended));
    return true;
}

void send(const std::shared_ptr<KLChatSession>& session, const MessageInfoEntityRef& message,
          const std::weak_ptr<MessageCellProtocol>& delegate, NSInteger row, Ended ended) {
    // Checked before the state changes: without a session a queued message stays queued.
    if (!session || !message) return;
    message->sendStatus = KLChatSendStatusSending;
    session->sendChatMessageSuccessFailure(
        message,
        [message, delegate, row, ended](const HTTPRequestOperationPtr&, const std::shared_ptr<MsgFriendSend>& sent,
                                        const ErrorEntityPtr& status) {
            // A missing status counts as -1, a failure with no text and so no toast.
            const std::int32_t code = status ? status->code() : -1;
            const std::string text = status ? status->message().value_or("") : std::string();
            auto listener = delegate.lock();
            if (code != 0) {
                if (!text.empty() && code != kNotFriendsCode) ChatBodies::toast(text);
                if (code == kChatOverCode) {
                    CoreDataManager_Chat::removeOutgoingMessage(message);
                    // The list may have changed while the request was out, so the cell's row is
                    // only the fallback.
                    if (listener) listener->messageCellChatOverIndex(message, listener->rowOfMessage(message).value_or(row));
                    if (ended) ended(message);
                    // Leaves before the failed state and the store write below.
                    return;
                }
                message->sendStatus = KLChatSendStatusFailed;
            } else {
                message->sendStatus = KLChatSendStatusSent;
                message->createTime = CoreDataManager_Chat::millisecondsFromServerTime(sent ? sent->timestamp : "")
                                          .value_or(CoreDataManager_Chat::millisecondsText(NSDate::date().timeIntervalSince1970()));
            }
            storeSent(message);
            // Unlike the toast, this also passes on the text of code 5042.
            if (listener) listener->messageSendFaildedHandleInCodeMessage(code, text);
            if (ended) ended(message);
        },
        [message, ended](const HTTPRequestOperationPtr&, const NSErrorPtr&) {
            message->sendStatus = KLChatSendStatusFailed;
            storeSent(message);
            if (ended) ended(message);
        });
}

}  // namespace ChatCellSending
