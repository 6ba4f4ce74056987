/*
 * Gives digest, HMAC and cipher helpers that size their own output buffers around the C calls of
 * CommonCrypto.h. The NSData overloads of md5() and hmacSha1() view their bytes as a string_view
 * and forward. The four DES and AES-256 functions go through cbc(), which checks key and IV
 * lengths, and then cryptData(), which runs CCCrypt twice, first for the size and then for the
 * data. keepCryptoUntilExit() has to come before any of them.
 */
#include "platform/foundation/crypto/Crypto.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <climits>

namespace platform {

void keepCryptoUntilExit() {
    // Only the first initialisation decides whether an exit handler is registered.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

NSData md5(std::string_view bytes) {
    NSData out{std::vector<std::uint8_t>(CC_MD5_DIGEST_LENGTH)};
    // CC_LONG is 32 bits; nothing the app digests comes near 4 GiB.
    CC_MD5(bytes.data(), static_cast<CC_LONG>(std::min<std::size_t>(bytes.size(), UINT32_MAX)), out.mutableBytes());
    return out;
}

NSData md5(const NSData& bytes) {
    return md5(std::string_view(reinterpret_cast<const char*>(bytes.bytes()), bytes.length()));
}

std::string md5Hex(std::string_view bytes) {
    return hexString(md5(bytes));
}

std::string md5Hex(const NSData& bytes) {
    return hexString(md5(bytes));
}

NSData hmacSha1(std::string_view key, std::string_view data) {
    NSData out{std::vector<std::uint8_t>(CC_SHA1_DIGEST_LENGTH)};
    CCHmac(kCCHmacAlgSHA1, key.data(), key.size(), data.data(), data.size(), out.mutableBytes());
    return out;
}

NSData hmacSha1(const NSData& key, const NSData& data) {
    return hmacSha1(std::string_view(reinterpret_cast<const char*>(key.bytes()), key.length()),
                    std::string_view(reinterpret_cast<const char*>(data.bytes()), data.length()));
}

NSData fittedKey(std::string_view keyText, std::size_t length) {
    std::vector<std::uint8_t> key(length, 0);
    // The smaller length bounds both sides: 3 characters for 8 bytes leave 5 zeros, and 10
    // characters lose their last 2.
    std::copy_n(keyText.begin(), std::min(length, keyText.size()), key.begin());
    return NSData(std::move(key));
}

std::optional<NSData> cryptData(CCOperation op, CCAlgorithm alg, CCOptions options, const NSData& key,
                                const NSData& iv, const NSData& data) {
    std::size_t needed = 0;
    // No buffer and no room make this a size query: 9 bytes under padded DES set needed to 16.
    CCCryptorStatus status = CCCrypt(op, alg, options, key.bytes(), key.length(), iv.empty() ? nullptr : iv.bytes(),
                                     data.bytes(), data.length(), nullptr, 0, &needed);
    // Success is accepted too, since an empty result fits in no room; an error such as a bad key
    // length ends here.
    if (status != kCCBufferTooSmall && status != kCCSuccess) return std::nullopt;
    NSData out{std::vector<std::uint8_t>(needed)};
    std::size_t moved = 0;
    status = CCCrypt(op, alg, options, key.bytes(), key.length(), iv.empty() ? nullptr : iv.bytes(), data.bytes(),
                     data.length(), out.mutableBytes(), out.length(), &moved);
    if (status != kCCSuccess) return std::nullopt;
    // Removing padding leaves less than the buffer holds: 16 bytes of DES ciphertext may carry 9
    // of text, so the tail is cut.
    out.vector().resize(moved);
    return out;
}

namespace {

std::optional<NSData> cbc(CCOperation op, CCAlgorithm alg, std::size_t keySize, std::size_t blockSize,
                          const NSData& data, const NSData& key, const NSData& iv) {
    // CCCrypt takes shorter AES keys as well, so a 16-byte key would otherwise run AES-128 here.
    if (key.length() != keySize) return std::nullopt;
    // CCCrypt is given no IV length, so it could not notice a short one and would read past its
    // end.
    if (!iv.empty() && iv.length() != blockSize) return std::nullopt;
    return cryptData(op, alg, kCCOptionPKCS7Padding, key, iv, data);
}

}  // namespace

std::optional<NSData> desCbcEncrypt(const NSData& data, const NSData& key, const NSData& iv) {
    return cbc(kCCEncrypt, kCCAlgorithmDES, kCCKeySizeDES, kCCBlockSizeDES, data, key, iv);
}

std::optional<NSData> desCbcDecrypt(const NSData& data, const NSData& key, const NSData& iv) {
    return cbc(kCCDecrypt, kCCAlgorithmDES, kCCKeySizeDES, kCCBlockSizeDES, data, key, iv);
}

std::optional<NSData> aes256CbcEncrypt(const NSData& data, const NSData& key, const NSData& iv) {
    return cbc(kCCEncrypt, kCCAlgorithmAES, kCCKeySizeAES256, kCCBlockSizeAES128, data, key, iv);
}

std::optional<NSData> aes256CbcDecrypt(const NSData& data, const NSData& key, const NSData& iv) {
    return cbc(kCCDecrypt, kCCAlgorithmAES, kCCKeySizeAES256, kCCBlockSizeAES128, data, key, iv);
}

}  // namespace platform
