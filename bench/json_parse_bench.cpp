// Parsing a server reply of about 20 KB and reading its fields, as every reply reader does.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/JsonValue.h"

namespace {

std::string makeReply() {
    Json list = Json::array();
    for (int i = 0; list.dump().size() < 20000; ++i) {
        list.push_back(Json{{"id", std::to_string(100000 + i)},
                            {"start_address", "北京市海淀区中关村大街" + std::to_string(i) + "号"},
                            {"end_address", "北京市朝阳区望京SOHO T" + std::to_string(i % 3 + 1)},
                            {"plan_start_time", "20160727164105"},
                            {"price", "35.5"},
                            {"seats", i % 4 + 1},
                            {"longitude", 116.397128 + i * 1e-4},
                            {"latitude", 39.916527},
                            {"remark", nullptr}});
    }
    return platform::jsonString(Json{{"code", 0}, {"message", "ok"}, {"list", list}});
}

void BM_ParseReply(benchmark::State& state) {
    const std::string text = makeReply();
    for (auto _ : state) {
        auto reply = platform::parseJson(text);
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseReply);

void BM_ParseAndReadReply(benchmark::State& state) {
    const std::string text = makeReply();
    for (auto _ : state) {
        auto reply = platform::parseJson(text);
        double sum = platform::intValue(*reply, "code");
        for (const Json& ride : (*reply)["list"]) {
            if (platform::hasKey(ride, "remark")) sum += 1;
            sum += platform::floatValue(ride, "price") + platform::intValue(ride, "seats") +
                   platform::doubleValue(ride, "longitude");
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAndReadReply);

}  // namespace

BENCHMARK_MAIN();
