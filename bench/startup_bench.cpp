// Start-up of the kelo executable as a whole process: `kelo --version` (loading and static
// set-up only) against a headless launch to its first screenshot (launch, first layout and
// render, the PNG written), the second launch on a data folder. Each iteration runs both, so
// the ratio holds when the machine's speed drifts. Targets: the first screenshot within
// 100 ms and within 3 times `--version`. KELO_EXECUTABLE names another build of kelo to time.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

}  // namespace

BENCHMARK_MAIN();
