#pragma once
// Random bytes for keys and IVs: OpenSSL's RAND_bytes (the OS entropy behind a DRBG). Not the
// seedable arc4random of values/Random.h, which tests make predictable. A generator failure
// is an error (nullopt): there is no weaker fallback.

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/foundation/values/NSData.h"

namespace platform {

// `length` random bytes, or nullopt when the generator fails.
std::optional<NSData> secureRandomBytes(std::size_t length);

// Tests replace the generator (RAND_bytes' signature; 1 is success) to see how callers take a
// failure; an empty function restores RAND_bytes.
void setSecureRandomSourceForTesting(std::function<int(unsigned char* buffer, int length)> source);

}  // namespace platform
