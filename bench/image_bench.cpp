// Decoding a camera-sized JPEG and scaling it down to a thumbnail; refusing a progressive
// JPEG that repeats one scan a thousand times.
//
// What pictures in flight hold (PicturesInFlightMemory): the process's peak resident set
// while the image facility downloads pictures from a local peer, each case in a process of its
// own (this program, started again), against the same run with ordinary pictures (control:
// twelve 1000 x 750 JPEGs). Cases: twelve bodies with no length, each cut at the 16 MiB
// download bound; twelve PNGs with a 16 x 16 header and 15 MiB of data; nine decodable 15 MiB
// photos (2300 x 2300 of noise). Counters: each case's peak in MiB and its peak over the
// control's (goal: at most 96 MiB over).
//
// Pictures past stalled bodies (StalledPicturesLanding): four bodies that declare 16 MiB each
// (the whole limit) and send a byte every 2 s, then twelve ordinary pictures: the time until
// those have landed (goal: well under the 2 s a stalled body takes for its next byte).
//
// Rows flung into view past hostile pictures (HallPicturesLanding): a screen of six rows of
// the driver's order hall shows its avatars, then six more rows are flung into view, their
// image views reused, each with an ordinary 160 x 160 avatar. Cases: four of the first rows'
// bodies declare 16 MiB and stall 64 KiB before their end, then send a byte every 10 s
// (near_end); all six first bodies have no length and send 8 KiB every 0.1 s without end
// (trickle); ordinary avatars throughout (control). Counters: the flung rows' avatars landed
// of 6 within 25 s, when the last landed (ms after the fling; goal: within 5 s), the peak in
// MiB and its peak over the control's (goal: at most 96 MiB over).
//
// How soon a feed's pictures land (FeedPicturesLanding): 48 posts' 187 thumbnails asked at
// once, each answered after 20-50 ms, with the limit on what is in flight and without one
// (the limit set past any size), alternately, three runs of each in processes of their own.
// Counters: the median time of each and their ratio (goal: at most 1.1).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/PictureLoads.h"
#include "platform/graphics/ImageOperations.h"
#include "platform/graphics/UIImage.h"

namespace {

// A 1000 x 1000 photo-like JPEG: smooth gradients with some texture.
NSData makeJpeg() { return kelo::bench::pictures::makeJpeg(1000, 1000); }

void BM_DecodeJpeg1000(benchmark::State& state) {
    NSData jpeg = makeJpeg();
    for (auto _ : state) {
        auto image = UIImage::imageWithData(jpeg);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_DecodeJpeg1000)->Unit(benchmark::kMillisecond);

void BM_DecodeAndScaleJpeg1000To200(benchmark::State& state) {
    NSData jpeg = makeJpeg();
    for (auto _ : state) {
        auto image = UIImage::imageWithData(jpeg);
        auto thumb = platform::scaledImage(image, CGSizeMake(200, 200), 1);
        benchmark::DoNotOptimize(thumb);
    }
}
BENCHMARK(BM_DecodeAndScaleJpeg1000To200)->Unit(benchmark::kMillisecond);

// A 2048 x 2048 grey progressive JPEG of 1001 scans (tests/fixtures/hostile/scans-1001.jpg).
void BM_DecodeJpegOf1001Scans(benchmark::State& state) {
    auto jpeg = NSData::dataWithContentsOfFile(KELO_FIXTURES "/hostile/scans-1001.jpg");
    if (!jpeg) {
        state.SkipWithError("no fixture");
        return;
    }
    for (auto _ : state) {
        auto image = UIImage::imageWithData(*jpeg);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_DecodeJpegOf1001Scans)->Unit(benchmark::kMillisecond);

// What the case printed ("name number" lines), from a process of its own; empty when it failed.
std::map<std::string, double> pictureCaseFigures(const std::string& name) {
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "KELO_PICTURE_CASE=" + name + " '" + exe + "' image_bench";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return {};
    std::map<std::string, double> figures;
    char line[256];
    char key[64];
    double value = 0;
    while (std::fgets(line, sizeof line, out)) {
        if (std::sscanf(line, "%63s %lf", key, &value) == 2) figures[key] = value;
    }
    if (::pclose(out) != 0) return {};
    return figures;
}

// The case's result; a negative number when it failed.
double pictureCase(const std::string& name) {
    const auto figures = pictureCaseFigures(name);
    const auto result = figures.find("result");
    return result == figures.end() ? -1 : result->second;
}

void PicturesInFlightMemory(benchmark::State& state) {
    for (auto _ : state) {
        const double control = pictureCase("control");
        state.counters["control_MiB"] = control;
        for (const char* name : {"endless", "fat", "raw"}) {
            const double peak = pictureCase(name);
            if (peak < 0 || control < 0) state.SkipWithError("a picture case failed");
            state.counters[std::string(name) + "_MiB"] = peak;
            state.counters[std::string(name) + "_over_control_MiB"] = peak - control;
        }
    }
}
BENCHMARK(PicturesInFlightMemory)->Unit(benchmark::kSecond)->Iterations(1);

void StalledPicturesLanding(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = pictureCase("stalled");
        if (ms < 0) state.SkipWithError("the pictures did not land within 60 s");
        state.counters["landed_ms"] = ms;
    }
}
BENCHMARK(StalledPicturesLanding)->Unit(benchmark::kSecond)->Iterations(1);

void HallPicturesLanding(benchmark::State& state) {
    for (auto _ : state) {
        const auto control = pictureCaseFigures("hall-control");
        if (!control.count("result")) state.SkipWithError("the control run failed");
        state.counters["control_MiB"] = control.count("result") ? control.at("result") : -1;
        state.counters["control_landed"] = control.count("landed") ? control.at("landed") : -1;
        for (const char* name : {"near-end", "trickle"}) {
            const auto figures = pictureCaseFigures(std::string("hall-") + name);
            if (!figures.count("result") || !control.count("result")) {
                state.SkipWithError("a hall run failed");
                continue;
            }
            std::string counter(name);
            std::replace(counter.begin(), counter.end(), '-', '_');
            state.counters[counter + "_landed"] = figures.at("landed");
            state.counters[counter + "_landed_ms"] = figures.at("landed_ms");
            state.counters[counter + "_MiB"] = figures.at("result");
            state.counters[counter + "_over_control_MiB"] = figures.at("result") - control.at("result");
        }
    }
}
BENCHMARK(HallPicturesLanding)->Unit(benchmark::kSecond)->Iterations(1);

void FeedPicturesLanding(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> limited, unlimited;
        for (int run = 0; run < 3; ++run) {
            limited.push_back(pictureCase("feed-limited"));
            unlimited.push_back(pictureCase("feed-unlimited"));
        }
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        if (std::min(*std::min_element(limited.begin(), limited.end()), *std::min_element(unlimited.begin(), unlimited.end())) < 0) {
            state.SkipWithError("a feed run failed");
        }
        state.counters["limited_ms"] = median(limited);
        state.counters["unlimited_ms"] = median(unlimited);
        state.counters["ratio"] = median(limited) / median(unlimited);
    }
}
BENCHMARK(FeedPicturesLanding)->Unit(benchmark::kSecond)->Iterations(1);

int imageBenchMain(int argc, char** argv) {
    if (const char* name = std::getenv("KELO_PICTURE_CASE")) return kelo::bench::pictures::runPictureCase(name);
    return kelo::bench::defaultMain(argc, argv);
}

}  // namespace

KELO_BENCH_ENTRY(imageBenchMain);
