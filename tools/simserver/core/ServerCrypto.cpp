/*
 * Makes the server's random ids, password hashes and DES texts, and checks what comes back.
 * OpenSSL supplies the random bytes, hashing and comparison, while the platform helpers do hex,
 * base64 and DES. hashPassword and verifyPassword share one text format and one range of rounds,
 * and the two DES functions share one key rule, so each pair has to change together. Malformed
 * input gives false or an empty optional; failing randomness throws.
 */
#include "tools/simserver/core/ServerCrypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/text/Base64.h"
#include "platform/foundation/values/NSData.h"

namespace simserver {

namespace {

constexpr std::size_t kServerCryptoSaltBytes = 16;
constexpr std::size_t kServerCryptoHashBytes = 32;

std::vector<unsigned char> randomBytes(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    if (count && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
        // Without randomness no token or salt is safe to hand out.
        throw std::runtime_error("no random bytes from OpenSSL");
    }
    return bytes;
}

std::vector<unsigned char> pbkdf2(std::string_view password, const std::vector<unsigned char>& salt, int iterations) {
    std::vector<unsigned char> out(kServerCryptoHashBytes);
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                      iterations, EVP_sha256(), static_cast<int>(out.size()), out.data());
    return out;
}

// Reads exactly 8 bytes whatever the length of the text, so callers must refuse shorter keys
// first; bytes after the eighth have no effect.
NSData desKey(std::string_view keyText) { return NSData(keyText.data(), 8); }

}  // namespace

std::string randomHex(std::size_t bytes) {
    auto data = randomBytes(bytes);
    return platform::hexString(NSData(data.data(), data.size()));
}

std::string newToken() { return randomHex(16); }

std::string newCid() {
    auto b = randomBytes(16);
    // Sets the version 4 and variant bits of a random UUID: 0xff in byte 6 becomes 0x4f, and 0xff
    // in byte 8 becomes 0xbf. The other 122 bits stay random.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    const std::string hex = platform::hexString(NSData(b.data(), b.size()));
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

std::string randomDigits(std::size_t digits) {
    std::string out;
    while (out.size() < digits) {
        // Bytes 250 to 255 are dropped, since they would favour 0 to 5; the other 250 values give
        // each digit 25 times. Drops can leave the text short, so the outer loop draws another
        // batch.
        for (unsigned char c : randomBytes(digits)) {
            if (c < 250 && out.size() < digits) out += static_cast<char>('0' + c % 10);  // no modulo bias
        }
    }
    return out;
}

std::string sha256Hex(std::string_view text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return platform::hexString(NSData(digest, sizeof digest));
}

std::string hashPassword(std::string_view password, int rounds) {
    // Keeps to the range verifyPassword accepts, otherwise a stored hash could never match. The
    // clamped count is the one written into the text.
    rounds = std::clamp(rounds, 1, kPasswordHashMaxRounds);
    auto salt = randomBytes(kServerCryptoSaltBytes);
    auto hash = pbkdf2(password, salt, rounds);
    return "pbkdf2-sha256$" + std::to_string(rounds) + "$" +
           platform::base64Encode(NSData(salt.data(), salt.size())) + "$" +
           platform::base64Encode(NSData(hash.data(), hash.size()));
}

std::string scenarioPasswordHash(std::string_view password, int rounds) {
    static std::mutex lock;
    static std::map<std::pair<std::string, int>, std::string> made;
    // Held while hashing, so two callers cannot both make the same entry. Salts are random, so
    // only this map makes a repeated password and round count give the same text again.
    std::lock_guard guard(lock);
    auto key = std::make_pair(std::string(password), rounds);
    auto it = made.find(key);
    if (it == made.end()) it = made.emplace(key, hashPassword(password, rounds)).first;
    return it->second;
}

bool verifyPassword(std::string_view password, std::string_view stored) {
    constexpr std::string_view prefix = "pbkdf2-sha256$";
    if (stored.substr(0, prefix.size()) != prefix) return false;
    std::string_view rest = stored.substr(prefix.size());
    // Base64 has no '$', so the separators are unambiguous: in "1000$SALT$HASH" d1 is 4 and d2 is
    // 9.
    const auto d1 = rest.find('$');
    if (d1 == std::string_view::npos) return false;
    const auto d2 = rest.find('$', d1 + 1);
    if (d2 == std::string_view::npos) return false;
    // Text without a leading number gives 0, which the range check below refuses.
    const int iterations = std::atoi(std::string(rest.substr(0, d1)).c_str());
    auto salt = platform::base64Decode(rest.substr(d1 + 1, d2 - d1 - 1));
    auto hash = platform::base64Decode(rest.substr(d2 + 1));
    if (iterations < 1 || iterations > kPasswordHashMaxRounds || !salt || !hash || hash->empty()) return false;
    std::vector<unsigned char> saltBytes(salt->bytes(), salt->bytes() + salt->length());
    auto computed = pbkdf2(password, saltBytes, iterations);
    // The lengths must agree before the comparison, which reads computed.size() bytes from both
    // sides.
    return computed.size() == hash->length() && CRYPTO_memcmp(computed.data(), hash->bytes(), computed.size()) == 0;
}

std::optional<std::string> desDecryptBase64(std::string_view base64, std::string_view keyText) {
    if (keyText.size() < 8) return std::nullopt;
    auto cipher = platform::base64Decode(base64);
    if (!cipher || cipher->empty()) return std::nullopt;
    const NSData key = desKey(keyText);
    auto plain = platform::desCbcDecrypt(*cipher, key, key);
    if (!plain) return std::nullopt;
    std::string text = plain->string();
    // A wrong key can still yield bytes, so anything that is not UTF-8 is refused. Passing this
    // does not prove the key was right.
    if (!isValidUtf8(text)) return std::nullopt;
    return text;
}

std::optional<std::string> desEncryptBase64(std::string_view text, std::string_view keyText) {
    if (keyText.size() < 8) return std::nullopt;
    const NSData key = desKey(keyText);
    auto cipher = platform::desCbcEncrypt(NSData::fromString(text), key, key);
    if (!cipher) return std::nullopt;
    return platform::base64Encode(*cipher);
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            extra = 1;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra and must lie inside the text; a lone 0xc3
        // at the end fails here.
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xc0) != 0x80) return false;
            // Each continuation byte adds six bits: c3 a9 starts with cp 0x03 and ends with 0xe9.
            cp = (cp << 6) | (d & 0x3f);
        }
        // Overlong forms, surrogates and values past Unicode have no text.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10ffff ||
            (cp >= 0xd800 && cp <= 0xdfff)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    // Unequal lengths return early, so only the contents are compared in constant time.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace simserver
