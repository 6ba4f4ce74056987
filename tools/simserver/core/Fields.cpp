/*
 * Checks, masks and measures the text values of account requests and turns the encrypted ones into
 * plain text. A cipher passes three gates in order: it must be given, it must decrypt under the
 * account key, and the plain text must have the right form. The result then holds either the value
 * or the refusal to send back.
 */
#include "tools/simserver/core/Fields.h"

#include <charconv>

#include "tools/simserver/core/ServerCrypto.h"

namespace simserver {

bool isMobileNumber(std::string_view text) {
    if (text.size() != 11 || text[0] != '1' || text[1] < '3' || text[1] > '9') return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool isAcceptablePassword(std::string_view text) {
    if (text.size() < 6 || text.size() > 16) return false;
    for (char c : text) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

std::string maskedPhone(std::string_view phone) {
    // Three digits in front and four behind need at least 7, so a shorter text is starred whole
    // instead of showing digits twice.
    if (phone.size() < 7) return std::string(phone.size(), '*');
    return std::string(phone.substr(0, 3)) + "****" + std::string(phone.substr(phone.size() - 4));
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // Only the lead byte decides the length, so malformed text is measured without an error; a
        // character cut off at the end still counts, and i then passes the end and stops the loop.
        const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

std::size_t gbLength(std::string_view utf8) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            length += 1;
            i += 1;
        } else if (c >= 0xf0) {
            length += 4;
            i += 4;
        } else {
            length += 2;
            i += c >= 0xe0 ? 3 : 2;
        }
    }
    return length;
}

Decrypted decryptPhone(const std::string& cipher, const Secrets& secrets) {
    if (cipher.empty()) return {std::nullopt, Reply::fail(kCodeMissingParameter, "请输入手机号")};
    auto phone = desDecryptBase64(cipher, secrets.accountKey);
    if (!phone || !isMobileNumber(*phone)) return {std::nullopt, Reply::fail(kCodeBadPhone, "手机号格式不正确")};
    return {phone, {}};
}

Decrypted decryptPassword(const std::string& cipher, const Secrets& secrets) {
    if (cipher.empty()) return {std::nullopt, Reply::fail(kCodeMissingParameter, "请输入密码")};
    auto password = desDecryptBase64(cipher, secrets.accountKey);
    if (!password || !isAcceptablePassword(*password)) {
        return {std::nullopt, Reply::fail(kCodeBadValue, "密码需为6-16位字母或数字")};
    }
    return {password, {}};
}

std::optional<long long> parseInteger(std::string_view text) {
    long long value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12a" stops at the "a" and gives nothing, as do "+5" and a
    // number beyond long long, while "-5" passes.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace simserver
