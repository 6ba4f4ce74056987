#include "platform/graphics/BlurCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::BlurEdges;
using platform::BlurFormat;

// A soft-edged disc of alpha in an A8 image (stride a multiple of 4).
struct Image {
    int width, height, stride;
    std::vector<std::uint8_t> bytes;
    Image(int w, int h, int bpp = 1) : width(w), height(h), stride((w * bpp + 3) / 4 * 4), bytes(stride * h, 0) {}
};

Image disc(int w, int h, int bpp = 1) {
    Image im(w, h, bpp);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int dx = x - w / 2, dy = y - h / 2;
            const auto v = static_cast<std::uint8_t>(dx * dx + dy * dy < (w * w) / 9 ? 200 : 0);
            for (int k = 0; k < bpp; ++k) im.bytes[y * im.stride + x * bpp + k] = v;
        }
    }
    return im;
}

std::vector<std::uint8_t> blurredDirectly(Image im, BlurFormat f, double sigma, BlurEdges e) {
    EXPECT_TRUE(platform::gaussianBlur(im.bytes.data(), im.width, im.height, im.stride, f, sigma, e));
    return im.bytes;
}

std::vector<std::uint8_t> blurredCached(Image im, BlurFormat f, double sigma, BlurEdges e) {
    EXPECT_TRUE(platform::cachedGaussianBlur(im.bytes.data(), im.width, im.height, im.stride, f, sigma, e));
    return im.bytes;
}

class BlurCacheTest : public ::testing::Test {
protected:
    void SetUp() override { platform::clearBlurCache(); }
    void TearDown() override {
        platform::setBlurCacheLimit(platform::kDefaultBlurCacheBytes);
        platform::clearBlurCache();
    }
};

TEST_F(BlurCacheTest, AnswersWithTheBlurOfTheVeryPixelsAndRedrawsOnAnyChange) {
    const Image base = disc(40, 30);
    struct Case {
        const char* change;
        Image image;
        BlurFormat format;
        double sigma;
        BlurEdges edges;
    };
    Image oneByte = base;
    oneByte.bytes[15 * base.stride + 20] ^= 1;
    Image moved = disc(40, 30);
    // The same disc one pixel to the right: other pixels, another entry.
    for (int y = 0; y < 30; ++y) {
        for (int x = 39; x > 0; --x) moved.bytes[y * moved.stride + x] = moved.bytes[y * moved.stride + x - 1];
        moved.bytes[y * moved.stride] = 0;
    }
    const Case cases[] = {
        {"one byte", oneByte, BlurFormat::A8, 2, BlurEdges::Transparent},
        {"position", moved, BlurFormat::A8, 2, BlurEdges::Transparent},
        {"sigma", base, BlurFormat::A8, 2.5, BlurEdges::Transparent},
        {"edges", base, BlurFormat::A8, 2, BlurEdges::Extend},
        {"a wide blur", base, BlurFormat::A8, 9, BlurEdges::Transparent},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.change);
        platform::clearBlurCache();
        EXPECT_EQ(blurredCached(base, BlurFormat::A8, 2, BlurEdges::Transparent),
                  blurredDirectly(base, BlurFormat::A8, 2, BlurEdges::Transparent));
        // The same pixels again come from the cache, equal to the blur itself.
        EXPECT_EQ(blurredCached(base, BlurFormat::A8, 2, BlurEdges::Transparent),
                  blurredDirectly(base, BlurFormat::A8, 2, BlurEdges::Transparent));
        EXPECT_EQ(platform::blurCacheStats().hits, 1u);
        // The changed call is blurred anew.
        EXPECT_EQ(blurredCached(k.image, k.format, k.sigma, k.edges), blurredDirectly(k.image, k.format, k.sigma, k.edges));
        EXPECT_EQ(platform::blurCacheStats().hits, 1u);
        EXPECT_EQ(platform::blurCacheStats().misses, 2u);
    }
}

TEST_F(BlurCacheTest, ColourPixelsWithPaddedRowsAreKeptApartFromAlpha) {
    // 10 x 8 ARGB and 40 x 8 A8 have the same bytes per row: the format keeps them apart.
    Image argb = disc(10, 8, 4), alpha = disc(40, 8, 1);
    alpha.bytes = argb.bytes;
    EXPECT_EQ(blurredCached(argb, BlurFormat::ARGB32, 1.5, BlurEdges::Extend),
              blurredDirectly(argb, BlurFormat::ARGB32, 1.5, BlurEdges::Extend));
    EXPECT_EQ(blurredCached(alpha, BlurFormat::A8, 1.5, BlurEdges::Extend),
              blurredDirectly(alpha, BlurFormat::A8, 1.5, BlurEdges::Extend));
    EXPECT_EQ(platform::blurCacheStats().hits, 0u);
    // Bytes past a row's end (the stride's padding) are not the image's: they do not matter.
    Image padded = disc(30, 20);
    ASSERT_GT(padded.stride, padded.width - 1);
    Image other = padded;
    for (int y = 0; y < other.height; ++y) {
        for (int x = other.width; x < other.stride; ++x) other.bytes[y * other.stride + x] = 0x5A;
    }
    blurredCached(padded, BlurFormat::A8, 2, BlurEdges::Transparent);
    blurredCached(other, BlurFormat::A8, 2, BlurEdges::Transparent);
    EXPECT_EQ(platform::blurCacheStats().hits, 1u);
}

TEST_F(BlurCacheTest, StaysWithinItsLimitDroppingTheLeastRecentlyUsed) {
    // Each 64 x 64 entry holds 8 KiB (what it was made from and its result).
    platform::setBlurCacheLimit(32 << 10);
    std::vector<Image> images;
    for (int k = 0; k < 6; ++k) {
        images.push_back(disc(64, 64));
        images.back().bytes[k] ^= 0xFF;
    }
    for (int k = 0; k < 4; ++k) blurredCached(images[k], BlurFormat::A8, 2, BlurEdges::Transparent);
    blurredCached(images[0], BlurFormat::A8, 2, BlurEdges::Transparent);  // used again: kept
    blurredCached(images[4], BlurFormat::A8, 2, BlurEdges::Transparent);
    blurredCached(images[5], BlurFormat::A8, 2, BlurEdges::Transparent);
    auto stats = platform::blurCacheStats();
    EXPECT_LE(stats.bytes, 32u << 10);
    EXPECT_EQ(stats.entries, 4u);
    EXPECT_EQ(stats.hits, 1u);
    blurredCached(images[0], BlurFormat::A8, 2, BlurEdges::Transparent);
    EXPECT_EQ(platform::blurCacheStats().hits, 2u);
    blurredCached(images[1], BlurFormat::A8, 2, BlurEdges::Transparent);  // the oldest went first
    EXPECT_EQ(platform::blurCacheStats().hits, 2u);

    // An image bigger than a quarter of the limit is blurred right and never kept.
    platform::clearBlurCache();
    const Image big = disc(160, 160);
    EXPECT_EQ(blurredCached(big, BlurFormat::A8, 3, BlurEdges::Transparent),
              blurredDirectly(big, BlurFormat::A8, 3, BlurEdges::Transparent));
    EXPECT_EQ(platform::blurCacheStats().entries, 0u);
    // A lower limit trims at once.
    platform::setBlurCacheLimit(40 << 10);
    for (int k = 0; k < 4; ++k) blurredCached(images[k], BlurFormat::A8, 2, BlurEdges::Transparent);
    platform::setBlurCacheLimit(10 << 10);
    EXPECT_EQ(platform::blurCacheStats().entries, 1u);
    EXPECT_LE(platform::blurCacheStats().bytes, 10u << 10);
}

}  // namespace
