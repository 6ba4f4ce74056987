#pragma once
// Digests, Base64, form-value escaping and the DES cipher of texts, as the API protocol uses
// them. Texts are UTF-8; nil results are nullopt.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/values/NSData.h"

namespace NSString_Encoding {

// MD5 of the UTF-8 bytes up to the first zero byte, as 32 upper-case hex digits.
std::string md5String(std::string_view text);
// Base64 of the UTF-8 bytes: standard alphabet, "=" padding, no line breaks.
std::string base64String(std::string_view text);
// Strict Base64 decoding read as UTF-8 text; nullopt when either step fails.
std::optional<std::string> decodeFromBase64(std::string_view text);
// Lenient Base64 decoding: groups of four characters, blanks (code 32 or less) skipped where a
// group would begin, stopping at a group that holds "=", or when fewer than four characters
// remain. nullopt for nullopt.
std::optional<NSData> decode(const std::optional<std::string>& text);
NSData decode(std::string_view text);
// The value of one Base64 character (A-Z 0-25, a-z 26-51, 0-9 52-61, + 62, / 63, = 0), else -1.
int char2Int(char c);
// Percent-escaped for a form value: ASCII letters, digits and "-_.~[]" stay, every other byte
// of the UTF-8 form becomes "%" and two upper-case hex digits.
std::string ulrEncodeString(std::string_view text);
// Base64 of DES-CBC with PKCS7 padding of all UTF-8 bytes; key and initialisation vector are
// both the first 8 bytes of the key (zero-filled when shorter). nullopt when the cipher fails.
std::optional<std::string> DESEncryptWithKey(std::string_view text, std::string_view key);
// The reverse: lenient Base64 decoding, DES-CBC decryption, the plain bytes read as UTF-8.
// Any length that encryption produces decrypts. nullopt when the cipher fails or the bytes
// are not UTF-8.
std::optional<std::string> DESDecryptWithKey(std::string_view text, std::string_view key);
// Base64 of the HMAC-SHA1 of the text's ASCII bytes under the key's; nullopt when either
// holds a character outside ASCII.
std::optional<std::string> signatureHMACWithKey(std::string_view text, std::string_view key);
// The length in GB 18030 bytes (a Chinese character counts 2).
std::size_t encodingLength(std::string_view text);

}  // namespace NSString_Encoding

namespace NSData_Encoding {

// The data read as UTF-8 text, then md5String of that text; data that is no UTF-8 is digested
// as it is.
std::string md5String(const NSData& data);
std::string base64String(const NSData& data);
// AES-256-CBC, PKCS7 padding, all-zero initialisation vector; the key's UTF-8 bytes zero-filled
// to 32 bytes.
std::optional<NSData> AES256EnryptWithKey(const NSData& data, std::string_view key);
std::optional<NSData> AES256DecryptWithKey(const NSData& data, std::string_view key);
// DES-CBC, PKCS7 padding, all-zero initialisation vector; the key's first 8 UTF-8 bytes,
// zero-filled when shorter.
std::optional<NSData> DESEnryptWithKey(const NSData& data, std::string_view key);
std::optional<NSData> DESDecryptWithKey(const NSData& data, std::string_view key);

}  // namespace NSData_Encoding
