#include "platform/graphics/ImageCodecs.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <tuple>

#include "platform/graphics/PixelFormat.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/Fixtures.h"

namespace {

using platform::PixelRGBA;

// A smooth gradient with a little deterministic texture, so JPEG size depends on quality.
CGImageRef texturedImage(int w, int h) {
    platform::PixelWords px;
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
    platform::PixelWords px = {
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

// The decode counter moves by one per image decoded, and not for bytes that are no image.
TEST(ImageCodecs, DecodedImageCountFollowsDecodes) {
    auto png = UIImagePNGRepresentation(UIImage::imageWithCGImage(texturedImage(4, 4)));
    auto jpeg = platform::encodeJPEG(texturedImage(8, 8), 80, 1);
    ASSERT_TRUE(png && jpeg);
    const std::size_t start = platform::decodedImageCount();
    EXPECT_TRUE(platform::decodeImage(*png));
    EXPECT_TRUE(platform::decodeImage(*jpeg));
    EXPECT_EQ(platform::decodedImageCount(), start + 2);
    EXPECT_FALSE(platform::decodeImage(NSData::fromString("not an image")));
    EXPECT_EQ(platform::decodedImageCount(), start + 2);
}

// The screenshot encoder deflates strips of rows on several threads and joins them into one
// stream: every size of strip split, opaque or not, must decode to the same pixels. Artwork
// of rows of one colour (a vertical gradient) repeats a pixel three bytes back and a row a
// row back, across the bands a strip is deflated in.
TEST(ImageCodecs, FastPngRoundTripIsExactForEveryStripSplit) {
    struct Case {
        int w, h;
        bool opaque;
        bool rowsOfOneColour;
    };
    const Case cases[] = {{1, 1, true, false},      {7, 3, false, false},    {64, 65, true, false},
                          {33, 200, false, false},  {375, 667, true, false}, {750, 1334, true, true},
                          {750, 1334, false, true}, {5, 90, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.opaque ? " opaque" : " with alpha") +
                     (c.rowsOfOneColour ? ", rows of one colour" : ""));
        platform::PixelWords px;
        for (int i = 0; i < c.w * c.h; ++i) {
            const int k = c.rowsOfOneColour ? i / c.w / 3 : i;
            const std::uint8_t a = c.opaque ? 255 : static_cast<std::uint8_t>(k * 37 % 256);
            px.push_back(platform::pixels::premultiply(k * 7 % 256, k * 13 % 256, 200, a));
        }
        auto image = std::make_shared<CGImage>(c.w, c.h, px, c.opaque);
        auto png = platform::encodePNG(image, platform::PNGCompression::Fast);
        ASSERT_TRUE(png);
        auto back = platform::decodeImage(*png);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->image->pixels(), platform::decodeImage(*platform::encodePNG(image))->image->pixels());
        EXPECT_EQ(back->image->opaque(), c.opaque);
    }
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

// Hostile files: headers that promise a huge image, and data that ends early.
TEST(ImageCodecs, HostileFilesAreNoImage) {
    const char* fixtures[] = {"hostile/huge-header.png", "hostile/huge-header.jpg", "hostile/truncated.jpg",
                              "hostile/truncated.png"};
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        const NSData data = kelotest::fixtureData(name);
        ASSERT_GT(data.length(), 0u);
        EXPECT_FALSE(platform::decodeImage(data));
        EXPECT_FALSE(UIImage::imageWithData(data));
    }
    EXPECT_EQ(platform::readExifOrientation(kelotest::fixtureData("hostile/truncated.jpg")), 6)
        << "the Exif segment itself is whole";
}

// Progressive JPEGs (2048 x 2048 grey) whose full-precision AC scan is repeated: every scan
// is a pass over the whole image, so a thousand of them would keep a core busy for a second
// (ten thousand on a larger image: tens of seconds) before any row comes out.
TEST(ImageCodecs, AJpegOfMoreScansThanAnyEncoderWritesIsRefused) {
    struct Case {
        const char* name;
        bool decodes;
    };
    const Case cases[] = {
        {"hostile/scans-64.jpg", true},
        {"hostile/scans-65.jpg", false},
        {"hostile/scans-1001.jpg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = platform::decodeImage(kelotest::fixtureData(c.name));
        ASSERT_EQ(decoded.has_value(), c.decodes);
        if (decoded) {
            EXPECT_EQ(decoded->image->width(), 2048);
        }
    }
}

// The decoder's memory: with the address space capped at 512 MiB above what the process
// holds, every hostile file is refused instead of ending the process. (Without the bounds
// the 68-byte PNG alone asks for 4 GiB.)
TEST(ImageCodecsDeathTest, HostileFilesAreRefusedWithinBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<NSData> files;
    for (const char* name : {"hostile/huge-header.png", "hostile/huge-header.jpg", "hostile/truncated.jpg"})
        files.push_back(kelotest::fixtureData(name));
    // Exits with the number of files that gave an image.
    auto decodeUnderCap = [&files] {
        kelotest::capAddressSpaceAboveCurrent(512ull << 20);
        int images = 0;
        for (const auto& data : files) images += platform::decodeImage(data) ? 1 : 0;
        std::exit(images);
    };
    EXPECT_EXIT(decodeUnderCap(), ::testing::ExitedWithCode(0), "");
#endif
}

TEST(ImageCodecs, ImagesWithinTheLimitsStillDecode) {
    // The longest side allowed, and a JPEG with stray bytes before its end marker, as cameras
    // write them: both decode.
    auto wide = UIImage::imageWithCGImage(texturedImage(static_cast<int>(platform::kMaximumImageSide), 2));
    auto png = UIImagePNGRepresentation(wide);
    ASSERT_TRUE(png);
    auto decoded = platform::decodeImage(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->image->width(), 16384);

    auto jpeg = *UIImageJPEGRepresentation(UIImage::imageWithCGImage(texturedImage(16, 16)), 0.8);
    std::vector<std::uint8_t> bytes(jpeg.bytes(), jpeg.bytes() + jpeg.length());
    bytes.insert(bytes.end() - 2, {0x00, 0x11, 0x22});
    auto stray = platform::decodeImage(NSData(bytes.data(), bytes.size()));
    ASSERT_TRUE(stray);
    EXPECT_EQ(stray->image->width(), 16);

    // One pixel past the side: refused from the header.
    std::vector<std::uint8_t> header(png->bytes(), png->bytes() + png->length());
    header[18] = 0x40;  // width 16384 -> 16385 (big-endian at 16..19)
    header[19] = 0x01;
    const uLong crc = crc32(0, header.data() + 12, 17);  // the header chunk's type and data
    for (int i = 0; i < 4; ++i) header[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    EXPECT_FALSE(platform::decodeImage(NSData(header.data(), header.size())));
}

}  // namespace

namespace {

using platform::DecodeBounds;
using platform::PixelSize;

// The size a picture decodes to for the view that shows it: covering the view (aspect fill),
// fitting it (aspect fit), never above the picture's own size or the long-side bound.
TEST(BoundedDecode, SizesForTheViewThatShowsThePicture) {
    struct Case {
        const char* what;
        int width, height;
        DecodeBounds bounds;
        PixelSize expected;
    };
    const Case cases[] = {
        {"no view: a camera photo keeps its size", 4032, 3024, {}, {4032, 3024}},
        {"no view: the long side at the bound", 4096, 100, {}, {4096, 100}},
        {"no view: one past the bound", 4097, 100, {}, {4096, 100}},
        {"no view: a panorama to the bound", 16384, 3072, {}, {4096, 768}},
        {"no view: a tall strip to the bound", 2, 16384, {}, {1, 4096}},
        {"a thumbnail covers its view", 8192, 5000, {160, 160}, {263, 160}},
        {"a wide panorama covers a square", 16384, 3072, {160, 160}, {854, 160}},
        {"aspect fit only fits", 16384, 3072, {160, 160, true}, {160, 30}},
        {"a picture smaller than its view stays", 100, 50, {750, 750}, {100, 50}},
        {"exactly the view", 300, 200, {300, 200}, {300, 200}},
        {"a view one pixel smaller", 300, 200, {299, 199}, {299, 200}},
        {"the view cannot lift the long-side bound", 8192, 8192, {6000, 6000}, {4096, 4096}},
        {"a 1-pixel line covers a view only whole", 16384, 1, {10, 10, false, 0}, {16384, 1}},
        {"a line under the long-side bound", 16384, 1, {10, 10}, {4096, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::boundedDecodeSize(c.width, c.height, c.bounds), c.expected);
    }
}

// One colour per 2 x 2 block, so an average down by two shows each block's colour exactly.
CGImageRef blockImage(int w, int h, bool opaque) {
    platform::PixelWords px;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int bx = x / 2, by = y / 2;
            const std::uint8_t a = opaque ? 255 : static_cast<std::uint8_t>(128 + (bx % 2) * 127);
            px.push_back(platform::pixels::premultiply(static_cast<std::uint8_t>(bx * 40), static_cast<std::uint8_t>(by * 50),
                                                       static_cast<std::uint8_t>((bx + by) * 20), a));
        }
    }
    return std::make_shared<CGImage>(w, h, px, opaque);
}

// Both codecs give the bounded size, with pixels that are the averages of what they cover,
// and report the picture's own size.
TEST(BoundedDecode, BothCodecsDecodeToTheBoundedSizeWithAveragedPixels) {
    const auto picture = blockImage(12, 8, true);
    const auto translucent = blockImage(12, 8, false);
    const NSData png = *platform::encodePNG(picture);
    const NSData translucentPng = *platform::encodePNG(translucent);
    for (const auto& [name, data, source] : {std::tuple{"png", png, picture}, std::tuple{"png with alpha", translucentPng, translucent}}) {
        SCOPED_TRACE(name);
        auto decoded = platform::decodeImage(data, DecodeBounds{6, 4});
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->image->width(), 6);
        EXPECT_EQ(decoded->image->height(), 4);
        EXPECT_EQ(decoded->sourceWidth, 12);
        EXPECT_EQ(decoded->sourceHeight, 8);
        EXPECT_EQ(decoded->image->opaque(), source->opaque());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) EXPECT_EQ(decoded->image->pixel(x, y), source->pixel(2 * x, 2 * y)) << x << "," << y;
    }
    // JPEG: the codec's own scaling, then averaging; a plain colour stays that colour.
    const PixelRGBA colour{200, 100, 50, 255};
    const auto big = platform::makeSolidImage(640, 480, colour);
    const NSData jpeg = *platform::encodeJPEG(big, 95, 1);
    struct Case {
        DecodeBounds bounds;
        PixelSize expected;
    };
    for (const auto& c : {Case{{80, 60}, {80, 60}}, Case{{100, 60}, {100, 75}}, Case{{320, 10}, {320, 240}},
                          Case{{0, 0, false, 200}, {200, 150}}, Case{{}, {640, 480}}}) {
        auto decoded = platform::decodeImage(jpeg, c.bounds);
        ASSERT_TRUE(decoded);
        EXPECT_EQ((PixelSize{decoded->image->width(), decoded->image->height()}), c.expected);
        EXPECT_EQ(decoded->sourceWidth, 640);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{c.expected.width - 1, c.expected.height - 1}}) {
            const auto got = platform::pixelAt(decoded->image, x, y);
            EXPECT_NEAR(got.r, colour.r, 3);
            EXPECT_NEAR(got.g, colour.g, 3);
            EXPECT_NEAR(got.b, colour.b, 3);
        }
    }
    // Exif turns the picture for display: the bounds apply to the turned picture.
    const NSData turned = *platform::encodeJPEG(big, 80, 6);
    auto decoded = platform::decodeImage(turned, DecodeBounds{60, 80});
    ASSERT_TRUE(decoded);
    EXPECT_EQ((PixelSize{decoded->image->width(), decoded->image->height()}), (PixelSize{80, 60}));
    EXPECT_EQ(decoded->exifOrientation, 6);
}

// A picture decoded smaller keeps its size in points (its scale goes down), so layouts that
// read the size are the same.
TEST(BoundedDecode, AnImageDecodedSmallerKeepsItsPointSize) {
    const NSData png = *platform::encodePNG(blockImage(400, 200, true));
    auto image = UIImage::imageWithData(png, 2, DecodeBounds{100, 50});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->CGImage()->width(), 100);
    EXPECT_EQ(image->size(), CGSizeMake(200, 100));
    EXPECT_DOUBLE_EQ(image->scale(), 0.5);
    auto whole = UIImage::imageWithData(png, 2);
    EXPECT_EQ(whole->CGImage()->width(), 400);
    EXPECT_EQ(whole->size(), CGSizeMake(200, 100));
    // Without bounds an image is still held to the full-picture side, at its size in points.
    auto strip = UIImage::imageWithData(*platform::encodePNG(blockImage(8192, 4, true)));
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->CGImage()->width(), platform::kFullPictureSide);
    EXPECT_EQ(strip->CGImage()->height(), 2);
    EXPECT_EQ(strip->size(), CGSizeMake(8192, 4));
}

// An interlaced PNG of 1-bit grey rows (`on` paints the pixels white).
NSData interlacedGreyPng(int w, int h, const std::function<bool(int, int)>& on) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> out;
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* o = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, w, h, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const std::size_t rowBytes = (static_cast<std::size_t>(w) + 7) / 8;
    std::vector<std::uint8_t> rows(rowBytes * h);
    std::vector<png_bytep> pointers(h);
    for (int y = 0; y < h; ++y) {
        pointers[y] = rows.data() + rowBytes * y;
        for (int x = 0; x < w; ++x)
            if (on(x, y)) pointers[y][x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return NSData(out.data(), out.size());
}

// Interlaced PNGs arrive in passes over the whole picture: one within the bound is read whole
// and averaged; one past it is refused rather than held whole.
TEST(BoundedDecode, InterlacedPngsAreAveragedWithinTheirBound) {
    const NSData stripes = interlacedGreyPng(16, 16, [](int x, int) { return x % 2 == 0; });
    auto decoded = platform::decodeImage(stripes, DecodeBounds{8, 8});
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->image->width(), 8);
    EXPECT_EQ(platform::pixelAt(decoded->image, 3, 5), (PixelRGBA{128, 128, 128, 255})) << "white and black averaged";

    const NSData large = interlacedGreyPng(4100, 4100, [](int, int) { return false; });
    ASSERT_GT(4100ull * 4100, platform::kMaximumInterlacedScaledPixels);
    EXPECT_FALSE(platform::decodeImage(large, DecodeBounds{100, 100}));
    EXPECT_TRUE(platform::decodeImage(large, DecodeBounds{0, 0, false, 4100})) << "at its own size it reads as always";
}

// A damaged PNG stays refused when it is read a row at a time.
TEST(BoundedDecode, DamagedPngsAreRefusedWhenScaled) {
    const NSData png = *platform::encodePNG(texturedImage(64, 64));
    EXPECT_FALSE(platform::decodeImage(png.subdataWithRange(NSMakeRange(0, png.length() / 2)), DecodeBounds{8, 8}));
    for (const char* name : {"hostile/huge-header.png", "hostile/truncated.png"}) {
        EXPECT_FALSE(platform::decodeImage(kelotest::fixtureData(name), DecodeBounds{8, 8})) << name;
    }
}

}  // namespace

// What a decode is counted at before it runs: the picture it makes, plus a row of the source
// when it is scaled (or the whole source for an interlaced PNG), plus the codec's coefficients
// of a JPEG read in several scans; nothing for bytes it refuses.
TEST(BoundedDecode, TheMemoryCostOfADecodeIsReadFromTheHeader) {
    const NSData png = *platform::encodePNG(platform::makeSolidImage(640, 480, PixelRGBA{200, 100, 50, 255}));
    const NSData jpeg = *platform::encodeJPEG(platform::makeSolidImage(640, 480, PixelRGBA{200, 100, 50, 255}), 90, 1);
    const NSData interlaced = interlacedGreyPng(16, 16, [](int x, int) { return x % 2 == 0; });
    const struct {
        const char* name;
        NSData data;
        DecodeBounds bounds;
        std::size_t cost;
    } cases[] = {
        {"png at its own size", png, DecodeBounds{}, 640 * 480 * 4},
        {"png scaled", png, DecodeBounds{64, 48}, (64 * 48 + 640) * 4},
        {"jpeg at its own size", jpeg, DecodeBounds{}, 640 * 480 * 4},
        {"jpeg scaled", jpeg, DecodeBounds{64, 48}, (64 * 48 + 640) * 4},
        {"interlaced png scaled", interlaced, DecodeBounds{8, 8}, (8 * 8 + 16 * 16) * 4},
        // Every scan covers the picture: libjpeg keeps its coefficients whole (2 bytes each).
        {"progressive jpeg scaled", kelotest::fixtureData("hostile/scans-64.jpg"), DecodeBounds{64, 64},
         (64 * 64 + 2048) * 4 + 2048 * 2048 * 2},
        {"no picture", NSData::fromString("not a picture at all, only text"), DecodeBounds{}, 0},
        {"one pixel", interlacedGreyPng(1, 1, [](int, int) { return false; }), DecodeBounds{}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::decodeMemoryCost(c.data, c.bounds), c.cost);
        // Never less than the picture the decode makes.
        if (auto decoded = platform::decodeImage(c.data, c.bounds)) {
            EXPECT_GE(c.cost, static_cast<std::size_t>(decoded->image->width()) * decoded->image->height() * 4);
        }
    }
    NSData huge = png;
    // The header's width set past the longest side decoded.
    huge.mutableBytes()[16] = 0x7F;
    EXPECT_EQ(platform::decodeMemoryCost(huge, DecodeBounds{}), 0u);
}
