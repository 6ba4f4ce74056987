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
// The reply a road received, cleaned; nullopt for a null one (no reply).
std::optional<Json> receivedReply(const Json& responseObject);
// The same, cleaned in place: no copy of a long reply.
std::optional<Json> receivedReply(Json&& responseObject);

}  // namespace ReceivedTexts
