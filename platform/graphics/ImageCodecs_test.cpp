#include "platform/graphics/ImageCodecs.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/graphics/PixelFormat.h"
#include "platform/graphics/UIImage.h"

namespace {

using platform::PixelRGBA;

// A smooth gradient with a little deterministic texture, so JPEG size depends on quality.
CGImageRef texturedImage(int w, int h) {
    std::vector<std::uint32_t> px;
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            std::uint32_t noise = (seed >> 16) & 31;
            px.push_back(platform::pixels::pack(255, (x * 255 / w + noise) & 255, (y * 255 / h) & 255,
                                                ((x + y) * 4 + noise) & 255));
        }
    }
    return std::make_shared<CGImage>(w, h, px, true);
}

TEST(ImageCodecs, PngRoundTripIsExact) {
    // Opaque, translucent and clear pixels.
    std::vector<std::uint32_t> px = {
        platform::pixels::premultiply(255, 0, 0, 255), platform::pixels::premultiply(10, 200, 30, 255),
        platform::pixels::premultiply(255, 255, 255, 128), platform::pixels::premultiply(0, 0, 0, 0)};
    auto image = UIImage::imageWithCGImage(std::make_shared<CGImage>(2, 2, px, false));
    auto png = UIImagePNGRepresentation(image);
    ASSERT_TRUE(png);
    EXPECT_EQ(platform::sniffImageFormat(*png), platform::ImageFormat::PNG);
    auto back = UIImage::imageWithData(*png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->CGImage()->pixels(), image->CGImage()->pixels());
    EXPECT_EQ(CGImageGetAlphaInfo(back->CGImage()), kCGImageAlphaPremultipliedFirst);
    // Opaque images are written without alpha and stay opaque.
    auto opaque = UIImage::imageWithCGImage(texturedImage(5, 3));
    auto again = UIImage::imageWithData(*UIImagePNGRepresentation(opaque));
    EXPECT_EQ(again->CGImage()->pixels(), opaque->CGImage()->pixels());
    EXPECT_EQ(CGImageGetAlphaInfo(again->CGImage()), kCGImageAlphaNoneSkipFirst);
}

TEST(ImageCodecs, PngDropsOrientation) {
    auto turned = UIImage::imageWithCGImage(texturedImage(4, 2), 1, UIImageOrientationRight);
    auto back = UIImage::imageWithData(*UIImagePNGRepresentation(turned));
    EXPECT_EQ(back->imageOrientation(), UIImageOrientationUp);
    EXPECT_EQ(back->size(), CGSizeMake(4, 2));
}

TEST(ImageCodecs, JpegRoundTripWithinTolerance) {
    auto image = UIImage::imageWithCGImage(platform::makeSolidImage(16, 16, {200, 100, 50, 255}));
    auto jpeg = UIImageJPEGRepresentation(image, 0.9);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(platform::sniffImageFormat(*jpeg), platform::ImageFormat::JPEG);
    auto back = UIImage::imageWithData(*jpeg);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), CGSizeMake(16, 16));
    PixelRGBA p = platform::pixelAt(back->CGImage(), 8, 8);
    EXPECT_NEAR(p.r, 200, 3);
    EXPECT_NEAR(p.g, 100, 3);
    EXPECT_NEAR(p.b, 50, 3);
    EXPECT_EQ(p.a, 255);
    // Transparent pixels come out as drawn over black.
    auto clear = UIImage::imageWithCGImage(platform::makeSolidImage(8, 8, {255, 255, 255, 0}));
    PixelRGBA q = platform::pixelAt(UIImage::imageWithData(*UIImageJPEGRepresentation(clear, 1))->CGImage(), 4, 4);
    EXPECT_LE(q.r, 2);
}

TEST(ImageCodecs, JpegSizeGrowsWithQualityAndIsDeterministic) {
    auto image = UIImage::imageWithCGImage(texturedImage(64, 48));
    std::size_t last = 0;
    for (double q : {0.0, 0.3, 0.6, 0.8, 1.0}) {
        auto a = UIImageJPEGRepresentation(image, q);
        auto b = UIImageJPEGRepresentation(image, q);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(*a, *b) << q;
        EXPECT_GT(a->length(), last) << q;
        last = a->length();
    }
    // Out-of-range qualities are clamped.
    EXPECT_EQ(*UIImageJPEGRepresentation(image, 7), *UIImageJPEGRepresentation(image, 1));
    EXPECT_EQ(*UIImageJPEGRepresentation(image, -1), *UIImageJPEGRepresentation(image, 0));
}

TEST(ImageCodecs, JpegCarriesOrientationAsExif) {
    for (int o = UIImageOrientationUp; o <= UIImageOrientationRightMirrored; ++o) {
        auto image = UIImage::imageWithCGImage(texturedImage(8, 4), 1, static_cast<UIImageOrientation>(o));
        auto jpeg = UIImageJPEGRepresentation(image, 0.5);
        ASSERT_TRUE(jpeg);
        auto back = UIImage::imageWithData(*jpeg, 2);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->imageOrientation(), o);
        EXPECT_EQ(back->size(), CGSizeMake(image->size().width / 2, image->size().height / 2)) << o;
        EXPECT_EQ(back->scale(), 2);
    }
}

TEST(ImageCodecs, DamagedDataIsRefused) {
    auto png = *UIImagePNGRepresentation(UIImage::imageWithCGImage(texturedImage(8, 8)));
    auto jpeg = *UIImageJPEGRepresentation(UIImage::imageWithCGImage(texturedImage(8, 8)), 0.5);
    for (std::size_t cut : {std::size_t(4), std::size_t(20), png.length() / 2}) {
        EXPECT_FALSE(platform::decodeImage(png.subdataWithRange(NSMakeRange(0, cut)))) << cut;
    }
    EXPECT_FALSE(platform::decodeImage(jpeg.subdataWithRange(NSMakeRange(0, 10))));
    // A header with no image behind it, and a truncated Exif segment.
    std::uint8_t bad[] = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x40, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M'};
    NSData badData(bad, sizeof bad);
    EXPECT_EQ(platform::readExifOrientation(badData), 1);
    EXPECT_FALSE(platform::decodeImage(badData));
    EXPECT_EQ(platform::readExifOrientation(NSData::fromString("\xFF\xD8")), 1);
}

}  // namespace
