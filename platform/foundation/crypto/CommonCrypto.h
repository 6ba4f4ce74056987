#pragma once
// Symmetric ciphers, digests and HMAC with the C calling convention the app's crypto helpers
// were written against: one-shot calls, caller-owned buffers, status codes instead of
// exceptions. OpenSSL 3 does the work; single DES comes from its legacy provider.

#include <cstddef>
#include <cstdint>

using CCCryptorStatus = std::int32_t;
enum : CCCryptorStatus {
    kCCSuccess = 0,
    kCCParamError = -4300,      // bad key length, null pointers, unknown operation or option
    kCCBufferTooSmall = -4301,  // dataOutMoved then holds the size needed
    kCCMemoryFailure = -4302,
    kCCAlignmentError = -4303,  // input not a multiple of the block size without padding
    kCCDecodeError = -4304,     // bad padding on decryption
    kCCUnimplemented = -4305,   // algorithm not available
};

using CCOperation = std::uint32_t;
enum : CCOperation { kCCEncrypt = 0, kCCDecrypt = 1 };

using CCAlgorithm = std::uint32_t;
enum : CCAlgorithm {
    kCCAlgorithmAES128 = 0,  // any AES key size; the name is historical
    kCCAlgorithmAES = 0,
    kCCAlgorithmDES = 1,
    kCCAlgorithm3DES = 2,
};

using CCOptions = std::uint32_t;
enum : CCOptions {
    kCCOptionPKCS7Padding = 0x0001,
    kCCOptionECBMode = 0x0002,  // default is CBC
};

enum : std::size_t {
    kCCKeySizeAES128 = 16,
    kCCKeySizeAES192 = 24,
    kCCKeySizeAES256 = 32,
    kCCKeySizeDES = 8,
    kCCKeySize3DES = 24,
};
enum : std::size_t {
    kCCBlockSizeAES128 = 16,
    kCCBlockSizeDES = 8,
    kCCBlockSize3DES = 8,
};

// Encrypts or decrypts dataIn in one call. iv may be null (all zero); it is ignored in ECB
// mode. The output must hold the whole result: for encryption with padding that is the input
// length rounded up to the next whole block (a full extra block when already aligned), else
// the input length. A smaller buffer gives kCCBufferTooSmall with the needed size in
// *dataOutMoved. dataIn and dataOut may overlap. dataOutMoved may be null.
CCCryptorStatus CCCrypt(CCOperation op, CCAlgorithm alg, CCOptions options, const void* key, std::size_t keyLength,
                        const void* iv, const void* dataIn, std::size_t dataInLength, void* dataOut,
                        std::size_t dataOutAvailable, std::size_t* dataOutMoved);

using CC_LONG = std::uint32_t;
inline constexpr std::size_t CC_MD5_DIGEST_LENGTH = 16;
inline constexpr std::size_t CC_SHA1_DIGEST_LENGTH = 20;
inline constexpr std::size_t CC_SHA256_DIGEST_LENGTH = 32;

// Digests of len bytes into md (which must hold the digest length); return md.
unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md);
unsigned char* CC_SHA1(const void* data, CC_LONG len, unsigned char* md);
unsigned char* CC_SHA256(const void* data, CC_LONG len, unsigned char* md);

using CCHmacAlgorithm = std::uint32_t;
enum : CCHmacAlgorithm {
    kCCHmacAlgSHA1 = 0,
    kCCHmacAlgMD5 = 1,
    kCCHmacAlgSHA256 = 2,
};

// HMAC of data under key into macOut (the digest length of the algorithm). An unknown
// algorithm writes nothing.
void CCHmac(CCHmacAlgorithm algorithm, const void* key, std::size_t keyLength, const void* data,
            std::size_t dataLength, void* macOut);

namespace platform {

// Loads the cipher library (its providers, ciphers and digests: some milliseconds, most of it
// OpenSSL's first look-up) as the warm-up CipherLibrary (runloop/WarmUp.h): on a worker, once
// per process, so that the first cipher or digest asked for on the main thread finds it ready. A call that needs the library
// before the worker is done waits for it rather than loading it again. Returns at once.
void prepareCryptoLibrary();

}  // namespace platform
