#include "ui/media/AmrFileCodec.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace amr {

int frameSizeForHeader(unsigned char header) {
    static constexpr std::array<int, 8> kSizes{13, 14, 16, 18, 20, 21, 27, 32};
    return kSizes[(header >> 3) & 0x07];
}

}  // namespace amr

namespace {

// Closes a FILE when it goes out of scope.
struct AmrCodecFile {
    std::FILE* file = nullptr;
    AmrCodecFile(const char* path, const char* mode) : file(path ? std::fopen(path, mode) : nullptr) {}
    ~AmrCodecFile() {
        if (file) std::fclose(file);
    }
    AmrCodecFile(const AmrCodecFile&) = delete;
    AmrCodecFile& operator=(const AmrCodecFile&) = delete;
};

std::uint32_t amrCodecLE32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void amrCodecPut16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void amrCodecPut32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

// Skips the RIFF header and the format chunk, then every chunk up to and including the "data"
// chunk's header. False when the file ends first.
bool amrCodecSkipToSamples(std::FILE* wav) {
    unsigned char riff[12];
    if (std::fread(riff, 1, sizeof riff, wav) != sizeof riff) return false;
    unsigned char chunk[8];
    // The first chunk is taken to be the format chunk.
    if (std::fread(chunk, 1, sizeof chunk, wav) != sizeof chunk) return false;
    if (std::fseek(wav, static_cast<long>(amrCodecLE32(chunk + 4)), SEEK_CUR) != 0) return false;
    while (std::fread(chunk, 1, sizeof chunk, wav) == sizeof chunk) {
        if (std::memcmp(chunk, "data", 4) == 0) return true;
        if (std::fseek(wav, static_cast<long>(amrCodecLE32(chunk + 4)), SEEK_CUR) != 0) return false;
    }
    return false;
}

// One frame of input turned into 160 samples; false at the end of the input or for a layout
// the encoder does not take.
bool amrCodecReadFrame(std::FILE* wav, int channels, int bitsPerSample, short* out) {
    constexpr int n = amr::kSamplesPerFrame;
    if (bitsPerSample == 8 && (channels == 1 || channels == 2)) {
        unsigned char in[2 * n];
        const std::size_t want = static_cast<std::size_t>(n * channels);
        if (std::fread(in, 1, want, wav) != want) return false;
        // The unsigned value shifted by seven bits, not re-centred; of a pair, the first.
        for (int i = 0; i < n; ++i) out[i] = static_cast<short>(in[i * channels] << 7);
        return true;
    }
    if (bitsPerSample == 16 && (channels == 1 || channels == 2)) {
        unsigned char in[4 * n];
        const std::size_t want = static_cast<std::size_t>(n * channels);
        if (std::fread(in, 2, want, wav) != want) return false;
        auto sample = [&](int k) {
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(in[2 * k] | in[2 * k + 1] << 8));
        };
        for (int i = 0; i < n; ++i) {
            if (channels == 1) {
                out[i] = sample(i);
            } else {
                // The mean rounded down; the sum fits an int.
                out[i] = static_cast<short>((static_cast<int>(sample(2 * i)) + sample(2 * i + 1)) >> 1);
            }
        }
        return true;
    }
    return false;
}

// Reads exactly `length` bytes; false when the file ends first.
bool amrCodecReadExactly(std::FILE* file, unsigned char* into, int length) {
    return length <= 0 || std::fread(into, 1, static_cast<std::size_t>(length), file) == static_cast<std::size_t>(length);
}

bool amrCodecWriteSamples(std::FILE* wav, const short* samples) {
    unsigned char bytes[2 * amr::kSamplesPerFrame];
    for (int i = 0; i < amr::kSamplesPerFrame; ++i) amrCodecPut16(bytes + 2 * i, static_cast<std::uint16_t>(samples[i]));
    return std::fwrite(bytes, 1, sizeof bytes, wav) == sizeof bytes;
}

}  // namespace

int AmrEncodeWavFile(const char* wavPath, const char* amrPath, int channels, int bitsPerSample) {
    AmrCodecFile wav(wavPath, "rb");
    if (!wav.file) return 0;
    AmrCodecFile out(amrPath, "wb");
    if (!out.file) return 0;
    std::fwrite(amr::kMagic, 1, amr::kMagicLength, out.file);
    if (!amrCodecSkipToSamples(wav.file)) return 0;

    void* encoder = Encoder_Interface_init(0);
    short speech[amr::kSamplesPerFrame];
    unsigned char frame[64];
    int frames = 0;
    while (amrCodecReadFrame(wav.file, channels, bitsPerSample, speech)) {
        const int length = Encoder_Interface_Encode(encoder, MR122, speech, frame, 0);
        if (length > 0) std::fwrite(frame, 1, static_cast<std::size_t>(length), out.file);
        ++frames;
    }
    Encoder_Interface_exit(encoder);
    return frames;
}

void AmrWriteWavHeader(std::FILE* file, int frames) {
    if (!file) return;
    const std::uint32_t data = 320u * static_cast<std::uint32_t>(frames < 0 ? 0 : frames);
    unsigned char h[amr::kWavHeaderLength] = {};
    std::memcpy(h, "RIFF", 4);
    amrCodecPut32(h + 4, 40 + data);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    amrCodecPut32(h + 16, 20);
    amrCodecPut16(h + 20, 1);      // PCM
    amrCodecPut16(h + 22, 1);      // channels
    amrCodecPut32(h + 24, 8000);   // sample rate
    amrCodecPut32(h + 28, 16000);  // byte rate
    amrCodecPut16(h + 32, 2);      // block align
    amrCodecPut16(h + 34, 16);     // bits per sample
    // 36: extra format size 0, 38: padding 0
    std::memcpy(h + 40, "data", 4);
    amrCodecPut32(h + 44, data);
    std::fwrite(h, 1, sizeof h, file);
}

int AmrDecodeToWavFile(const char* amrPath, const char* wavPath) {
    AmrCodecFile in(amrPath, "rb");
    if (!in.file) return 0;
    unsigned char magic[amr::kMagicLength];
    if (std::fread(magic, 1, sizeof magic, in.file) != sizeof magic ||
        std::memcmp(magic, amr::kMagic, amr::kMagicLength) != 0) {
        return 0;
    }
    AmrCodecFile wav(wavPath, "wb");
    if (!wav.file) return 0;
    AmrWriteWavHeader(wav.file, 0);

    void* decoder = Decoder_Interface_init();
    unsigned char frame[32] = {};
    short samples[amr::kSamplesPerFrame] = {};
    int frames = 0;

    // The first frame names the header byte every later frame must carry; a file cut inside
    // it has nothing to play.
    int c = std::fgetc(in.file);
    if (c != EOF) {
        const auto reference = static_cast<unsigned char>(c);
        const int bodyLength = amr::frameSizeForHeader(reference) - 1;
        frame[0] = reference;
        if (amrCodecReadExactly(in.file, frame + 1, bodyLength)) {
            Decoder_Interface_Decode(decoder, frame, samples, 0);
            if (amrCodecWriteSamples(wav.file, samples)) ++frames;
            for (;;) {
                std::memset(frame, 0, sizeof frame);
                std::memset(samples, 0, sizeof samples);
                // Bytes between frames that are no header like the first are dropped.
                while ((c = std::fgetc(in.file)) != EOF && static_cast<unsigned char>(c) != reference) {
                }
                if (c == EOF) break;
                frame[0] = reference;
                if (!amrCodecReadExactly(in.file, frame + 1, bodyLength)) break;
                Decoder_Interface_Decode(decoder, frame, samples, 0);
                if (!amrCodecWriteSamples(wav.file, samples)) break;
                ++frames;
            }
        }
    }
    Decoder_Interface_exit(decoder);
    std::fflush(wav.file);
    std::rewind(wav.file);
    AmrWriteWavHeader(wav.file, frames);
    return frames;
}
