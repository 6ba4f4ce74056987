// Arbitrary bytes as the reply of a chat fetch ("msg_list" of "message", "msg_type",
// "timestamp"; a list for the older channel messages), read as the app reads it: the reply
// road's decoding, which cleans its texts, the message records, and each message's body as the
// cells of both kinds of chat read it (a place, a trip, a link); and as the fetch reads the
// reply it wrote to the journal, streamed in pieces of every size (ReplyPiecesCheck.h). Besides
// crashes and sanitizer reports it stops on a text left uncleaned or beyond its bound, on a
// place whose coordinate is neither on the earth nor refused, and on a reply that reads
// otherwise in pieces than whole.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "chat/legacy/KLChatRideSession.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/MessageInfoEntity.h"
#include "fuzz/ReceivedTextsCheck.h"
#include "fuzz/ReplyPiecesCheck.h"
#include "map/KLMapPoint.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void readBody(const KLChatSession& session, const std::string& body) {
    if (auto point = session.poiPointFromJson(body)) {
        const CLLocationCoordinate2D c = point->coordinate();
        check(CLLocationCoordinate2DIsValid(c) ||
              (c.latitude == kCLLocationCoordinate2DInvalid.latitude && c.longitude == kCLLocationCoordinate2DInvalid.longitude));
        fuzzcheck::expectCleanText(point->address(), "address");
        fuzzcheck::expectCleanText(point->short_address(), "short_address");
    }
    if (auto ride = session.rideInfoFromJson(body)) fuzzcheck::expectCleanTexts(*ride);
    if (auto link = session.linkMsgFromJson(body)) fuzzcheck::expectCleanTexts(*link);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzcheck::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::expectSameReplyInPieces(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto reply = fuzzcheck::receivedReply(data, size);
    if (!reply) return 0;
    static const auto friendSession = alloc<KLChatFriendSession>();
    static const auto rideSession = alloc<KLChatRideSession>();
    if (auto info = ChatMessageEntityInfo::fromDictionary(*reply)) {
        for (const auto& message : info->msg_list) {
            if (!message) continue;
            fuzzcheck::expectCleanText(message->message, "message");
            readBody(*friendSession, message->message);
            readBody(*rideSession, message->message);
        }
    }
    // The older channel's messages, as a list of rows.
    if (reply->is_array()) {
        for (const auto& row : MessageInfoEntity::arrayOfModelsFromDictionaries(*reply)) {
            fuzzcheck::expectCleanText(row->content, "content");
            readBody(*rideSession, row->mediaInfo.empty() ? row->content : row->mediaInfo);
        }
    }
    return 0;
}
