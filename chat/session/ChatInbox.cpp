#include "chat/session/ChatInbox.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "chat/session/ChatMessageEntity.h"
#include "chat/store/ChatReceivedJournal.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"

std::shared_ptr<ChatInbox> ChatInbox::shared() { return platform::Singleton<ChatInbox>::shared(); }

void ChatInbox::receive(const KLChatSession& session, const std::vector<std::shared_ptr<ChatMessageEntity>>& messages) {
    std::vector<CoreDataManager_Chat::ReceivedChatMessage> arrived;
    arrived.reserve(messages.size());
    for (const auto& item : messages)
        if (item) arrived.push_back(item->receivedBy(session));
    if (!arrived.empty()) {
        // On disk before anything else: the server will not hand these out again.
        CoreDataManager_Chat::takeReceivedMessageIds(arrived);
        const std::uint64_t journal = ChatReceivedJournal::write(arrived);
        pendingJournals_.insert(pendingJournals_.end(), arrived.size(), journal);
        std::move(arrived.begin(), arrived.end(), std::back_inserter(pending_));
    }
    writePending();
}

void ChatInbox::forgetJournals(const std::vector<std::uint64_t>& written) const {
    std::set<std::uint64_t> waiting(pendingJournals_.begin(), pendingJournals_.end());
    std::set<std::uint64_t> done(written.begin(), written.end());
    for (std::uint64_t journal : done)
        if (!waiting.contains(journal)) ChatReceivedJournal::remove(journal);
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
    auto journals = std::make_shared<const std::vector<std::uint64_t>>(std::move(pendingJournals_));
    pending_.clear();
    pendingJournals_.clear();
    writing_ = batch;
    auto stored = std::make_shared<std::vector<bool>>(batch->size(), false);
    // The inbox lives as long as its work: a write finishes whoever is still there.
    auto me = self<ChatInbox>();
    CoreDataManager_Chat::storeReceivedMessages(batch, [me, batch, journals, stored](const CoreDataManager_Chat::ReceivedWriteStep& step) {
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
        std::vector<std::uint64_t> waitingJournals;
        for (std::size_t i = 0; i < batch->size(); ++i) {
            if ((*stored)[i]) continue;
            waiting.push_back((*batch)[i]);
            waitingJournals.push_back((*journals)[i]);
            if (i < step.reserved.size() && step.reserved[i] > 0) waiting.back().messageId = step.reserved[i];
        }
        std::move(me->pending_.begin(), me->pending_.end(), std::back_inserter(waiting));
        waitingJournals.insert(waitingJournals.end(), me->pendingJournals_.begin(), me->pendingJournals_.end());
        me->pending_ = std::move(waiting);
        me->pendingJournals_ = std::move(waitingJournals);
        me->writing_.reset();
        me->forgetJournals(*journals);
        // Messages that came during the write go in now; a refusal waits for the next receive.
        if (!step.error) me->writePending();
    });
}
