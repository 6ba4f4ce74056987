#pragma once
// Reads a received reply's body from a file as a stream (platform::jsontext over the file, read
// in pieces): the reply is never held whole, only its status, where each batch of its messages
// starts, and then one batch of messages at a time. Used by ChatReceivedJournal.
//
// How a body reads:
//   - A leading byte order mark is skipped, as in every other reply.
//   - Ill-formed UTF-8 and unpaired \u surrogates in a text read as U+FFFD; only a body that is
//     not one JSON object through to its end does not read.
//   - Each text a message keeps is held to its first kTextReadBytes as it is read (the rest is
//     passed over), then cleaned and bounded as every received text is (ReceivedTexts): a text
//     of any length costs no more than a short one.
//   - The first "msg_list" member is the reply's list; a later one is passed over. A list that
//     is neither a list nor null brings nothing.
//   - An item of the list is a message when it is an object whose "message", "msg_type" and
//     "timestamp" (each optional; null as absent) are not lists or objects; they read as the
//     message record reads them (a text, or a number or bool as NSNumber prints it; a type
//     from a number or a numeric text). Any other item is passed over: it costs itself only.
//   - A number with no value (beyond the double range, or longer than jsontext::kNumberBytes,
//     however long: it is passed over, not held) costs only what it is in: as one of those
//     three fields it makes its item no message; as "code" or "message" of the reply it is
//     absent from the status; anywhere else it costs nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/store/CoreDataManager+Chat.h"
#include "platform/foundation/values/Json.h"

namespace ChatReplyReader {

// A batch holds at most this many messages, or this many bytes of them as held in memory: its
// memory stays in a few MiB however long the reply or its texts.
inline constexpr std::uint32_t kBatchMessages = 1000;
inline constexpr std::uint64_t kBatchBytes = 4 * 1024 * 1024;
// Four times a chat text's bound: room for the controls the cleaning drops and for the
// characters past its cut that keep a composed character whole.
inline constexpr std::size_t kTextReadBytes = 16 * 1024;

struct Batch {
    std::uint64_t offset = 0;  // of its first item in the file
    std::uint32_t items = 0;   // the list's items it spans, those that are not messages included
    std::uint32_t count = 0;   // its messages
};

struct Scan {
    bool readable = false;  // a JSON object through to its end
    bool mappable = true;   // "msg_list" absent, null or a list
    // The reply's "code" and "message" (scalars) as it had them, as a JSON object's text.
    std::string status = "{}";
    std::uint64_t count = 0;  // messages
    std::vector<Batch> batches;
};

// The status as a JSON object.
Json status(const Scan& scan);
// The body from `offset` of the file to its end.
Scan scan(const std::string& path, std::uint64_t offset);
// A body held in memory, read the same way (its batches' offsets are in the text).
Scan scan(std::string_view body);
// The batch's messages, in order: text, type and time (the texts cleaned as every received
// text is); nullopt when they do not read as they did in the scan.
std::optional<std::vector<CoreDataManager_Chat::ReceivedChatMessage>> messages(const std::string& path, const Batch& batch);

// A file is read through a buffer of 64 KiB. A body held in memory may be read as a file that
// comes `piece` bytes at a time is (through a buffer of that size, kLeastPiece at least), to
// check that a body reads the same however it is cut; messagesInPieces with piece 0 reads it
// whole.
inline constexpr std::size_t kLeastPiece = 16;
Scan scanInPieces(std::string_view body, std::size_t piece);
std::optional<std::vector<CoreDataManager_Chat::ReceivedChatMessage>> messagesInPieces(std::string_view body, const Batch& batch,
                                                                                       std::size_t piece);

}  // namespace ChatReplyReader
