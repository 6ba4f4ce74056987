// Decoding a camera-sized JPEG and scaling it down to a thumbnail; refusing a progressive
// JPEG that repeats one scan a thousand times.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/ImageOperations.h"
#include "platform/graphics/PixelFormat.h"
#include "platform/graphics/UIImage.h"

namespace {

// A 1000 x 1000 photo-like JPEG: smooth gradients with some texture.
NSData makeJpeg() {
    const int side = 1000;
    platform::PixelWords px;
    px.reserve(side * side);
    std::uint32_t seed = 7;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            std::uint32_t noise = (seed >> 24) & 15;
            px.push_back(platform::pixels::pack(255, (x / 4 + noise) & 255, (y / 4) & 255, ((x + y) / 8) & 255));
        }
    }
    auto image = UIImage::imageWithCGImage(std::make_shared<CGImage>(side, side, std::move(px), true));
    return *UIImageJPEGRepresentation(image, 0.8);
}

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

}  // namespace

BENCHMARK_MAIN();
