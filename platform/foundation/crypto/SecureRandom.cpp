/*
 * Fills a new buffer with random bytes from RAND_bytes, or from a replacement that a test has
 * installed, and returns nothing when the generator does not report 1.
 */
#include "platform/foundation/crypto/SecureRandom.h"

#include <openssl/rand.h>

#include <climits>
#include <mutex>

namespace platform {

namespace {

struct SecureRandomSource {
    std::mutex mutex;
    std::function<int(unsigned char*, int)> replacement;
};

SecureRandomSource& secureRandomSource() {
    // Never destroyed: workers may draw bytes while the process exits.
    static auto* source = new SecureRandomSource();
    return *source;
}

}  // namespace

std::optional<NSData> secureRandomBytes(std::size_t length) {
    // RAND_bytes takes its length as an int, so a larger size is refused before anything is
    // allocated.
    if (length > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    NSData out{std::vector<std::uint8_t>(length)};
    // Zero bytes succeed without asking the generator, even one that fails.
    if (length == 0) return out;
    std::function<int(unsigned char*, int)> replacement;
    {
        // Copied under the lock and called after it is released, so a replacement may itself
        // install another source without deadlock.
        std::lock_guard lock(secureRandomSource().mutex);
        replacement = secureRandomSource().replacement;
    }
    const int n = static_cast<int>(length);
    const int ok = replacement ? replacement(out.mutableBytes(), n) : RAND_bytes(out.mutableBytes(), n);
    if (ok != 1) return std::nullopt;
    return out;
}

void setSecureRandomSourceForTesting(std::function<int(unsigned char* buffer, int length)> source) {
    std::lock_guard lock(secureRandomSource().mutex);
    secureRandomSource().replacement = std::move(source);
}

}  // namespace platform
