#include "chat/session/ChatInbox.h"

#include <algorithm>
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
    return static_cast<std::size_t>(std::count_if(pending_.begin(), pending_.end(),
                                                  [&key](const auto& message) { return message.msgKey == key; }));
}

void ChatInbox::writePending() {
    if (writing_ || pending_.empty()) return;
    writing_ = true;
    const std::size_t count = pending_.size();
    auto stored = std::make_shared<std::vector<bool>>(count, false);
    // The inbox lives as long as its work: a write finishes whoever is still there.
    auto me = self<ChatInbox>();
    CoreDataManager_Chat::storeReceivedMessages(pending_, [me, count, stored](const CoreDataManager_Chat::ReceivedWriteStep& step) {
        if (step.error) platform::logProblem("访问数据库错误 " + step.error->description());
        std::set<std::string> keys;
        for (std::size_t i : step.stored) {
            (*stored)[i] = true;
            keys.insert(me->pending_[i].msgKey);
        }
        for (const auto& key : keys)
            NSNotificationCenter::defaultCenter()->postNotificationName(kChatMessagesStoredNotification, nullptr,
                                                                        ValueDictionary{{kChatStoredKey, Value(key)}});
        if (!step.last) return;
        // What the store refused waits, in order, before what came during the write.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if ((*stored)[i]) continue;
            if (i < step.reserved.size() && step.reserved[i] > 0) me->pending_[i].messageId = step.reserved[i];
            if (kept != i) me->pending_[kept] = std::move(me->pending_[i]);
            ++kept;
        }
        me->pending_.erase(me->pending_.begin() + static_cast<std::ptrdiff_t>(kept),
                           me->pending_.begin() + static_cast<std::ptrdiff_t>(count));
        me->writing_ = false;
        // Messages that came during the write go in now; a refusal waits for the next receive.
        if (!step.error) me->writePending();
    });
}
