// Start-up of the kelo executable as a whole process: `kelo --version` (loading and static
// set-up only) against a headless launch to its first screenshot (launch, first layout and
// render, the PNG written), the second launch on a data folder. Each iteration runs both, so
// the ratio holds when the machine's speed drifts. Targets: the first screenshot within
// 100 ms and within 3 times `--version`. KELO_EXECUTABLE names another build of kelo to time.
//
// StartUpFresh: the launch to the first screenshot on a data folder made for it (the first
// launch: every store created, the welcome pages shown) against the second launch on another
// folder, in alternating order; the target is within 1.2 times (counter "ratio", of medians).
//
// StartUpToHome: a logged-in passenger with orders and chats, against the simulation server
// on loopback (in-process, free ports): the launch until the home shows the orders of the
// launch's replies, then the app ends (a script that skips the launch page's countdown and
// waits for them). Paired with `--version`: the targets are 300 ms and 6 times `--version`
// (counters "home_ms" and "ratio").
//
// StartUpWithHotPatch: the same launch to the first screenshot on a data folder holding an
// installed, signed hot-patch bundle against one without; the target is within 1.1 times
// (counter "ratio"). The bundle's script itself runs after the first frame, once the version
// answer has come; what an entry into the engine costs is web_page_bench's ScriptEntry.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/storage/PasswordZip.h"
#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Secrets.h"
#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/hotpatch/HotPatchBundle.h"

extern char** environ;

namespace {

struct Run {
    double seconds = 0;
    int status = -1;  // the exit status, -1 when it did not exit by itself
};

Run run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    Run result;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) == pid &&
        WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

double runSeconds(const std::vector<std::string>& arguments) { return run(arguments).seconds; }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

std::string keloExecutable() {
    const char* other = std::getenv("KELO_EXECUTABLE");
    return other && *other ? other : KELO_EXECUTABLE;
}

void StartUp(benchmark::State& state) {
    const std::string kelo = keloExecutable();
    const auto folder = std::filesystem::temp_directory_path() / ("kelo-startup-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string data = (folder / "data").string(), shot = (folder / "first.png").string();
    runSeconds({kelo, "--headless", "--data-dir", data, "--screenshot", shot});  // the first launch sets up the data folder
    double version = 0, screenshot = 0;
    for (auto _ : state) {
        version += runSeconds({kelo, "--version"});
        screenshot += runSeconds({kelo, "--headless", "--data-dir", data, "--screenshot", shot});
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["version_ms"] = 1000 * version / n;
    state.counters["first_screenshot_ms"] = 1000 * screenshot / n;
    state.counters["ratio"] = screenshot / version;
    std::filesystem::remove_all(folder);
}
BENCHMARK(StartUp)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// Runs a and b once an iteration, each pair in alternating order: on a busy machine the second
// launch of a pair is often the slower one, whichever it is. The medians of each, in seconds.
std::pair<double, double> alternatingMedians(benchmark::State& state, const std::function<double()>& a,
                                             const std::function<double()>& b) {
    std::vector<double> as, bs;
    for (auto _ : state) {
        const bool aFirst = as.size() % 2 == 0;
        if (aFirst) as.push_back(a());
        bs.push_back(b());
        if (!aFirst) as.push_back(a());
    }
    return {median(as), median(bs)};
}

void StartUpFresh(benchmark::State& state) {
    const std::string kelo = keloExecutable();
    const auto folder = std::filesystem::temp_directory_path() / ("kelo-startup-fresh-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string again = (folder / "again").string(), shot = (folder / "first.png").string();
    runSeconds({kelo, "--headless", "--data-dir", again, "--screenshot", shot});  // sets up the second launch's folder
    int made = 0;
    const auto [fresh, second] = alternatingMedians(
        state,
        [&] {
            const auto data = folder / ("fresh-" + std::to_string(made++));
            const double seconds = runSeconds({kelo, "--headless", "--data-dir", data.string(), "--screenshot", shot});
            std::filesystem::remove_all(data);
            return seconds;
        },
        [&] { return runSeconds({kelo, "--headless", "--data-dir", again, "--screenshot", shot}); });
    state.counters["fresh_ms"] = 1000 * fresh;
    state.counters["second_ms"] = 1000 * second;
    state.counters["ratio"] = fresh / second;
    std::filesystem::remove_all(folder);
}
BENCHMARK(StartUpFresh)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// The passenger of the default scenario (her orders are the scenario's rides) and her friend,
// who writes to her at set-up, so that the launch also fetches a chat.
constexpr const char* kHomePassenger = "13800000001";
constexpr const char* kHomeFriend = "13800000002";
constexpr int kHomeChatMessages = 20;
// A launch lands on the launch page, which stays for its countdown (seconds by design): a tap
// in its top-right corner skips it at the first frame. What the home then shows once the
// launch's replies are in: the fold of her orders.
constexpr const char* kHomeScript = "tap @360,40\nwaitfor \"展开\" 30\n";

void StartUpToHome(benchmark::State& state) {
    const std::string kelo = keloExecutable();
    const auto folder = std::filesystem::temp_directory_path() / ("kelo-startup-home-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    simserver::ServerOptions options;
    options.apiPort = 0;
    options.webPort = 0;
    options.dataFolder = (folder / "server").string();
    options.fresh = true;
    options.control = true;
    options.scenarios = {KELO_SCENARIOS "/default.json"};
    options.log = [](const std::string&) {};
    auto server = std::make_unique<simserver::SimServer>(options);
    if (auto error = server->start()) {
        state.SkipWithError(error->c_str());
        std::filesystem::remove_all(folder);
        return;
    }
    const std::string data = (folder / "data").string();
    const std::string setup = (folder / "setup.kelo").string(), home = (folder / "home.kelo").string();
    {
        // The first launch skips the welcome pages, logs in and receives the chat.
        std::ofstream out(setup);
        out << "settle\ntap \"跳过\"\nsettle\nsim login " << kHomePassenger << "\nsim session in\n";
        for (int i = 0; i < kHomeChatMessages; ++i) {
            out << "sim chat " << kHomeFriend << ' ' << kHomePassenger << " \"消息 " << i << "\"\n";
        }
        out << "hook api.idle\n";
    }
    std::ofstream(home) << kHomeScript;
    auto launch = [&](const std::string& script) {
        char clock[32];
        std::snprintf(clock, sizeof clock, "%.3f", server->clock().now());
        return run({kelo, "--headless", "--script", script, "--data-dir", data, "--clock-start", clock,
                    "--info", "com.kelorusomi.Env=simulator",
                    "--info", "KeloServers.simulator.ApiHost=" + server->apiBase() + "/",
                    "--info", "KeloServers.simulator.WebHost=" + server->webBase(),
                    "--info", "KeloServers.simulator.DispatchHost=127.0.0.1:" + std::to_string(server->apiPort())});
    };
    // The second launch is the first of a logged-in passenger: her stores then hold what every
    // later launch finds.
    if (launch(setup).status != 0 || launch(home).status != 0) {
        state.SkipWithError("the passenger's home did not show her orders");
        server.reset();
        std::filesystem::remove_all(folder);
        return;
    }
    double version = 0, shown = 0;
    int failed = 0;
    for (auto _ : state) {
        version += runSeconds({kelo, "--version"});
        const Run r = launch(home);
        shown += r.seconds;
        if (r.status != 0) ++failed;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["version_ms"] = 1000 * version / n;
    state.counters["home_ms"] = 1000 * shown / n;
    state.counters["ratio"] = shown / version;
    if (failed) state.SkipWithError("a launch did not reach the home with its orders");
    server.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(StartUpToHome)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// Installs a signed bundle into a data folder as the app's own download would leave it: the
// folder unpacked under Documents/<version>/, the zip and its signature beside it.
bool installHotPatch(const std::filesystem::path& data) {
    simserver::Secrets secrets;
    if (simserver::Secrets::load(simserver::Secrets::findResources(""), secrets)) return false;
    const auto work = data.parent_path() / "bundle";
    std::filesystem::create_directories(work / "scripts");
    std::ofstream(work / "scripts" / "main.js") << "console.log('patched', app.version, app.environment);\n";
    std::ifstream keyFile(KELO_HOTPATCH_TEST_KEY);
    std::ostringstream pem;
    pem << keyFile.rdbuf();
    simserver::BundleFiles files;
    if (simserver::buildHotPatchBundle((work / "scripts").string(), 3, secrets.appVersion, (work / "out").string(),
                                       secrets.hotPatchPassword, pem.str(), &files)) {
        return false;
    }
    const auto version = data / "Documents" / secrets.appVersion;
    std::filesystem::create_directories(version);
    auto zip = platform::PasswordZip::open(files.zipPath, secrets.hotPatchPassword);
    if (!zip || !zip->unpackTo(version.string(), "jspatch.bundle/")) return false;
    std::filesystem::copy_file(files.zipPath, version / "jspatch.bundle.zip");
    std::filesystem::copy_file(files.signaturePath, version / "jspatch.bundle.zip.sig");
    return std::filesystem::exists(version / "jspatch.bundle" / "main.js");
}

void StartUpWithHotPatch(benchmark::State& state) {
    const std::string kelo = keloExecutable();
    const auto folder = std::filesystem::temp_directory_path() / ("kelo-startup-patch-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string plain = (folder / "plain").string(), patched = (folder / "patched").string();
    const std::string shot = (folder / "first.png").string();
    // The first launch of each sets up its data folder.
    runSeconds({kelo, "--headless", "--data-dir", plain, "--screenshot", shot});
    runSeconds({kelo, "--headless", "--data-dir", patched, "--screenshot", shot});
    if (!installHotPatch(folder / "patched")) {
        state.SkipWithError("the hot-patch bundle could not be made");
        std::filesystem::remove_all(folder);
        return;
    }
    const auto [without, with] = alternatingMedians(
        state, [&] { return runSeconds({kelo, "--headless", "--data-dir", plain, "--screenshot", shot}); },
        [&] { return runSeconds({kelo, "--headless", "--data-dir", patched, "--screenshot", shot}); });
    state.counters["without_ms"] = 1000 * without;
    state.counters["with_ms"] = 1000 * with;
    state.counters["ratio"] = with / without;
    std::filesystem::remove_all(folder);
}
BENCHMARK(StartUpWithHotPatch)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
