#pragma once
// Older text helpers: the lower-case MD5 and URL escaping with extra reserved characters.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/Value.h"

namespace NSString_NSStringEx {

// MD5 of the UTF-8 bytes as 32 lower-case hex digits.
std::string md5(std::string_view text);
// The standard percent escaping in the encoding, then "/", ":", "+", "-" escaped as well;
// nullopt when the text has no form in the encoding.
std::optional<std::string> urlEncode(std::string_view text, NSStringEncoding encoding);
// The standard escaping, then ";/?:@&=+$,!'()*-~_" escaped as well.
std::optional<std::string> urlEncode2(std::string_view text, NSStringEncoding encoding);
// Those eighteen escapes back to their characters, then percent unescaping.
std::optional<std::string> urlDecode(std::string_view text, NSStringEncoding encoding);
// "k=v" pairs joined by "&" in the dictionary's order, values escaped with urlEncode2 (UTF-8)
// when asked; nullopt for nullopt.
std::optional<std::string> queryStringFromQueryDictionary(const std::optional<ValueDictionary>& dictionary,
                                                          bool withURLEncode);

}  // namespace NSString_NSStringEx
