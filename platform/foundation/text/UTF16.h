#pragma once
// Conversions between the UTF-8 text we store and the UTF-16 units every length, index and
// range is counted in.
//
// Ill-formed UTF-8 never stops a conversion: each maximal ill-formed subsequence reads as one
// U+FFFD, so a bad byte counts as one unit. Going back, an unpaired surrogate (half of a pair
// cut by a UTF-16 range) becomes U+FFFD, so every text we hand out is valid UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/foundation/base/NSRange.h"

using unichar = char16_t;

namespace platform {

std::u16string utf16(std::string_view utf8);
std::string utf8(std::u16string_view utf16);
// The number of UTF-16 units of a UTF-8 text (NSString length), without building it.
NSUInteger utf16Length(std::string_view utf8);
bool isValidUTF8(std::string_view bytes);
// The text itself when it is valid UTF-8, else a copy with U+FFFD in place of bad bytes.
std::string sanitizedUTF8(std::string_view bytes);

// The code point at a UTF-16 index (a lone surrogate as itself); *next is the index after it.
char32_t codePointAt(std::u16string_view s, std::size_t index, std::size_t* next);

// Appends the UTF-8 form of one code point (U+FFFD for surrogates and values out of range).
void appendCodePoint(std::string& out, char32_t codePoint);

// A range clamped into [0, length]: out-of-bounds ranges are cut rather than refused, so bad
// input never stops the caller.
NSRange clampedRange(NSRange range, NSUInteger length);

}  // namespace platform
