#pragma once
// Reading the values of account requests: phone numbers and passwords arrive DES-encrypted
// and Base64-encoded under the account key.

#include <optional>
#include <string>
#include <string_view>

#include "tools/simserver/core/Reply.h"
#include "tools/simserver/core/Secrets.h"

namespace simserver {

// An 11-digit mainland mobile number beginning 13 to 19.
bool isMobileNumber(std::string_view text);
// 6 to 16 ASCII letters and digits.
bool isAcceptablePassword(std::string_view text);
// "138****0000": numbers in logs.
std::string maskedPhone(std::string_view phone);
// Length in GB 18030 bytes: ASCII 1, everything else 2 (4 beyond the BMP).
std::size_t gbLength(std::string_view utf8);
// Length in UTF-16 units, as the client counts characters (2 beyond the BMP).
std::size_t utf16Length(std::string_view utf8);

struct Decrypted {
    std::optional<std::string> value;
    Reply refusal;  // when there is no value
};

// The phone number in "field", decrypted and checked.
Decrypted decryptPhone(const std::string& cipher, const Secrets& secrets);
// The password in "field", decrypted and checked.
Decrypted decryptPassword(const std::string& cipher, const Secrets& secrets);

// A whole decimal number, or nullopt.
std::optional<long long> parseInteger(std::string_view text);

}  // namespace simserver
