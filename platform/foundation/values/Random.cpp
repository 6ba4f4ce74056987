/*
 * Serves random numbers from one shared Mersenne Twister engine behind a mutex. Each draw passes
 * through ready(), which reseeds when the setting has changed, and the bounded and buffer forms
 * are built on arc4random, so they consume the same sequence.
 */
#include "platform/foundation/values/Random.h"

#include <mutex>
#include <random>

#include "platform/foundation/base/PlatformSettings.h"

namespace platform {
namespace {

struct Engine {
    std::mutex mutex;
    std::mt19937_64 engine;
    bool seeded = false;
    std::uint64_t settingSeen = 0;

    void seed(std::uint64_t value) {
        if (value == 0) {
            std::random_device device;
            value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        }
        engine.seed(value);
        seeded = true;
    }

    // Called with the mutex held: follows a seed set in the settings since the last draw.
    std::mt19937_64& ready() {
        std::uint64_t setting = settings().randomSeed;
        if (!seeded || setting != settingSeen) {
            settingSeen = setting;
            // A setting changed to 0 is noted, but an engine already seeded carries on with its
            // sequence.
            if (!seeded || setting != 0) seed(setting);
        }
        return engine;
    }
};

Engine& shared() {
    static Engine e;
    return e;
}

}  // namespace

std::uint32_t arc4random() {
    Engine& e = shared();
    std::lock_guard lock(e.mutex);
    return static_cast<std::uint32_t>(e.ready()() >> 32);
}

std::uint32_t arc4random_uniform(std::uint32_t upperBound) {
    if (upperBound < 2) return 0;
    // Reject the low values that would make some results more likely than others.
    const std::uint32_t min = static_cast<std::uint32_t>(-upperBound) % upperBound;
    for (;;) {
        std::uint32_t r = arc4random();
        if (r >= min) return r % upperBound;
    }
}

void arc4random_buf(void* buffer, std::size_t length) {
    auto* out = static_cast<unsigned char*>(buffer);
    for (std::size_t i = 0; i < length; i += 4) {
        std::uint32_t r = arc4random();
        // Bytes are taken lowest first, and a last partial word drops its rest: 6 bytes use two
        // draws.
        for (std::size_t k = 0; k < 4 && i + k < length; ++k) out[i + k] = static_cast<unsigned char>(r >> (8 * k));
    }
}

void seedRandom(std::uint64_t seed) {
    Engine& e = shared();
    std::lock_guard lock(e.mutex);
    // Recording the setting stops the next draw from taking it as a change and replacing this
    // seed.
    e.settingSeen = settings().randomSeed;
    e.seed(seed ? seed : e.settingSeen);
}

}  // namespace platform
