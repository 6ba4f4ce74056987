#pragma once
// Counting composed character sequences (see NSString.h) without handing each one out.

#include <string_view>

#include "platform/foundation/base/NSRange.h"

namespace platform {

// How many sequences the range of UTF-16 units touches (a sequence cut by the range counts).
NSUInteger countOfComposedCharacterSequences(std::string_view s, NSRange range);

}  // namespace platform
