// kelo-bench: every benchmark file in one program. `kelo-bench NAME [benchmark options]` runs
// the benchmarks of NAME.cpp; the build also links NAME to kelo-bench, so `bench/NAME [options]`
// runs them as the program of that name always did. `kelo-bench --list` prints the names.

#include "bench/BenchProgram.h"

#include "platform/foundation/base/PlatformSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelo::bench {

namespace {

struct Program {
    Entry entry = nullptr;
    std::vector<std::unique_ptr<benchmark::internal::Benchmark>> benchmarks;
};

// Filled during static initialisation, in whatever order the files' initialisers run.
std::map<std::string, Program>& programs() {
    static std::map<std::string, Program> all;
    return all;
}

int run(const std::string& name, int argc, char** argv) {
    Program& program = programs().at(name);
    for (auto& b : program.benchmarks) benchmark::internal::RegisterBenchmarkInternal(b.release());
    return program.entry(argc, argv);
}

void listPrograms(std::FILE* out) {
    for (const auto& [name, program] : programs())
        if (program.entry) std::fprintf(out, "%s\n", name.c_str());
}

}  // namespace

void useAppResources() {
    const char* given = std::getenv("KELO_RESOURCES");
    platform::settings().resourcesRoot = given && *given ? given : platform::findResourcesNearExecutable();
}

benchmark::internal::Benchmark* hold(const char* program, benchmark::internal::Benchmark* benchmark) {
    programs()[program].benchmarks.emplace_back(benchmark);
    return benchmark;
}

int addEntry(const char* program, Entry entry) {
    programs()[program].entry = entry;
    return 0;
}

int defaultMain(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace kelo::bench

int main(int argc, char** argv) {
    using namespace kelo::bench;
    auto known = [](const char* name) {
        auto it = programs().find(name);
        return it != programs().end() && it->second.entry;
    };
    const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
    const char* called = argc > 0 ? (slash ? slash + 1 : argv[0]) : "";
    if (known(called)) return run(called, argc, argv);
    if (argc > 1 && known(argv[1])) return run(argv[1], argc - 1, argv + 1);
    if (argc > 1 && std::strcmp(argv[1], "--list") == 0) {
        listPrograms(stdout);
        return 0;
    }
    std::fprintf(stderr, "usage: kelo-bench NAME [benchmark options]   (kelo-bench --list)\n");
    if (argc > 1) std::fprintf(stderr, "no benchmark named %s; these are:\n", argv[1]);
    listPrograms(stderr);
    return 2;
}
