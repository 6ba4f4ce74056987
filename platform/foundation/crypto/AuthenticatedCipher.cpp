/*
 * Seals and opens data with AES-256-GCM through OpenSSL's EVP calls. Both functions follow the
 * same order: check sizes, choose the cipher, set the IV length, give key and IV, feed the
 * associated data, then the text, and finish. Sealing fetches the tag after the final step and
 * appends it; opening splits the tag off the end and hands it over before the final step. A failed
 * step returns nullopt, and the context is freed on each way out.
 */
#include "platform/foundation/crypto/AuthenticatedCipher.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace platform {

namespace {

struct GcmContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using GcmContext = std::unique_ptr<EVP_CIPHER_CTX, GcmContextFree>;

// EVP takes int lengths, so both sizes are bounded before the casts below. The data limit also
// leaves room for the tag, which keeps cipher text plus tag within an int.
bool gcmSizesFit(const NSData& key, const NSData& iv, std::size_t dataLength, const NSData& aad) {
    return key.length() == kAesGcmKeyLength && iv.length() == kAesGcmIvLength &&
           dataLength <= static_cast<std::size_t>(INT_MAX) - kAesGcmTagLength &&
           aad.length() <= static_cast<std::size_t>(INT_MAX);
}

}  // namespace

std::optional<NSData> aes256GcmSeal(const NSData& plain, const NSData& key, const NSData& iv, const NSData& aad) {
    if (!gcmSizesFit(key, iv, plain.length(), aad)) return std::nullopt;
    GcmContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    // The init is split in two because the IV length has to be set after the cipher is chosen and
    // before the IV itself is given.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kAesGcmIvLength), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes(), iv.bytes()) != 1) {
        return std::nullopt;
    }
    int moved = 0;
    // A null output marks these bytes as associated data: they count towards the tag but are not
    // encrypted. They must go in before the text.
    if (!aad.empty() && EVP_EncryptUpdate(ctx.get(), nullptr, &moved, aad.bytes(), static_cast<int>(aad.length())) != 1) {
        return std::nullopt;
    }
    // GCM does not pad, so 5 bytes of text give 5 of cipher text and 16 of tag, 21 in all. Empty
    // text gives the tag alone.
    NSData out{std::vector<std::uint8_t>(plain.length() + kAesGcmTagLength)};
    int written = 0;
    if (!plain.empty()) {
        if (EVP_EncryptUpdate(ctx.get(), out.mutableBytes(), &moved, plain.bytes(), static_cast<int>(plain.length())) != 1) {
            return std::nullopt;
        }
        written = moved;
    }
    if (EVP_EncryptFinal_ex(ctx.get(), out.mutableBytes() + written, &moved) != 1) return std::nullopt;
    written += moved;
    // The tag exists only after the final step; it is written straight behind the cipher text.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kAesGcmTagLength),
                            out.mutableBytes() + written) != 1) {
        return std::nullopt;
    }
    out.vector().resize(static_cast<std::size_t>(written) + kAesGcmTagLength);
    return out;
}

std::optional<NSData> aes256GcmOpen(const NSData& sealed, const NSData& key, const NSData& iv, const NSData& aad) {
    // Checked before the subtraction, which would wrap round for shorter input. Exactly 16 bytes
    // is valid: an empty text whose tag is still verified.
    if (sealed.length() < kAesGcmTagLength) return std::nullopt;
    const std::size_t cipherLength = sealed.length() - kAesGcmTagLength;
    if (!gcmSizesFit(key, iv, cipherLength, aad)) return std::nullopt;
    GcmContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kAesGcmIvLength), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes(), iv.bytes()) != 1) {
        return std::nullopt;
    }
    int moved = 0;
    if (!aad.empty() && EVP_DecryptUpdate(ctx.get(), nullptr, &moved, aad.bytes(), static_cast<int>(aad.length())) != 1) {
        return std::nullopt;
    }
    NSData out{std::vector<std::uint8_t>(cipherLength)};
    int written = 0;
    if (cipherLength > 0) {
        if (EVP_DecryptUpdate(ctx.get(), out.mutableBytes(), &moved, sealed.bytes(), static_cast<int>(cipherLength)) != 1) {
            return std::nullopt;
        }
        written = moved;
    }
    // The tag is given before the final step, which fails when it does not match.
    std::vector<std::uint8_t> tag(sealed.bytes() + cipherLength, sealed.bytes() + sealed.length());
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kAesGcmTagLength), tag.data()) != 1) {
        return std::nullopt;
    }
    // Until this succeeds the bytes in out are unverified; on a mismatch they are dropped with out
    // and the caller gets nullopt.
    if (EVP_DecryptFinal_ex(ctx.get(), out.mutableBytes() + written, &moved) != 1) return std::nullopt;
    out.vector().resize(static_cast<std::size_t>(written + moved));
    return out;
}

}  // namespace platform
