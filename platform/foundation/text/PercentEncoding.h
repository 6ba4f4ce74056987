#pragma once
// Percent escaping of URL parts. Escapes are "%" and two upper-case hex digits per byte of the
// character in the given encoding (UTF-8 unless stated).
//
// Which ASCII characters stay as they are:
// - CFURLCreateStringByAddingPercentEscapes: the legal URL characters, i.e. letters, digits,
//   "-._~" and the reserved "!*'();:@&=+$,/?#[]", minus legalURLCharactersToBeEscaped, plus
//   charactersToLeaveUnescaped. "%", space, '"', "<", ">", "\", "^", "`", "{", "|", "}",
//   controls and every non-ASCII character are always escaped (unless left unescaped).
// - NSString::stringByAddingPercentEscapesUsingEncoding: letters, digits and
//   "!$&'()*+,-./:;=?@_~" (so "#", "%", "[", "]" and space are escaped).
// Unescaping gives nullopt for a "%" without two hex digits after it, or for bytes that are not
// valid in the encoding.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/text/NSString.h"

std::optional<std::string> CFURLCreateStringByAddingPercentEscapes(std::string_view text,
                                                                  std::string_view charactersToLeaveUnescaped,
                                                                  std::string_view legalURLCharactersToBeEscaped,
                                                                  NSStringEncoding encoding = NSUTF8StringEncoding);

namespace platform {

// The characters a URL query value must escape besides the illegal ones.
inline constexpr std::string_view kURLValueReservedCharacters = "!*'();:@&=+$,/?%#[]";

// A query value in UTF-8 with kURLValueReservedCharacters escaped as well.
std::string percentEscapedQueryValue(std::string_view text);

}  // namespace platform
