#include "chat/store/ChatReceivedReplies.h"

#include <algorithm>

#include "core/api/ServerReply.h"
#include "core/store/CoreDataManager.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"

namespace {

using ChatReceivedJournal::ReplyReading;

// The queue replies are read on, one thing at a time.
class ReceivedQueue : public NSObject {
public:
    dispatch_queue_t queue = dispatch_queue_create("chat.received", DISPATCH_QUEUE_SERIAL);
};

[[maybe_unused]] const bool kChatReceivedProbed = platform::registerBootHook("ChatReceivedReplies.workProbes", 0, [] {
    platform::registerWorkProbe("chat.received", "reply(ies) on their way into the chat store", [] {
        return platform::Singleton<ChatReceivedReplies>::exists() ? ChatReceivedReplies::shared()->underWay() : 0;
    });
    // The open chat reads what was stored through the same store, after the rows are in.
    platform::registerWorkProbe("chat.store", "chat store operation(s) under way", [] { return CoreDataManager::operationsUnderWay(); });
});

dispatch_queue_t receivedQueue() { return platform::Singleton<ReceivedQueue>::shared()->queue; }

// Whether the reply brings messages to store.
bool bringsMessages(const ReplyReading& reading) {
    return reading.scan.readable && reading.scan.mappable && reading.scan.count > 0 &&
           ServerReply::read(ChatReplyReader::status(reading.scan), kHttpManagerRoad).kind == ServerReplyKind::Success;
}

}  // namespace

std::shared_ptr<ChatReceivedReplies> ChatReceivedReplies::shared() { return platform::Singleton<ChatReceivedReplies>::shared(); }

ChatReceivedReplies::Job* ChatReceivedReplies::find(std::uint64_t number) {
    auto found = std::find_if(jobs_.begin(), jobs_.end(), [number](const Job& job) { return job.number == number; });
    return found == jobs_.end() ? nullptr : &*found;
}

void ChatReceivedReplies::take(std::uint64_t number, Heard heard) {
    if (find(number)) return;
    jobs_.push_back({number, std::move(heard)});
    read(number);
    resume();
}

void ChatReceivedReplies::takeLeft() {
    std::deque<Job> left;
    for (const std::uint64_t number : ChatReceivedJournal::replies())
        if (!find(number)) left.push_back({number});
    if (left.empty()) return;
    // Before every reply still waiting, after the one being stored.
    auto at = running_ ? std::next(jobs_.begin()) : jobs_.begin();
    for (const auto& job : left) read(job.number);
    jobs_.insert(at, std::make_move_iterator(left.begin()), std::make_move_iterator(left.end()));
}

void ChatReceivedReplies::read(std::uint64_t number) {
    auto me = self<ChatReceivedReplies>();
    dispatch_async(receivedQueue(), [me, number] {
        auto reading = std::make_shared<ReplyReading>(ChatReceivedJournal::readReply(number));
        dispatch_async(dispatch_get_main_queue(), [me, reading] { me->heard(std::move(*reading)); });
    });
}

void ChatReceivedReplies::heard(ReplyReading reading) {
    Job* job = find(reading.number);
    if (!job) return;
    if (job->heard) std::exchange(job->heard, nullptr)(reading);
    job = find(reading.number);  // the handler may have taken more
    if (!job) return;
    if (!bringsMessages(reading)) {
        // A head this app wrote that does not read is damage; a body that does not read is the server's.
        const bool aside = reading.msgKey.empty();
        const bool front = &jobs_.front() == job;
        jobs_.erase(std::find_if(jobs_.begin(), jobs_.end(), [number = reading.number](const Job& j) { return j.number == number; }));
        drop(reading.number, aside);
        if (front) next();
        return;
    }
    job->mayBeStored = reading.firstId > 0;
    job->reading = std::move(reading);
    next();
}

void ChatReceivedReplies::drop(std::uint64_t number, bool aside) {
    dispatch_async(receivedQueue(), [number, aside] {
        if (aside) ChatReceivedJournal::setReplyAside(number);
        else ChatReceivedJournal::removeReply(number);
    });
}

void ChatReceivedReplies::resume() {
    if (!refused_) return;
    refused_ = false;
    next();
}

void ChatReceivedReplies::stop() {
    running_ = false;
    refused_ = true;
}

void ChatReceivedReplies::next() {
    if (running_ || refused_ || jobs_.empty() || !jobs_.front().reading) return;
    running_ = true;
    auto& reading = *jobs_.front().reading;
    if (reading.firstId > 0) {
        // Kept by an earlier run, or before a refusal of this one.
        writeBatch();
        return;
    }
    reading.firstId = CoreDataManager_Chat::takeReceivedMessageIds(reading.msgKey, reading.scan.count);
    keepIds();
}

void ChatReceivedReplies::keepIds() {
    auto me = self<ChatReceivedReplies>();
    auto reading = std::make_shared<const ReplyReading>(*jobs_.front().reading);
    dispatch_async(receivedQueue(), [me, reading] {
        const bool kept = ChatReceivedJournal::keepIds(*reading);
        dispatch_async(dispatch_get_main_queue(), [me, kept, number = reading->number] {
            if (me->jobs_.empty() || me->jobs_.front().number != number) return;
            // Without them on disk a batch cut off could come back under other ids: it waits.
            if (!kept) {
                me->jobs_.front().reading->firstId = 0;
                me->stop();
                return;
            }
            me->writeBatch();
        });
    });
}

void ChatReceivedReplies::writeBatch() {
    auto me = self<ChatReceivedReplies>();
    Job& job = jobs_.front();
    const ReplyReading& reading = *job.reading;
    if (job.nextBatch >= reading.scan.batches.size()) {
        const std::uint64_t number = job.number;
        jobs_.pop_front();
        running_ = false;
        drop(number, false);
        next();
        return;
    }
    auto shared = std::make_shared<const ReplyReading>(reading);
    // Newest first: the last batch goes in first.
    const std::size_t index = reading.scan.batches.size() - 1 - job.nextBatch;
    const bool olderToCome = index > 0;
    const bool mayBeStored = job.mayBeStored;
    dispatch_async(receivedQueue(), [me, shared, index, mayBeStored, olderToCome] {
        auto messages = ChatReceivedJournal::readBatch(*shared, index);
        auto batch = messages ? std::make_shared<const std::vector<CoreDataManager_Chat::ReceivedChatMessage>>(std::move(*messages))
                              : nullptr;
        dispatch_async(dispatch_get_main_queue(), [me, batch, number = shared->number, key = shared->msgKey, mayBeStored, olderToCome] {
            if (me->jobs_.empty() || me->jobs_.front().number != number) return;
            if (!batch) {
                platform::logProblem("访问数据库错误 chat journal " + std::to_string(number));
                me->jobs_.pop_front();
                me->running_ = false;
                me->drop(number, true);
                me->next();
                return;
            }
            std::int64_t first = 0, last = 0;
            for (const auto& m : *batch) {
                first = first == 0 ? m.messageId : std::min(first, m.messageId);
                last = std::max(last, m.messageId);
            }
            CoreDataManager_Chat::storeReceivedRows(batch, mayBeStored, [me, number, key, count = batch->size(), first, last,
                                                                        olderToCome](const NSErrorPtr& error, std::size_t) {
                if (me->jobs_.empty() || me->jobs_.front().number != number) return;
                if (error) {
                    platform::logProblem("访问数据库错误 " + error->description());
                    me->stop();
                    return;
                }
                Job& job = me->jobs_.front();
                ++job.nextBatch;
                job.stored += count;
                NSNotificationCenter::defaultCenter()->postNotificationName(
                    kChatMessagesStoredNotification, nullptr,
                    ValueDictionary{{kChatStoredKey, Value(key)},
                                    {kChatStoredFirstIdKey, Value(first)},
                                    {kChatStoredLastIdKey, Value(last)},
                                    {kChatStoredOlderToComeKey, Value(olderToCome)}});
                me->writeBatch();
            });
        });
    });
}

std::size_t ChatReceivedReplies::pendingCount(const std::string& key) const {
    std::size_t count = 0;
    for (const auto& job : jobs_)
        if (job.reading && job.reading->msgKey == key) count += static_cast<std::size_t>(job.reading->scan.count - job.stored);
    return count;
}
