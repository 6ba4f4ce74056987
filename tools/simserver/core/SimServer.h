#pragma once
// The whole server: the world, the router with every module's paths, the API port (API, push
// feed, uploaded files, control interface) and the web port (pages, hot-patch bundles). The
// executable runs one; tests and benchmarks run one in-process on free ports.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/simserver/core/ServerCrypto.h"
#include "tools/simserver/core/StreamedReply.h"

namespace httplib {
class Server;
}

namespace simserver {

class World;
class Router;
class Clock;
struct Secrets;
struct ServerContext;
class PushSignal;

struct ServerOptions {
    int apiPort = 9010;  // 0: any free port
    int webPort = 9022;
    std::string dataFolder;      // files/ and jspatch/ live here
    std::string databasePath;    // empty: <dataFolder>/world.sqlite
    bool fresh = false;          // start from an empty world
    std::string resourcesFolder; // empty: found as the app finds it (Secrets::findResources)
    std::string hotPatchFolder;  // empty: <dataFolder>/jspatch
    std::vector<std::string> scenarios;
    bool control = false;
    bool logRequests = false;
    // The clock's time at start, before the scenarios load (seconds since 1970); the real
    // time when unset. Runs that compare their pictures start from the same moment.
    std::optional<double> clockStart;
    // The clock stands still: only the control interface moves it. Screenshots of a world that
    // nothing on the clock changes while they are taken (windows, countdowns, expiry).
    bool clockHeld = false;
    // PBKDF2 rounds of the password hashes the server makes, the scenario's users' included.
    // Test runs take a few: a login checks its hash, and tests log in hundreds of times.
    int passwordRounds = kPasswordHashRounds;
    // The time-out between bytes of a reply being written (StreamedReply.h): a client that
    // takes none for this long is cut off; a reply that keeps draining never is.
    double writeGapSeconds = kReplyWriteGapSeconds;
    // The slowest reader a streamed reply waits for: a client with more bytes waiting than it
    // drains in the gap is given as long as it needs for them.
    double slowestReaderBytesPerSecond = kReplySlowestReaderBytesPerSecond;
    std::function<void(const std::string&)> log;  // one line per call; stdout when empty
};

class SimServer {
public:
    explicit SimServer(ServerOptions options);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Reads the secrets, opens the world, loads the scenarios, binds both ports and starts
    // serving; an error text (and nothing left running) on failure.
    std::optional<std::string> start();
    void stop();

    int apiPort() const { return apiPort_; }
    int webPort() const { return webPort_; }
    std::string apiBase() const;
    std::string webBase() const;

    World& world();
    Router& router();
    const Secrets& secrets() const;
    Clock& clock();
    ServerContext& context();

private:
    ServerOptions options_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Secrets> secrets_;
    std::unique_ptr<World> world_;
    std::unique_ptr<Router> router_;
    std::unique_ptr<PushSignal> pushSignal_;
    std::unique_ptr<ServerContext> context_;
    std::unique_ptr<httplib::Server> api_;
    std::unique_ptr<httplib::Server> web_;
    std::vector<std::thread> threads_;
    int apiPort_ = 0;
    int webPort_ = 0;
};

}  // namespace simserver
