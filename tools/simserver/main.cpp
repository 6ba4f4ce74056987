// kelo-simserver: the operator's server of the "simulator" environment, on this machine.
//
// It keeps a world (users, sessions, check codes, devices, settings) in one SQLite file,
// checks every request as the operator does (signature, client information, session) and
// answers in the operator's reply formats; it pushes to the app over a long poll and serves
// the operator's web pages. tools/simserver/README.md tells how to run it by hand.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/core/World.h"

namespace {

// Reads the command line into one Options value, then takes one of three ways: print the usage
// text, print stored SMS messages, or run the server until a signal ends it. parse reports a bad
// command line as text, which main turns into exit code 2; a server that does not start or a world
// file that does not open gives 1. The signal mask is set before SimServer exists and the ready
// file is written after start succeeds, so the order of the steps in main matters.
constexpr const char* kUsage =
    "usage: kelo-simserver [options]\n"
    "  --port N            API port (default 9010; 0: any free port)\n"
    "  --web-port N        web pages and hot-patch bundles (default 9022; 0: any free port)\n"
    "  --data-dir DIR      the server's data: world.sqlite, uploaded files, bundles\n"
    "                      (default $XDG_DATA_HOME/kelo-simserver or ~/.local/share/kelo-simserver)\n"
    "  --db PATH           the world file (default <data-dir>/world.sqlite)\n"
    "  --fresh             start from an empty world\n"
    "  --scenario FILE     load users, cities, settings and rides from FILE at start (repeatable;\n"
    "                      tools/simserver/scenarios/default.json has a passenger and a driver)\n"
    "  --control           open the control interface under /__sim/ (tests, `sim` script steps)\n"
    "  --log-requests      print one line per request: path, user, reply code (never a secret)\n"
    "  --resources DIR     the app's resources (Info.plist holds the shared keys)\n"
    "  --hotpatch DIR      hot-patch bundles (default <data-dir>/jspatch)\n"
    "  --ready-file PATH   once serving, write {\"api\":PORT,\"web\":PORT} to PATH\n"
    "  --clock-start S     the clock starts at S seconds since 1970 (scenario times count from it)\n"
    "  --clock-held        the clock stands still; only the control interface moves it\n"
    "  --password-rounds N PBKDF2 rounds of the password hashes it makes (default 60000; test runs\n"
    "                      take fewer: every login checks a hash)\n"
    "  --outbox            print the SMS outbox (check codes) of the world file and exit\n"
    "  --help              this text\n";

// The server part goes to SimServer as it is; the other fields steer only this program.
struct Options {
    simserver::ServerOptions server;
    std::string readyFile;
    bool outbox = false;
    bool help = false;
};

// A relative XDG_DATA_HOME is passed over, as the XDG rules ask, and HOME is tried next. With
// neither usable, the result is a folder relative to the working directory.
std::string defaultDataFolder() {
    namespace fs = std::filesystem;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return (fs::path(xdg) / "kelo-simserver").string();
    if (const char* home = std::getenv("HOME"); home && *home) return (fs::path(home) / ".local/share/kelo-simserver").string();
    return "kelo-simserver-data";
}

// The range is checked on the wide integer before the cast, so 65536 gives nullopt instead of a
// wrapped number. 0 passes, because it asks for any free port.
std::optional<int> parsePort(const std::string& text) {
    auto n = simserver::parseInteger(text);
    if (!n || *n < 0 || *n > 65535) return std::nullopt;
    return static_cast<int>(*n);
}

// An error text for a bad command line.
std::optional<std::string> parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        // "--db=a=b" splits at the first '=' into "--db" and "a=b", so a value may itself hold
        // '='. Words that do not start with "--" stay whole and end up as unknown options, except
        // "-h".
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
            inlineValue = true;
        }
        // Moves the loop's own index when the value is the next word, so that word is not read
        // again as an option. Call it at most once per option. "--db=" counts as a missing value.
        auto take = [&]() -> std::optional<std::string> {
            if (inlineValue) return value.empty() ? std::nullopt : std::optional(value);
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        // By now arg has lost its "=..." part, so "--fresh=1" is answered with "--fresh takes no
        // value".
        auto flag = [&](bool& field) -> std::optional<std::string> {
            if (inlineValue) return arg + " takes no value";
            field = true;
            return std::nullopt;
        };
        std::optional<std::string> error;
        if (arg == "--help" || arg == "-h") error = flag(o.help);
        else if (arg == "--fresh") error = flag(o.server.fresh);
        else if (arg == "--control") error = flag(o.server.control);
        else if (arg == "--clock-held") error = flag(o.server.clockHeld);
        else if (arg == "--log-requests") error = flag(o.server.logRequests);
        else if (arg == "--outbox") error = flag(o.outbox);
        else if (arg == "--port" || arg == "--web-port") {
            auto v = take();
            auto port = v ? parsePort(*v) : std::nullopt;
            if (!port) return arg + " expects a port number from 0 to 65535";
            (arg == "--port" ? o.server.apiPort : o.server.webPort) = *port;
        } else if (arg == "--clock-start") {
            auto v = take();
            char* end = nullptr;
            // Without a value end stays null, so the check below must test v before it reads *end.
            // The range is written as a negated "inside" test because "nan" parses as a number and
            // fails both comparisons, which refuses it too.
            const double seconds = v ? std::strtod(v->c_str(), &end) : -1;
            // 1970 up to the year 2200, as the app takes it.
            if (!v || *end != '\0' || !(seconds >= 0 && seconds < 7258118400.0))
                return std::string("--clock-start expects seconds since 1970");
            o.server.clockStart = seconds;
        } else if (arg == "--password-rounds") {
            auto v = take();
            char* end = nullptr;
            // strtol clamps a number too large for a long to LONG_MAX, which the upper bound then
            // refuses. The bounds also make the later cast to int fit.
            const long rounds = v ? std::strtol(v->c_str(), &end, 10) : 0;
            // The range a stored hash may record (verifyPassword refuses others).
            if (!v || v->empty() || *end != '\0' || rounds < 1 || rounds > simserver::kPasswordHashMaxRounds)
                return std::string("--password-rounds expects a count from 1 to 10000000");
            o.server.passwordRounds = static_cast<int>(rounds);
        } else if (arg == "--data-dir" || arg == "--db" || arg == "--scenario" || arg == "--resources" ||
                   arg == "--hotpatch" || arg == "--ready-file") {
            auto v = take();
            if (!v) return arg + " expects a path";
            // --scenario collects its files in the order given; for the other paths a repeated
            // option replaces the earlier value.
            if (arg == "--data-dir") o.server.dataFolder = *v;
            else if (arg == "--db") o.server.databasePath = *v;
            else if (arg == "--scenario") o.server.scenarios.push_back(*v);
            else if (arg == "--resources") o.server.resourcesFolder = *v;
            else if (arg == "--hotpatch") o.server.hotPatchFolder = *v;
            else o.readyFile = *v;
        } else {
            return "unknown option " + arg + " (see --help)";
        }
        // Only the flag options set error; the options with values return their texts directly.
        if (error) return error;
    }
    // Defaults and cross-checks wait until all words are read, so the order of options does not
    // matter.
    if (o.server.dataFolder.empty()) o.server.dataFolder = defaultDataFolder();
    // Two zeros are allowed, since each then gets its own free port. "--port 9022" alone is
    // refused, because that is the web port's default.
    if (o.server.apiPort != 0 && o.server.apiPort == o.server.webPort) return std::string("--port and --web-port must differ");
    return std::nullopt;
}

// Reads the world file directly, without starting a server. The path follows the same rule as the
// usage text: --db if given, else world.sqlite in the data folder.
int printOutbox(const Options& o) {
    const std::string path = o.server.databasePath.empty() ? o.server.dataFolder + "/world.sqlite" : o.server.databasePath;
    if (!std::filesystem::exists(path)) {
        std::fprintf(stderr, "kelo-simserver: %s: no world file (start the server first)\n", path.c_str());
        return 1;
    }
    simserver::Clock clock;
    simserver::World world(clock, {});
    if (auto error = world.open(path, false)) {
        std::fprintf(stderr, "kelo-simserver: %s\n", error->c_str());
        return 1;
    }
    auto messages = world.outbox({}, 20);
    if (messages.empty()) std::puts("(no SMS sent yet)");
    // Walks the list from its back, so the message outbox returns last is printed first.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        std::printf("%s  %s  %s\n", simserver::Clock::displayTime(it->time).c_str(), it->phone.c_str(), it->text.c_str());
    }
    return 0;
}

}  // namespace

// A bad option wins over --help, and --help wins over --outbox, as they are tested in that order.
int main(int argc, char** argv) {
    Options options;
    if (auto error = parse(argc, argv, options)) {
        std::fprintf(stderr, "kelo-simserver: %s\n", error->c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.outbox) return printOutbox(options);

    // SIGINT and SIGTERM end the run: waited for below, blocked for every serving thread.
    sigset_t signals;
    // Threads inherit the mask of the thread that creates them, so the block has to come before
    // the server starts any. A thread with SIGTERM unblocked could take the signal's default
    // action and end the process before stop() runs.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A client that hangs up while a reply is being written would otherwise kill the process; now
    // the write just fails with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    simserver::SimServer server(options.server);
    if (auto error = server.start()) {
        std::fprintf(stderr, "kelo-simserver: %s\n", error->c_str());
        return 1;
    }
    std::printf("kelo-simserver: API on %s, web pages on %s%s\n", server.apiBase().c_str(), server.webBase().c_str(),
                options.server.control ? ", control interface on" : "");
    // Stdout into a pipe is fully buffered, and the process is about to sleep in sigwait, so
    // without the flush a reader would not see this line until exit.
    std::fflush(stdout);
    if (!options.readyFile.empty()) {
        // The temporary stream closes at the end of its statement, before the rename, and the
        // rename puts the finished file in place in one step. A script waiting for the ready file
        // therefore does not read half of it.
        const std::string partial = options.readyFile + ".part";
        std::ofstream(partial) << "{\"api\":" << server.apiPort() << ",\"web\":" << server.webPort() << "}\n";
        std::filesystem::rename(partial, options.readyFile);
    }
    int received = 0;
    // A signal that arrived during startup is still pending because of the block, so it is picked
    // up here at once and the server still stops in order.
    sigwait(&signals, &received);
    std::printf("kelo-simserver: stopping\n");
    std::fflush(stdout);
    server.stop();
    return 0;
}
