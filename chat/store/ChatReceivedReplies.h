#pragma once
// Fetched replies on their way from the journal (ChatReceivedJournal, "<n>.reply") into the
// chat store, one reply at a time in the order they were taken, in bounded batches.
//
// A reply taken is read through once on the queue "chat.received" (never on the main thread):
// its status is heard at once (main thread), whatever waits before it. A reply that does not
// read, whose code is not success (kHttpManagerRoad) or that brings no message goes. When its
// turn comes its messages take the conversation's next ids at once, in order (the main thread's
// only share of the work), the ids are kept with the file, and its batches
// (ChatReplyReader::kBatchMessages / kBatchBytes) are read on the queue and written off the main
// thread (CoreDataManager_Chat::storeReceivedRows), each in one transaction, the newest batch
// first (an open chat shows the newest page of a long backlog before its older rows are in; the
// ids keep the server's order whatever order the batches go in). After each batch the
// conversation posts kChatMessagesStoredNotification on the main thread, userInfo: its key
// (kChatStoredKey), the batch's lowest and highest ids (kChatStoredFirstIdKey,
// kChatStoredLastIdKey) and whether older rows of the reply are still to come
// (kChatStoredOlderToComeKey). Once every batch is in, the reply's files go.
//
// A batch the store refuses (logged as "访问数据库错误") stops the queue; resume() (the next
// fetch, the chat's next poll) starts again from that batch, and the next run finishes what is
// left. When the store opens, the replies the last run left are taken first (takeLeft), so a
// launch does not wait for them.
//
// Scripts wait for the replies taken and not stored yet (unless a refusal stopped the queue),
// and for the chat store's operations, as work under way (DriverHooks.h, "api.idle").

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "chat/store/ChatReceivedJournal.h"
#include "platform/foundation/base/NSObject.h"

inline constexpr const char* kChatMessagesStoredNotification = "chat_messages_stored";
inline constexpr const char* kChatStoredKey = "msgKey";
inline constexpr const char* kChatStoredFirstIdKey = "firstMessageId";
inline constexpr const char* kChatStoredLastIdKey = "lastMessageId";
inline constexpr const char* kChatStoredOlderToComeKey = "olderToCome";

class ChatReceivedReplies : public NSObject {
public:
    using Heard = std::function<void(const ChatReceivedJournal::ReplyReading& reading)>;

    static std::shared_ptr<ChatReceivedReplies> shared();

    // The reply whole in the journal: read, heard, then stored in its turn.
    void take(std::uint64_t number, Heard heard = nullptr);
    // The replies the journal holds that are not taken yet, before those waiting (the store's
    // opening, main thread).
    void takeLeft();
    // Goes on after a refusal.
    void resume();
    // Messages of the conversation taken and not stored yet.
    std::size_t pendingCount(const std::string& key) const;
    // Nothing taken waits.
    bool idle() const { return jobs_.empty(); }
    // Replies taken and not stored yet, while the queue goes on (0 once a refusal stopped it).
    std::size_t underWay() const { return refused_ ? 0 : jobs_.size(); }
    // A refused batch stopped the queue until resume().
    bool stopped() const { return refused_; }

private:
    struct Job {
        std::uint64_t number = 0;
        Heard heard;
        std::optional<ChatReceivedJournal::ReplyReading> reading;
        std::size_t nextBatch = 0;
        bool mayBeStored = false;  // its ids were kept by an earlier run, which may have stored some
        std::uint64_t stored = 0;
    };

    Job* find(std::uint64_t number);
    void read(std::uint64_t number);
    void heard(ChatReceivedJournal::ReplyReading reading);
    void next();
    void keepIds();
    void writeBatch();
    void drop(std::uint64_t number, bool aside);
    void stop();

    std::deque<Job> jobs_;
    bool running_ = false;  // the front job is being stored
    bool refused_ = false;
};
