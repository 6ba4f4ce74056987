#pragma once
// What every module of the server shares: the world, the router, the secrets, the clock, the
// folders and the public addresses of both ports.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Router.h"
#include "tools/simserver/core/Secrets.h"
#include "tools/simserver/core/World.h"

namespace simserver {

// Wakes the push feed's long polls when a push is queued.
class PushSignal {
public:
    void notify();
    // Waits until notified after `seen`, the deadline passes or stop() is called; the new
    // generation.
    std::uint64_t waitAfter(std::uint64_t seen, double seconds);
    std::uint64_t generation();
    void stop();
    bool stopped();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t generation_ = 0;
    bool stopped_ = false;
};

struct ServerContext {
    World& world;
    Router& router;
    const Secrets& secrets;
    Clock& clock;
    PushSignal& pushSignal;
    std::string dataFolder;     // uploads under files/, the hot-patch bundles under jspatch/
    std::string hotPatchFolder;
    std::string apiBase;        // "http://127.0.0.1:9010", set once the port is bound
    std::string webBase;        // "http://127.0.0.1:9022"
    std::function<void(const std::string&)> log;
    std::string resourcesFolder;  // the app's resources: Info.plist, map/cities.json
    // The simulator's hot-patch signing key (a test key kept beside the server's sources).
    std::string hotPatchKeyFile = {};

    std::string filesFolder() const { return dataFolder + "/files"; }
};

}  // namespace simserver
