// Parsing server replies: a reply of about 20 KB read field by field, as every reply reader
// does, and the largest reply the URL loader accepts (8 MiB) in the shapes that cost the most
// memory per byte of text. Beside the time, "peak_MiB" is the heap the parse took above what
// the process held before (the reply's text is held before and not counted), and "read" is
// 1 when the text was read, 0 when it was refused.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <new>
#include <nlohmann/json.hpp>

#include "platform/foundation/values/JsonValue.h"

namespace {

// The heap in use and its high-water mark, counted at every allocation through operator new
// (nlohmann's values and the standard containers all allocate that way), in the blocks the
// allocator really hands out.
std::size_t heapInUse = 0;
std::size_t heapPeak = 0;

void* countedAllocation(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    heapInUse += malloc_usable_size(p) + sizeof(std::size_t);
    if (heapInUse > heapPeak) heapPeak = heapInUse;
    return p;
}

void countedRelease(void* p) {
    if (!p) return;
    heapInUse -= malloc_usable_size(p) + sizeof(std::size_t);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void operator delete(void* p) noexcept { countedRelease(p); }
void operator delete[](void* p) noexcept { countedRelease(p); }
void operator delete(void* p, std::size_t) noexcept { countedRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { countedRelease(p); }

namespace {

Json ride(int i) {
    return Json{{"id", std::to_string(100000 + i)},
                {"start_address", "北京市海淀区中关村大街" + std::to_string(i) + "号"},
                {"end_address", "北京市朝阳区望京SOHO T" + std::to_string(i % 3 + 1)},
                {"plan_start_time", "20160727164105"},
                {"price", "35.5"},
                {"seats", i % 4 + 1},
                {"longitude", 116.397128 + i * 1e-4},
                {"latitude", 39.916527},
                {"remark", nullptr}};
}

std::string makeReply() {
    Json list = Json::array();
    for (int i = 0; list.dump().size() < 20000; ++i) list.push_back(ride(i));
    return platform::jsonString(Json{{"code", 0}, {"message", "ok"}, {"list", list}});
}

enum Shape { Rides, Numbers, EmptyTexts, EmptyObjects, EmptyArrays, OneKeyObjects, Nulls, ManyKeys, kShapes };
const char* const kShapeNames[kShapes] = {"rides",         "numbers",         "empty texts", "empty objects",
                                          "empty arrays",  "one-key objects", "nulls",       "one object of many keys"};

// A text of about `bytes` bytes in the shape.
std::string textOfShape(Shape shape, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 256);
    if (shape == Rides) {
        text = R"({"code":0,"message":"ok","list":[)";
        for (int i = 0; text.size() < bytes; ++i) text += platform::jsonString(ride(i)) + ",";
    } else if (shape == ManyKeys) {
        text = "{";
        for (int i = 0; text.size() < bytes; ++i) text += "\"k" + std::to_string(i) + "\":1,";
    } else {
        static const char* const items[kShapes] = {"", "1,", "\"\",", "{},", "[],", "{\"a\":1},", "null,", ""};
        const std::string item = items[shape];
        text = "[";
        while (text.size() < bytes) text += item;
    }
    text.back() = shape == ManyKeys ? '}' : ']';
    if (shape == Rides) text += "}";
    return text;
}

void parseWithPeak(benchmark::State& state, const std::string& text) {
    std::size_t peak = 0;
    bool read = false;
    for (auto _ : state) {
        const std::size_t before = heapInUse;
        heapPeak = before;
        auto reply = platform::parseJson(text);
        read = reply.has_value();
        peak = std::max(peak, heapPeak - before);
        benchmark::DoNotOptimize(reply);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["read"] = read ? 1 : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ParseReply(benchmark::State& state) {
    parseWithPeak(state, makeReply());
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

// Args: the shape, the text's size in KiB.
void BM_ParseLargeReply(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const std::string text = textOfShape(shape, static_cast<std::size_t>(state.range(1)) << 10);
    state.SetLabel(kShapeNames[shape]);
    parseWithPeak(state, text);
}
BENCHMARK(BM_ParseLargeReply)
    ->ArgsProduct({{Rides, Numbers, EmptyTexts, EmptyObjects, EmptyArrays, OneKeyObjects, Nulls}, {1024, 8192}})
    ->Args({Rides, 4096})
    ->Args({ManyKeys, 256})
    ->Args({ManyKeys, 8192})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
