#pragma once
// AES-256-GCM: encryption that also proves the data was not changed. Sealing gives the cipher
// text followed by the 16-byte tag; opening checks the tag (under the same key, IV and
// associated data) before giving anything back. A 32-byte key and a 12-byte IV, never used
// twice with one key (take it from secureRandomBytes).

#include <cstddef>
#include <optional>

#include "platform/foundation/values/NSData.h"

namespace platform {

inline constexpr std::size_t kAesGcmKeyLength = 32;
inline constexpr std::size_t kAesGcmIvLength = 12;
inline constexpr std::size_t kAesGcmTagLength = 16;

// nullopt for a key or IV of the wrong size, or a cipher failure.
std::optional<NSData> aes256GcmSeal(const NSData& plain, const NSData& key, const NSData& iv, const NSData& aad = {});
// nullopt when the tag does not verify (changed or cut data, another key, IV or associated
// data) or the sizes are wrong.
std::optional<NSData> aes256GcmOpen(const NSData& sealed, const NSData& key, const NSData& iv, const NSData& aad = {});

}  // namespace platform
