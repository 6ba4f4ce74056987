#pragma once
// Reads a received reply's body from a file as a stream (nlohmann::json's SAX interface): the
// reply is never held whole, only its status, where each batch of its messages starts, and
// then one batch of messages at a time. Used by ChatReceivedJournal.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chat/store/CoreDataManager+Chat.h"
#include "platform/foundation/values/Json.h"

namespace ChatReplyReader {

// A batch holds at most this many messages, or the messages starting within this many bytes
// of its first: its memory stays in a few MiB however long the reply.
inline constexpr std::uint32_t kBatchMessages = 1000;
inline constexpr std::uint64_t kBatchBytes = 4 * 1024 * 1024;

struct Batch {
    std::uint64_t offset = 0;  // of its first message's '{' in the file
    std::uint32_t count = 0;
};

struct Scan {
    bool readable = false;  // a JSON object through to its end
    bool mappable = true;   // "msg_list" absent, null, or a list of objects
    // The reply's "code" and "message" (scalars) as it had them, as a JSON object's text.
    std::string status = "{}";
    std::uint64_t count = 0;
    std::vector<Batch> batches;
};

// The status as a JSON object.
Json status(const Scan& scan);
// The body from `offset` of the file to its end.
Scan scan(const std::string& path, std::uint64_t offset);
// The batch's messages, in order: text, type and time (the texts cleaned as every received
// text is); nullopt when they do not read as they did in the scan.
std::optional<std::vector<CoreDataManager_Chat::ReceivedChatMessage>> messages(const std::string& path, const Batch& batch);

}  // namespace ChatReplyReader
