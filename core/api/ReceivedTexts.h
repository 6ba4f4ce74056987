#pragma once
// The texts the app receives from the server and from other users (replies, pushes, the bodies
// of chat messages) are cleaned once where they enter, before any record, store or label has
// them: controls dropped, direction overrides closed and each text bounded
// (platform::sanitizedText), by the key the text comes under:
//
//   key                                   lines  bound        why
//   ending in "name" (any case)           one    100 units    names: the server takes nicknames of
//                                                             16 GB18030 bytes, real names of 20,
//                                                             contacts' of 50, places' of 100
//   "message"                             many   4,000 bytes  a chat text: the server keeps no more
//   "content", "text"                     many   4,096 bytes  posts (500 characters), reviews (800),
//                                                             notices, and a chat push's
//                                                             "sender：text" (a name before a text)
//   "comment", "initiator_comment",       many   200 units    a friend request's and a ride's
//   "origin_initiator_comment"                                message: the server takes 200
//   any other key                         many   none         (controls and directions only)
//
// Units are UTF-16 units (NSString length). A cut keeps whole characters.

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/foundation/text/TextSanitizer.h"
#include "platform/foundation/values/Json.h"

class HTTPRequestManager;
class ValueDictionary;

namespace ReceivedTexts {

inline constexpr std::size_t kNameLength = 100;
inline constexpr std::size_t kChatTextBytes = 4000;
inline constexpr std::size_t kLongTextBytes = 4096;
inline constexpr std::size_t kCommentLength = 200;

platform::TextPolicy policyForKey(std::string_view key);

// Every text of a reply or of a push payload, in place.
void clean(Json& reply);
void clean(ValueDictionary& payload);
// One text found under the key, in place: the JSON reader's text filter, so that a reply is
// cleaned as it is read (parseJson(text, &ReceivedTexts::cleanText)).
void cleanText(std::string& text, std::string_view key);
// The manager's JSON replies cleaned as they are read, off the main thread; whether they are.
void cleanOnRead(HTTPRequestManager& manager);
bool cleansOnRead(const HTTPRequestManager& manager);
// The reply a road received, cleaned; nullopt for a null one (no reply).
std::optional<Json> receivedReply(const Json& responseObject);
// The same, cleaned in place: no copy of a long reply. A reply cleaned as it was read
// (`cleanedOnRead`) is taken as it is.
std::optional<Json> receivedReply(Json&& responseObject, bool cleanedOnRead = false);

}  // namespace ReceivedTexts
