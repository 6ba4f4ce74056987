#pragma once
// Ed25519 detached signatures (RFC 8032) on OpenSSL: whether a 64-byte signature over a
// message was made by the holder of a 32-byte public key.

#include <cstddef>
#include <string_view>

class NSData;

namespace platform {

inline constexpr std::size_t kEd25519PublicKeyBytes = 32;
inline constexpr std::size_t kEd25519SignatureBytes = 64;

// False for a key or signature of the wrong size, a key OpenSSL refuses, or a signature that
// does not verify.
bool ed25519Verify(const NSData& message, const NSData& signature, const NSData& publicKey);
bool ed25519Verify(std::string_view message, const NSData& signature, const NSData& publicKey);

}  // namespace platform
