/*
 * Keeps one process-wide default configuration in an optional that every access reads or writes
 * under a single mutex. While none is set, each request builds a fresh value pointing at
 * default.realm in Documents. Callers get copies, so editing a returned configuration leaves the
 * stored default alone.
 */
#include "platform/services/objectdb/RLMRealmConfiguration.h"

#include <mutex>
#include <optional>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/Sandbox.h"

namespace {

std::mutex& defaultMutex() {
    static auto* m = new std::mutex();
    return *m;
}
std::optional<RLMRealmConfiguration>& customDefault() {
    static auto* c = new std::optional<RLMRealmConfiguration>();
    return *c;
}

}  // namespace

RLMRealmConfiguration RLMRealmConfiguration::defaultConfiguration() {
    {
        std::lock_guard lock(defaultMutex());
        if (customDefault()) return *customDefault();
    }
    RLMRealmConfiguration configuration;
    configuration.path = platform::documentsDirectory() + "/default.realm";
    return configuration;
}

void RLMRealmConfiguration::setDefaultConfiguration(const RLMRealmConfiguration& configuration) {
    // Carried out of the locked block so that the reset is registered with the mutex released; the
    // reset itself takes that same non-recursive mutex.
    bool first = false;
    {
        std::lock_guard lock(defaultMutex());
        // Read before the assignment: only going from empty to set registers a reset, so replacing
        // a default does not register a second one.
        first = !customDefault().has_value();
        customDefault() = configuration;
    }
    // A test's default goes with the test's singletons.
    if (first) platform::detail::registerSingletonReset([] { resetDefaultConfiguration(); });
}

void RLMRealmConfiguration::resetDefaultConfiguration() {
    std::lock_guard lock(defaultMutex());
    customDefault().reset();
}
