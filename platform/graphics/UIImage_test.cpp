/*
 * Checks images by drawing small bitmaps whose pixels can be told apart and reading single pixels
 * back. One table of orientations states where a stored pixel must appear, and it is held against
 * the view-layer drawing, the orientation helper and a separate chain of drawing calls. Later
 * tests cover cap insets, image operations and drawings that are painted late. The named-image
 * tests run on a temporary bundle folder that they fill themselves. The fixture clears the label
 * painter and the context stack after a test, since both outlive it.
 */
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/ImageOperations.h"
#include "platform/graphics/PixelFormat.h"
#include "platform/graphics/UIGraphics.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/Sandbox.h"

namespace {

using platform::PixelRGBA;

// A 3 x 2 bitmap whose every pixel has its own colour: red = 40 (u + 1), green = 100 (v + 1).
CGImageRef codedImage() {
    // Pixels are pushed row by row, so (u, v) sits at index 3v + u. For example (2, 1) is red 120,
    // green 200, and no two pixels match, so a turn or flip in the wrong direction shows up in the
    // colours.
    platform::PixelWords px;
    for (int v = 0; v < 2; ++v) {
        for (int u = 0; u < 3; ++u) px.push_back(platform::pixels::pack(255, 40 * (u + 1), 100 * (v + 1), 7));
    }
    return std::make_shared<CGImage>(3, 2, px, true);
}

// The expected colour of stored pixel (u, v); it must use the same formula as codedImage.
PixelRGBA coded(int u, int v) {
    return {static_cast<std::uint8_t>(40 * (u + 1)), static_cast<std::uint8_t>(100 * (v + 1)), 7, 255};
}

// One orientation with the size and pixel placement it must produce. The size is the displayed
// one, so it is {2, 3} for the quarter turns of the 3 x 2 bitmap, while place receives the stored
// sides.
struct OrientationCase {
    UIImageOrientation orientation;
    CGSize size;
    // Where the stored pixel (u, v) of a W x H bitmap is displayed.
    std::function<std::pair<int, int>(int u, int v, int w, int h)> place;
};

// The placements are written as integer pixel formulas, independent of the matrices in
// orientationTransform, so that a mistake there is not repeated here.
std::vector<OrientationCase> orientationTable() {
    return {
        {UIImageOrientationUp,
         {3, 2},
         [](int u, int v, int, int) {
             return std::pair{u, v};
         }},
        {UIImageOrientationDown,
         {3, 2},
         [](int u, int v, int w, int h) {
             // Stored (0, 0) of the 3 x 2 bitmap appears at (2, 1), the opposite corner.
             return std::pair{w - 1 - u, h - 1 - v};
         }},
        {UIImageOrientationLeft,
         {2, 3},
         [](int u, int v, int w, int) {
             // Stored (0, 0) appears at (0, 2), the bottom-left of the 2 x 3 display.
             return std::pair{v, w - 1 - u};
         }},
        {UIImageOrientationRight,
         {2, 3},
         [](int u, int v, int, int h) {
             // Stored (0, 0) appears at (1, 0), the top-right of the 2 x 3 display.
             return std::pair{h - 1 - v, u};
         }},
        {UIImageOrientationUpMirrored,
         {3, 2},
         [](int u, int v, int w, int) {
             return std::pair{w - 1 - u, v};
         }},
        {UIImageOrientationDownMirrored,
         {3, 2},
         [](int u, int v, int, int h) {
             return std::pair{u, h - 1 - v};
         }},
        {UIImageOrientationLeftMirrored,
         {2, 3},
         [](int u, int v, int, int) {
             // A plain exchange of x and y: the stored top-left pixel stays in its corner.
             return std::pair{v, u};
         }},
        {UIImageOrientationRightMirrored,
         {2, 3},
         [](int u, int v, int w, int h) {
             // Stored (0, 0) appears at (1, 2), the bottom-right, and the exchange runs along the
             // other diagonal.
             return std::pair{h - 1 - v, w - 1 - u};
         }},
    };
}

// Shared fixture for the image tests, responsible for removing the state they leave behind.
class ImageTest : public kelotest::PlatformTest {
protected:
    // A painter may hold references to a test's local variables, so it must be gone before another
    // image asks for it. A test that stops between beginning and ending a context would otherwise
    // leave that context current for the next one.
    void TearDown() override {
        platform::setPlaceholderLabelPainter(nullptr);
        platform::resetGraphicsContextStack();
        kelotest::PlatformTest::TearDown();
    }
};

// Takes each orientation along two routes, drawing at the origin and making the bitmap upright,
// and demands the same displayed size and the same place for all six pixels. Drawing at the
// natural size and scale 1 maps pixel to pixel, so the colours can be compared exactly.
TEST_F(ImageTest, EveryOrientationHasItsSizeAndPixelPlacement) {
    for (const auto& oc : orientationTable()) {
        SCOPED_TRACE(oc.orientation);
        auto image = UIImage::imageWithCGImage(codedImage(), 1, oc.orientation);
        EXPECT_EQ(image->size(), oc.size);
        // Drawn as displayed...
        UIGraphicsBeginImageContextWithOptions(oc.size, false, 1);
        image->drawAtPoint(CGPointZero);
        auto drawn = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        // ...and made upright.
        auto fixed = platform::imageWithFixedOrientation(image);
        EXPECT_EQ(fixed->imageOrientation(), UIImageOrientationUp);
        EXPECT_EQ(fixed->size(), oc.size);
        for (int v = 0; v < 2; ++v) {
            for (int u = 0; u < 3; ++u) {
                auto [x, y] = oc.place(u, v, 3, 2);
                EXPECT_EQ(platform::pixelAt(drawn->CGImage(), x, y), coded(u, v)) << u << "," << v;
                EXPECT_EQ(platform::pixelAt(fixed->CGImage(), x, y), coded(u, v)) << u << "," << v;
            }
        }
    }
}

// The orientation repair written out with the drawing calls only, as the image cropper does
// it: the transform chain, a bitmap of the shown size with the bitmap's own layout, the
// bitmap drawn into (0, 0, h, w) for the turned orientations.
CGImageRef repairedWithDrawingCalls(const UIImageRef& image) {
    // Works in a y-up bitmap context, unlike the view drawing. The image must have scale 1,
    // because its size in points is used below as the pixel size of the new bitmap.
    const double pi = std::numbers::pi;
    CGFloat w = image->size().width, h = image->size().height;
    UIImageOrientation o = image->imageOrientation();
    CGAffineTransform t = CGAffineTransformIdentity;
    // Rotate and Translate put the new step in front of what t already does, so the last one
    // written acts on the bitmap first. For Right, w = 2 and h = 3: the turn sends (x, y) to (y,
    // -x) and the move lifts it to (y, 3 - x). The stored top-left (0, 2) ends at (2, 3), the
    // top-right in y-up space.
    switch (o) {
        case UIImageOrientationDown:
        case UIImageOrientationDownMirrored:
            t = CGAffineTransformRotate(CGAffineTransformTranslate(t, w, h), pi);
            break;
        case UIImageOrientationLeft:
        case UIImageOrientationLeftMirrored:
            t = CGAffineTransformRotate(CGAffineTransformTranslate(t, w, 0), pi / 2);
            break;
        case UIImageOrientationRight:
        case UIImageOrientationRightMirrored:
            t = CGAffineTransformRotate(CGAffineTransformTranslate(t, 0, h), -pi / 2);
            break;
        default:
            break;
    }
    // The mirroring is added after the turn and therefore acts before it, along the bitmap's own x
    // axis.
    switch (o) {
        case UIImageOrientationUpMirrored:
        case UIImageOrientationDownMirrored:
            t = CGAffineTransformScale(CGAffineTransformTranslate(t, w, 0), -1, 1);
            break;
        case UIImageOrientationLeftMirrored:
        case UIImageOrientationRightMirrored:
            // A quarter-turned bitmap is h wide along its own x axis, so the flip is x to h - x.
            // For LeftMirrored, (0, 2) flips to (3, 2) and then turns to (0, 3), staying top-left.
            t = CGAffineTransformScale(CGAffineTransformTranslate(t, h, 0), -1, 1);
            break;
        default:
            break;
    }
    CGImageRef cg = image->CGImage();
    auto c =
        CGBitmapContextCreate(nullptr, static_cast<std::size_t>(w), static_cast<std::size_t>(h),
                              CGImageGetBitsPerComponent(cg), 0, CGImageGetColorSpace(cg), CGImageGetBitmapInfo(cg));
    CGContextConcatCTM(c, t);
    bool turned = o == UIImageOrientationLeft || o == UIImageOrientationLeftMirrored || o == UIImageOrientationRight ||
                  o == UIImageOrientationRightMirrored;
    // The transform already turns the axes, so the bitmap is laid out with its stored sides, which
    // are the displayed ones exchanged.
    CGContextDrawImage(c, turned ? CGRectMake(0, 0, h, w) : CGRectMake(0, 0, w, h), cg);
    return CGBitmapContextCreateImage(c);
}

// Compares whole pixel buffers exactly. The rotations use sines and cosines of pi and pi / 2,
// which in floating point leave residues near 1e-16 instead of 0, so this also requires that such
// tiny errors do not blur or shift a pixel.
TEST_F(ImageTest, OrientationRepairThroughDrawingCallsAgrees) {
    for (const auto& oc : orientationTable()) {
        SCOPED_TRACE(oc.orientation);
        auto image = UIImage::imageWithCGImage(codedImage(), 1, oc.orientation);
        CGImageRef repaired = repairedWithDrawingCalls(image);
        ASSERT_TRUE(repaired);
        EXPECT_EQ(repaired->pixels(), platform::imageWithFixedOrientation(image)->CGImage()->pixels());
    }
}

TEST_F(ImageTest, GreyscaleThroughAnAlphaLastLittleEndianBuffer) {
    // Pure red, green and blue, and a half-transparent white.
    platform::PixelWords px = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80808080};
    auto image = std::make_shared<CGImage>(4, 1, px, false);
    // The context draws straight into this buffer, so it has to stay alive as long as the context
    // is used. A row is 4 pixels of 4 bytes, the 16 passed below.
    std::vector<std::uint8_t> buffer(4 * 4, 0);
    auto c = CGBitmapContextCreate(buffer.data(), 4, 1, 8, 16, CGColorSpaceCreateDeviceRGB(),
                                   kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Little);
    CGContextDrawImage(c, CGRectMake(0, 0, 4, 1), image);
    // Bytes per pixel: alpha, blue, green, red.
    for (int i = 0; i < 4; ++i) {
        std::uint8_t* p = &buffer[i * 4];
        // Integer division cuts the fraction: red gives 30 * 255 / 100 = 76, green 150 and blue
        // 28. Premultiplied white gives 100 * 128 / 100 = 128, equal to its alpha, so it stays a
        // valid half-transparent white. Byte 0, the alpha, is left alone.
        int grey = (30 * p[3] + 59 * p[2] + 11 * p[1]) / 100;
        p[1] = p[2] = p[3] = static_cast<std::uint8_t>(grey);
    }
    // Taken after the loop, so that the image holds the edited bytes.
    auto viaBuffer = CGBitmapContextCreateImage(c);
    auto viaHelper = platform::grayscaleImage(UIImage::imageWithCGImage(image))->CGImage();
    const int expected[] = {76, 150, 28};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(platform::pixelAt(viaBuffer, i, 0),
                  (PixelRGBA{std::uint8_t(expected[i]), std::uint8_t(expected[i]), std::uint8_t(expected[i]), 255}));
    }
    EXPECT_EQ(platform::pixelAt(viaBuffer, 3, 0).a, 128);
    // The helper must round the same way as the loop, half-transparent pixel included.
    EXPECT_EQ(viaBuffer->pixels(), viaHelper->pixels());
}

TEST_F(ImageTest, ResizableImagesStretchOrTileTheirMiddle) {
    // 6 x 1: red caps of 2 at both ends, green and blue in the middle.
    platform::PixelWords px = {0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000};
    auto base = UIImage::imageWithCGImage(std::make_shared<CGImage>(6, 1, px, true));
    // Draws into a one-pixel-high strip and spells the result as one letter a pixel. Interpolation
    // is off so that stretched pixels keep pure colours; a blend of two would come out as a
    // question mark.
    auto draw = [](const UIImageRef& image, CGFloat width) {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, 1), false, 1);
        CGContextSetInterpolationQuality(UIGraphicsGetCurrentContext(), kCGInterpolationNone);
        image->drawInRect(CGRectMake(0, 0, width, 1));
        auto out = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        std::string s;
        for (int x = 0; x < static_cast<int>(width); ++x) {
            auto p = platform::pixelAt(out->CGImage(), x, 0);
            s += p.r == 255 ? 'R' : p.g == 255 ? 'G' : p.b == 255 ? 'B' : '?';
        }
        return s;
    };
    auto tiled = base->resizableImageWithCapInsets(UIEdgeInsetsMake(0, 2, 0, 2));
    EXPECT_EQ(tiled->resizingMode(), UIImageResizingModeTile);
    // The caps take 4 of the 11 pixels, leaving 7 for the two-pixel tile: three whole tiles and a
    // last one cut after its green half.
    EXPECT_EQ(draw(tiled, 11), "RRGBGBGBGRR");
    auto stretched = base->resizableImageWithCapInsets(UIEdgeInsetsMake(0, 2, 0, 2), UIImageResizingModeStretch);
    // Of 10 pixels 6 are left for the middle, so green and blue are stretched to 3 each.
    EXPECT_EQ(draw(stretched, 10), "RRGGGBBBRR");
    // Smaller than the caps: the caps share the width.
    EXPECT_EQ(draw(stretched, 2), "RR");
    // Without caps the whole image is scaled.
    EXPECT_EQ(draw(base, 12), "RRRRGGBBRRRR");

    auto legacy = base->stretchableImageWithLeftCapWidth(2, 0);
    // The right cap is 6 - 2 - 1 = 3, leaving one point to stretch. The top cap of 0 gives a
    // bottom cap of 0 as well.
    EXPECT_EQ(legacy->capInsets(), UIEdgeInsetsMake(0, 2, 0, 3));
    EXPECT_EQ(legacy->leftCapWidth(), 2);
    EXPECT_EQ(legacy->resizingMode(), UIImageResizingModeStretch);
    EXPECT_EQ(legacy->CGImage(), base->CGImage());
}

TEST_F(ImageTest, ResizableCornersStayPutInTwoDimensions) {
    // 3 x 3: red corners, green edges, blue centre; caps of 1 all round.
    platform::PixelWords px = {0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                     0xFF00FF00, 0xFFFF0000, 0xFF00FF00, 0xFFFF0000};
    auto image = UIImage::imageWithCGImage(std::make_shared<CGImage>(3, 3, px, true))
                     ->resizableImageWithCapInsets(UIEdgeInsetsMake(1, 1, 1, 1));
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(7, 5), false, 1);
    // Caps of 1 leave a middle of 5 x 3, columns 1 to 5 and rows 1 to 3. The probes below take
    // three corners, one edge patch in either direction, and the centre up to its last pixel (5,
    // 3), next to the red corner.
    image->drawInRect(CGRectMake(0, 0, 7, 5));
    auto out = UIGraphicsGetImageFromCurrentImageContext()->CGImage();
    UIGraphicsEndImageContext();
    const PixelRGBA red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    EXPECT_EQ(platform::pixelAt(out, 0, 0), red);
    EXPECT_EQ(platform::pixelAt(out, 6, 4), red);
    EXPECT_EQ(platform::pixelAt(out, 6, 0), red);
    EXPECT_EQ(platform::pixelAt(out, 3, 0), green);
    EXPECT_EQ(platform::pixelAt(out, 0, 2), green);
    EXPECT_EQ(platform::pixelAt(out, 3, 2), blue);
    EXPECT_EQ(platform::pixelAt(out, 5, 3), blue);
}

// A 20 x 20 pt bubble at @2x whose caps meet or overlap, as message bubbles are cut: drawn at any
// size it stays whole, opaque everywhere but its rounded-off corners, with its border along every
// edge and its body in the middle.
TEST_F(ImageTest, CapsThatMeetOrOverlapStillDrawAWholeBubble) {
    constexpr int kSide = 40;
    const std::uint32_t border = platform::pixels::pack(255, 128, 128, 128), body = 0xFFFFFFFF;
    // Steps along x plus steps along y to the nearest corner. Values below 3 cut a small staircase
    // of six pixels off a corner.
    auto distanceToCorner = [](int x, int y, int w, int h) { return std::min(x, w - 1 - x) + std::min(y, h - 1 - y); };
    // Distance to the nearest side; values below 2 form a border two pixels, or one point, wide.
    auto distanceToEdge = [](int x, int y, int w, int h) { return std::min({x, w - 1 - x, y, h - 1 - y}); };
    platform::PixelWords px;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            px.push_back(distanceToCorner(x, y, kSide, kSide) < 3 ? 0u
                         : distanceToEdge(x, y, kSide, kSide) < 2 ? border
                                                                 : body);
        }
    }
    auto base = UIImage::imageWithCGImage(std::make_shared<CGImage>(kSide, kSide, px, false), 2, UIImageOrientationUp);
    struct Case {
        CGFloat caps;  // of the image's side, on every side
        UIImageResizingMode mode;
        CGRect rect;
    };
    // Caps of 0.8 are 16 points on a 20 point image and overlap; caps of 0.5 are 10 points and
    // just meet. Both come down to 20 source pixels a side, with the pixel line from 20 to 21
    // filling the middle. The offset rectangle still falls on whole device pixels at scale 2.
    const Case cases[] = {
        {0.8, UIImageResizingModeTile, CGRectMake(0, 0, 100, 60)},
        {0.8, UIImageResizingModeStretch, CGRectMake(0, 0, 100, 60)},
        {0.5, UIImageResizingModeTile, CGRectMake(0, 0, 100, 60)},
        {0.5, UIImageResizingModeStretch, CGRectMake(0, 0, 23, 100)},
        {0.8, UIImageResizingModeTile, CGRectMake(3, 1.5, 57.5, 20.5)},
        {0.8, UIImageResizingModeTile, CGRectMake(0, 0, 20, 20)},
        // Smaller than the caps: the corners shrink and still meet.
        {0.8, UIImageResizingModeTile, CGRectMake(0, 0, 12, 30)},
        {0.8, UIImageResizingModeStretch, CGRectMake(0, 0, 14, 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "caps " << c.caps << " mode " << c.mode << " rect " << c.rect.origin.x << ","
                                        << c.rect.origin.y << " " << c.rect.size.width << "x" << c.rect.size.height);
        const CGFloat cap = base->size().width * c.caps;
        auto image = base->resizableImageWithCapInsets(UIEdgeInsetsMake(cap, cap, cap, cap), c.mode);
        // The context reaches two points beyond the rectangle, so the far edges are not cut off by
        // the bitmap's own limits.
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(CGRectGetMaxX(c.rect) + 2, CGRectGetMaxY(c.rect) + 2), false, 2);
        image->drawInRect(c.rect);
        auto out = UIGraphicsGetImageFromCurrentImageContext()->CGImage();
        UIGraphicsEndImageContext();
        // Whole device pixels inside the rectangle.
        const int left = int(std::ceil(c.rect.origin.x * 2)), top = int(std::ceil(c.rect.origin.y * 2));
        const int w = int(std::floor(CGRectGetMaxX(c.rect) * 2)) - left, h = int(std::floor(CGRectGetMaxY(c.rect) * 2)) - top;
        int holes = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // A full alpha of 255 is demanded, so a faint seam between two patches counts as a
                // hole too. The distance of 5 leaves a margin round the corners cut at 3, where
                // smoothing may give partial alpha.
                if (distanceToCorner(x, y, w, h) >= 5 && platform::pixelAt(out, left + x, top + y).a != 255) ++holes;
            }
        }
        EXPECT_EQ(holes, 0);
        // The border, thinned where the corners shrink, runs along the middle of every edge.
        auto grey = [&](int x, int y) {
            const PixelRGBA p = platform::pixelAt(out, left + x, top + y);
            // 192 lies about halfway between the border's 128 and the body's 255, so a border
            // pixel mixed with some white still passes.
            return p.a == 255 && p.g < 192;
        };
        EXPECT_TRUE(grey(w / 2, 0));
        EXPECT_TRUE(grey(0, h / 2));
        EXPECT_TRUE(grey(w - 1, h / 2));
        EXPECT_TRUE(grey(w / 2, h - 1));
        if (w > 8 && h > 8) {
            EXPECT_EQ(platform::pixelAt(out, left + w / 2, top + h / 2), (PixelRGBA{255, 255, 255, 255}));
        }
    }
}

TEST_F(ImageTest, CropScaleRoundCornersAndTint) {
    auto image = UIImage::imageWithCGImage(codedImage(), 1, UIImageOrientationRight);  // shown 2 x 3
    // Crop rectangles are in displayed coordinates: columns 1 to 2 and rows 1 to 3 remain of the
    // requested 5 x 5.
    auto crop = platform::croppedImage(image, CGRectMake(1, 1, 5, 5));                 // clamped to 1 x 2
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->size(), CGSizeMake(1, 2));
    // Displayed (1, 1) of a Right image is stored (1, 0).
    EXPECT_EQ(platform::pixelAt(crop->CGImage(), 0, 0), coded(1, 0));
    // A rectangle wholly outside the image gives no image.
    EXPECT_FALSE(platform::croppedImage(image, CGRectMake(5, 5, 1, 1)));
    // Pixel rectangles of bitmaps are made integral and clamped.
    auto part = CGImageCreateWithImageInRect(codedImage(), CGRectMake(0.5, -3, 1.2, 10));
    ASSERT_TRUE(part);
    EXPECT_EQ(CGImageGetWidth(part), 2u);
    EXPECT_EQ(CGImageGetHeight(part), 2u);
    EXPECT_EQ(platform::pixelAt(part, 0, 1), coded(0, 1));

    // The size is in points and the scale multiplies it: 7 x 3 at scale 2 makes 14 x 6 pixels. The
    // sides are forced, whatever the image's proportions.
    auto scaled = platform::scaledImage(image, CGSizeMake(7, 3), 2);
    EXPECT_EQ(scaled->size(), CGSizeMake(7, 3));
    EXPECT_EQ(CGImageGetWidth(scaled->CGImage()), 14u);
    EXPECT_EQ(CGImageGetHeight(scaled->CGImage()), 6u);

    auto dot = platform::imageWithColor(UIColor::colorWithRed(0, 0.5, 1, 0.5), CGSizeMake(1, 1));
    ASSERT_TRUE(dot);
    EXPECT_EQ(CGImageGetWidth(dot->CGImage()), 1u);
    // The colour is read back without premultiplication: blue is 255 and not 128 although alpha is
    // half.
    EXPECT_EQ(platform::pixelAt(dot->CGImage(), 0, 0), (PixelRGBA{0, 128, 255, 128}));

    auto red = platform::imageWithColor(UIColor::redColor(), CGSizeMake(20, 20));
    EXPECT_EQ(red->scale(), 1);
    // With a radius of 5 the corner pixel lies wholly outside the arc: even its inner corner (1,
    // 1) is about 5.7 from the centre (5, 5). Its alpha can therefore be exactly 0, while (10, 0)
    // is on the straight part of the edge.
    auto round = platform::roundedCornerImage(red, 5, CGSizeMake(20, 20), 1);
    EXPECT_EQ(platform::pixelAt(round->CGImage(), 0, 0).a, 0);
    EXPECT_EQ(platform::pixelAt(round->CGImage(), 19, 19).a, 0);
    EXPECT_EQ(platform::pixelAt(round->CGImage(), 10, 0).a, 255);
    EXPECT_EQ(platform::pixelAt(round->CGImage(), 10, 10), (PixelRGBA{255, 0, 0, 255}));

    // The tint replaces the colour and keeps the alpha, so the opaque centre turns blue and the
    // cut corner stays clear.
    auto tinted = platform::tintedImage(round, UIColor::blueColor());
    EXPECT_EQ(platform::pixelAt(tinted->CGImage(), 10, 10), (PixelRGBA{0, 0, 255, 255}));
    EXPECT_EQ(platform::pixelAt(tinted->CGImage(), 0, 0).a, 0);
}

// A drawn image shown 1:1 is painted into the frame itself and keeps no pixels; the frame is
// the same as with its bitmap. Drawn any other way, it is painted into a bitmap first.
TEST_F(ImageTest, DrawnImagesPaintInPlaceWhatTheirBitmapShows) {
    int paints = 0;
    // Counts its own runs and mixes opaque fills, a slanted stroke and translucent shapes, so that
    // a shift by part of a pixel or a different blend would change the hash.
    auto drawing = [&paints](const CGContextRef& c) {
        ++paints;
        CGContextSetRGBFillColor(c, 0.2, 0.6, 0.9, 1);
        CGContextFillRect(c, CGRectMake(0, 0, 30, 20));
        CGContextSetRGBStrokeColor(c, 0.9, 0.1, 0.1, 0.8);
        CGContextSetLineWidth(c, 1.5);
        CGContextMoveToPoint(c, 0, 0);
        CGContextAddLineToPoint(c, 30, 20);
        CGContextStrokePath(c);
        CGContextSetRGBFillColor(c, 0, 0, 0, 0.5);
        CGContextFillEllipseInRect(c, CGRectMake(18, 2, 10, 10));
    };
    // The frame around it: grey, with a path under way that the image must leave alone.
    auto frame = [](const CGImageRef& image, CGRect rect) {
        auto c = platform::makeImageContext(CGSizeMake(50, 40), false, 2);
        CGContextSetGrayFillColor(c, 0.5, 1);
        CGContextFillRect(c, CGRectMake(0, 0, 50, 40));
        // The path is begun before the image is drawn and stroked after it. If the image's own
        // path calls leaked into this context, the line at the bottom would be missing or altered.
        CGContextMoveToPoint(c, 1, 39);
        CGContextAddLineToPoint(c, 49, 39);
        UIImage::imageWithCGImage(image, 2, UIImageOrientationUp)->drawInContext(c, rect);
        CGContextSetGrayStrokeColor(c, 0, 1);
        CGContextStrokePath(c);
        return platform::contextImage(c);
    };
    // At scale 2, 5.5 points is device pixel 11, which is whole, while 5.25 points is 10.5 and
    // falls between pixels. Only whole pixels at the drawing's own size allow painting in place.
    struct Case {
        const char* how;
        CGRect rect;
        bool inPlace;
    } cases[] = {
        {"1:1 on whole points", CGRectMake(5, 7, 30, 20), true},
        {"1:1 on half points (whole device pixels)", CGRectMake(5.5, 7.5, 30, 20), true},
        {"on a quarter point", CGRectMake(5.25, 7, 30, 20), false},
        {"scaled", CGRectMake(5, 7, 40, 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Two images of the same drawing: shown keeps its drawing pending, while painted is turned
        // into pixels first and serves as the reference.
        auto shown = CGImage::drawnImage(CGSizeMake(30, 20), 2, false, drawing);
        auto painted = CGImage::drawnImage(CGSizeMake(30, 20), 2, false, drawing);
        ASSERT_TRUE(shown && painted);
        EXPECT_EQ(shown->width(), 60);
        EXPECT_EQ(shown->height(), 40);
        // Asking for the pixels runs the drawing, after which nothing is pending.
        painted->pixels();
        EXPECT_FALSE(painted->pendingDrawing());
        // Reset because making the reference's pixels has already run the drawing.
        paints = 0;
        auto inPlace = frame(shown, c.rect);
        // One run in either case, whether straight into the frame or into the image's own bitmap.
        // The pending drawing tells the two apart.
        EXPECT_EQ(paints, 1);
        EXPECT_EQ(shown->pendingDrawing() != nullptr, c.inPlace);
        EXPECT_EQ(platform::contentHash(inPlace), platform::contentHash(frame(painted, c.rect)));
        // Its pixels, when asked for at last, are those of the drawing in an image context.
        auto reference = platform::makeImageContext(CGSizeMake(30, 20), false, 2);
        drawing(reference);
        EXPECT_EQ(platform::contentHash(CGImageRef(shown)), platform::contentHash(platform::contextImage(reference)));
    }
    // Half transparent, the image is one layer: painted into a bitmap first.
    auto faded = CGImage::drawnImage(CGSizeMake(30, 20), 2, false, drawing);
    auto c = platform::makeImageContext(CGSizeMake(50, 40), false, 2);
    // Painting in place would fade the overlapping shapes one by one and let the lower ones show
    // through, so the drawing must first become one bitmap.
    CGContextSetAlpha(c, 0.5);
    UIImage::imageWithCGImage(faded, 2, UIImageOrientationUp)->drawInContext(c, CGRectMake(5, 7, 30, 20));
    EXPECT_FALSE(faded->pendingDrawing());
    // A drawing without area gives no image, as a missing bitmap does.
    EXPECT_FALSE(CGImage::drawnImage(CGSizeMake(0, 20), 2, false, drawing));
}

TEST_F(ImageTest, ConstructionEdgeCases) {
    EXPECT_FALSE(UIImage::imageWithCGImage(nullptr));
    // Both bad values are replaced instead of refused. The cast is defined because the enum has a
    // fixed int type.
    auto odd = UIImage::imageWithCGImage(codedImage(), -2, static_cast<UIImageOrientation>(42));
    EXPECT_EQ(odd->scale(), 1);
    EXPECT_EQ(odd->imageOrientation(), UIImageOrientationUp);
    // The derived image shares the bitmap, and the original keeps its own mode.
    auto templ = odd->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
    EXPECT_EQ(templ->renderingMode(), UIImageRenderingModeAlwaysTemplate);
    EXPECT_EQ(templ->CGImage(), odd->CGImage());
    EXPECT_EQ(odd->renderingMode(), UIImageRenderingModeAutomatic);
    EXPECT_FALSE(UIImage::imageWithData(NSData::fromString("not an image")));
    EXPECT_FALSE(UIImage::imageWithData(NSData()));
    EXPECT_FALSE(UIImage::imageWithContentsOfFile("/nonexistent/file.png"));
    EXPECT_FALSE(UIImagePNGRepresentation(nullptr));
}

TEST_F(ImageTest, TheRepositoryManifestIsReadableAndMissesGiveNil) {
    // Checks that the bundled manifest can be opened, so that the misses below are looked up with
    // it present.
    std::ifstream in(resourcePath("images/manifest.json"));
    ASSERT_TRUE(in.good());
    EXPECT_FALSE(UIImage::imageNamed("an_image_nobody_ships"));
    EXPECT_FALSE(UIImage::imageNamed("an_image_nobody_ships_gray"));
}

// Points the bundle at a temporary folder and fixes the screen scale at 2, so that results do not
// depend on the shipped artwork.
class NamedImageTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        std::filesystem::create_directories(dir.file("images"));
        platform::settings().resourcesRoot = dir.path();
        platform::settings().screenScale = 2;
    }
    // The stream closes when the method returns, so the file is complete before a lookup reads it.
    void write(const std::string& name, const NSData& data) {
        std::ofstream out(dir.file("images/" + name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.bytes()), static_cast<std::streamsize>(data.length()));
    }
    void writeImage(const std::string& name, int w, int h, PixelRGBA color) {
        // Dereferences the encoder's result directly, so it expects the encoding to succeed.
        write(name, *platform::encodePNG(platform::makeSolidImage(w, h, color)));
    }
    kelotest::TempDir dir;
};

TEST_F(NamedImageTest, ArtworkPlaceholdersAndMisses) {
    // The two variants differ in colour as well as size, so a green pixel proves that the @2x file
    // was chosen. The manifest lists "icon" with another size to show that it is ignored when
    // artwork exists.
    writeImage("icon.png", 10, 10, {255, 0, 0, 255});
    writeImage("icon@2x.png", 20, 20, {0, 255, 0, 255});
    writeImage("only1x.png", 8, 4, {0, 0, 255, 255});
    write("manifest.json", NSData::fromString(R"({"badge": {"width": 30, "height": 20},
        "broken": {"width": "wide"}, "icon": {"width": 99, "height": 99}})"));

    auto icon = UIImage::imageNamed("icon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->scale(), 2);  // the screen's variant first
    EXPECT_EQ(icon->size(), CGSizeMake(10, 10));
    EXPECT_EQ(platform::pixelAt(icon->CGImage(), 0, 0).g, 255);
    EXPECT_FALSE(icon->isPlaceholder());  // artwork wins over the manifest
    EXPECT_EQ(icon->resourceName(), "icon");
    // Compares pointers: the second lookup must return the same object, not an equal one.
    EXPECT_EQ(UIImage::imageNamed("icon"), icon);  // cached
    EXPECT_TRUE(UIImage::imageNamed("icon.png"));

    auto one = UIImage::imageNamed("only1x");
    ASSERT_TRUE(one);
    // On a screen of scale 2 the image still takes the scale of the file found, so 8 x 4 pixels
    // stay 8 x 4 points.
    EXPECT_EQ(one->scale(), 1);
    EXPECT_EQ(one->size(), CGSizeMake(8, 4));

    auto badge = UIImage::imageNamed("badge");
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isPlaceholder());
    EXPECT_EQ(badge->resourceName(), "badge");
    EXPECT_EQ(badge->size(), CGSizeMake(30, 20));
    EXPECT_EQ(badge->scale(), 2);
    // The placeholder is 30 x 20 points at scale 2, or 60 x 40 pixels, so column 30 is its middle.
    EXPECT_EQ(platform::pixelAt(badge->CGImage(), 30, 5).a, 255);

    EXPECT_FALSE(UIImage::imageNamed("missing"));
    // The manifest entry has a text width and no height, which gives no placeholder.
    EXPECT_FALSE(UIImage::imageNamed("broken"));
    EXPECT_FALSE(UIImage::imageNamed("icon_gray"));
    // This path would lead back to an existing file, yet a name that climbs out of the folder is
    // refused.
    EXPECT_FALSE(UIImage::imageNamed("../images/icon"));
    EXPECT_FALSE(UIImage::imageNamed(""));
}

TEST_F(NamedImageTest, PlaceholderLabelPainterGetsTheName) {
    write("manifest.json", NSData::fromString(R"({"tab_home": {"width": 10, "height": 10}})"));
    std::string painted;
    // The bounds are in points, and the context handed over must also be the current one, so that
    // view-layer drawing calls work inside the painter. The square from 4 to 6 points covers
    // pixels 8 to 11.
    platform::setPlaceholderLabelPainter([&](const CGContextRef& c, const CGRect& bounds, const std::string& name) {
        painted = name;
        EXPECT_EQ(UIGraphicsGetCurrentContext(), c);
        EXPECT_EQ(bounds, CGRectMake(0, 0, 10, 10));
        CGContextSetRGBFillColor(c, 1, 0, 0, 1);
        CGContextFillRect(c, CGRectMake(4, 4, 2, 2));
    });
    auto image = UIImage::imageNamed("tab_home");
    ASSERT_TRUE(image);
    EXPECT_EQ(painted, "");  // painted when its pixels are first needed
    EXPECT_EQ(platform::pixelAt(image->CGImage(), 10, 10), (PixelRGBA{255, 0, 0, 255}));
    EXPECT_EQ(painted, "tab_home");
    // Painting late must leave the context stack as empty as it found it.
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
}

TEST_F(NamedImageTest, ChangingTheBundleForgetsTheCache) {
    writeImage("a.png", 2, 2, {255, 0, 0, 255});
    auto first = UIImage::imageNamed("a");
    ASSERT_TRUE(first);
    kelotest::TempDir other;
    // The first image is still held here, so a null result shows that the lookup went to the new
    // folder and did not answer from the cache.
    platform::settings().resourcesRoot = other.path();
    EXPECT_FALSE(UIImage::imageNamed("a"));
}

}  // namespace
