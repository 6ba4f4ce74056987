// Random bytes for keys and IVs, and the authenticated cipher the stored records use.

#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/crypto/AuthenticatedCipher.h"
#include "platform/foundation/crypto/SecureRandom.h"

namespace {

// When the parse gives no value the result is empty data, so a mistyped vector shows up later, as
// a failed check in the test that uses it.
NSData gcmTestHex(const char* text) { return platform::dataWithHexString(text).value_or(NSData()); }

TEST(SecureRandom, GivesFreshBytesOfTheLengthAsked) {
    std::set<std::string> seen;
    for (std::size_t length : {1u, 12u, 32u, 1000u}) {
        auto bytes = platform::secureRandomBytes(length);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->length(), length);
        seen.insert(platform::hexString(*bytes));
    }
    auto a = platform::secureRandomBytes(32);
    auto b = platform::secureRandomBytes(32);
    ASSERT_TRUE(a && b);
    // Two independent 32-byte draws agree with a chance of 1 in 2^256, so equality means the
    // generator repeats itself.
    EXPECT_NE(*a, *b);
    EXPECT_EQ(platform::secureRandomBytes(0), NSData());
}

TEST(SecureRandom, AFailingGeneratorIsAnErrorNotAFallback) {
    platform::setSecureRandomSourceForTesting([](unsigned char*, int) { return 0; });
    // An EXPECT, so a failure here still goes on to the reset below; the replacement is
    // process-wide and would otherwise reach later tests.
    EXPECT_EQ(platform::secureRandomBytes(32), std::nullopt);
    // nullptr becomes an empty std::function, which secureRandomBytes tests as false and answers
    // with RAND_bytes.
    platform::setSecureRandomSourceForTesting(nullptr);
    EXPECT_TRUE(platform::secureRandomBytes(32));
}

// The published AES-256-GCM test vectors (cases 13, 14 and 16 of the algorithm's reference set).
TEST(AuthenticatedCipher, KnownAnswers) {
    // All fields but the name are hex. Case 13 has no plain text, so its sealed form is the tag
    // alone: 32 digits, 16 bytes. Case 14 adds 16 bytes of cipher text in front, giving 64 digits.
    struct Case {
        const char* name;
        const char* key;
        const char* iv;
        const char* plain;
        const char* aad;
        const char* sealed;  // cipher text, then tag
    };
    const Case cases[] = {
        {"13", "0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000", "", "",
         "530f8afbc74536b9a963b4f1c4cb738b"},
        {"14", "0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
         "00000000000000000000000000000000", "",
         "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
        {"16", "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
         "feedfacedeadbeeffeedfacedeadbeefabaddad2",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662"
         "76fc6ece0f4e1768cddf8853bb2d551b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sealing and opening are checked against the table separately, so a matching pair of
        // mistakes in both cannot pass.
        auto sealed = platform::aes256GcmSeal(gcmTestHex(c.plain), gcmTestHex(c.key), gcmTestHex(c.iv), gcmTestHex(c.aad));
        ASSERT_TRUE(sealed);
        EXPECT_EQ(platform::hexString(*sealed), c.sealed);
        auto opened = platform::aes256GcmOpen(gcmTestHex(c.sealed), gcmTestHex(c.key), gcmTestHex(c.iv), gcmTestHex(c.aad));
        ASSERT_TRUE(opened);
        EXPECT_EQ(platform::hexString(*opened), c.plain);
    }
}

TEST(AuthenticatedCipher, AnythingChangedFailsToOpen) {
    const NSData key = *platform::secureRandomBytes(32);
    const NSData iv = *platform::secureRandomBytes(12);
    const NSData aad = NSData::fromString("__user_info");
    const NSData plain = NSData::fromString("{\"cid\":\"1001\"}");
    auto sealed = platform::aes256GcmSeal(plain, key, iv, aad);
    ASSERT_TRUE(sealed);
    // The untouched record must open first; otherwise the refusals below would prove nothing.
    ASSERT_EQ(platform::aes256GcmOpen(*sealed, key, iv, aad), plain);

    NSData flipped = *sealed;
    // The plain text is 14 bytes, so the sealed form is 30: bytes 0 to 13 are cipher text and 14
    // to 29 the tag. This changes the first part, badTag the second, each by one bit.
    flipped.mutableBytes()[0] ^= 1;
    NSData badTag = *sealed;
    badTag.mutableBytes()[badTag.length() - 1] ^= 0x80;
    NSData cut = sealed->subdataWithRange(NSMakeRange(0, sealed->length() - 1));
    NSData otherKey = key;
    otherKey.mutableBytes()[31] ^= 1;
    NSData otherIv = iv;
    otherIv.mutableBytes()[0] ^= 1;
    EXPECT_EQ(platform::aes256GcmOpen(flipped, key, iv, aad), std::nullopt);
    EXPECT_EQ(platform::aes256GcmOpen(badTag, key, iv, aad), std::nullopt);
    EXPECT_EQ(platform::aes256GcmOpen(cut, key, iv, aad), std::nullopt);
    EXPECT_EQ(platform::aes256GcmOpen(*sealed, otherKey, iv, aad), std::nullopt);
    EXPECT_EQ(platform::aes256GcmOpen(*sealed, key, otherIv, aad), std::nullopt);
    // The additional data is not stored in the sealed bytes but is covered by the tag, so a record
    // sealed under one name does not open under another.
    EXPECT_EQ(platform::aes256GcmOpen(*sealed, key, iv, NSData::fromString("__user_info_cache")), std::nullopt);
    // Five bytes cannot even hold the 16-byte tag.
    EXPECT_EQ(platform::aes256GcmOpen(NSData::fromString("short"), key, iv, aad), std::nullopt);
    // Wrong sizes are refused, not padded.
    EXPECT_EQ(platform::aes256GcmSeal(plain, NSData::fromString("key"), iv), std::nullopt);
    EXPECT_EQ(platform::aes256GcmSeal(plain, key, NSData::fromString("iv")), std::nullopt);
}

}  // namespace
