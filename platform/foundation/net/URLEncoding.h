#pragma once
// Percent escaping as URLs and form bodies need it.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Escapes every byte that is not ASCII alphanumeric, not one of "-._~" and not in `keep`.
std::string percentEscape(std::string_view text, std::string_view keep = {});
// Decodes "%XX" escapes (and "+" as a space when asked). nullopt when an escape is malformed.
std::optional<std::string> percentUnescape(std::string_view text, bool plusAsSpace = false);

}  // namespace platform
