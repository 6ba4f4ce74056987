/*
 * Verifies an Ed25519 signature through OpenSSL's EVP calls. Both sizes are checked first, then
 * the raw key is wrapped in an EVP_PKEY and the whole message is verified in one call. The
 * unique_ptr deleters free key and context on each return path.
 */
#include "platform/foundation/crypto/Ed25519.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/foundation/values/NSData.h"

namespace platform {

namespace {

struct Ed25519KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct Ed25519ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

bool ed25519Verify(std::string_view message, const NSData& signature, const NSData& publicKey) {
    if (signature.length() != kEd25519SignatureBytes || publicKey.length() != kEd25519PublicKeyBytes) return false;
    std::unique_ptr<EVP_PKEY, Ed25519KeyFree> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.bytes(), publicKey.length()));
    std::unique_ptr<EVP_MD_CTX, Ed25519ContextFree> context(EVP_MD_CTX_new());
    if (!key || !context) return false;
    // The digest argument stays null because Ed25519 fixes its own hash.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // The result can be negative on an error as well as 0 on a mismatch, so it is compared with 1
    // rather than used as a truth value.
    return EVP_DigestVerify(context.get(), signature.bytes(), signature.length(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

bool ed25519Verify(const NSData& message, const NSData& signature, const NSData& publicKey) {
    return ed25519Verify(std::string_view(reinterpret_cast<const char*>(message.bytes()), message.length()), signature,
                         publicKey);
}

}  // namespace platform
