// Start-up of the kelo executable as a whole process: `kelo --version` (loading and static
// set-up only) against a headless launch to its first screenshot (launch, first layout and
// render, the PNG written), the second launch on a data folder. Each iteration runs both, so
// the ratio holds when the machine's speed drifts. Targets: the first screenshot within
// 100 ms and within 3 times `--version`. KELO_EXECUTABLE names another build of kelo to time.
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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/storage/PasswordZip.h"
#include "tools/simserver/core/Secrets.h"
#include "tools/simserver/hotpatch/HotPatchBundle.h"

extern char** environ;

namespace {

double runSeconds(const std::vector<std::string>& arguments) {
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
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void StartUp(benchmark::State& state) {
    const char* other = std::getenv("KELO_EXECUTABLE");
    const std::string kelo = other && *other ? other : KELO_EXECUTABLE;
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
    const char* other = std::getenv("KELO_EXECUTABLE");
    const std::string kelo = other && *other ? other : KELO_EXECUTABLE;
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
    // Each pair in alternating order, and medians: on a busy machine the second launch of a
    // pair is often the slower one, whichever it is.
    std::vector<double> without, with;
    for (auto _ : state) {
        const bool first = without.size() % 2 == 0;
        if (first) without.push_back(runSeconds({kelo, "--headless", "--data-dir", plain, "--screenshot", shot}));
        with.push_back(runSeconds({kelo, "--headless", "--data-dir", patched, "--screenshot", shot}));
        if (!first) without.push_back(runSeconds({kelo, "--headless", "--data-dir", plain, "--screenshot", shot}));
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    state.counters["without_ms"] = 1000 * median(without);
    state.counters["with_ms"] = 1000 * median(with);
    state.counters["ratio"] = median(with) / median(without);
    std::filesystem::remove_all(folder);
}
BENCHMARK(StartUpWithHotPatch)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
