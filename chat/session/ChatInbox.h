#pragma once
// Messages the server handed out ("V3/Chat/receiveChatMsg"), on their way into the chat store.
// The server marks a message handed out as it hands it, so a message not stored here is gone:
// every fetch gives its messages to the inbox before anyone else sees the reply, whoever asked
// and whether or not a chat screen is still there.
//
// A reply's messages take their ids at once and are kept in the store's journal
// (ChatReceivedJournal) in one flushed write before anything else happens to them: a process
// ended before the store took them leaves them for the next run, which stores them first.
// A journal file goes once the store has taken all of its messages.
//
// Messages are written in arrival order (a long backlog's newest rows first, see
// storeReceivedMessages); rows the store refuses stay here (logged as "访问数据库错误" with the
// store's description) and are written again, before the newer ones, at the next receive or
// writePending, until the store takes them. After each step of a write, each conversation that
// got rows posts kChatMessagesStoredNotification (userInfo kChatStoredKey: its key) on the main
// thread; an open chat of that conversation reads them then.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chat/store/CoreDataManager+Chat.h"
#include "platform/foundation/base/NSObject.h"

class ChatMessageEntity;
class KLChatSession;

inline constexpr const char* kChatMessagesStoredNotification = "chat_messages_stored";
inline constexpr const char* kChatStoredKey = "msgKey";

class ChatInbox : public NSObject {
public:
    static std::shared_ptr<ChatInbox> shared();

    // The messages of a reply of the session's conversation, into the store after any that wait.
    void receive(const KLChatSession& session, const std::vector<std::shared_ptr<ChatMessageEntity>>& messages);
    // Writes what waits, in order (nothing while a write is under way: it goes on by itself).
    void writePending();
    // Messages of the conversation the store has not taken yet.
    std::size_t pendingCount(const std::string& key) const;

private:
    // Drops the journal files of the batch that no waiting message comes from any more.
    void forgetJournals(const std::vector<std::uint64_t>& written) const;

    std::vector<CoreDataManager_Chat::ReceivedChatMessage> pending_;
    std::vector<std::uint64_t> pendingJournals_;  // the journal file of each pending message (0: none)
    // The batch being written (null between writes).
    std::shared_ptr<const std::vector<CoreDataManager_Chat::ReceivedChatMessage>> writing_;
};
