#include "chat/session/ChatInbox.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "chat/session/ChatMessageEntity.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"

std::shared_ptr<ChatInbox> ChatInbox::shared() { return platform::Singleton<ChatInbox>::shared(); }

void ChatInbox::receive(const KLChatSession& session, const std::vector<std::shared_ptr<ChatMessageEntity>>& messages) {
    for (const auto& item : messages)
        if (item) pending_.push_back(item->receivedBy(session));
    writePending();
}

std::size_t ChatInbox::pendingCount(const std::string& key) const {
    auto ofKey = [&key](const auto& message) { return message.msgKey == key; };
    const std::size_t writing = writing_ ? static_cast<std::size_t>(std::count_if(writing_->begin(), writing_->end(), ofKey)) : 0;
    return writing + static_cast<std::size_t>(std::count_if(pending_.begin(), pending_.end(), ofKey));
}

void ChatInbox::writePending() {
    if (writing_ || pending_.empty()) return;
    // The batch is shared with the store's writer, not copied: a backlog can be thousands.
    auto batch = std::make_shared<const std::vector<CoreDataManager_Chat::ReceivedChatMessage>>(std::move(pending_));
    pending_.clear();
    writing_ = batch;
    auto stored = std::make_shared<std::vector<bool>>(batch->size(), false);
    // The inbox lives as long as its work: a write finishes whoever is still there.
    auto me = self<ChatInbox>();
    CoreDataManager_Chat::storeReceivedMessages(batch, [me, batch, stored](const CoreDataManager_Chat::ReceivedWriteStep& step) {
        if (step.error) platform::logProblem("访问数据库错误 " + step.error->description());
        std::set<std::string> keys;
        for (std::size_t i : step.stored) {
            (*stored)[i] = true;
            keys.insert((*batch)[i].msgKey);
        }
        for (const auto& key : keys)
            NSNotificationCenter::defaultCenter()->postNotificationName(kChatMessagesStoredNotification, nullptr,
                                                                        ValueDictionary{{kChatStoredKey, Value(key)}});
        if (!step.last) return;
        // What the store refused waits, in order, before what came during the write.
        std::vector<CoreDataManager_Chat::ReceivedChatMessage> waiting;
        for (std::size_t i = 0; i < batch->size(); ++i) {
            if ((*stored)[i]) continue;
            waiting.push_back((*batch)[i]);
            if (i < step.reserved.size() && step.reserved[i] > 0) waiting.back().messageId = step.reserved[i];
        }
        std::move(me->pending_.begin(), me->pending_.end(), std::back_inserter(waiting));
        me->pending_ = std::move(waiting);
        me->writing_.reset();
        // Messages that came during the write go in now; a refusal waits for the next receive.
        if (!step.error) me->writePending();
    });
}
