#pragma once
// Byte-level helpers over CommonCrypto.h for the app's string and data crypto categories:
// digests as hex text (hexString() of NSData.h for other bytes), HMAC, and the two CBC ciphers the server protocol uses. Keys and IVs
// must have the cipher's exact sizes (fittedKey() makes one from a key text); the results
// are nullopt on any failure instead of a status code.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/crypto/CommonCrypto.h"
#include "platform/foundation/values/NSData.h"

namespace platform {

// Worker threads live as long as the process and may still hash or encrypt while it exits;
// the crypto library's own exit handler would free its state under them (a crash at exit).
// Called first thing in main: the library then stays whole until the process ends.
void keepCryptoUntilExit();

NSData md5(std::string_view bytes);
NSData md5(const NSData& bytes);
// The lower-case hex of the MD5 digest, 32 characters.
std::string md5Hex(std::string_view bytes);
std::string md5Hex(const NSData& bytes);

NSData hmacSha1(std::string_view key, std::string_view data);
NSData hmacSha1(const NSData& key, const NSData& data);

// A key of exactly `length` bytes from a key text: its first bytes, zero-filled when the
// text is shorter (what a zeroed char buffer filled with the text's C string gives).
NSData fittedKey(std::string_view keyText, std::size_t length);

// One CCCrypt call with a buffer sized for the result. An empty iv means all zero.
std::optional<NSData> cryptData(CCOperation op, CCAlgorithm alg, CCOptions options, const NSData& key,
                                const NSData& iv, const NSData& data);

// DES in CBC mode with PKCS#7 padding: an 8-byte key, an 8-byte IV or none (zero).
std::optional<NSData> desCbcEncrypt(const NSData& data, const NSData& key, const NSData& iv = {});
std::optional<NSData> desCbcDecrypt(const NSData& data, const NSData& key, const NSData& iv = {});

// AES-256 in CBC mode with PKCS#7 padding: a 32-byte key, a 16-byte IV or none (zero).
std::optional<NSData> aes256CbcEncrypt(const NSData& data, const NSData& key, const NSData& iv = {});
std::optional<NSData> aes256CbcDecrypt(const NSData& data, const NSData& key, const NSData& iv = {});

}  // namespace platform
