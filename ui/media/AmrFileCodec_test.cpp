// The WAV <-> AMR conversion on real files: how the encoder reads each WAV layout, the AMR and
// WAV sizes it gives, how the decoder treats damaged files, and that speech survives the trip.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/Sandbox.h"
#include "ui/media/AmrFileCodec.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// Appends the low `width` bytes of v, lowest first: 8000 (0x1F40) in width 4 becomes 40 1F 00 00.
void putLE(Bytes& out, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// The id must have four characters. The size written counts the body alone, without the 8 header
// bytes, and no pad byte follows an odd body.
void putChunk(Bytes& out, const char* id, const Bytes& body) {
    out.insert(out.end(), id, id + 4);
    putLE(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
}

// Describes the file to build. The encoder does not read bits and channels from the file, so a
// test must pass the same values to encode as well.
struct WavLayout {
    int bits = 16;
    int channels = 1;
    Bytes before;      // a chunk between "fmt " and "data" (with its header), if any
    bool data = true;  // whether there is a "data" chunk at all
};

// A WAV file holding the given raw sample bytes.
Bytes wavFile(const Bytes& samples, const WavLayout& layout) {
    // Sixteen bytes of format, with derived fields: 16-bit stereo gives a byte rate of 8000 * 2 *
    // 16 / 8 = 32000 and a block of 4 bytes.
    Bytes fmt;
    putLE(fmt, 1, 2);
    putLE(fmt, static_cast<std::uint32_t>(layout.channels), 2);
    putLE(fmt, 8000, 4);
    putLE(fmt, static_cast<std::uint32_t>(8000 * layout.channels * layout.bits / 8), 4);
    putLE(fmt, static_cast<std::uint32_t>(layout.channels * layout.bits / 8), 2);
    putLE(fmt, static_cast<std::uint32_t>(layout.bits), 2);
    Bytes body = {'W', 'A', 'V', 'E'};
    putChunk(body, "fmt ", fmt);
    body.insert(body.end(), layout.before.begin(), layout.before.end());
    if (layout.data) putChunk(body, "data", samples);
    Bytes out;
    // The outer size covers "WAVE" and all the chunks: with 640 sample bytes and nothing in
    // between, 4 + 24 + 648 = 676.
    putChunk(out, "RIFF", body);
    return out;
}

Bytes samples16(const std::vector<std::int16_t>& values) {
    Bytes out;
    for (std::int16_t v : values) putLE(out, static_cast<std::uint16_t>(v), 2);
    return out;
}

// A sine sampled at 8000 Hz, with amplitude as a fraction of full scale; above 1 the peaks would
// not fit 16 bits. At 1000 Hz a period is 8 samples, so with amplitude 0.3 and no phase, sample 2
// is the peak, 9830.
std::vector<std::int16_t> tone(double hz, double amplitude, int count, double phase = 0) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        out[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * i / 8000 + phase)));
    }
    return out;
}

// Works on real files in a temporary directory; the helpers take bare names and add its path.
// GoogleTest makes a new fixture for each test, so tests do not share files.
class AmrFileCodecTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir.file(name); }
    void write(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A file that cannot be opened reads as empty, so a size check fails instead of the read
    // itself.
    Bytes read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    int encode(const std::string& wav, const std::string& amrName, int channels = 1, int bits = 16) const {
        return AmrEncodeWavFile(path(wav).c_str(), path(amrName).c_str(), channels, bits);
    }
    int decode(const std::string& amrName, const std::string& wav) const {
        return AmrDecodeToWavFile(path(amrName).c_str(), path(wav).c_str());
    }
    // n encoded frames of speech-like input.
    Bytes encodedFrames(int n) {
        // Exactly 160 samples per frame, so nothing is dropped and the count must equal n.
        write("src.wav", wavFile(samples16(tone(440, 0.4, 160 * n)), {}));
        EXPECT_EQ(encode("src.wav", "src.amr"), n);
        return read("src.amr");
    }

    kelotest::TempDir dir;
};

// Counts frames for each layout. The first row has 2 * (480 + 37) = 1034 bytes: three frames of
// 320 bytes, and 74 left over that are dropped. The rows with an extra chunk show that the encoder
// skips it by its size, and the last two that a file without samples, or with a width it does not
// take, still yields the magic.
TEST_F(AmrFileCodecTest, EncoderReadsEachWavLayout) {
    struct Case {
        const char* name;
        WavLayout layout;
        std::size_t sampleBytes;
        int frames;
    };
    Bytes list;
    putChunk(list, "LIST", Bytes(26, 'x'));
    Bytes filler;
    putChunk(filler, "FLLR", Bytes(4000, 0));
    const Case cases[] = {
        {"16-bit mono, 3 frames and 37 samples", {}, 2 * (160 * 3 + 37), 3},
        {"16-bit mono, fewer than one frame", {}, 2 * 159, 0},
        {"16-bit mono, odd trailing byte", {}, 2 * 320 + 1, 2},
        {"a list chunk before the data", {16, 1, list}, 2 * 320, 2},
        {"a filler chunk before the data", {16, 1, filler}, 2 * 480, 3},
        {"8-bit mono", {8, 1, {}}, 160 * 2 + 5, 2},
        {"8-bit stereo", {8, 2, {}}, 320 * 2, 2},
        {"16-bit stereo", {16, 2, {}}, 4 * (160 * 2 + 100), 2},
        {"no data chunk", {16, 1, {}, false}, 2 * 320, 0},
        {"24 bits is not read", {24, 1, {}}, 3 * 320, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("in.wav", wavFile(Bytes(c.sampleBytes, 0x40), c.layout));
        EXPECT_EQ(encode("in.wav", "out.amr", c.layout.channels, c.layout.bits), c.frames);
        const Bytes amr = read("out.amr");
        // Stops the test on a wrong size, because the lines below index into these bytes. Each
        // frame takes 32 bytes, so three frames make 102.
        ASSERT_EQ(amr.size(), 6u + 32u * static_cast<std::size_t>(c.frames));
        EXPECT_EQ(std::string(amr.begin(), amr.begin() + 6), "#!AMR\n");
        for (int f = 0; f < c.frames; ++f) EXPECT_EQ(amr[6 + 32 * static_cast<std::size_t>(f)], 0x3C) << "frame " << f;
    }
}

// Checks sample conversion without looking inside the encoder: the expected samples are written as
// a 16-bit mono file, and both files must encode to the same bytes. This works because each call
// starts a fresh encoder, so equal samples give equal output.
TEST_F(AmrFileCodecTest, EightBitAndStereoInputBecomeTheDocumentedSamples) {
    // 8-bit values shifted left by 7 (not re-centred); of a pair of bytes only the first counts.
    std::vector<std::int16_t> shifted;
    Bytes mono8, stereo8;
    for (int i = 0; i < 480; ++i) {
        // 37 is odd, so stepping by it modulo 256 visits every byte value within the first 256
        // samples.
        const auto v = static_cast<std::uint8_t>((i * 37) & 0xFF);
        mono8.push_back(v);
        stereo8.push_back(v);
        // 255 - v never equals v, so an encoder that used or mixed in the second byte would give a
        // different file.
        stereo8.push_back(static_cast<std::uint8_t>(255 - v));
        // The largest value, 255 * 128 = 32640, still fits 16 bits.
        shifted.push_back(static_cast<std::int16_t>(v << 7));
    }
    write("mono16.wav", wavFile(samples16(shifted), {}));
    write("mono8.wav", wavFile(mono8, {8, 1, {}}));
    write("stereo8.wav", wavFile(stereo8, {8, 2, {}}));
    ASSERT_EQ(encode("mono16.wav", "a.amr"), 3);
    ASSERT_EQ(encode("mono8.wav", "b.amr", 1, 8), 3);
    ASSERT_EQ(encode("stereo8.wav", "c.amr", 2, 8), 3);
    EXPECT_EQ(read("a.amr"), read("b.amr"));
    EXPECT_EQ(read("a.amr"), read("c.amr"));

    // 16-bit pairs: their mean rounded down, extremes included.
    const auto left = tone(300, 1.0, 480);
    const auto right = tone(700, 1.0, 480, 1.0);
    std::vector<std::int16_t> pairs, mean;
    for (std::size_t i = 0; i < left.size(); ++i) {
        // Every seventh pair is an extreme with an odd sum: -65535 / 2 is -32767.5, which rounds
        // down to -32768, while dropping the fraction would give -32767. A sum kept in 16 bits
        // would overflow here.
        const std::int16_t l = i % 7 == 0 ? std::int16_t(-32768) : left[i];
        const std::int16_t r = i % 7 == 0 ? std::int16_t(-32767) : right[i];
        pairs.push_back(l);
        pairs.push_back(r);
        mean.push_back(static_cast<std::int16_t>(static_cast<int>(std::floor((l + r) / 2.0))));
    }
    write("stereo16.wav", wavFile(samples16(pairs), {16, 2, {}}));
    write("mean16.wav", wavFile(samples16(mean), {}));
    ASSERT_EQ(encode("stereo16.wav", "d.amr", 2, 16), 3);
    ASSERT_EQ(encode("mean16.wav", "e.amr"), 3);
    EXPECT_EQ(read("d.amr"), read("e.amr"));
}

// Covers each side of both conversions. The input is opened before the output, so a missing input
// must not leave an empty output file behind. A null path counts as a file that cannot be opened.
TEST_F(AmrFileCodecTest, FilesThatCannotBeOpenedGiveNothing) {
    EXPECT_EQ(encode("missing.wav", "none.amr"), 0);
    EXPECT_FALSE(fs::exists(path("none.amr")));
    write("in.wav", wavFile(Bytes(640, 1), {}));
    EXPECT_EQ(AmrEncodeWavFile(path("in.wav").c_str(), path("no/such/folder/x.amr").c_str(), 1, 16), 0);
    EXPECT_EQ(decode("missing.amr", "none.wav"), 0);
    EXPECT_FALSE(fs::exists(path("none.wav")));
    write("good.amr", encodedFrames(2));
    EXPECT_EQ(AmrDecodeToWavFile(path("good.amr").c_str(), path("no/such/folder/x.wav").c_str()), 0);
    EXPECT_EQ(AmrEncodeWavFile(nullptr, path("x.amr").c_str(), 1, 16), 0);
    EXPECT_EQ(AmrDecodeToWavFile(path("good.amr").c_str(), nullptr), 0);
}

TEST_F(AmrFileCodecTest, DecodingWritesTheFortyEightByteHeader) {
    write("n.amr", encodedFrames(5));
    ASSERT_EQ(decode("n.amr", "n.wav"), 5);
    const Bytes wav = read("n.wav");
    ASSERT_EQ(wav.size(), 48u + 320u * 5);
    // Reads `width` bytes at an offset, lowest first, the reverse of putLE.
    auto le = [&](std::size_t at, int width) {
        std::uint32_t v = 0;
        for (int i = 0; i < width; ++i) v |= static_cast<std::uint32_t>(wav[at + static_cast<std::size_t>(i)]) << (8 * i);
        return v;
    };
    auto text = [&](std::size_t at) { return std::string(wav.begin() + static_cast<long>(at), wav.begin() + static_cast<long>(at) + 4); };
    EXPECT_EQ(text(0), "RIFF");
    // The file's length less the 8 bytes of id and size: 1648 - 8 = 1640.
    EXPECT_EQ(le(4, 4), 40u + 320u * 5);
    EXPECT_EQ(text(8), "WAVE");
    EXPECT_EQ(text(12), "fmt ");
    // The format body is 20 bytes and starts at 20, so the data chunk's header comes at 40 and the
    // samples at 48.
    EXPECT_EQ(le(16, 4), 20u);
    EXPECT_EQ(le(20, 2), 1u);
    EXPECT_EQ(le(22, 2), 1u);
    EXPECT_EQ(le(24, 4), 8000u);
    EXPECT_EQ(le(28, 4), 16000u);
    EXPECT_EQ(le(32, 2), 2u);
    EXPECT_EQ(le(34, 2), 16u);
    EXPECT_EQ(le(36, 2), 0u);
    EXPECT_EQ(le(38, 2), 0u);
    EXPECT_EQ(text(40), "data");
    EXPECT_EQ(le(44, 4), 320u * 5);
}

TEST_F(AmrFileCodecTest, DamagedAmrFiles) {
    const Bytes good = encodedFrames(4);
    struct Case {
        const char* name;
        // Takes its bytes by value, so each row damages its own copy of the good file.
        std::function<Bytes(Bytes)> damage;
        int frames;
        bool wavWritten;
    };
    const Case cases[] = {
        {"intact", [](Bytes b) { return b; }, 4, true},
        {"last frame cut", [](Bytes b) { b.resize(b.size() - 5); return b; }, 3, true},
        {"stray bytes between frames",
         [](Bytes b) {
             // The later place is filled first; the other order would shift this offset by one.
             // None of the inserted bytes equals the frames' header 0x3C, so the decoder drops
             // them and finds all four frames.
             b.insert(b.begin() + 6 + 32 * 2, {0x01, 0x02, 0x7F});
             b.insert(b.begin() + 6 + 32, 0x00);
             return b;
         },
         4, true},
        {"stray bytes after the last frame", [](Bytes b) { b.insert(b.end(), {9, 9, 9}); return b; }, 4, true},
        {"cut inside the first frame", [](Bytes b) { b.resize(6 + 20); return b; }, 0, true},
        {"only the magic", [](Bytes b) { b.resize(6); return b; }, 0, true},
        {"wide-band magic", [](Bytes) { return Bytes{'#', '!', 'A', 'M', 'R', '-', 'W', 'B', '\n', 0x3C}; }, 0, false},
        {"last magic byte wrong", [](Bytes b) { b[5] = '\r'; return b; }, 0, false},
        {"empty file", [](Bytes) { return Bytes{}; }, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the last row's output, so the existence check below speaks of this row alone.
        fs::remove(path("d.wav"));
        write("d.amr", c.damage(good));
        EXPECT_EQ(decode("d.amr", "d.wav"), c.frames);
        // The magic is checked before the WAV file is created. A wrong magic therefore leaves no
        // file, while a good magic without a whole frame leaves the 48-byte header.
        EXPECT_EQ(fs::exists(path("d.wav")), c.wavWritten);
        if (c.wavWritten) {
            EXPECT_EQ(read("d.wav").size(), 48u + 320u * static_cast<std::size_t>(c.frames));
        }
    }
}

// The strongest frequency of a signal between 100 and 3,500 Hz (10 Hz steps) and its RMS.
struct Spectrum {
    double dominantHz = 0;
    double rms = 0;
};
// Correlates the signal with a cosine and a sine at each step; the sum of the squares does not
// depend on phase, so a delayed signal gives the same peak. On a tie the lower frequency stays.
// The signal must not be empty, as the mean would divide by zero.
Spectrum analyse(const std::vector<std::int16_t>& s) {
    Spectrum out;
    double best = -1;
    for (double hz = 100; hz <= 3500; hz += 10) {
        double re = 0, im = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            re += s[i] * std::cos(2 * M_PI * hz * static_cast<double>(i) / 8000);
            im += s[i] * std::sin(2 * M_PI * hz * static_cast<double>(i) / 8000);
        }
        if (re * re + im * im > best) {
            best = re * re + im * im;
            out.dominantHz = hz;
        }
    }
    double sum = 0;
    for (std::int16_t v : s) sum += static_cast<double>(v) * v;
    out.rms = std::sqrt(sum / static_cast<double>(s.size()));
    return out;
}

// One second of a 1000 Hz tone, 50 frames, goes through both conversions. The coding is lossy, so
// frequency and level are compared, not samples.
TEST_F(AmrFileCodecTest, AToneSurvivesTheRoundTrip) {
    const auto input = tone(1000, 0.3, 8000);
    write("tone.wav", wavFile(samples16(input), {}));
    ASSERT_EQ(encode("tone.wav", "tone.amr"), 50);
    ASSERT_EQ(decode("tone.amr", "tone-out.wav"), 50);
    const Bytes wav = read("tone-out.wav");
    std::vector<std::int16_t> output;
    // Past the codec's start-up (the first 100 ms).
    for (std::size_t at = 48 + 2 * 800; at + 1 < wav.size(); at += 2) {
        output.push_back(static_cast<std::int16_t>(wav[at] | wav[at + 1] << 8));
    }
    // Drops the same 800 samples from the input, so both measurements cover the same 7200-sample
    // span.
    const Spectrum in = analyse(std::vector<std::int16_t>(input.begin() + 800, input.end()));
    const Spectrum out = analyse(output);
    // Exact equality works because both values come from the same 10 Hz steps.
    EXPECT_EQ(out.dominantHz, in.dominantHz);
    // Within 3 dB, which lets the output's RMS be about 0.71 to 1.41 times the input's.
    EXPECT_NEAR(20 * std::log10(out.rms / in.rms), 0, 3) << "level in " << in.rms << ", out " << out.rms;
}

// Names outside ASCII, one with a space, must reach the file system unchanged in both directions;
// 320 samples make the two frames.
TEST_F(AmrFileCodecTest, PathsAreUtf8Bytes) {
    write("录音 一.wav", wavFile(samples16(tone(500, 0.5, 320)), {}));
    EXPECT_EQ(encode("录音 一.wav", "语音.amr"), 2);
    EXPECT_EQ(decode("语音.amr", "播放.wav"), 2);
    EXPECT_TRUE(fs::exists(path("播放.wav")));
}

TEST(AmrFrameSizes, FollowThePublishedTable) {
    const int expected[] = {13, 14, 16, 18, 20, 21, 27, 32};
    for (int type = 0; type < 8; ++type) {
        // The type sits in bits 3 to 5, and the extra low bit must not matter: type 5 gives 0x2C
        // and 21 bytes.
        EXPECT_EQ(amr::frameSizeForHeader(static_cast<unsigned char>(type << 3 | 0x04)), expected[type]) << type;
    }
    EXPECT_EQ(amr::frameSizeForHeader(0x3C), 32);
}

}  // namespace
