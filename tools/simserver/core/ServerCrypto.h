#pragma once
// Secrets the server makes and keeps: random tokens and ids, password hashes, and the DES
// texts in which the client sends phone numbers, passwords and its client information.

#include <optional>
#include <string>
#include <string_view>

namespace simserver {

// Hex of `bytes` random bytes from OpenSSL's generator.
std::string randomHex(std::size_t bytes);
// A session token: 128 random bits as 32 hex digits.
std::string newToken();
// A user id in the 8-4-4-4-12 hex form.
std::string newCid();
// `digits` random decimal digits.
std::string randomDigits(std::size_t digits);

std::string sha256Hex(std::string_view text);

// PBKDF2 rounds of a password hash the server makes. Enough to make each guess cost
// milliseconds; each hash records its own count, so a count can change without breaking the
// records made before. Test servers take fewer (ServerOptions::passwordRounds).
inline constexpr int kPasswordHashRounds = 60000;
// The most a stored hash may ask for: a record asking more is refused, never run.
inline constexpr int kPasswordHashMaxRounds = 10'000'000;

// "pbkdf2-sha256$ROUNDS$SALT$HASH" (salt and hash in Base64); the salt is random. `rounds` is
// held to 1 .. kPasswordHashMaxRounds.
std::string hashPassword(std::string_view password, int rounds = kPasswordHashRounds);
// hashPassword for the users a scenario seeds: a password seen before in this process, at the
// same count, gets the hash made for it then. Seeding dozens of users, and a test program
// seeding many worlds, would otherwise spend most of its start in PBKDF2.
std::string scenarioPasswordHash(std::string_view password, int rounds = kPasswordHashRounds);
// Constant-time comparison against a stored hash; false for any malformed record.
bool verifyPassword(std::string_view password, std::string_view stored);

// Base64 of DES-CBC (PKCS#7; key and IV the first 8 bytes of keyText) <-> UTF-8 text.
// Decryption gives nullopt for bad Base64, a bad cipher text or plain bytes that are no UTF-8.
std::optional<std::string> desDecryptBase64(std::string_view base64, std::string_view keyText);
std::optional<std::string> desEncryptBase64(std::string_view text, std::string_view keyText);

bool isValidUtf8(std::string_view text);
// Equal texts of any length, compared in time independent of where they differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace simserver
