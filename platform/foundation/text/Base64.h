#pragma once
// Base64 with the standard alphabet, "=" padding and no line breaks.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/values/NSData.h"

namespace platform {

std::string base64Encode(const NSData& data);
std::string base64Encode(std::string_view bytes);
// Strict: nil on any character outside the alphabet, bad padding or a bad length.
std::optional<NSData> base64Decode(std::string_view text);
// Lenient: characters outside the alphabet (line breaks, spaces, junk) are skipped and
// missing padding is tolerated.
NSData base64DecodeIgnoringUnknown(std::string_view text);

}  // namespace platform
