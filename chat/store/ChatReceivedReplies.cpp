#include "chat/store/ChatReceivedReplies.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/api/ServerReply.h"
#include "chat/store/CoreDataManager+Chat.h"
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

// What the last run left goes first once the store is open.
[[maybe_unused]] const bool kTakesLeftWhenTheStoreOpens = [] {
    CoreDataManager_Chat::storeOpenedHooks().add("ChatReceivedReplies.takeLeft", 0, [] { ChatReceivedReplies::shared()->takeLeft(); });
    return true;
}();

dispatch_queue_t receivedQueue() { return platform::Singleton<ReceivedQueue>::shared()->queue; }

// Stored replies' files go on a queue of their own, beside the next replies' work.
class RemovalQueue : public NSObject {
public:
    dispatch_queue_t queue = dispatch_queue_create("chat.received.removal", DISPATCH_QUEUE_SERIAL);
};

// Whether the reply brings messages to store.
bool bringsMessages(const ReplyReading& reading) {
    return reading.scan.readable && reading.scan.mappable && reading.scan.count > 0 &&
           ServerReply::read(ChatReplyReader::status(reading.scan), kHttpManagerRoad).kind == ServerReplyKind::Success;
}

}  // namespace

std::shared_ptr<ChatReceivedReplies> ChatReceivedReplies::shared() { return platform::Singleton<ChatReceivedReplies>::shared(); }

void ChatReceivedReplies::sessionStarted() { CoreDataManager_Chat::sharedChatContext(); }

void ChatReceivedReplies::receive(const std::vector<CoreDataManager_Chat::ReceivedChatMessage>& messages) {
    resume();
    if (messages.empty()) return;
    // On disk before anything else, then the same road as a fetch's reply.
    if (const std::uint64_t number = ChatReceivedJournal::writeReply(messages)) take(number);
}

ChatReceivedReplies::Job* ChatReceivedReplies::find(std::uint64_t number) {
    auto found = std::lower_bound(jobs_.begin(), jobs_.end(), number, [](const Job& job, std::uint64_t n) { return job.number < n; });
    return found == jobs_.end() || found->number != number ? nullptr : &*found;
}

void ChatReceivedReplies::insert(Job job) {
    auto at = std::lower_bound(jobs_.begin(), jobs_.end(), job.number, [](const Job& j, std::uint64_t n) { return j.number < n; });
    jobs_.insert(at, std::move(job));
}

void ChatReceivedReplies::erase(std::uint64_t number) {
    std::erase_if(jobs_, [number](const Job& job) { return job.number == number; });
}

std::size_t ChatReceivedReplies::underWay() const {
    if (refused_) return 0;
    return removing_ + static_cast<std::size_t>(std::count_if(jobs_.begin(), jobs_.end(), [](const Job& job) { return !job.expected; }));
}

bool ChatReceivedReplies::idle() const {
    return removing_ == 0 && std::all_of(jobs_.begin(), jobs_.end(), [](const Job& job) { return job.expected; });
}

void ChatReceivedReplies::expect(std::uint64_t number, const std::string& msgKey) {
    if (find(number)) return;
    Job job;
    job.number = number;
    job.msgKey = msgKey;
    job.expected = true;
    insert(std::move(job));
}

void ChatReceivedReplies::abandon(std::uint64_t number) {
    Job* job = find(number);
    if (!job || !job->expected) return;
    erase(number);
    // What waited for it may go now.
    next();
}

void ChatReceivedReplies::take(std::uint64_t number, Heard heard) {
    if (Job* expected = find(number)) {
        if (!expected->expected) return;
        expected->expected = false;
        expected->heard = std::move(heard);
    } else {
        Job job;
        job.number = number;
        job.heard = std::move(heard);
        insert(std::move(job));
    }
    read(number);
    resume();
}

void ChatReceivedReplies::takeLeft() {
    // Their numbers are below this run's: they come before every reply of it.
    for (const std::uint64_t number : ChatReceivedJournal::replies()) {
        if (find(number)) continue;
        Job job;
        job.number = number;
        insert(std::move(job));
        read(number);
    }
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
    if (!job || job->expected) return;
    if (job->heard) std::exchange(job->heard, nullptr)(reading);
    job = find(reading.number);  // the handler may have taken more
    if (!job) return;
    if (!bringsMessages(reading)) {
        // A head this app wrote that does not read is damage; a body that does not read is the server's.
        const bool aside = reading.msgKey.empty();
        erase(reading.number);
        drop(reading.number, aside);
        next();
        return;
    }
    job->msgKey = reading.msgKey;
    job->mayBeStored = reading.firstId > 0;
    job->reading = std::move(reading);
    next();
}

void ChatReceivedReplies::drop(std::uint64_t number, bool aside) {
    ++removing_;
    auto me = self<ChatReceivedReplies>();
    dispatch_async(receivedQueue(), [me, number, aside] {
        if (aside) ChatReceivedJournal::setReplyAside(number);
        else ChatReceivedJournal::removeReply(number);
        dispatch_async(dispatch_get_main_queue(), [me] { --me->removing_; });
    });
}

void ChatReceivedReplies::resume() {
    if (!refused_) return;
    refused_ = false;
    next();
}

void ChatReceivedReplies::stop() {
    running_.clear();
    refused_ = true;
}

std::vector<std::uint64_t> ChatReceivedReplies::nextTurn() {
    std::vector<std::uint64_t> turn;
    std::set<std::string, std::less<>> waiting;  // conversations with an earlier reply not ready
    std::uint64_t messages = 0;
    std::uint64_t bytes = 0;
    for (const Job& job : jobs_) {
        // A reply not read yet may be of any conversation: nothing after it goes before it.
        if (job.msgKey.empty()) break;
        if (!job.reading || waiting.contains(job.msgKey)) {
            waiting.insert(job.msgKey);
            continue;
        }
        const auto& reading = *job.reading;
        const bool small = job.nextBatch == 0 && reading.scan.batches.size() == 1;
        if (!small) {
            if (turn.empty()) turn.push_back(job.number);
            break;
        }
        if (!turn.empty() && (messages + reading.scan.count > ChatReplyReader::kBatchMessages ||
                              bytes + reading.length > ChatReplyReader::kBatchBytes))
            break;
        turn.push_back(job.number);
        messages += reading.scan.count;
        bytes += reading.length;
    }
    return turn;
}

void ChatReceivedReplies::next() {
    if (!running_.empty() || refused_) return;
    running_ = nextTurn();
    if (running_.empty()) return;
    ++turn_;
    // The replies without ids take them now, each conversation's in one go, in the replies' order.
    std::map<std::string, std::vector<Job*>, std::less<>> fresh;
    for (const std::uint64_t number : running_) {
        Job* job = find(number);
        if (job->reading->firstId == 0) fresh[job->msgKey].push_back(job);
    }
    if (fresh.empty()) {
        // Kept by an earlier run, or before a refusal of this one.
        writeBatch();
        return;
    }
    auto readings = std::make_shared<std::vector<ReplyReading>>();
    for (auto& [key, jobs] : fresh) {
        std::uint64_t count = 0;
        for (const Job* job : jobs) count += job->reading->scan.count;
        std::int64_t id = CoreDataManager_Chat::takeReceivedMessageIds(key, count);
        for (Job* job : jobs) {
            job->reading->firstId = id;
            id += static_cast<std::int64_t>(job->reading->scan.count);
            readings->push_back(*job->reading);
        }
    }
    keepIds(readings);
}

void ChatReceivedReplies::keepIds(std::shared_ptr<std::vector<ReplyReading>> readings) {
    auto me = self<ChatReceivedReplies>();
    dispatch_async(receivedQueue(), [me, readings, turn = turn_] {
        std::vector<const ReplyReading*> kept;
        for (const auto& reading : *readings) kept.push_back(&reading);
        const bool written = ChatReceivedJournal::keepIds(kept);
        dispatch_async(dispatch_get_main_queue(), [me, written, readings, turn] {
            if (me->turn_ != turn || me->running_.empty()) return;
            // Without them on disk a batch cut off could come back under other ids: it waits.
            if (!written) {
                for (const auto& reading : *readings)
                    if (Job* job = me->find(reading.number)) job->reading->firstId = 0;
                me->stop();
                return;
            }
            me->writeBatch();
        });
    });
}

void ChatReceivedReplies::writeBatch() {
    auto me = self<ChatReceivedReplies>();
    // Each running reply's next batch: one of a long reply, or the one batch of each small one.
    auto parts = std::make_shared<std::vector<std::pair<ReplyReading, std::size_t>>>();
    bool last = true;
    bool mayBeStored = false;
    for (const std::uint64_t number : running_) {
        const Job& job = *find(number);
        const std::size_t batches = job.reading->scan.batches.size();
        if (job.nextBatch >= batches) continue;
        // Newest first: a long reply's last batch goes in first.
        parts->emplace_back(*job.reading, batches - 1 - job.nextBatch);
        last = last && job.nextBatch + 1 == batches;
        mayBeStored = mayBeStored || job.mayBeStored;
    }
    if (parts->empty()) {
        finishRunning();
        return;
    }
    dispatch_async(receivedQueue(), [me, parts, last, mayBeStored, turn = turn_] {
        auto batch = std::make_shared<std::vector<CoreDataManager_Chat::ReceivedChatMessage>>();
        std::uint64_t unread = 0;  // the reply whose batch does not read
        for (const auto& [reading, index] : *parts) {
            auto messages = ChatReceivedJournal::readBatch(reading, index);
            if (!messages) {
                unread = reading.number;
                break;
            }
            batch->insert(batch->end(), std::make_move_iterator(messages->begin()), std::make_move_iterator(messages->end()));
        }
        dispatch_async(dispatch_get_main_queue(), [me, batch, unread, last, mayBeStored, turn] {
            if (me->turn_ != turn || me->running_.empty()) return;
            if (unread) {
                platform::logProblem("访问数据库错误 chat journal " + std::to_string(unread));
                me->erase(unread);
                me->running_.clear();
                me->drop(unread, true);
                me->next();
                return;
            }
            // The last batch's commit syncs the log, and with it every batch before: the files go after it.
            CoreDataManager_Chat::storeReceivedRows(batch, mayBeStored, last, [me, turn, batch](const NSErrorPtr& error, std::size_t) {
                if (me->turn_ != turn || me->running_.empty()) return;
                if (error) {
                    platform::logProblem("访问数据库错误 " + error->description());
                    me->stop();
                    return;
                }
                me->written(*batch);
            });
        });
    });
}

void ChatReceivedReplies::written(const std::vector<CoreDataManager_Chat::ReceivedChatMessage>& batch) {
    struct Stored {
        std::string friendCid;
        std::int64_t first = 0;
        std::int64_t last = 0;
        bool olderToCome = false;
    };
    std::map<std::string, Stored, std::less<>> keys;
    for (const auto& message : batch) {
        Stored& stored = keys[message.msgKey];
        stored.friendCid = message.senderId;
        stored.first = stored.first == 0 ? message.messageId : std::min(stored.first, message.messageId);
        stored.last = std::max(stored.last, message.messageId);
    }
    for (const std::uint64_t number : running_) {
        Job& job = *find(number);
        const auto& batches = job.reading->scan.batches;
        if (job.nextBatch >= batches.size()) continue;
        job.stored += batches[batches.size() - 1 - job.nextBatch].count;
        ++job.nextBatch;
        if (job.nextBatch < batches.size()) keys[job.msgKey].olderToCome = true;
    }
    for (const auto& [key, stored] : keys)
        NSNotificationCenter::defaultCenter()->postNotificationName(
            kChatMessagesStoredNotification, nullptr,
            ValueDictionary{{kChatStoredKey, Value(key)},
                            {kChatStoredFriendKey, Value(stored.friendCid)},
                            {kChatStoredFirstIdKey, Value(stored.first)},
                            {kChatStoredLastIdKey, Value(stored.last)},
                            {kChatStoredOlderToComeKey, Value(stored.olderToCome)}});
    writeBatch();
}

void ChatReceivedReplies::finishRunning() {
    std::vector<std::uint64_t> done = std::exchange(running_, {});
    // In one pass: a turn may hold a thousand small replies.
    const std::set<std::uint64_t> gone(done.begin(), done.end());
    std::erase_if(jobs_, [&gone](const Job& job) { return gone.contains(job.number); });
    ++removing_;
    auto me = self<ChatReceivedReplies>();
    dispatch_async(platform::Singleton<RemovalQueue>::shared()->queue, [me, done] {
        ChatReceivedJournal::removeReplies(done);
        dispatch_async(dispatch_get_main_queue(), [me] { --me->removing_; });
    });
    next();
}

std::size_t ChatReceivedReplies::pendingCount(const std::string& key) const {
    std::size_t count = 0;
    for (const auto& job : jobs_)
        if (job.reading && job.reading->msgKey == key) count += static_cast<std::size_t>(job.reading->scan.count - job.stored);
    return count;
}
