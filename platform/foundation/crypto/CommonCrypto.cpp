/*
 * Provides CommonCrypto's cipher, digest and HMAC calls on top of OpenSSL's EVP interface. The
 * algorithms come from one Library object, built on first use and then shared read-only. CCCrypt
 * checks its arguments and picks a cipher through chooseCipher before it creates a context, so bad
 * input is turned away before dataOut is written. The digest functions share one helper, and
 * CCHmac asks the same library context for its MAC by name. After a failed EVP step the error
 * queue is cleared, since it belongs to the thread and would show stale errors to other OpenSSL
 * users.
 */
#include "platform/foundation/crypto/CommonCrypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/foundation/logging/Log.h"
#include "platform/foundation/runloop/WarmUp.h"

namespace {

// Ciphers come from a library context of our own that carries the default and the legacy
// providers, so single DES works without changing what the rest of the process (TLS in
// libcurl) gets from the default context.
enum CipherId { AES128_CBC, AES192_CBC, AES256_CBC, AES128_ECB, AES192_ECB, AES256_ECB, DES_CBC, DES_ECB,
                DES3_CBC, DES3_ECB, CipherCount };

// Indexed by CipherId, so the order must match the enum; a name out of place would make
// chooseCipher hand out the wrong cipher.
const char* const kCipherNames[CipherCount] = {
    "AES-128-CBC", "AES-192-CBC", "AES-256-CBC", "AES-128-ECB", "AES-192-ECB",
    "AES-256-ECB", "DES-CBC",     "DES-ECB",     "DES-EDE3-CBC", "DES-EDE3-ECB",
};

// A cipher or digest that could not be fetched stays null; chooseCipher and digest test for that
// before use.
struct Library {
    OSSL_LIB_CTX* context = nullptr;
    EVP_CIPHER* ciphers[CipherCount] = {};
    EVP_MD* md5 = nullptr;
    EVP_MD* sha1 = nullptr;
    EVP_MD* sha256 = nullptr;

    Library() {
        context = OSSL_LIB_CTX_new();
        if (!context) return;
        // Providers must be loaded before the fetches, which search what this context holds. The
        // default one needs an explicit load too, because loading a provider by hand turns off
        // OpenSSL's automatic fallback to it.
        if (!OSSL_PROVIDER_load(context, "default")) platform::log::error("OpenSSL default provider did not load");
        if (!OSSL_PROVIDER_load(context, "legacy"))
            platform::log::error("OpenSSL legacy provider did not load: single DES is unavailable");
        for (int i = 0; i < CipherCount; ++i) ciphers[i] = EVP_CIPHER_fetch(context, kCipherNames[i], nullptr);
        md5 = EVP_MD_fetch(context, "MD5", nullptr);
        sha1 = EVP_MD_fetch(context, "SHA1", nullptr);
        sha256 = EVP_MD_fetch(context, "SHA256", nullptr);
        // A failed fetch leaves entries on the error queue, while the null pointer already records
        // the outcome.
        ERR_clear_error();
    }
    // Kept for the life of the process: workers may still use it while the process exits.
};

const Library& library() {
    static const Library* lib = new Library();  // thread-safe once
    return *lib;
}

struct CipherChoice {
    const EVP_CIPHER* cipher = nullptr;
    std::size_t blockSize = 0;
    CCCryptorStatus status = kCCSuccess;
};

// Two refusals are kept apart: a known algorithm with a key length it does not support gives
// kCCParamError, while an unknown algorithm, or a cipher the library could not fetch, gives
// kCCUnimplemented. AES with a 32-byte key and ecb false leads to AES256_CBC.
CipherChoice chooseCipher(CCAlgorithm alg, bool ecb, std::size_t keyLength) {
    int id = -1;
    std::size_t block = 0;
    switch (alg) {
        case kCCAlgorithmAES:
            block = kCCBlockSizeAES128;
            if (keyLength == kCCKeySizeAES128) id = ecb ? AES128_ECB : AES128_CBC;
            else if (keyLength == kCCKeySizeAES192) id = ecb ? AES192_ECB : AES192_CBC;
            else if (keyLength == kCCKeySizeAES256) id = ecb ? AES256_ECB : AES256_CBC;
            break;
        case kCCAlgorithmDES:
            block = kCCBlockSizeDES;
            if (keyLength == kCCKeySizeDES) id = ecb ? DES_ECB : DES_CBC;
            break;
        case kCCAlgorithm3DES:
            block = kCCBlockSize3DES;
            if (keyLength == kCCKeySize3DES) id = ecb ? DES3_ECB : DES3_CBC;
            break;
        default: return {nullptr, 0, kCCUnimplemented};
    }
    if (id < 0) return {nullptr, 0, kCCParamError};
    const EVP_CIPHER* cipher = library().ciphers[id];
    if (!cipher) return {nullptr, 0, kCCUnimplemented};
    return {cipher, block, kCCSuccess};
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

// Checks run in a fixed order: arguments, cipher, alignment, room in the output, then the EVP
// work. On success dataOutMoved holds the bytes written; on kCCBufferTooSmall it holds the size to
// retry with; other failures leave it at zero.
CCCryptorStatus CCCrypt(CCOperation op, CCAlgorithm alg, CCOptions options, const void* key, std::size_t keyLength,
                        const void* iv, const void* dataIn, std::size_t dataInLength, void* dataOut,
                        std::size_t dataOutAvailable, std::size_t* dataOutMoved) {
    if (dataOutMoved) *dataOutMoved = 0;
    if (op != kCCEncrypt && op != kCCDecrypt) return kCCParamError;
    if (options & ~(kCCOptionPKCS7Padding | kCCOptionECBMode)) return kCCParamError;
    if (!key || (!dataIn && dataInLength > 0)) return kCCParamError;
    if (dataInLength > static_cast<std::size_t>(INT32_MAX) - 64) return kCCParamError;  // EVP takes int lengths

    const bool padding = options & kCCOptionPKCS7Padding;
    const bool ecb = options & kCCOptionECBMode;
    CipherChoice choice = chooseCipher(alg, ecb, keyLength);
    if (choice.status != kCCSuccess) return choice.status;

    const std::size_t block = choice.blockSize;
    std::size_t needed = dataInLength;
    if (op == kCCEncrypt && padding) {
        // Padding adds between one byte and a whole block, so with 16-byte blocks 15 bytes need 16
        // and 16 bytes need 32. Otherwise the input must already be whole blocks and its length is
        // the room asked for, even though a padded decrypt ends up shorter.
        needed = (dataInLength / block + 1) * block;
    } else if (dataInLength % block != 0) {
        return kCCAlignmentError;
    }
    if (dataOutAvailable < needed || (!dataOut && needed > 0)) {
        if (dataOutMoved) *dataOutMoved = needed;
        return kCCBufferTooSmall;
    }
    if (op == kCCDecrypt && padding && dataInLength == 0) return kCCDecodeError;  // no padding block at all

    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return kCCMemoryFailure;
    unsigned char zeroIv[EVP_MAX_IV_LENGTH] = {};
    // ECB has no IV. For CBC a null iv means a block of zeros.
    const unsigned char* ivBytes = ecb ? nullptr : iv ? static_cast<const unsigned char*>(iv) : zeroIv;
    if (!EVP_CipherInit_ex2(ctx.get(), choice.cipher, static_cast<const unsigned char*>(key), ivBytes,
                            op == kCCEncrypt ? 1 : 0, nullptr)) {
        ERR_clear_error();
        return kCCParamError;
    }
    // EVP pads by default, so this must also be called to turn padding off; without it an unpadded
    // encrypt would gain an extra block. It comes after the init, which sets up the cipher it
    // applies to.
    EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0);

    // EVP works in place only when the buffers coincide exactly; copy the input when they
    // overlap in any other way.
    const auto* in = static_cast<const unsigned char*>(dataIn);
    auto* out = static_cast<unsigned char*>(dataOut);
    std::vector<unsigned char> copy;
    // Two ranges overlap when each starts before the other ends. Equal pointers meet this test
    // too, so an exact in-place call also reads from the copy.
    if (dataInLength > 0 && in < out + needed && out < in + dataInLength) {
        copy.assign(in, in + dataInLength);
        in = copy.data();
    }

    int moved = 0;
    int finalMoved = 0;
    if (dataInLength > 0 && !EVP_CipherUpdate(ctx.get(), out, &moved, in, static_cast<int>(dataInLength))) {
        ERR_clear_error();
        return kCCParamError;
    }
    // The final step writes behind what the update produced. A null out gets this far only when no
    // room is needed, and scratch then gives the call a real address.
    unsigned char* tail = out ? out + moved : nullptr;
    unsigned char scratch[EVP_MAX_BLOCK_LENGTH];
    if (!EVP_CipherFinal_ex(ctx.get(), tail ? tail : scratch, &finalMoved)) {
        ERR_clear_error();
        // A padded decrypt fails here when the last block does not unpad, as with a wrong key or
        // damaged data. A wrong key can still unpad by chance, so success does not prove the data
        // is intact.
        return op == kCCDecrypt ? kCCDecodeError : kCCParamError;
    }
    if (dataOutMoved) *dataOutMoved = static_cast<std::size_t>(moved) + static_cast<std::size_t>(finalMoved);
    return kCCSuccess;
}

namespace {

// The CC_ functions return their caller's buffer through here. It must have room for the whole
// digest: 16 bytes for MD5, 20 for SHA-1, 32 for SHA-256.
unsigned char* digest(const EVP_MD* md, const void* data, CC_LONG len, unsigned char* out) {
    static const unsigned char empty = 0;
    if (!md || !out) return out;
    if (!data) data = &empty;
    if (!EVP_Digest(data, len, out, nullptr, md, nullptr)) ERR_clear_error();
    return out;
}

}  // namespace

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md) {
    return digest(library().md5, data, len, md);
}

unsigned char* CC_SHA1(const void* data, CC_LONG len, unsigned char* md) {
    return digest(library().sha1, data, len, md);
}

unsigned char* CC_SHA256(const void* data, CC_LONG len, unsigned char* md) {
    return digest(library().sha256, data, len, md);
}

void CCHmac(CCHmacAlgorithm algorithm, const void* key, std::size_t keyLength, const void* data,
            std::size_t dataLength, void* macOut) {
    // The output size follows from the algorithm, so macOut must have room for it. An algorithm
    // outside these three returns with macOut untouched.
    const char* digestName = nullptr;
    std::size_t size = 0;
    switch (algorithm) {
        case kCCHmacAlgSHA1: digestName = "SHA1", size = CC_SHA1_DIGEST_LENGTH; break;
        case kCCHmacAlgMD5: digestName = "MD5", size = CC_MD5_DIGEST_LENGTH; break;
        case kCCHmacAlgSHA256: digestName = "SHA256", size = CC_SHA256_DIGEST_LENGTH; break;
        default: return;
    }
    if (!macOut) return;
    static const unsigned char empty = 0;
    // A null pointer counts as an empty key or message, whatever length came with it.
    if (!key) key = &empty, keyLength = 0;
    if (!data) data = &empty, dataLength = 0;
    std::size_t written = 0;
    if (!EVP_Q_mac(library().context, "HMAC", nullptr, digestName, nullptr, key, keyLength,
                   static_cast<const unsigned char*>(data), dataLength, static_cast<unsigned char*>(macOut), size,
                   &written)) {
        ERR_clear_error();
        // There is no status to return, so the buffer is zeroed on failure and the caller does not
        // read stale bytes as a MAC.
        std::memset(macOut, 0, size);
    }
}

// The lambda only forces the one-time build in library(). A cipher or digest call that comes
// earlier triggers that build itself, so this call is not a precondition for them.
void platform::prepareCryptoLibrary() { warmUp(WarmUp::CipherLibrary, [] { library(); }); }
