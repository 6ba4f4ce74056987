#pragma once
// Cleaning a text that comes from outside (a server, another user, a push) once, before the
// app keeps it, so that no text changes how the text after it reads and none costs more than
// its bound:
//
//   - C0 and C1 control characters and DEL are dropped; a tab becomes a space. Line breaks
//     (LF, CR, CR LF, U+2028, U+2029) stay in a multi-line text and become one space in a
//     one-line text.
//   - Direction embeddings and overrides (U+202A...U+202E) and isolates (U+2066...U+2069) left
//     open are closed at the end of the text, and before each paragraph break of a multi-line
//     text (where the paragraph ends them anyway). A closer that closes nothing is dropped, and
//     so is an opener past a nesting of kMaxDirectionNesting.
//   - A bound (UTF-8 bytes, UTF-16 units, or both) cuts the cleaned text at a character
//     boundary (whole composed character sequences); the closers it then needs fit within it.
//
// Ill-formed UTF-8 reads as U+FFFD first. The result is valid UTF-8, and cleaning it again with
// the same policy gives it back unchanged.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/foundation/values/Json.h"

class ValueDictionary;

namespace platform {

struct TextPolicy {
    bool multiLine = true;
    std::size_t maxBytes = 0;   // UTF-8 bytes; 0: no bound
    std::size_t maxLength = 0;  // UTF-16 units (NSString length); 0: no bound
};

inline constexpr std::size_t kMaxDirectionNesting = 16;

std::string sanitizedText(std::string_view text, const TextPolicy& policy = {});
// A quick scan: false when sanitizedText surely gives the text back as it is (most texts);
// true when it may change it.
bool needsSanitizing(std::string_view text, const TextPolicy& policy = {});
// The text cleaned in place (left alone when needsSanitizing says it may stay).
void sanitizeText(std::string& text, const TextPolicy& policy = {});
// A C0 or C1 control character or DEL anywhere in the text.
bool hasControlCharacter(std::string_view text);

// Every text inside a JSON value or a dictionary, cleaned with the policy of the key it is
// found under (an array's elements under the array's key; a text at the top under "").
// Object keys themselves are left as they are.
using TextPolicyForKey = TextPolicy (*)(std::string_view key);
void sanitizeTexts(Json& value, TextPolicyForKey policyForKey);
void sanitizeTexts(ValueDictionary& dictionary, TextPolicyForKey policyForKey);

}  // namespace platform
