/*
 * Checks the digest, HMAC and cipher helpers, and the C calls beneath them, against published
 * answers and against each other. The digest tests feed the same input to the helper and to the C
 * function, so a fault in one layer shows apart from the other. The cipher tests first pin
 * unpadded results, then build on them for padding, IV handling, overlapping buffers and refused
 * sizes. Status codes are tested on CCCrypt itself, because the helpers reduce them to nullopt.
 * The last test runs ciphers and digests from several threads at once.
 */
#include "platform/foundation/crypto/Crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/crypto/CommonCrypto.h"

namespace {

NSData hex(std::string_view text) {
    return platform::dataWithHexString(text).value();
}

NSData repeated(std::uint8_t byte, std::size_t count) {
    return NSData(std::vector<std::uint8_t>(count, byte));
}

// Makes test data in which neighbouring bytes differ, so a shifted or dropped byte shows: 3, 10,
// 17 and so on. The cast wraps at 256, so index 36 gives 255 and index 37 gives 6.
NSData counting(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return NSData(std::move(bytes));
}

// RFC 1321, appendix A.5.
TEST(CryptoDigest, Md5MatchesRfc1321Suite) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(platform::md5Hex(input), expected);
        EXPECT_EQ(platform::md5Hex(NSData::fromString(input)), expected);
        unsigned char raw[CC_MD5_DIGEST_LENGTH];
        // CC_MD5 returns the buffer it was given, so this compares pointers; the digest itself is
        // checked on the next line.
        EXPECT_EQ(CC_MD5(input, static_cast<CC_LONG>(std::string_view(input).size()), raw), raw);
        EXPECT_EQ(platform::hexString(NSData(raw, sizeof raw)), expected);
    }
    // The second argument asks for upper-case digits; the calls above rely on lower case being the
    // default.
    EXPECT_EQ(platform::hexString(platform::md5("abc"), true), "900150983CD24FB0D6963F7D28E17F72");
}

// RFC 2202, section 3.
TEST(CryptoDigest, HmacSha1MatchesRfc2202Suite) {
    // These two texts go with 80-byte keys, longer than SHA-1's 64-byte block, so HMAC has to hash
    // the key first. The first text is 54 bytes and the second 73, which also takes the data past
    // one block.
    const std::string bigKeyText1 = "Test Using Larger Than Block-Size Key - Hash Key First";
    const std::string bigKeyText2 = "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data";
    struct Case {
        NSData key;
        NSData data;
        const char* digest;
    };
    const Case cases[] = {
        {repeated(0x0b, 20), NSData::fromString("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
        {NSData::fromString("Jefe"), NSData::fromString("what do ya want for nothing?"),
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {repeated(0xaa, 20), repeated(0xdd, 50), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), repeated(0xcd, 50),
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {repeated(0x0c, 20), NSData::fromString("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {repeated(0xaa, 80), NSData::fromString(bigKeyText1), "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {repeated(0xaa, 80), NSData::fromString(bigKeyText2), "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digest);
        EXPECT_EQ(platform::hexString(platform::hmacSha1(c.key, c.data)), c.digest);
        // The direct call must give the same 20 bytes as the helper; CCHmac takes no output size,
        // so the buffer has to be a full digest long.
        unsigned char raw[CC_SHA1_DIGEST_LENGTH] = {};
        CCHmac(kCCHmacAlgSHA1, c.key.bytes(), c.key.length(), c.data.bytes(), c.data.length(), raw);
        EXPECT_EQ(platform::hexString(NSData(raw, sizeof raw)), c.digest);
    }
}

// Published single-block and multi-block answers: FIPS 81 (DES, CBC and ECB), the textbook DES
// example, and NIST SP 800-38A F.1.1 / F.2.5 (AES).
TEST(CryptoCipher, KnownAnswersWithoutPadding) {
    // One published answer, with key, IV, plaintext and ciphertext as hex text. Options of 0 mean
    // CBC without padding, so plaintext and ciphertext have the same length. The ECB cases carry
    // no IV.
    struct Case {
        const char* name;
        CCAlgorithm alg;
        CCOptions options;
        const char* key;
        const char* iv;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"DES-CBC FIPS 81", kCCAlgorithmDES, 0, "0123456789abcdef", "1234567890abcdef",
         "4e6f77206973207468652074696d6520666f7220616c6c20",
         "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6"},
        {"DES-ECB FIPS 81", kCCAlgorithmDES, kCCOptionECBMode, "0123456789abcdef", "", "4e6f772069732074",
         "3fa40e8a984d4815"},
        {"DES-ECB textbook", kCCAlgorithmDES, kCCOptionECBMode, "133457799bbcdff1", "", "0123456789abcdef",
         "85e813540f0ab405"},
        {"AES-128-ECB SP800-38A F.1.1", kCCAlgorithmAES, kCCOptionECBMode, "2b7e151628aed2a6abf7158809cf4f3c", "",
         "6bc1bee22e409f96e93d7e117393172a", "3ad77bb40d7a3660a89ecaf32466ef97"},
        {"AES-256-CBC SP800-38A F.2.5", kCCAlgorithmAES, 0,
         "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", "000102030405060708090a0b0c0d0e0f",
         "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
         "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto encrypted = platform::cryptData(kCCEncrypt, c.alg, c.options, hex(c.key), hex(c.iv), hex(c.plain));
        ASSERT_TRUE(encrypted);
        EXPECT_EQ(platform::hexString(*encrypted), c.cipher);
        // Decryption starts from the published ciphertext, not from the result above, so matching
        // mistakes in the two directions cannot cancel out.
        auto decrypted = platform::cryptData(kCCDecrypt, c.alg, c.options, hex(c.key), hex(c.iv), hex(c.cipher));
        ASSERT_TRUE(decrypted);
        EXPECT_EQ(platform::hexString(*decrypted), c.plain);
    }
}

// With PKCS#7 the answer is the unpadded one followed by one more block; the helpers match it.
TEST(CryptoCipher, PaddedHelpersExtendTheKnownAnswers) {
    auto des = platform::desCbcEncrypt(hex("4e6f77206973207468652074696d6520666f7220616c6c20"),
                                       hex("0123456789abcdef"), hex("1234567890abcdef"));
    ASSERT_TRUE(des);
    // The 24 input bytes are three whole DES blocks, so the padding adds a full fourth: 24 + 8 =
    // 32.
    ASSERT_EQ(des->length(), 32u);
    // In CBC a ciphertext block depends on its own and earlier plaintext, never on what follows.
    // The first 24 bytes, 48 hex digits, therefore equal the unpadded answer.
    EXPECT_EQ(platform::hexString(*des).substr(0, 48), "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6");

    auto aes = platform::aes256CbcEncrypt(hex("6bc1bee22e409f96e93d7e117393172a"),
                                          hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"),
                                          hex("000102030405060708090a0b0c0d0e0f"));
    ASSERT_TRUE(aes);
    // One full AES block of 16 bytes gains a whole block of padding, and its 32 hex digits are
    // compared below.
    ASSERT_EQ(aes->length(), 32u);
    EXPECT_EQ(platform::hexString(*aes).substr(0, 32), "f58c4c04d6e5f1ba779eabfb5f7bfbd6");
}

// Encrypts lengths around a block edge, looks at the raw padding, then lets the padded decryption
// remove it. Both block sizes are covered, as the pad length depends on them.
TEST(CryptoCipher, PaddingAtBlockBoundaries) {
    struct Algorithm {
        const char* name;
        CCAlgorithm alg;
        std::size_t block;
        NSData key;
    };
    const Algorithm algorithms[] = {
        {"DES", kCCAlgorithmDES, 8, platform::fittedKey("k3l0", 8)},
        {"AES-256", kCCAlgorithmAES, 16, platform::fittedKey("an aes key that is long enough!!", 32)},
    };
    for (const auto& a : algorithms) {
        // Empty input, then one below, at and one above the DES block, and 1025, which is one byte
        // past a multiple of both block sizes (128 * 8 and 64 * 16).
        for (std::size_t length : {0u, 7u, 8u, 9u, 1025u}) {
            SCOPED_TRACE(std::string(a.name) + " length " + std::to_string(length));
            NSData plain = counting(length);
            auto encrypted = platform::cryptData(kCCEncrypt, a.alg, kCCOptionPKCS7Padding, a.key, {}, plain);
            ASSERT_TRUE(encrypted);
            // The division rounds down and the added 1 is the block that holds padding. With
            // 8-byte blocks, length 7 gives 8 and length 8 gives 16; with 16-byte blocks, 1025
            // gives 65 * 16 = 1040.
            std::size_t expected = (length / a.block + 1) * a.block;
            ASSERT_EQ(encrypted->length(), expected);

            // The pad bytes all hold the pad length.
            auto raw = platform::cryptData(kCCDecrypt, a.alg, 0, a.key, {}, *encrypted);
            ASSERT_TRUE(raw);
            // Decrypting without the padding option kept the pad bytes in raw. For 1025 bytes
            // under AES that is 1040 - 1025 = 15 bytes, each holding 15.
            std::size_t pad = expected - length;
            for (std::size_t i = length; i < expected; ++i) EXPECT_EQ(raw->bytes()[i], pad);

            auto decrypted = platform::cryptData(kCCDecrypt, a.alg, kCCOptionPKCS7Padding, a.key, {}, *encrypted);
            ASSERT_TRUE(decrypted);
            EXPECT_EQ(*decrypted, plain);
        }
    }
}

TEST(CryptoCipher, ZeroIvIsTheSameAsNoIv) {
    NSData key = platform::fittedKey("12345678", 8);
    NSData plain = NSData::fromString("13800138000");
    // The two calls reach CCCrypt by different routes: a missing IV is passed as null, the eight
    // zero bytes as a real pointer.
    EXPECT_EQ(platform::desCbcEncrypt(plain, key), platform::desCbcEncrypt(plain, key, NSData(std::vector<std::uint8_t>(8))));
    // A key used as its own IV (the app's string form) differs from the zero-IV form.
    EXPECT_NE(platform::desCbcEncrypt(plain, key, key), platform::desCbcEncrypt(plain, key));
}

// Calls CCCrypt directly to pin which status each bad argument gives. Each refused call departs
// from a valid one in a single respect where it can, so the status points at that argument.
TEST(CryptoCipher, StatusCodesAndOutputSizing) {
    const NSData desKey = platform::fittedKey("key", 8);
    unsigned char out[64] = {};
    // Starts at a value no call here would report, so a count left unwritten shows up.
    std::size_t moved = 12345;
    const unsigned char nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

    // Too small: fails and reports what it needs.
    EXPECT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmDES, kCCOptionPKCS7Padding, desKey.bytes(), 8, nullptr, nine, 9, out, 15,
                      &moved),
              kCCBufferTooSmall);
    // Nine bytes pad to two DES blocks, so 15 bytes of room are one short.
    EXPECT_EQ(moved, 16u);
    // A size query with no buffer at all.
    EXPECT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, platform::fittedKey("", 32).bytes(), 32,
                      nullptr, nine, 9, nullptr, 0, &moved),
              kCCBufferTooSmall);
    // Nine bytes fit in one padded AES block, hence 16 again.
    EXPECT_EQ(moved, 16u);
    // Exactly enough works, and a null moved pointer is fine.
    EXPECT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmDES, kCCOptionPKCS7Padding, desKey.bytes(), 8, nullptr, nine, 9, out, 16,
                      nullptr),
              kCCSuccess);

    // Without padding the input must be whole blocks.
    EXPECT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmDES, 0, desKey.bytes(), 8, nullptr, nine, 9, out, sizeof out, &moved),
              kCCAlignmentError);
    // The padding option does not excuse this: padded ciphertext is itself whole blocks, so 9
    // bytes cannot be decrypted.
    EXPECT_EQ(CCCrypt(kCCDecrypt, kCCAlgorithmDES, kCCOptionPKCS7Padding, desKey.bytes(), 8, nullptr, nine, 9, out,
                      sizeof out, &moved),
              kCCAlignmentError);

    // Key sizes, unknown options and algorithms, null pointers.
    EXPECT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmDES, kCCOptionPKCS7Padding, desKey.bytes(), 7, nullptr, nine, 9, out,
                      sizeof out, &moved),
              kCCParamError);
    // Eight bytes is a proper DES key length but matches none of the AES sizes of 16, 24 and 32.
    EXPECT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, desKey.bytes(), 8, nullptr, nine, 9, out,
                      sizeof out, &moved),
              kCCParamError);
    // From here on the input is 8 bytes, a whole DES block, so the alignment check cannot be what
    // refuses the call.
    EXPECT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmDES, 0x100, desKey.bytes(), 8, nullptr, nine, 8, out, sizeof out, &moved),
              kCCParamError);
    EXPECT_EQ(CCCrypt(7, kCCAlgorithmDES, 0, desKey.bytes(), 8, nullptr, nine, 8, out, sizeof out, &moved),
              kCCParamError);
    // An unknown algorithm has a status of its own, unlike an unknown operation or option.
    EXPECT_EQ(CCCrypt(kCCEncrypt, 99, 0, desKey.bytes(), 8, nullptr, nine, 8, out, sizeof out, &moved),
              kCCUnimplemented);
    EXPECT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmDES, 0, nullptr, 8, nullptr, nine, 8, out, sizeof out, &moved),
              kCCParamError);
    // Null input is refused because the length is 8; null with length 0 gets past this check, as
    // the bad padding test shows.
    EXPECT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmDES, 0, desKey.bytes(), 8, nullptr, nullptr, 8, out, sizeof out, &moved),
              kCCParamError);
    // The size query left 16 here, and the calls that could write it since then were all refused,
    // so a refusal clears the count instead of leaving an old one.
    EXPECT_EQ(moved, 0u);
}

TEST(CryptoCipher, BadPaddingIsADecodeError) {
    const NSData key = platform::fittedKey("pad-test", 8);
    // A block whose plaintext ends in 0x00 can never carry valid PKCS#7 padding.
    auto block = platform::cryptData(kCCEncrypt, kCCAlgorithmDES, 0, key, {}, NSData(std::vector<std::uint8_t>(8, 0)));
    ASSERT_TRUE(block);
    unsigned char out[16];
    std::size_t moved = 0;
    // The room of 16 bytes exceeds the 8 of input, so the padding is what fails and not the buffer
    // size.
    EXPECT_EQ(CCCrypt(kCCDecrypt, kCCAlgorithmDES, kCCOptionPKCS7Padding, key.bytes(), 8, nullptr, block->bytes(), 8,
                      out, sizeof out, &moved),
              kCCDecodeError);
    // Padded encryption of even an empty text gives one block, so empty ciphertext has no padding
    // to check and is a decode error, not an empty success.
    EXPECT_EQ(CCCrypt(kCCDecrypt, kCCAlgorithmDES, kCCOptionPKCS7Padding, key.bytes(), 8, nullptr, nullptr, 0, out,
                      sizeof out, &moved),
              kCCDecodeError);
    // Callers of the helper see the same failure as nullopt.
    EXPECT_FALSE(platform::desCbcDecrypt(*block, key));
}

// Compares overlapping calls with a result made in separate buffers, first with input and output
// at the same address, then with the output starting 3 bytes before the input.
TEST(CryptoCipher, WorksInPlace) {
    const NSData key = platform::fittedKey("in place", 8);
    NSData plain = counting(21);
    auto expected = platform::desCbcEncrypt(plain, key);
    ASSERT_TRUE(expected);

    std::vector<std::uint8_t> buffer(plain.vector());
    // The 21 bytes grow to 24 when padded, so the shared buffer needs that room before the call.
    buffer.resize(24);
    std::size_t moved = 0;
    ASSERT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmDES, kCCOptionPKCS7Padding, key.bytes(), 8, nullptr, buffer.data(), 21,
                      buffer.data(), buffer.size(), &moved),
              kCCSuccess);
    EXPECT_EQ(NSData(buffer), *expected);
    // Overlapping but shifted buffers too.
    std::vector<std::uint8_t> shifted(40, 0);
    // The text lies at positions 3 to 23 and the output goes to 0 to 23, so the first output block
    // lands on the first five text bytes.
    std::copy(plain.vector().begin(), plain.vector().end(), shifted.begin() + 3);
    ASSERT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmDES, kCCOptionPKCS7Padding, key.bytes(), 8, nullptr, shifted.data() + 3,
                      21, shifted.data(), 24, &moved),
              kCCSuccess);
    EXPECT_EQ(NSData(shifted.data(), 24), *expected);
}

// Sizes are checked by the helpers before CCCrypt runs, except for the ciphertext length, which
// CCCrypt judges.
TEST(CryptoCipher, HelpersRefuseWrongKeyAndIvSizes) {
    NSData plain = NSData::fromString("x");
    EXPECT_FALSE(platform::desCbcEncrypt(plain, platform::fittedKey("k", 7)));
    EXPECT_FALSE(platform::desCbcEncrypt(plain, platform::fittedKey("k", 8), platform::fittedKey("iv", 4)));
    // Sixteen bytes is a valid AES key for CCCrypt, but the AES-256 helper must not fall back to
    // the shorter cipher.
    EXPECT_FALSE(platform::aes256CbcEncrypt(plain, platform::fittedKey("k", 16)));
    // The key has the right size here; the 20 bytes of input are what is refused, as they are not
    // whole blocks.
    EXPECT_FALSE(platform::aes256CbcDecrypt(NSData::fromString("not a multiple of 16"), platform::fittedKey("k", 32)));
    // The same kind of call with matching sizes succeeds, which ties the refusals above to the
    // sizes.
    EXPECT_TRUE(platform::aes256CbcEncrypt(plain, platform::fittedKey("k", 32), platform::fittedKey("iv", 16)));
}

TEST(CryptoCipher, FittedKeyCutsOrZeroFills) {
    EXPECT_EQ(platform::hexString(platform::fittedKey("abc", 8)), "6162630000000000");
    EXPECT_EQ(platform::hexString(platform::fittedKey("0123456789", 8)), "3031323334353637");
    // An empty text still gives a key of full length, made of zeros.
    EXPECT_EQ(platform::fittedKey("", 32).length(), 32u);
}

// Ciphers and digests are shared by every thread; each call has its own context.
TEST(CryptoCipher, ConcurrentUseAgrees) {
    const NSData key = platform::fittedKey("threads!", 8);
    const NSData plain = counting(100);
    auto expected = platform::desCbcEncrypt(plain, key);
    ASSERT_TRUE(expected);
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed; the totals are read after the
    // joins.
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The index is copied because the loop changes it. The rest is captured by reference, so
        // these locals must outlive the threads, which the joins below ensure.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                auto des = platform::desCbcEncrypt(plain, key);
                // A failed call counts as a mismatch and is tested first, since an empty optional
                // must not be dereferenced.
                if (!des || *des != *expected) ++mismatches[t];
                if (platform::md5Hex("abc") != "900150983cd24fb0d6963f7d28e17f72") ++mismatches[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace
