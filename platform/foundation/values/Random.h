#pragma once
// The process's random numbers: arc4random and arc4random_uniform on one engine that tests can
// seed. The engine is seeded from platform::settings().randomSeed when that is non-zero (and
// again whenever it changes), else from the OS.
//
// Named inside platform: the C library declares its own arc4random.

#include <cstddef>
#include <cstdint>

namespace platform {

std::uint32_t arc4random();
// Uniform in [0, upperBound) without modulo bias; 0 when upperBound < 2.
std::uint32_t arc4random_uniform(std::uint32_t upperBound);
// Fills a buffer with random bytes.
void arc4random_buf(void* buffer, std::size_t length);

// Restarts the engine from a seed (0: from the setting, else from the OS).
void seedRandom(std::uint64_t seed);

}  // namespace platform
