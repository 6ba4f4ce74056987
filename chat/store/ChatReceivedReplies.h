#pragma once
// Messages the server handed out ("V3/Chat/receiveChatMsg"), on their way into the chat store.
// The server marks a message handed out as it hands it, so a message not stored here is gone:
// every fetch gives its reply here before anyone else sees it, whoever asked and whether or
// not a chat screen is still there.
//
// A fetch's reply is whole on disk in the store's journal (ChatReceivedJournal, "<n>.reply")
// when it is taken; messages handed over whole (receive: a message the chat screen makes
// itself) are written there as such a reply, flushed, first. From there each reply is read as
// a stream and its messages stored in bounded batches, each conversation's in the order of
// their numbers: the order the fetches were sent, whatever order their replies end in. A
// process ended at any point leaves the replies to the next run, which stores each of their
// messages once, in order.
//
// A fetch says which number its reply will have as it is sent (expect): until that reply is
// taken, or the fetch is given up (abandon), later replies of the conversation wait for it.
// A reply taken is read through once on the queue "chat.received" (never on the main thread):
// its status is heard at once (main thread), whatever waits before it. A reply that does not
// read, whose code is not success (kHttpManagerRoad) or that brings no message goes. When its
// turn comes its messages take the conversation's next ids at once, in order (the main thread's
// only share of the work), the ids are kept with the file, and its batches
// (ChatReplyReader::kBatchMessages / kBatchBytes) are read on the queue and written off the main
// thread (CoreDataManager_Chat::storeReceivedRows), each in one transaction, a long reply's newest
// batch first (an open chat shows the newest page of a long backlog before its older rows are in;
// the ids keep the server's order whatever order the batches go in). Small replies whose turns
// follow one another (the many one-message replies a run may leave) go together, as one batch in
// one transaction. After each batch every conversation that got rows posts
// kChatMessagesStoredNotification on the main thread, userInfo: its key (kChatStoredKey), the
// other user, who sent them (kChatStoredFriendKey), its rows' lowest and highest ids
// (kChatStoredFirstIdKey, kChatStoredLastIdKey) and whether older rows of the reply are still
// to come (kChatStoredOlderToComeKey).
//
// A reply's files go only once its rows survive a power cut, not only the process's end: the
// commit of its last batch syncs the store's log, and so every batch before it.
//
// A batch the store refuses (logged as "访问数据库错误" with the store's description) stops the
// queue; resume() (the next receive or take, the chat's next poll) starts again from that
// batch, and the next run finishes what is left. When the chat store opens (announced by
// CoreDataManager_Chat::storeOpenedHooks), the replies the last run left are taken first, so a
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
#include <vector>

#include "chat/store/ChatReceivedJournal.h"
#include "platform/foundation/base/NSObject.h"

inline constexpr const char* kChatMessagesStoredNotification = "chat_messages_stored";
inline constexpr const char* kChatStoredKey = "msgKey";
inline constexpr const char* kChatStoredFriendKey = "friendCid";
inline constexpr const char* kChatStoredFirstIdKey = "firstMessageId";
inline constexpr const char* kChatStoredLastIdKey = "lastMessageId";
inline constexpr const char* kChatStoredOlderToComeKey = "olderToCome";

class ChatReceivedReplies : public NSObject {
public:
    using Heard = std::function<void(const ChatReceivedJournal::ReplyReading& reading)>;

    static std::shared_ptr<ChatReceivedReplies> shared();

    // The user's session started (a launch with one, or a login): the chat store opens, and
    // what the last run left in the journal is stored from now on, off the main thread,
    // whether or not a chat screen ever opens.
    void sessionStarted();
    // Messages handed over whole, into the store after any that wait.
    void receive(const std::vector<CoreDataManager_Chat::ReceivedChatMessage>& messages);
    // A fetch of the conversation was sent; its reply will be `number`.
    void expect(std::uint64_t number, const std::string& msgKey);
    // The expected reply will not come (its fetch failed, or was cut off).
    void abandon(std::uint64_t number);
    // The reply whole in the journal: read, heard (main thread), then stored in its turn.
    void take(std::uint64_t number, Heard heard = nullptr);
    // The replies the journal holds that are not taken yet, before those waiting (main
    // thread; run when the store opens).
    void takeLeft();
    // Writes what waits, in order, after a refusal (nothing while a write is under way: it
    // goes on by itself).
    void resume();
    // Messages of the conversation taken and not stored yet.
    std::size_t pendingCount(const std::string& key) const;
    // Nothing taken waits, to be stored or its files to go (a fetch still out is not counted).
    bool idle() const;
    // Replies taken and not stored yet, or whose files still go, while the queue goes on (0 once
    // a refusal stopped it).
    std::size_t underWay() const;
    // A refused batch stopped the queue until resume().
    bool stopped() const { return refused_; }

private:
    struct Job {
        std::uint64_t number = 0;
        std::string msgKey;  // known once expected or read
        bool expected = false;  // its fetch is out: not taken yet
        Heard heard;
        std::optional<ChatReceivedJournal::ReplyReading> reading;
        std::size_t nextBatch = 0;
        bool mayBeStored = false;  // its ids were kept by an earlier run, which may have stored some
        std::uint64_t stored = 0;
    };

    Job* find(std::uint64_t number);
    void insert(Job job);
    void erase(std::uint64_t number);
    void read(std::uint64_t number);
    void heard(ChatReceivedJournal::ReplyReading reading);
    // The next replies whose turn it is: one reply of several batches, or small ones together.
    std::vector<std::uint64_t> nextTurn();
    void next();
    void keepIds(std::shared_ptr<std::vector<ChatReceivedJournal::ReplyReading>> readings);
    void writeBatch();
    void written(const std::vector<CoreDataManager_Chat::ReceivedChatMessage>& batch);
    void finishRunning();
    void drop(std::uint64_t number, bool aside);
    void stop();

    std::deque<Job> jobs_;  // by number
    std::vector<std::uint64_t> running_;  // the replies being stored, in order
    std::uint64_t turn_ = 0;  // counts the turns begun, so that a late answer of an ended one is ignored
    bool refused_ = false;
    std::size_t removing_ = 0;  // replies whose files are still going
};
