/*
 * Tests ed25519Verify() from two sides: with published signatures, and with a signature OpenSSL
 * makes on the spot from a new key. Each accepted signature is followed by altered input that must
 * be refused, so a verifier that accepts everything would fail.
 */
#include "platform/foundation/crypto/Ed25519.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "platform/foundation/values/NSData.h"

namespace {

NSData ed25519Hex(std::string_view text) { return platform::dataWithHexString(text).value(); }

// RFC 8032, section 7.1, tests 1 and 2.
TEST(Ed25519, RfcVectorsVerifyAndAnyChangeFails) {
    struct Case {
        const char* key;
        const char* message;
        const char* signature;
    };
    const Case cases[] = {
        {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
        {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const NSData key = ed25519Hex(c.key);
        const NSData message = ed25519Hex(c.message);
        const NSData signature = ed25519Hex(c.signature);
        EXPECT_TRUE(platform::ed25519Verify(message, signature, key));

        // The changes are made on copies, so each refusal below comes from one altered part. The
        // first case has an empty message, which becomes a single byte here.
        NSData otherMessage = message;
        otherMessage.appendData(NSData::fromString("x"));
        EXPECT_FALSE(platform::ed25519Verify(otherMessage, signature, key));
        NSData badSignature = signature;
        badSignature.mutableBytes()[10] ^= 1;
        EXPECT_FALSE(platform::ed25519Verify(message, badSignature, key));
        NSData badKey = key;
        // Whether OpenSSL rejects the altered key or loads it as another key, the answer has to be
        // false.
        badKey.mutableBytes()[3] ^= 1;
        EXPECT_FALSE(platform::ed25519Verify(message, signature, badKey));
    }
    // Wrong sizes are refused, not read past.
    EXPECT_FALSE(platform::ed25519Verify(NSData(), NSData(), NSData()));
    // Message and key are the valid ones of the first case, so the missing 64th byte alone causes
    // the refusal; the next line does the same with a 31-byte key.
    EXPECT_FALSE(platform::ed25519Verify(NSData(), ed25519Hex(cases[0].signature).subdataWithRange({0, 63}), ed25519Hex(cases[0].key)));
    EXPECT_FALSE(platform::ed25519Verify(NSData(), ed25519Hex(cases[0].signature), ed25519Hex(cases[0].key).subdataWithRange({0, 31})));
}

// A fresh key pair from OpenSSL: a long message signed there verifies here.
TEST(Ed25519, FreshKeyPair) {
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    ASSERT_TRUE(ctx);
    ASSERT_EQ(EVP_PKEY_keygen_init(ctx), 1);
    ASSERT_EQ(EVP_PKEY_keygen(ctx, &key), 1);
    EVP_PKEY_CTX_free(ctx);
    unsigned char raw[32];
    // Goes in as the room in raw and comes back as the length written; signatureLength below works
    // the same way.
    std::size_t rawLength = sizeof raw;
    ASSERT_EQ(EVP_PKEY_get_raw_public_key(key, raw, &rawLength), 1);
    const std::string message(100000, 'm');
    unsigned char signature[64];
    std::size_t signatureLength = sizeof signature;
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ASSERT_EQ(EVP_DigestSignInit(md, nullptr, nullptr, nullptr, key), 1);
    ASSERT_EQ(EVP_DigestSign(md, signature, &signatureLength, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size()), 1);
    EVP_MD_CTX_free(md);
    EVP_PKEY_free(key);
    // The key pair is already freed, so verification depends on the raw public bytes alone.
    EXPECT_TRUE(platform::ed25519Verify(message, NSData(signature, signatureLength), NSData(raw, rawLength)));
    // The message is one repeated letter, so dropping the first leaves 99999 of the same, and only
    // the length tells the two apart.
    EXPECT_FALSE(platform::ed25519Verify(message.substr(1), NSData(signature, signatureLength), NSData(raw, rawLength)));
}

}  // namespace
