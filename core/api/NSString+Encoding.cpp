/*
 * Converts texts and data for the API protocol: digests, Base64, form escaping, DES and AES. The
 * platform helpers do the cryptography, while the code here fits keys, checks texts and chooses
 * the outer form. Encrypting a text runs the cipher and then Base64; decrypting runs the lenient
 * decode, the cipher and a UTF-8 check. The data variants take and return raw bytes instead. No
 * state is shared between calls.
 */
#include "core/api/NSString+Encoding.h"

#include <algorithm>
#include <cstring>

#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/text/Base64.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/UTF16.h"

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Encryption and decryption of texts both take this one value as key and as vector, so a change
// here makes cipher texts already stored or sent unreadable.
NSData desKeyAndVector(std::string_view key) {
    return platform::fittedKey(key, kCCKeySizeDES);
}

}  // namespace

namespace NSString_Encoding {

std::string md5String(std::string_view text) {
    // The digest is of the C string: it ends at the first zero byte.
    auto zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    return platform::hexString(platform::md5(text), true);
}

std::string base64String(std::string_view text) {
    return platform::base64Encode(text);
}

std::optional<std::string> decodeFromBase64(std::string_view text) {
    auto data = platform::base64Decode(text);
    if (!data) return std::nullopt;
    std::string plain = data->string();
    // Well-formed Base64 can still hold bytes that are no text: "/w==" decodes to the single byte
    // FF and gives nullopt.
    if (!platform::isValidUTF8(plain)) return std::nullopt;
    return plain;
}

int char2Int(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // Padding counts as zero bits, so the value alone cannot tell "=" from "A"; decode looks at
    // the character itself to drop the padded bytes.
    if (c == '=') return 0;
    return -1;
}

NSData decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) <= 32) {
            ++i;
            continue;
        }
        // An incomplete last group is dropped: "TWFuTW" gives only "Man".
        if (text.size() - i < 4) break;
        int a = char2Int(text[i]), b = char2Int(text[i + 1]), c = char2Int(text[i + 2]), d = char2Int(text[i + 3]);
        // Characters outside the alphabet count as zero bits, as the value -1 masked would not.
        auto bits = [](int v) { return static_cast<unsigned>(v < 0 ? 0 : v); };
        // Four 6-bit values make three bytes. "TWE=" reads as 19, 22, 4, 0: the first byte is 76 +
        // 1 = 77, the second 96 + 1 = 97, and the third is left out for the "=", giving "Ma".
        out.push_back(static_cast<std::uint8_t>((bits(a) << 2) | (bits(b) >> 4)));
        if (text[i + 2] != '=') out.push_back(static_cast<std::uint8_t>(((bits(b) & 0xF) << 4) | (bits(c) >> 2)));
        if (text[i + 3] != '=') out.push_back(static_cast<std::uint8_t>(((bits(c) & 0x3) << 6) | bits(d)));
        bool padded = text[i + 2] == '=' || text[i + 3] == '=';
        i += 4;
        if (padded) break;
    }
    return NSData(std::move(out));
}

std::optional<NSData> decode(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return decode(std::string_view(*text));
}

std::string ulrEncodeString(std::string_view text) {
    // What the URL escaping with "[]." left as they are and ":/?&=;+!@#$()',*" escaped as well
    // comes to: only letters, digits and "-._~[]" stay.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Room for the worst case, in which each byte becomes three characters.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // Unsigned, so that bytes from 0x80 up index kHex within 0 to 15. "é" is C3 A9 in UTF-8
        // and becomes "%C3%A9".
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == '~' || c == '[' || c == ']';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::optional<std::string> DESEncryptWithKey(std::string_view text, std::string_view key) {
    NSData k = desKeyAndVector(key);
    auto cipher = platform::desCbcEncrypt(NSData::fromString(text), k, k);
    if (!cipher) return std::nullopt;
    return platform::base64Encode(*cipher);
}

std::optional<std::string> DESDecryptWithKey(std::string_view text, std::string_view key) {
    NSData k = desKeyAndVector(key);
    // The output is sized by the cipher helper from the input, so every cipher text that
    // DESEncryptWithKey makes comes back whatever its length.
    auto plain = platform::desCbcDecrypt(decode(text), k, k);
    // The lenient decode reports no failure of its own, so damaged input shows, if at all, as a
    // failed cipher or as bytes that are not UTF-8.
    if (!plain) return std::nullopt;
    std::string out = plain->string();
    if (!platform::isValidUTF8(out)) return std::nullopt;
    return out;
}

std::optional<std::string> signatureHMACWithKey(std::string_view text, std::string_view key) {
    if (!isAscii(text) || !isAscii(key)) return std::nullopt;
    // The helper takes the key first, the reverse of this function's order; both are string views,
    // so swapping them would still compile.
    return platform::base64Encode(platform::hmacSha1(key, text));
}

std::size_t encodingLength(std::string_view text) {
    return platform::gb18030Length(text);
}

}  // namespace NSString_Encoding

namespace NSData_Encoding {

std::string md5String(const NSData& data) {
    std::string text = data.string();
    // Data that reads as text is digested only up to its first zero byte, other data in full: 61
    // 00 62 gives the digest of "a", while 61 00 FF is digested as three bytes.
    if (platform::isValidUTF8(text)) return NSString_Encoding::md5String(text);
    return platform::hexString(platform::md5(data), true);
}

std::string base64String(const NSData& data) {
    return platform::base64Encode(data);
}

std::optional<NSData> AES256EnryptWithKey(const NSData& data, std::string_view key) {
    return platform::aes256CbcEncrypt(data, platform::fittedKey(key, kCCKeySizeAES256));
}

std::optional<NSData> AES256DecryptWithKey(const NSData& data, std::string_view key) {
    return platform::aes256CbcDecrypt(data, platform::fittedKey(key, kCCKeySizeAES256));
}

// Passes no vector, unlike DESEncryptWithKey for texts, so the two forms cannot read each other's
// output even under the same key and after Base64 decoding.
std::optional<NSData> DESEnryptWithKey(const NSData& data, std::string_view key) {
    return platform::desCbcEncrypt(data, platform::fittedKey(key, kCCKeySizeDES));
}

std::optional<NSData> DESDecryptWithKey(const NSData& data, std::string_view key) {
    return platform::desCbcDecrypt(data, platform::fittedKey(key, kCCKeySizeDES));
}

}  // namespace NSData_Encoding
