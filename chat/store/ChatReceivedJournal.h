#pragma once
// The journal of received messages: what the server handed out, kept on disk from the moment
// its reply is read until the chat store has taken every row of it. The server marks what it
// hands out, so a process ended between the reply and the store's commit (or between the two
// steps of a long backlog's write) would otherwise lose those messages for good.
//
// One file per reply under Caches/"ZizIzuzudeMessages.received", written in one atomic,
// flushed write (kAppFileMode) with the messages in the reply's order, each with the
// messageId taken for it beforehand (CoreDataManager_Chat::takeReceivedMessageIds). A file
// goes once all of its rows are stored. When the store opens (the first use of a process, on
// the main thread) the files left behind are replayed in the order they were written: the rows
// of each whose (msgKey, messageId) is not in the store yet go in, in one transaction, and the
// file goes; a message stored before the end is never stored twice. A file the store refuses
// stays for the next opening (its ids stay taken meanwhile); a file that does not read is set
// aside as "<file>.corrupt".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chat/store/CoreDataManager+Chat.h"

class NSManagedObjectContext;

namespace ChatReceivedJournal {

// The folder of the journal's files.
std::string folder();
// Keeps the messages; the file's number (above every earlier one), or 0 when it could not be
// written (logged as "访问数据库错误"; the messages then live only in memory, as before).
std::uint64_t write(const std::vector<CoreDataManager_Chat::ReceivedChatMessage>& messages);
// The file is done with: every one of its rows is stored.
void remove(std::uint64_t number);
// Replays what the files left behind into the store (see the top); how many rows went in.
std::size_t replay(const std::shared_ptr<NSManagedObjectContext>& context);

}  // namespace ChatReceivedJournal
