#pragma once
// Included ahead of every benchmark file (the build passes it with -include): the files are
// compiled into one program, kelo-bench, and each keeps its BENCHMARK and BENCHMARK_MAIN lines.
// Here a benchmark is held for the file that declares it (KELO_BENCH_PROGRAM, set per file by
// the build) instead of being registered, and the file's main becomes the entry that kelo-bench
// runs for that name: one link of the app instead of one per file, and a run still registers
// only the named file's benchmarks.

#include <benchmark/benchmark.h>

namespace kelo::bench {

using Entry = int (*)(int, char**);

// Keeps `benchmark` for `program`; registered with the library only when that program runs.
benchmark::internal::Benchmark* hold(const char* program, benchmark::internal::Benchmark* benchmark);
// The entry of `program`; the value is only there to run the call at static initialisation.
int addEntry(const char* program, Entry entry);
// What BENCHMARK_MAIN() does, for the files whose main is that.
int defaultMain(int argc, char** argv);
// Points the platform at the app's resources: KELO_RESOURCES when set, else the bundle beside the
// build, found as the app finds it.
void useAppResources();

}  // namespace kelo::bench

#undef BENCHMARK
#define BENCHMARK(...)                                          \
    BENCHMARK_PRIVATE_DECLARE(_benchmark_) = ::kelo::bench::hold( \
        KELO_BENCH_PROGRAM, new ::benchmark::internal::FunctionBenchmark(#__VA_ARGS__, &__VA_ARGS__))

#undef BENCHMARK_MAIN
#define BENCHMARK_MAIN() \
    [[maybe_unused]] static const int keloBenchEntry = ::kelo::bench::addEntry(KELO_BENCH_PROGRAM, ::kelo::bench::defaultMain)

// A file with a main of its own names it here instead of defining main.
#define KELO_BENCH_ENTRY(function) \
    [[maybe_unused]] static const int keloBenchEntry = ::kelo::bench::addEntry(KELO_BENCH_PROGRAM, function)

// The library's other registering macros would register for every name at once: a file uses
// BENCHMARK (with ->Arg, ->Apply and the like), or a macro here learns to hold its kind.
#define KELO_BENCH_UNHELD(macro) static_assert(false, macro " registers outside kelo-bench's names: use BENCHMARK")
#undef BENCHMARK_CAPTURE
#define BENCHMARK_CAPTURE(...) KELO_BENCH_UNHELD("BENCHMARK_CAPTURE")
#undef BENCHMARK_TEMPLATE
#define BENCHMARK_TEMPLATE(...) KELO_BENCH_UNHELD("BENCHMARK_TEMPLATE")
#undef BENCHMARK_TEMPLATE1
#define BENCHMARK_TEMPLATE1(...) KELO_BENCH_UNHELD("BENCHMARK_TEMPLATE1")
#undef BENCHMARK_TEMPLATE2
#define BENCHMARK_TEMPLATE2(...) KELO_BENCH_UNHELD("BENCHMARK_TEMPLATE2")
#undef BENCHMARK_REGISTER_F
#define BENCHMARK_REGISTER_F(...) KELO_BENCH_UNHELD("BENCHMARK_REGISTER_F")
#undef BENCHMARK_F
#define BENCHMARK_F(...) KELO_BENCH_UNHELD("BENCHMARK_F")
#undef BENCHMARK_TEMPLATE_F
#define BENCHMARK_TEMPLATE_F(...) KELO_BENCH_UNHELD("BENCHMARK_TEMPLATE_F")
