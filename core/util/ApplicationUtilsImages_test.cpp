/*
 * Checks the image operations of ApplicationUtils and ImageUtil by reading single pixels of small
 * generated bitmaps, and at the end the star bar, the hair lines and the screen height. Cuts are
 * made from a bitmap whose colours encode each pixel's position, so a result shows where it was
 * taken from; scaling, centring and rounding use plain or two-coloured images. Tests that change
 * the system version, the screen's scale or its height do so after the expectations on the
 * starting values, because every later line sees the change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/util/ApplicationUtils.h"
#include "core/util/ImageUtil.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/CIDetector.h"
#include "platform/graphics/PixelFormat.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/PlatformTest.h"

namespace {

using platform::PixelRGBA;

constexpr PixelRGBA kRed{255, 0, 0, 255};
constexpr PixelRGBA kBlue{0, 0, 255, 255};
constexpr PixelRGBA kClear{0, 0, 0, 0};

// A bitmap whose every pixel tells where it came from: red 20 x, green 20 y.
CGImageRef coordinateBitmap(int width, int height) {
    platform::PixelWords pixels;
    for (int y = 0; y < height; ++y) {
        // pack takes alpha first, then red, green and blue. A coordinate may be at most 12, since
        // 20 x 13 = 260 no longer fits a channel. The constant 99 keeps the pixel at (0, 0) apart
        // from black.
        for (int x = 0; x < width; ++x) pixels.push_back(platform::pixels::pack(255, 20 * x, 20 * y, 99));
    }
    return std::make_shared<CGImage>(width, height, std::move(pixels), true);
}

// The colour that coordinateBitmap gives the pixel at (x, y), here with alpha last. Change the two
// together, or the cuts are compared with wrong colours.
PixelRGBA from(int x, int y) {
    return {static_cast<std::uint8_t>(20 * x), static_cast<std::uint8_t>(20 * y), 99, 255};
}

// Left half red, right half blue.
UIImageRef twoColourImage(int width, int height) {
    platform::PixelWords pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With an odd width the middle column is blue, because width / 2 is cut down.
            pixels.push_back(x < width / 2 ? platform::pixels::pack(255, 255, 0, 0) : platform::pixels::pack(255, 0, 0, 255));
        }
    }
    return UIImage::imageWithCGImage(std::make_shared<CGImage>(width, height, std::move(pixels), true));
}

UIImageRef solid(int width, int height, PixelRGBA colour, CGFloat scale = 1) {
    return UIImage::imageWithCGImage(platform::makeSolidImage(width, height, colour), scale, UIImageOrientationUp);
}

// Where a cut came from: its top-left pixel's origin and its pixel size.
struct Cut {
    int x, y, width, height;
};

// Compares the size and two opposite corner pixels, which is enough to tell a shifted, scaled or
// mirrored result from a plain cut.
void expectCut(const UIImageRef& image, Cut cut) {
    // Guards the uses of the image below. A failure leaves this helper only: the calling test goes
    // on with its next line.
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 1);
    EXPECT_EQ(image->CGImage()->width(), cut.width);
    EXPECT_EQ(image->CGImage()->height(), cut.height);
    EXPECT_EQ(platform::pixelAt(image->CGImage(), 0, 0), from(cut.x, cut.y));
    EXPECT_EQ(platform::pixelAt(image->CGImage(), cut.width - 1, cut.height - 1),
              from(cut.x + cut.width - 1, cut.y + cut.height - 1));
}

using ApplicationUtilsImagesTest = kelotest::PlatformTest;

TEST_F(ApplicationUtilsImagesTest, CutsFromTheBitmap) {
    auto image = UIImage::imageWithCGImage(coordinateBitmap(8, 6));
    expectCut(ApplicationUtils::imageFromImage(image, CGRectMake(2, 1, 3, 2)), {2, 1, 3, 2});
    // From x 6 only 2 of the 5 columns lie within the width of 8, and from y 4 only 2 of the 5
    // rows within the height of 6.
    expectCut(ApplicationUtils::imageFromImage(image, CGRectMake(6, 4, 5, 5)), {6, 4, 2, 2});  // clamped
    // x 9 is past the last column, so nothing is left to cut.
    EXPECT_EQ(ApplicationUtils::imageFromImage(image, CGRectMake(9, 0, 2, 2)), nullptr);
    EXPECT_EQ(ApplicationUtils::imageFromImage(nullptr, CGRectMake(0, 0, 2, 2)), nullptr);

    // A 2x image: the rectangle is in bitmap pixels, the cut at scale 1.
    auto doubled = UIImage::imageWithCGImage(coordinateBitmap(8, 6), 2, UIImageOrientationUp);
    expectCut(ApplicationUtils::imageFromImage(doubled, CGRectMake(4, 2, 4, 4)), {4, 2, 4, 4});
}

TEST_F(ApplicationUtilsImagesTest, CentredCutsOfAnAspectRatio) {
    auto image = UIImage::imageWithCGImage(coordinateBitmap(8, 6));
    // The height of 6 limits a square, which leaves 8 - 6 = 2 columns, one on each side: x is 1.
    expectCut(ApplicationUtils::clipImage(image, CGSizeMake(1, 1)), {1, 0, 6, 6});    // full height
    // At the full width of 8 a ratio of 4 to 1 is 2 high, and (6 - 2) / 2 puts it at y 2.
    expectCut(ApplicationUtils::clipImage(image, CGSizeMake(4, 1)), {0, 2, 8, 2});    // full width
    expectCut(ApplicationUtils::clipImage(image, CGSizeMake(80, 60)), {0, 0, 8, 6});  // same ratio
    EXPECT_EQ(ApplicationUtils::clipImage(image, CGSizeMake(0, 1)), nullptr);
    EXPECT_EQ(ApplicationUtils::clipImage(nullptr, CGSizeMake(1, 1)), nullptr);

    // Computed in points of a 2x image (4 x 3), then doubled into pixels.
    auto doubled = UIImage::imageWithCGImage(coordinateBitmap(8, 6), 2, UIImageOrientationUp);
    // The largest square in 4 x 3 points has side 3 and starts at x 0.5; doubling turns that into
    // side 6 at pixel 1, so the half point is not lost.
    expectCut(ApplicationUtils::resizeImage(doubled, CGFloat(1), CGFloat(1)), {1, 0, 6, 6});
    expectCut(ApplicationUtils::resizeImage(doubled, CGFloat(4), CGFloat(1)), {0, 2, 8, 2});
    expectCut(ImageUtil::resizeImage(doubled, CGFloat(4), CGFloat(3)), {0, 0, 8, 6});
    EXPECT_EQ(ApplicationUtils::resizeImage(doubled, CGFloat(0), CGFloat(3)), nullptr);
}

TEST_F(ApplicationUtilsImagesTest, DrawnIntoARectangle) {
    auto image = solid(4, 4, kRed);
    auto drawn = ApplicationUtils::resizeImage(image, CGRectMake(1, 1, 2, 2));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->scale(), 1);
    EXPECT_EQ(drawn->size(), CGSizeMake(2, 2));
    // The origin shifts the drawing: only the pixel at (1, 1) is covered.
    EXPECT_EQ(platform::pixelAt(drawn->CGImage(), 1, 1), kRed);
    EXPECT_EQ(platform::pixelAt(drawn->CGImage(), 0, 0), kClear);
    EXPECT_EQ(platform::pixelAt(drawn->CGImage(), 1, 0), kClear);
    // With the origin at zero the shrunken image covers the whole canvas, so all pixels are
    // compared and no edge may be blended with the clear background.
    EXPECT_EQ(ImageUtil::resizeImage(image, CGRectMake(0, 0, 2, 2))->CGImage()->pixels(),
              platform::makeSolidImage(2, 2, kRed)->pixels());
}

TEST_F(ApplicationUtilsImagesTest, RoundedCorners) {
    // The fractions are dropped, not rounded: 30.7 x 20.9 becomes 30 x 20.
    auto rounded = ApplicationUtils::createRoundedRectImage(solid(40, 40, kRed), CGSizeMake(30.7, 20.9));
    ASSERT_TRUE(rounded);
    EXPECT_EQ(rounded->scale(), 1);
    EXPECT_EQ(rounded->CGImage()->width(), 30);
    EXPECT_EQ(rounded->CGImage()->height(), 20);
    // These pixels lie outside the corner arcs. The middle of (1, 1) is 8.5 both ways from the
    // arc's centre at (10, 10), about 12 away and more than the radius of 10.
    for (auto [x, y] : {std::pair{0, 0}, {29, 0}, {0, 19}, {29, 19}, {1, 1}}) {
        EXPECT_EQ(platform::pixelAt(rounded->CGImage(), x, y).a, 0) << x << "," << y;
    }
    // Pixels on the straight edges and inside the arcs must keep the full colour. The middle of
    // (7, 7) is only about 3.5 from the arc's centre.
    for (auto [x, y] : {std::pair{15, 10}, {15, 0}, {2, 10}, {10, 1}, {7, 7}}) {
        EXPECT_EQ(platform::pixelAt(rounded->CGImage(), x, y), kRed) << x << "," << y;
    }
    EXPECT_EQ(ApplicationUtils::createRoundedRectImage(nullptr, CGSizeMake(10, 10)), nullptr);
}

TEST_F(ApplicationUtilsImagesTest, StretchableBySystemVersion) {
    auto image = solid(20, 20, kRed);
    const UIEdgeInsets insets{5, 6, 7, 8};
    auto resizable = ApplicationUtils::stretchableImageWithCapInserts(insets, image);
    EXPECT_EQ(resizable->capInsets(), insets);
    EXPECT_EQ(resizable->resizingMode(), UIImageResizingModeTile);

    // Below system 5.0 the older form takes only the left and top insets, 6 and 5; the right and
    // bottom ones, 8 and 7, have no place in it.
    platform::settings().systemVersion = "4.3";
    auto older = ImageUtil::stretchableImageWithCapInserts(insets, image);
    EXPECT_EQ(older->leftCapWidth(), 6);
    EXPECT_EQ(older->topCapHeight(), 5);
    EXPECT_EQ(ApplicationUtils::stretchableImageWithCapInserts(insets, nullptr), nullptr);
}

TEST_F(ApplicationUtilsImagesTest, FittingSizes) {
    struct Case {
        CGSize size, bounds, fitted;
    };
    const Case cases[] = {
        {{400, 200}, {100, 100}, {100, 50}},
        {{200, 400}, {100, 100}, {50, 100}},
        {{50, 50}, {100, 100}, {50, 50}},
        {{100, 100}, {100, 100}, {100, 100}},
        {{300, 120}, {100, 60}, {100, 40}},  // height fits, width does not
        {{120, 300}, {60, 100}, {40, 100}},  // height first, then it fits
        {{0, 0}, {10, 10}, {0, 0}},
    };
    // The smaller of the two ratios sets the scale: for 300 x 120 in 100 x 60 they are 1/3 and
    // 1/2, which gives 100 x 40. A size that already fits is not enlarged, and a zero size stays
    // zero.
    for (const auto& c : cases) {
        EXPECT_EQ(ImageUtil::fitSize(c.size, c.bounds), c.fitted) << c.size.width << "x" << c.size.height;
    }
}

TEST_F(ApplicationUtilsImagesTest, CanvasesFittedCentredAndFilled) {
    auto image = twoColourImage(40, 20);

    // The image is 10 rows high on a canvas of 20, so 5 clear rows remain above and below; rows 2
    // and 17 are taken from those bands.
    auto fitted = ImageUtil::imageFitInSize(image, CGSizeMake(20, 20));  // 20 x 10 at y 5
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->size(), CGSizeMake(20, 20));
    EXPECT_EQ(fitted->scale(), 1);
    EXPECT_EQ(platform::pixelAt(fitted->CGImage(), 10, 2), kClear);
    EXPECT_EQ(platform::pixelAt(fitted->CGImage(), 5, 10), kRed);
    EXPECT_EQ(platform::pixelAt(fitted->CGImage(), 15, 10), kBlue);
    EXPECT_EQ(platform::pixelAt(fitted->CGImage(), 10, 17), kClear);

    // Nothing is scaled here: the image is wider than the canvas and loses 10 columns on each
    // side. The colour border, at column 20 of the image, lands at 10. Row 24 is the last one
    // covered, 5 + 20 - 1.
    auto centred = ImageUtil::imageCenterInSize(image, CGSizeMake(20, 30));  // 40 x 20 at (-10, 5)
    ASSERT_TRUE(centred);
    EXPECT_EQ(platform::pixelAt(centred->CGImage(), 5, 2), kClear);
    EXPECT_EQ(platform::pixelAt(centred->CGImage(), 5, 10), kRed);
    EXPECT_EQ(platform::pixelAt(centred->CGImage(), 15, 10), kBlue);
    EXPECT_EQ(platform::pixelAt(centred->CGImage(), 0, 24), kRed);

    // Filling takes the larger ratio, 10/20 and not 10/40, and cuts what hangs over. The border
    // lands at 10 - 5 = 5, on a pixel edge, so every pixel must be purely one colour.
    auto filled = ImageUtil::imageFillSize(image, CGSizeMake(10, 10));  // 20 x 10 at (-5, 0)
    ASSERT_TRUE(filled);
    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 10; ++y) EXPECT_EQ(platform::pixelAt(filled->CGImage(), x, y), x < 5 ? kRed : kBlue);
    }
    EXPECT_EQ(ImageUtil::imageFillSize(nullptr, CGSizeMake(10, 10)), nullptr);
}

TEST_F(ApplicationUtilsImagesTest, ColourAndScaledImagesOnTheScreensCanvas) {
    auto plain = ImageUtil::imageWithColor(UIColor::redColor(), CGSizeMake(3, 2));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->scale(), 1);
    EXPECT_EQ(plain->CGImage()->pixels(), platform::makeSolidImage(3, 2, kRed)->pixels());

    auto scaled = ImageUtil::imageWithImageScaledToSize(solid(8, 8, kBlue), CGSizeMake(4, 2));
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->scale(), 2);  // the screen's scale is 2: an opaque canvas at 2
    EXPECT_TRUE(scaled->CGImage()->opaque());
    EXPECT_EQ(scaled->CGImage()->width(), 8);
    EXPECT_EQ(scaled->CGImage()->height(), 4);
    EXPECT_EQ(platform::pixelAt(scaled->CGImage(), 7, 3), kBlue);

    // A scale of 3 does not get a canvas of its own: the image is drawn at scale 1, not opaque,
    // and 4 points are 4 pixels.
    platform::settings().screenScale = 3;
    auto plainCanvas = ImageUtil::imageWithImageScaledToSize(solid(8, 8, kBlue), CGSizeMake(4, 2));
    EXPECT_EQ(plainCanvas->scale(), 1);
    EXPECT_FALSE(plainCanvas->CGImage()->opaque());
    EXPECT_EQ(plainCanvas->CGImage()->width(), 4);
}

TEST_F(ApplicationUtilsImagesTest, OrientationRepaired) {
    // The sides differ, so a quarter turn also shows in the size: 3 x 2 becomes 2 x 3.
    const CGImageRef bitmap = coordinateBitmap(3, 2);
    // The upright orientation is left out, since it takes another path, checked at the end.
    const UIImageOrientation all[] = {
        UIImageOrientationDown,         UIImageOrientationLeft,          UIImageOrientationRight,
        UIImageOrientationUpMirrored,   UIImageOrientationDownMirrored,  UIImageOrientationLeftMirrored,
        UIImageOrientationRightMirrored};
    for (UIImageOrientation orientation : all) {
        auto turned = UIImage::imageWithCGImage(bitmap, 1, orientation);
        auto fixed = ImageUtil::fixOrientation(turned);
        ASSERT_TRUE(fixed) << orientation;
        EXPECT_EQ(fixed->imageOrientation(), UIImageOrientationUp);
        EXPECT_EQ(fixed->size(), turned->size()) << orientation;
        // The same pixels as the image shows.
        EXPECT_EQ(fixed->CGImage()->pixels(), platform::uprightBitmap(bitmap, orientation)->pixels()) << orientation;
    }
    auto up = UIImage::imageWithCGImage(bitmap);
    // An upright image comes back as the same object, not as a copy.
    EXPECT_EQ(ImageUtil::fixOrientation(up), up);
    EXPECT_EQ(ImageUtil::fixOrientation(nullptr), nullptr);
}

TEST_F(ApplicationUtilsImagesTest, FacesOfAnImage) {
    auto face = UIImage::imageWithCGImage(coordinateBitmap(8, 6));
    // Faces are registered for this very bitmap; the solid image further down has no entry and
    // gets the default count.
    platform::FaceTable::setFaces(face->CGImage(), {CGRectMake(1, 1, 3, 3), CGRectMake(5, 2, 2, 2)});
    auto features = ImageUtil::faceFeaturesOfImage(face);
    // Stops the test before features[0] and features[1] could be read from a shorter list.
    ASSERT_EQ(features.size(), 2u);
    EXPECT_EQ(features[0]->type(), CIFeatureTypeFace);
    EXPECT_EQ(features[1]->bounds(), CGRectMake(5, 2, 2, 2));

    platform::FaceTable::setDefaultFaceCount(0);
    EXPECT_TRUE(ImageUtil::faceFeaturesOfImage(solid(4, 4, kRed)).empty());
    EXPECT_TRUE(ImageUtil::faceFeaturesOfImage(nullptr).empty());
}

TEST_F(ApplicationUtilsImagesTest, StarsLinesAndScreenHeight) {
    // The gap share counts whole stars only: 4.9 gives 5 + 313.6 + 4 x 22.5 = 408.6. For 5 the
    // value passes 420, as the function does not limit it.
    const std::pair<double, double> stars[] = {
        {0, 5.0 / 420}, {0.5, 37.0 / 420}, {1, 91.5 / 420}, {2.5, 0.5}, {4.9, 408.6 / 420}, {5, 437.5 / 420}};
    for (const auto& [score, fraction] : stars) {
        EXPECT_NEAR(ApplicationUtils::starsFilledFraction(score), fraction, 1e-12) << score;
    }
    EXPECT_EQ(ApplicationUtils::starsFilledFraction(std::nan("")), 0);

    // The artwork places its stars so that the fraction uncovers whole and half stars.
    for (const char* name : {"stars_bg_orange", "stars_bg_gray"}) {
        auto strip = UIImage::imageNamed(name);
        ASSERT_TRUE(strip) << name;
        // The formula divides by 420, so the fraction times 420 is a pixel column only while the
        // artwork has this width. The columns read below rely on that too.
        ASSERT_EQ(strip->CGImage()->width(), 420);
        // A column is empty when all its pixels have alpha 0.
        auto columnIsEmpty = [&](int x) {
            for (int y = 0; y < strip->CGImage()->height(); ++y) {
                if (platform::pixelAt(strip->CGImage(), x, y).a != 0) return false;
            }
            return true;
        };
        for (int n = 0; n <= 4; ++n) {
            // Cut down to a whole column: for n = 1 the fraction stands for 91.5, so the edge is
            // 91 and column 90 must be clear.
            const int edge = static_cast<int>(ApplicationUtils::starsFilledFraction(n) * 420);
            EXPECT_TRUE(columnIsEmpty(edge - 1)) << name << " " << n;           // a gap before the edge
            EXPECT_FALSE(columnIsEmpty(edge + 32)) << name << " " << n;         // the next star's middle
            // Half a star adds 64 / 2 = 32 columns and no gap, because trunc(n + 0.5) is still n.
            const int half = static_cast<int>(ApplicationUtils::starsFilledFraction(n + 0.5) * 420);
            EXPECT_EQ(half, edge + 32) << name << " " << n;                      // half a star is half its width
        }
    }

    const CGSize size{100, 40};
    EXPECT_EQ(ApplicationUtils::borderFrame(1, size), CGRectMake(0, 0, 100, 0.5));
    EXPECT_EQ(ApplicationUtils::borderFrame(2, size), CGRectMake(0, 0, 0.5, 40));
    EXPECT_EQ(ApplicationUtils::borderFrame(4, size), CGRectMake(0, 39.5, 100, 0.5));
    EXPECT_EQ(ApplicationUtils::borderFrame(8, size), CGRectMake(99.5, 0, 0.5, 40));
    // 3 is 1 + 2, but sides do not combine, so it gives the zero rectangle.
    EXPECT_EQ(ApplicationUtils::borderFrame(3, size), CGRectZero);

    CGFloat r = 0, g = 0, b = 0, a = 0;
    ASSERT_TRUE(ApplicationUtils::lineColor()->getRed(&r, &g, &b, &a));
    // Rounding undoes the division by 255, which need not come back as exactly 236.
    EXPECT_EQ(std::lround(r * 255), 236);
    EXPECT_EQ(std::lround(b * 255), 236);
    EXPECT_EQ(a, 1);

    EXPECT_EQ(ApplicationUtils::availableScreenHeight(), 667.0f);
    platform::settings().screenHeight = 568;
    EXPECT_EQ(ApplicationUtils::availableScreenHeight(), 667.0f);  // fixed at its first use
    // Drops the stored height. Without this the call below would still return 667, whatever the
    // settings say.
    platform::resetAllSingletons();
    platform::settings().systemVersion = "6.1";
    // The new height of 568 less the 20 points taken off below system 7.
    EXPECT_EQ(ApplicationUtils::availableScreenHeight(), 548.0f);
}

}  // namespace
