#pragma once
// The chat's operations on the message store (CoreDataManager): the shared chat store, the
// requests of a conversation, the next message id, writing a sent message and deleting a
// conversation.
//
// Every id, key and time is bound into the predicate as an argument, never written into its
// text. A history page is bounded by `messageId` alone (ordered by messageId, then
// createTime, both descending): with a time bound too, a row of lower id but later time would
// be skipped for good.
//
// The request builders and the id readers run at once on the calling (main) thread; the
// writers are queued on the store's serial queue and end on the main thread in call order.
// A writer that takes ids outside that order (storeOutgoingMessage, storeReceivedMessages)
// reads and saves them under one lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/values/Value.h"

class CoreDataManager;
class MessageInfo;
class MessageInfoEntity;
class NSManagedObject;
class NSFetchRequest;
namespace platform {
template <class... Args>
class HookList;
}
class NSManagedObjectContext;

namespace CoreDataManager_Chat {

inline constexpr std::size_t kChatPageSize = 25;

// The store of "ZizIzuzudeMessages.sqlite" with the model "ZizIzuzudeMessage", made on first use.
std::shared_ptr<CoreDataManager> sharedChatManager();
// Its one context (main thread).
//
// The first of these two calls of a process on the main thread also takes up what the last run
// received and did not store (ChatReceivedJournal): an older version's files are stored at
// once; replies keep the ids they took and are announced (storeOpenedHooks) to ChatReceivedReplies, which stores them
// in batches off the main thread after the call returned (the first frame does not wait for
// them). It also marks failed (3) every row still queued or sending (1, 2): a send the last run
// did not see end.
std::shared_ptr<NSManagedObjectContext> sharedChatContext();
// Run on the main thread once per process when the store opens (the first of the two calls
// above), after the journal's older files were stored and the replies' kept ids taken: the
// received road (ChatReceivedReplies) takes up the replies the last run left.
platform::HookList<>& storeOpenedHooks();

// A request of the entity with the predicate format and its arguments.
std::shared_ptr<NSFetchRequest> fetchRequestByEntityNamePredicate(const std::string& entityName, std::string_view format,
                                                                  const ValueArray& arguments = {});
// Every row of the conversation.
std::shared_ptr<NSFetchRequest> fetchRequestBySessionKeyEntityName(const std::string& key, const std::string& entityName);
// The one message of the conversation with that time (a failed message sent again).
std::shared_ptr<NSFetchRequest> fetchRequestBySessionKeyCreateTime(const std::string& key, const std::string& createTime);
std::shared_ptr<NSFetchRequest> fetchRequestBySessionKeyLessOrEqualThanMessageIDSendStatus(const std::string& key,
                                                                                           std::int64_t messageId,
                                                                                           std::int64_t sendStatus);
// A page of at most 25 visible rows, newest first. With isHistory: the rows older than the
// oldest shown id (no bound for none or "0"; beforeTime bounds nothing, see above). Without:
// the unread rows.
std::shared_ptr<NSFetchRequest> fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime(
    const std::string& key, const std::optional<std::string>& lastMsgID, bool isHistory,
    const std::optional<std::string>& beforeTime);
// A page of at most 25 visible rows newer than the messageId, oldest first: the list's way
// back down once it has let its newest rows go.
std::shared_ptr<NSFetchRequest> fetchRequestBySessionKeyAfterMsgID(const std::string& key, std::int64_t messageId);

// Writes a message sent from a cell: createTime set on the message too, a fresh messageId,
// receiverId, the styles, the five sender fields, msgKey, content, mediaInfo, unread 0, the
// send status. done (optional) gets the stored row, or nullptr and the store's error.
void insertMessageCreateTime(const std::shared_ptr<MessageInfoEntity>& message, const std::string& createTime,
                             std::function<void(const std::shared_ptr<MessageInfo>& row, const NSErrorPtr& error)> done = nullptr);

// A message the user sends is stored before its request leaves, so that a process ended while
// it is on its way leaves it in the history; the senders then finish that row instead
// of writing a new one. The send request carries no id the server could recognise a repeat
// by, so a send cut off this way is never sent again by itself: the next run shows it failed,
// with its resend.
//
// Writes the message at once, on the calling (main) thread, as sending (2) with the fields
// insertMessageCreateTime writes and a fresh messageId (not below the one the message holds),
// which the message takes too. False
// (with the store's error, logged as "访问数据库错误") when the store refuses it; the caller
// sends the message all the same, as before storing first.
bool storeOutgoingMessage(const std::shared_ptr<MessageInfoEntity>& message, NSErrorPtr* error = nullptr);
// The outcome of a send: its stored row (the conversation's row of the message's messageId
// that is still sending) takes createTime (set on the message too) and the message's status;
// with no such row the message is written as insertMessageCreateTime writes it. Queued as
// every writer is; done (optional) as for insertMessageCreateTime.
void finishOutgoingMessage(const std::shared_ptr<MessageInfoEntity>& message, const std::string& createTime,
                           std::function<void(const std::shared_ptr<MessageInfo>& row, const NSErrorPtr& error)> done = nullptr);
// A send that must leave no trace (the chat is over, a transport failure of a send without
// the chat screen): its stored row goes. Queued.
void removeOutgoingMessage(const std::shared_ptr<MessageInfoEntity>& message);
// A message the server handed out, with the conversation it belongs to: its key, the other
// user (the sender) and the server's fields.
struct ReceivedChatMessage {
    std::string msgKey;
    std::string senderId;
    std::int64_t senderGender = 0;
    std::string message;  // the text, or the body of a place or trip
    std::int64_t msgType = 0;
    std::string timestamp;  // "yyyyMMddHHmmss"
    // The id taken for it (takeReceivedMessageIds, or an earlier write whose later step the
    // store refused); 0: the next one when it is written.
    std::int64_t messageId = 0;
};
// Gives each message the next messageId of its conversation, in order, at once (on the main
// thread): ids taken before the rows are written, so that a write cut off by the end of the
// process is finished later with the same ids (ChatReceivedJournal) and never twice. Until the
// rows are stored their ids stay taken: every id reader here counts them.
void takeReceivedMessageIds(std::vector<ReceivedChatMessage>& messages);
// Ids of messages waiting to be stored (a journal the store refused) stay taken this run.
void keepReceivedMessageIds(const std::vector<ReceivedChatMessage>& messages);
// The same for the conversation's ids up to `highest`.
void keepReceivedMessageIds(const std::string& key, std::int64_t highest);
// Takes `count` ids of the conversation at once, the next ones in order (on the main thread, as
// the other takers); the first of them. They stay taken until stored.
std::int64_t takeReceivedMessageIds(const std::string& key, std::uint64_t count);
// The rows of the messages (each with its id) that the store does not hold yet, in order: a
// message's (msgKey, messageId) is its alone, so one found stored is never written twice.
// nullopt when the store cannot be read.
std::optional<std::vector<ValueDictionary>> missingReceivedRows(const std::shared_ptr<NSManagedObjectContext>& context,
                                                                const std::vector<ReceivedChatMessage>& messages);
// Writes the messages under the ids they hold, off the main thread, in one transaction (all or
// nothing); when some of them may be stored already (ids an earlier run took), those are left
// out. done hears the store's error, or nullptr and how many rows went in, on the main thread.
// With synced, the rows and every commit before them survive a power cut once done hears no
// error (otherwise a process's end only). Queued as every writer is.
void storeReceivedRows(std::shared_ptr<const std::vector<ReceivedChatMessage>> batch, bool mayBeStored, bool synced,
                       std::function<void(const NSErrorPtr& error, std::size_t written)> done);
// The values of a received row: unread, visible, sent, the sender, "timestamp" in milliseconds
// (when it does not read: now, the moment the row is made), the body in mediaInfo for places and trips, else in content.
ValueDictionary receivedRowValues(const ReceivedChatMessage& message, std::int64_t messageId);
// Sets them on a row.
void fillReceivedRow(const std::shared_ptr<NSManagedObject>& row, const ReceivedChatMessage& message, std::int64_t messageId);
// A conversation with more received rows than this in one batch has its newest ones written
// first (more than the chat's window of 200, so an open chat takes them as a backlog and shows
// their newest page), then the older ones.
inline constexpr std::size_t kReceivedNewestFirst = 201;
// One step of a received batch's write, heard on the main thread: the rows of the batch it
// stored (indices), or the store's error with none of them stored; `last` when no step follows.
// A refused second step leaves its rows' ids taken (below the first step's): `reserved` holds
// them by index, 0 where a row has none, so a later write keeps the chat's order.
struct ReceivedWriteStep {
    NSErrorPtr error;
    std::vector<std::size_t> stored;
    std::vector<std::int64_t> reserved;
    bool last = true;
};
// Writes a batch of received messages off the main thread (the store's private-queue context):
// each conversation's highest messageId is read once and the rows take the ids after it, in
// the batch's order. Each step is one transaction, all or nothing. A short batch is one step;
// a conversation past kReceivedNewestFirst rows makes two: every conversation's newest
// kReceivedNewestFirst rows (with the ids after the older ones') first, then the older rows,
// unless the first step failed. Queued as every writer is.
void storeReceivedMessages(std::shared_ptr<const std::vector<ReceivedChatMessage>> batch,
                           std::function<void(const ReceivedWriteStep& step)> done);
void storeReceivedMessages(std::vector<ReceivedChatMessage> batch, std::function<void(const ReceivedWriteStep& step)> done);

// Deletes every row of the conversation; a missing handler is skipped. The deletion is recorded
// in the store at once (on the calling, main thread) and the rows go off the main thread,
// queued as every writer is, in bounded steps without an object per row; a run that ends before
// the last step leaves the record, and the next run's store opening deletes the rest first.
// Rows the main thread writes meanwhile (a message sent) take ids above the deleted ones and stay.
void deleteLocalMsgWithSessionKey(const std::string& key, std::function<void()> success,
                                  std::function<void(const NSErrorPtr& error)> failed);

// The highest messageId of the conversation (unsaved inserts and ids taken for received
// messages not stored yet count), or 0.
std::int64_t lastMessageIdBySessionKey(const std::string& key);
// The same, read in the given context.
std::int64_t lastMessageIdBySessionKey(const std::string& key, const std::shared_ptr<NSManagedObjectContext>& context);
std::int64_t nextMessageIdBySessionKey(const std::string& key);

// "%.0f" of a moment: whole milliseconds since 1970.
std::string millisecondsText(double secondsSince1970);
// A server time "yyyyMMddHHmmss" (device time zone) as whole milliseconds; nullopt when it
// does not read.
std::optional<std::string> millisecondsFromServerTime(std::string_view stamp);

}  // namespace CoreDataManager_Chat
