// What the voice notes and the cropper cost.
//
// AMR: a 60-second note (3,000 frames) encoded from its WAV file (AmrEncodeWavFile) against the
// codec's encoder calls alone over the same samples in memory (EncoderCallsOnly), and decoded to
// a WAV file (AmrDecodeToWavFile) against the decoder calls alone (DecoderCallsOnly). The target
// is file conversion <= 1.2 x the codec calls: the encode runs on the main thread when a
// recording ends.
//
// Crop: getCroppedImage of a 4,032 x 3,024 photo stored turned (Right) under a square crop at the
// fit zoom, against one fixOrientation of the photo. The target is <= 3 x FixOrientation.

#include <benchmark/benchmark.h>

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/CGImage.h"
#include "platform/services/media/AudioStandIn.h"
#include "ui/media/AmrFileCodec.h"
#include "ui/media/PelkImageCropper.h"
#include "ui/media/UIImage+CS_Extensions.h"

namespace {

constexpr int kMediaBenchFrames = 3000;

const std::string& mediaBenchFolder() {
    static const std::string folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("kelo_media_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

// Speech-like samples: a few harmonics under a slow envelope.
const std::vector<std::int16_t>& mediaBenchSamples() {
    static const std::vector<std::int16_t> samples = [] {
        std::vector<std::int16_t> out;
        for (int i = 0; i < kMediaBenchFrames * 160; ++i) {
            const double t = i / 8000.0;
            const double v = 0.5 * std::sin(2 * M_PI * 180 * t) + 0.3 * std::sin(2 * M_PI * 540 * t) +
                             0.15 * std::sin(2 * M_PI * 1300 * t);
            out.push_back(static_cast<std::int16_t>(std::lround(v * (0.6 + 0.4 * std::sin(t * 3)) * 20000)));
        }
        return out;
    }();
    return samples;
}

const std::string& mediaBenchWav() {
    static const std::string path = [] {
        const std::string p = mediaBenchFolder() + "/note.wav";
        platform::audio::PCMFile pcm;
        pcm.samples = mediaBenchSamples();
        platform::audio::writeWavFile(p, pcm);
        return p;
    }();
    return path;
}

const std::string& mediaBenchAmr() {
    static const std::string path = [] {
        const std::string p = mediaBenchFolder() + "/note.amr";
        ::AmrEncodeWavFile(mediaBenchWav().c_str(), p.c_str(), 1, 16);
        return p;
    }();
    return path;
}

void AmrEncodeWavFile(benchmark::State& state) {
    const std::string out = mediaBenchFolder() + "/encoded.amr";
    for (auto _ : state) benchmark::DoNotOptimize(::AmrEncodeWavFile(mediaBenchWav().c_str(), out.c_str(), 1, 16));
}

void EncoderCallsOnly(benchmark::State& state) {
    const auto& samples = mediaBenchSamples();
    unsigned char frame[64];
    for (auto _ : state) {
        void* encoder = Encoder_Interface_init(0);
        for (int f = 0; f < kMediaBenchFrames; ++f) {
            benchmark::DoNotOptimize(Encoder_Interface_Encode(encoder, MR122, samples.data() + f * 160, frame, 0));
        }
        Encoder_Interface_exit(encoder);
    }
}

void AmrDecodeToWavFile(benchmark::State& state) {
    const std::string out = mediaBenchFolder() + "/decoded.wav";
    for (auto _ : state) benchmark::DoNotOptimize(::AmrDecodeToWavFile(mediaBenchAmr().c_str(), out.c_str()));
}

void DecoderCallsOnly(benchmark::State& state) {
    std::ifstream in(mediaBenchAmr(), std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    short samples[160];
    for (auto _ : state) {
        void* decoder = Decoder_Interface_init();
        for (std::size_t at = 6; at + 32 <= bytes.size(); at += 32) Decoder_Interface_Decode(decoder, bytes.data() + at, samples, 0);
        benchmark::DoNotOptimize(samples[0]);
        Decoder_Interface_exit(decoder);
    }
}

UIImageRef mediaBenchPhoto() {
    static const UIImageRef photo = [] {
        const int w = 4032, h = 3024;
        platform::PixelWords pixels(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                pixels[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | ((x * 255 / w) << 16) | ((y * 255 / h) << 8) | 0x40;
            }
        }
        return UIImage::imageWithCGImage(std::make_shared<CGImage>(w, h, std::move(pixels), true), 1, UIImageOrientationRight);
    }();
    return photo;
}

void GetCroppedImage(benchmark::State& state) {
    kelo::bench::useAppResources();
    auto cropper = alloc<PelkImageCropper>();
    cropper->initFromNib(CGRectMake(0, 0, 375, 667));
    cropper->awakeFromNib();
    cropper->setCropSize(CGSizeMake(375, 375));
    cropper->setInputImage(mediaBenchPhoto());
    for (auto _ : state) benchmark::DoNotOptimize(cropper->getCroppedImage());
}

void FixOrientation(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(UIImage_CS_Extensions::fixOrientation(mediaBenchPhoto()));
}

}  // namespace

BENCHMARK(AmrEncodeWavFile)->Unit(benchmark::kMillisecond);
BENCHMARK(EncoderCallsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(AmrDecodeToWavFile)->Unit(benchmark::kMillisecond);
BENCHMARK(DecoderCallsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(GetCroppedImage)->Unit(benchmark::kMillisecond);
BENCHMARK(FixOrientation)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
