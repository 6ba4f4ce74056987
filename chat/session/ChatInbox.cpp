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
    // The inbox lives as long as its work: a write finishes whoever is still there.
    auto me = self<ChatInbox>();
    CoreDataManager_Chat::storeReceivedMessages(pending_, [me, count](const NSErrorPtr& error) {
        me->writing_ = false;
        if (error) {
            platform::logProblem("访问数据库错误 " + error->description());
            return;
        }
        std::set<std::string> keys;
        for (std::size_t i = 0; i < count; ++i) keys.insert(me->pending_[i].msgKey);
        me->pending_.erase(me->pending_.begin(), me->pending_.begin() + static_cast<std::ptrdiff_t>(count));
        for (const auto& key : keys)
            NSNotificationCenter::defaultCenter()->postNotificationName(kChatMessagesStoredNotification, nullptr,
                                                                        ValueDictionary{{kChatStoredKey, Value(key)}});
        // Messages that came during the write go in now.
        me->writePending();
    });
}
