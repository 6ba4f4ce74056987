#pragma once
// Messages the server handed out ("V3/Chat/receiveChatMsg"), on their way into the chat store.
// The server marks a message handed out as it hands it, so a message not stored here is gone:
// every fetch gives its reply to the inbox before anyone else sees it, whoever asked and
// whether or not a chat screen is still there.
//
// A fetch's reply (receiveReply) is already whole on disk in the store's journal
// (ChatReceivedJournal) when it comes here; messages handed over whole (receive: a message the
// chat screen makes itself) are written there as such a reply, flushed, first. From there
// ChatReceivedReplies reads each reply as a stream and stores its messages in bounded batches,
// each conversation's in the order its fetches were sent (the order of their numbers in the
// journal), off the main thread, each conversation that got rows posting
// kChatMessagesStoredNotification (userInfo kChatStoredKey: its key) on the main thread after
// each batch. A process ended at any point leaves the replies to the next run, which stores each
// of their messages once, in order.
//
// A batch the store refuses waits (logged as "访问数据库错误" with the store's description),
// and every reply after it, until the next receive, receiveReply or writePending, when it is
// written again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chat/store/ChatReceivedReplies.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "platform/foundation/base/NSObject.h"

class ChatMessageEntity;
class KLChatSession;


class ChatInbox : public NSObject {
public:
    static std::shared_ptr<ChatInbox> shared();

    // The user's session started (a launch with one, or a login): the chat store opens, and
    // what the last run left in the journal is stored from now on, off the main thread,
    // whether or not a chat screen ever opens.
    void sessionStarted();

    // The messages of the session's conversation, into the store after any that wait.
    void receive(const KLChatSession& session, const std::vector<std::shared_ptr<ChatMessageEntity>>& messages);
    // A fetch of the conversation was sent, its reply to be `number` in the journal: the
    // conversation's later replies wait for it until it is received or abandoned.
    void expectReply(std::uint64_t number, const std::string& key);
    void abandonReply(std::uint64_t number);
    // A fetch's reply, whole in the journal: stored in its turn; heard (main thread) once it is read.
    void receiveReply(std::uint64_t number, ChatReceivedReplies::Heard heard);
    // Writes what waits, in order (nothing while a write is under way: it goes on by itself).
    void writePending();
    // Messages of the conversation the store has not taken yet.
    std::size_t pendingCount(const std::string& key) const;
};
