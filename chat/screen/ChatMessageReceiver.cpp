#include "chat/screen/ChatMessageReceiver.h"

#include <algorithm>

#include "chat/screen/SPrivateChatViewController.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "core/store/CoreDataManager.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"

namespace {

void logReceiverStoreError(const NSErrorPtr& error) {
    platform::logProblem("访问数据库错误 " + (error ? error->description() : std::string()));
}

}  // namespace

void ChatMessageReceiver::fetch(const Screen& screen, bool isHistory, const std::optional<std::string>& lastMsgId) {
    const auto& session = screen->chatSession();
    if (!session) return;
    session->setIsQueryingHistory(isHistory);
    session->setLastMsgID(lastMsgId);
    std::weak_ptr<SPrivateChatViewController> weak = screen;
    session->loadChatMessageSuccessFailure(
        [weak, isHistory, lastMsgId](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>& info,
                                     const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            if (status && status->code() == 0 && info) {
                me->updateTableViewLastMsgIdIsHistory(info, lastMsgId, isHistory);
            } else if (status && status->code() == 0) {
                me->clearTableViewHeaderView();
            } else if (isHistory) {
                me->clearTableViewHeaderView();
            }
        },
        [weak, isHistory](const HTTPRequestOperationPtr&, const NSErrorPtr&) {
            auto me = weak.lock();
            if (me && isHistory) me->clearTableViewHeaderView();
        });
}

void ChatMessageReceiver::take(const Screen& screen, const std::shared_ptr<ChatMessageEntityInfo>& reply) {
    if (!reply || reply->msg_list.empty()) return;
    for (const auto& item : reply->msg_list)
        if (item) pending_.push_back(item);
    writePending(screen);
}

void ChatMessageReceiver::writePending(const Screen& screen) {
    if (writing_ || pending_.empty() || !screen->chatSession()) return;
    writing_ = true;
    auto batch = std::make_shared<std::vector<std::shared_ptr<ChatMessageEntity>>>(pending_);
    auto stored = std::make_shared<std::size_t>(0);
    auto failure = std::make_shared<NSErrorPtr>();
    auto session = screen->chatSession();
    std::weak_ptr<SPrivateChatViewController> weakScreen = screen;
    std::weak_ptr<ChatMessageReceiver> weak = weakSelf<ChatMessageReceiver>();
    auto finish = [weakScreen, weak, stored, failure] {
        auto screen = weakScreen.lock();
        auto me = weak.lock();
        if (!screen || !me) return;
        me->writing_ = false;
        const auto count = std::min(*stored, me->pending_.size());
        me->pending_.erase(me->pending_.begin(), me->pending_.begin() + static_cast<std::ptrdiff_t>(count));
        if (*failure) logReceiverStoreError(*failure);
        if (count > 0) {
            screen->getLocalMessagesCreateTimeIsHistory(std::nullopt, std::nullopt, false);
            screen->clearUnreadMsgs();
        }
        // Messages that came while this batch was written go in now; a refused batch waits
        // for the next tick.
        if (!*failure) me->writePending(screen);
    };
    CoreDataManager_Chat::sharedChatManager()->insertBatchObjects(
        [batch, stored, failure, session](const std::shared_ptr<NSManagedObjectContext>& context) {
            // Stops at the first refusal so the order is kept for the retry.
            for (const auto& item : *batch) {
                NSErrorPtr error;
                if (!item->getMessageInfoEntityWithContextSession(context, *session, &error)) {
                    *failure = error ? error : NSError::errorWithDomain("ChatStore", 1, std::string("the message was not written"));
                    return;
                }
                ++*stored;
            }
        },
        finish,
        [finish, failure](const NSErrorPtr& error) {
            if (!*failure) *failure = error;
            finish();
        });
}
