// What one typical API request costs before it is sent: the signature and the reserved
// parameters of ten parameters, the form body, and the encrypted client information.
// Target: at most 12 microseconds for the whole.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/api/NSDictionary+URLEncoding.h"
#include "core/api/RequestUtils.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/PlatformSettings.h"

namespace {

// A device area and sandbox of the benchmark's own, and the repository's bundle.
struct BenchEnvironment {
    std::string root;
    BenchEnvironment() {
        char pattern[] = "/tmp/kelo-bench-XXXXXX";
        root = ::mkdtemp(pattern) ? pattern : "/tmp";
        platform::loadSettings({"--data-dir", root});
        KLAuth::saveSession("1001", "0a1b2c3d4e5f60718293a4b5c6d7e8f9");
    }
    ~BenchEnvironment() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

ValueDictionary typicalParameters() {
    return {{"ride_id", "1469608865001"},
            {"role", 1},
            {"type", 1},
            {"start_lat", "31.230400"},
            {"start_lon", "121.473700"},
            {"end_lat", "31.198900"},
            {"end_lon", "121.436900"},
            {"start_address", "上海市黄浦区人民大道200号"},
            {"end_address", "上海市徐汇区漕溪北路88号圣爱大厦"},
            {"plan_start_time", "2016-07-28 08:30:00"}};
}

void SignEncodeEncrypt(benchmark::State& state) {
    static BenchEnvironment environment;
    const ValueDictionary params = typicalParameters();
    for (auto _ : state) {
        ValueDictionary p = params;
        RequestUtils::signParameters(p);
        RequestUtils::addSessionToken(p);
        benchmark::DoNotOptimize(NSDictionary_URLEncoding::encodeString(p));
        benchmark::DoNotOptimize(RequestUtils::clientInfoHeader());
    }
}
BENCHMARK(SignEncodeEncrypt)->Unit(benchmark::kMicrosecond);

void SignOnly(benchmark::State& state) {
    static BenchEnvironment environment;
    const ValueDictionary params = typicalParameters();
    for (auto _ : state) {
        ValueDictionary p = params;
        RequestUtils::signParameters(p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(SignOnly)->Unit(benchmark::kMicrosecond);

void ClientInfoOnly(benchmark::State& state) {
    static BenchEnvironment environment;
    for (auto _ : state) benchmark::DoNotOptimize(RequestUtils::clientInfoHeader());
}
BENCHMARK(ClientInfoOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
