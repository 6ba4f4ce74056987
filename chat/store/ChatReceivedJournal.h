#pragma once
// The journal of received messages: what the server handed out, kept on disk from the moment
// its reply is whole until the chat store has taken every message of it. The server marks what
// it hands out, so a process ended between the reply and the store's commit (or between two
// batches of a long backlog's write) would otherwise lose those messages for good.
//
// Everything lives under Caches/"ZizIzuzudeMessages.received", files numbered in the order they
// were begun ("%020llu"), each number above every earlier file's:
//
// - "<n>.reply": a fetch's reply as the server sent it, after one head line naming the
//   conversation ({"msgKey", "senderId", "senderGender"}). The load writes it as it arrives,
//   off the main thread, to "<n>.reply.part", and only a whole body, flushed, is renamed to it
//   (the folder flushed after the rename): so nothing the server handed out is ever only in
//   memory. A folder the disk will not flush after the rename leaves the whole reply where it
//   is (logged), taken as any other: its ids' write flushes the folder before a row of it is
//   stored. A part left by an ended run is removed (its body broke off with the run).
// - "<n>.ids": the ids its messages take, {"msgKey", "first", "count"}: the next ones of the
//   conversation, taken in order when the reply's turn comes and written, flushed, before any
//   of its rows is stored. So a reply cut off in the middle of its batches is finished later
//   under the same ids and a message found stored (its msgKey and messageId) is never stored
//   twice. When the store opens (keepLeftIds) the ids of every such file stay taken for the
//   run, so nothing else takes them meanwhile.
// - "<n>.json" (left by an older version): the messages in one atomic, flushed write, each
//   with the messageId taken for it beforehand. Replayed when the store opens, on the main
//   thread: the rows not in the store yet go in, in one transaction, and the file goes. A file
//   the store refuses stays for the next opening (its ids stay taken meanwhile).
//
// A reply is read as a stream (ChatReplyReader): only a batch of its messages is in memory at a
// time, however long the reply (up to the fetch's bound, kReceiveChatMsgReplyMaximumLength).
// A body that does not read (not one JSON object through to its end), or whose code is not
// success, brings nothing and goes. A body that reads keeps every message it has: an item of
// "msg_list" that is not a message goes alone, a text with ill-formed UTF-8 or an unpaired
// surrogate keeps its row (U+FFFD in their place), and of "msg_list" given twice the first is
// stored and the later ignored (ChatReplyReader). Only this app's own damage is set aside, as
// "<file>.corrupt": a head that does not read, or a batch that no longer reads as it did when
// the reply was read through. A reply's files go once all of its rows are stored and synced.
//
// What survives what: a whole ".reply" and its ".ids" are flushed (file and folder) before
// anything relies on them, so they survive a power cut as well as the process's end. The chat
// store's commits survive the process's end at once but a power cut only once its log is synced
// (it runs synchronous=NORMAL); the commit of a reply's last batch is synced (and with it every
// batch before), so its files go only when no power cut can take its rows back. A power cut
// before that leaves the files, and the next run stores what is missing under the same ids.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/store/ChatReplyReader.h"
#include "chat/store/CoreDataManager+Chat.h"

class NSManagedObjectContext;

namespace ChatReceivedJournal {

// The folder of the journal's files.
std::string folder();

// ---- Replies kept as they came ----

// Where a reply of the conversation is to be written (any thread): its number, its path and
// the head line that goes before the body.
struct ReplyFile {
    std::uint64_t number = 0;
    std::string path;
    std::string head;
};
ReplyFile newReply(const std::string& msgKey, const std::string& senderId, std::int64_t senderGender);
// The replies left, oldest first.
std::vector<std::uint64_t> replies();

// A reply read through once (off the main thread): its conversation, status and batches, and
// the first of its ids when they were taken (0 before).
struct ReplyReading {
    std::uint64_t number = 0;
    std::string msgKey;
    std::string senderId;
    std::int64_t senderGender = 0;
    ChatReplyReader::Scan scan;  // not readable when the head does not read either
    std::int64_t firstId = 0;
    std::uint64_t length = 0;  // of the file
};
ReplyReading readReply(std::uint64_t number);
// Keeps each reading's ids (firstId, and one per message after it) with its reply, flushed
// with the folder; false (logged as "访问数据库错误") when one cannot be written.
bool keepIds(const std::vector<const ReplyReading*>& readings);
bool keepIds(const ReplyReading& reading);
// The messages of one batch of the reply, with the conversation and their ids; nullopt when
// the file no longer reads as it did (or no ids were taken).
std::optional<std::vector<CoreDataManager_Chat::ReceivedChatMessage>> readBatch(const ReplyReading& reading,
                                                                                std::size_t index);
// The replies are done with: all of their rows are stored (durably), or they bring none. Each
// reply's file goes before its ids, the folder flushed in between, so that no moment (nor a
// power cut) leaves a reply without the ids it took; an .ids left alone goes when the store opens.
void removeReplies(const std::vector<std::uint64_t>& numbers);
void removeReply(std::uint64_t number);
// Writes messages handed over whole (all of one conversation) as a reply of theirs, flushed
// (on the calling thread); its number, or 0 when it could not be written (logged as
// "访问数据库错误").
std::uint64_t writeReply(const std::vector<CoreDataManager_Chat::ReceivedChatMessage>& messages);
// A reply's file that does not read goes aside as "<file>.corrupt".
void setReplyAside(std::uint64_t number);
// When the store opens (main thread): the ids of the replies left stay taken, and parts no load
// of this run writes go, as do ids whose reply went (a run ended between the two removals).
void keepLeftIds();

// ---- An older version's files ----

// Replays what the "<n>.json" files left behind into the store (see the top); how many rows
// went in.
std::size_t replay(const std::shared_ptr<NSManagedObjectContext>& context);

}  // namespace ChatReceivedJournal
