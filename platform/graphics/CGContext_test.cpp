/*
 * Draws small scenes into bitmap and image contexts and compares single pixels, or whole images,
 * with values worked out by hand or with a second way of drawing the same thing. Contexts from
 * rgbaContext have y up and one pixel per unit, while UIKit image contexts and makeImageContext
 * have y down and a scale; pixels are read with row 0 at the top in both. Shadows are checked by
 * drawing a shape once by the shape road and once by the pixel-by-pixel road. The blur cache and
 * the stack of current contexts outlive a single drawing, so tests that touch them have to leave
 * them as they found them.
 */
#include "platform/graphics/CGContext.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/BlurCache.h"
#include "platform/graphics/CairoSupport.h"
#include "platform/graphics/CGGradient.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/PlatformTest.h"

namespace {

using platform::PixelRGBA;

// The row counts from the top of the bitmap. In a y-up context 10 pixels high, the unit square at
// user (0, 0) is therefore read as pixel (0, 9).
PixelRGBA pixel(const CGContextRef& c, int x, int y) { return platform::pixelAt(platform::contextImage(c), x, y); }

// Channels are compared as straight colour, not premultiplied: half-transparent red is {255, 0, 0,
// 128}. The default tolerance of 0 suits opaque shapes on whole pixels; blends and alphas that
// round need 1.
void expectPixel(PixelRGBA got, PixelRGBA want, int tolerance = 0) {
    EXPECT_NEAR(got.r, want.r, tolerance) << "r";
    EXPECT_NEAR(got.g, want.g, tolerance) << "g";
    EXPECT_NEAR(got.b, want.b, tolerance) << "b";
    EXPECT_NEAR(got.a, want.a, tolerance) << "a";
}

const PixelRGBA kRed{255, 0, 0, 255};
const PixelRGBA kBlue{0, 0, 255, 255};
const PixelRGBA kClear{0, 0, 0, 0};

// With null data and 0 bytes per row the context finds its own memory and row length.
CGContextRef rgbaContext(int w, int h) {
    return CGBitmapContextCreate(nullptr, w, h, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
}

// Empties the context stack after the test, before the base class cleans up. An ASSERT that fails
// between Begin and End returns early and would otherwise leave its context current for the next
// test.
class GraphicsContextTest : public kelotest::PlatformTest {
protected:
    void TearDown() override {
        platform::resetGraphicsContextStack();
        kelotest::PlatformTest::TearDown();
    }
};

TEST_F(GraphicsContextTest, ImageContextIsTopLeftInPointsAtItsScale) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(4, 3), false, 2);
    CGContextRef c = UIGraphicsGetCurrentContext();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->pixelWidth(), 8);
    EXPECT_EQ(c->pixelHeight(), 6);
    // Three points at scale 2 are 6 pixels, and y is flipped: user y = 0 goes to 6 and y = 3 to 0,
    // in a device space that has y up.
    EXPECT_EQ(CGContextGetCTM(c), CGAffineTransformMake(2, 0, 0, -2, 0, 6));
    CGContextSetFillColorWithColor(c, UIColor::redColor()->CGColor());
    CGContextFillRect(c, CGRectMake(0, 0, 1, 1));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(4, 3));
    EXPECT_EQ(image->scale(), 2);
    // One point covers 2 x 2 pixels, so (1, 1) is still red and (2, 2) is the first pixel past the
    // corner.
    expectPixel(platform::pixelAt(image->CGImage(), 0, 0), kRed);
    expectPixel(platform::pixelAt(image->CGImage(), 1, 1), kRed);
    expectPixel(platform::pixelAt(image->CGImage(), 2, 2), kClear);
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
}

// A view's drawing gets its bitmap only when it asks for the current context.
TEST_F(GraphicsContextTest, ADeferredContextIsMadeOnlyWhenTheDrawingAsks) {
    int made = 0;
    auto make = [&made] {
        ++made;
        return platform::makeImageContext(CGSizeMake(4, 4), false, 1);
    };
    {
        // Leaves the scope without asking for the current context, so the maker must not have run.
        platform::DeferredContext deferred(make);
        EXPECT_FALSE(deferred.made());
    }
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
    {
        platform::DeferredContext deferred(make);
        CGContextRef first = UIGraphicsGetCurrentContext();
        ASSERT_TRUE(first);
        // Asking again gives the same context and does not call the maker a second time.
        EXPECT_EQ(UIGraphicsGetCurrentContext(), first);
        EXPECT_EQ(made, 1);
        // A context begun over it is current until ended; a stray pop leaves the drawing's own.
        UIGraphicsBeginImageContext(CGSizeMake(2, 2));
        EXPECT_NE(UIGraphicsGetCurrentContext(), first);
        UIGraphicsEndImageContext();
        UIGraphicsPopContext();
        EXPECT_EQ(UIGraphicsGetCurrentContext(), first);
        EXPECT_EQ(deferred.made(), first);
    }
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
    // One that cannot be made is asked for once.
    {
        platform::DeferredContext deferred([&made] {
            ++made;
            return CGContextRef();
        });
        // The failure is remembered: two questions add a single call, which takes the count from 1
        // to 2.
        EXPECT_FALSE(UIGraphicsGetCurrentContext());
        EXPECT_FALSE(UIGraphicsGetCurrentContext());
    }
    EXPECT_EQ(made, 2);
}

TEST_F(GraphicsContextTest, ScreenScaleAndFailedContextsKeepTheStackBalanced) {
    platform::settings().screenScale = 3;
    // A scale of 0 stands for the screen's scale, here 3, so 2 points become 6 pixels.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(2, 2), true, 0);
    CGContextRef outer = UIGraphicsGetCurrentContext();
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->pixelWidth(), 6);
    // An empty size gives no context, yet End still pops only that entry.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(0, 10), false, 1);
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
    EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
    // A pushed context is not an image context.
    auto other = rgbaContext(1, 1);
    // The pushed bitmap hides the outer image context until it is popped. Neither taking an image
    // nor ending an image context may reach past it.
    UIGraphicsPushContext(other);
    EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();  // not an image context on top: nothing happens
    EXPECT_EQ(UIGraphicsGetCurrentContext(), other);
    UIGraphicsPopContext();
    // An opaque context starts black.
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    ASSERT_TRUE(image);
    expectPixel(platform::pixelAt(image->CGImage(), 0, 0), {0, 0, 0, 255});
    EXPECT_EQ(CGImageGetAlphaInfo(image->CGImage()), kCGImageAlphaNoneSkipFirst);
    UIGraphicsEndImageContext();
    // Fractional sizes round up; float noise does not add a pixel.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(10.5, 50.000000000000007), false, 1);
    EXPECT_EQ(UIGraphicsGetCurrentContext()->pixelWidth(), 11);
    EXPECT_EQ(UIGraphicsGetCurrentContext()->pixelHeight(), 50);
    UIGraphicsEndImageContext();
}

TEST_F(GraphicsContextTest, BitmapContextIsBottomLeftInPixels) {
    auto c = rgbaContext(4, 4);
    ASSERT_TRUE(c);
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGContextGetCTM(c)));
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 1, 1));
    expectPixel(pixel(c, 0, 3), kRed);  // bottom row of the bitmap
    expectPixel(pixel(c, 0, 0), kClear);
    // The usual flip gives top-left drawing.
    CGContextTranslateCTM(c, 0, 4);
    // Together the two calls map y to 4 - y. The square at y 0 to 1 lands at 3 to 4, the top row,
    // which is pixel row 0.
    CGContextScaleCTM(c, 1, -1);
    CGContextSetRGBFillColor(c, 0, 0, 1, 1);
    CGContextFillRect(c, CGRectMake(3, 0, 1, 1));
    expectPixel(pixel(c, 3, 0), kBlue);
}

// One bitmap layout with its bytes in memory order, so a case holds whatever the host's byte order
// is.
struct FormatCase {
    const char* name;
    CGBitmapInfo info;
    std::uint8_t red[4];   // memory bytes of opaque red
    std::uint8_t blue[4];  // bytes written directly, read back as opaque blue
    // The value drawing leaves in this byte is not checked.
    int skipped;           // index of the unused byte, or -1
};

TEST_F(GraphicsContextTest, BitmapLayoutsKeepTheCallersBytes) {
    const FormatCase cases[] = {
        {"ARGB little (BGRA bytes)",
         kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little,
         {0, 0, 255, 255},
         {255, 0, 0, 255},
         -1},
        {"RGBA little (ABGR bytes)",
         kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Little,
         {255, 0, 0, 255},
         {255, 255, 0, 0},
         -1},
        {"RGBA default (RGBA bytes)", kCGImageAlphaPremultipliedLast, {255, 0, 0, 255}, {0, 0, 255, 255}, -1},
        {"ARGB big (ARGB bytes)",
         kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Big,
         {255, 255, 0, 0},
         {255, 0, 0, 255},
         -1},
        {"RGBX default", kCGImageAlphaNoneSkipLast, {255, 0, 0, 255}, {0, 0, 255, 0}, 3},
        {"XRGB little (BGRX bytes)",
         kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little,
         {0, 0, 255, 255},
         {255, 0, 0, 0},
         3},
    };
    for (const auto& fc : cases) {
        SCOPED_TRACE(fc.name);
        // Two pixels of 4 bytes in each of two rows, 16 bytes in all. Row 0 of the memory is the
        // top row, although y points up.
        std::vector<std::uint8_t> buffer(2 * 4 * 2, 0);
        auto c = CGBitmapContextCreate(buffer.data(), 2, 2, 8, 8, CGColorSpaceCreateDeviceRGB(), fc.info);
        ASSERT_TRUE(c);
        // The context must draw straight into the caller's memory; with a private copy the byte
        // checks below would see zeros.
        EXPECT_EQ(CGBitmapContextGetData(c), buffer.data());
        CGContextSetRGBFillColor(c, 1, 0, 0, 1);
        CGContextFillRect(c, CGRectMake(0, 1, 1, 1));  // top-left pixel: memory offset 0
        for (int k = 0; k < 4; ++k) {
            if (k != fc.skipped) {
                EXPECT_EQ(buffer[k], fc.red[k]) << "byte " << k;
            }
        }
        // Bytes written by the caller show up in later drawing and in the image.
        std::memcpy(&buffer[4], fc.blue, 4);
        // This fill comes between the caller's write and the image, and touches the bottom left
        // pixel alone. It shows that later drawing neither loses the bytes written by hand at
        // offset 4 nor the red at offset 0.
        CGContextSetRGBFillColor(c, 0, 1, 0, 1);
        CGContextFillRect(c, CGRectMake(0, 0, 1, 1));
        auto image = CGBitmapContextCreateImage(c);
        expectPixel(platform::pixelAt(image, 1, 0), kBlue);
        expectPixel(platform::pixelAt(image, 0, 1), {0, 255, 0, 255});
        expectPixel(platform::pixelAt(image, 0, 0), kRed);
    }
}

TEST_F(GraphicsContextTest, PremultipliedLastStoresPremultipliedColour) {
    std::vector<std::uint8_t> buffer(4, 0);
    auto c = CGBitmapContextCreate(buffer.data(), 1, 1, 8, 4, CGColorSpaceCreateDeviceRGB(),
                                   kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Little);
    ASSERT_TRUE(c);
    // Yellow at alpha 0.6 is stored multiplied by its alpha: 0.6 x 255 = 153 for red, green and
    // alpha, and 0 for blue.
    CGContextSetRGBFillColor(c, 1, 1, 0, 0.6);
    CGContextFillRect(c, CGRectMake(0, 0, 1, 1));
    // Bytes in memory: alpha, blue, green, red.
    EXPECT_EQ(buffer[0], 153);
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(buffer[2], 153);
    EXPECT_EQ(buffer[3], 153);
}

TEST_F(GraphicsContextTest, GreyAndAlphaOnlyContexts) {
    std::vector<std::uint8_t> grey(4, 0);
    auto g = CGBitmapContextCreate(grey.data(), 2, 2, 8, 2, CGColorSpaceCreateDeviceGray(), kCGImageAlphaNone);
    ASSERT_TRUE(g);
    CGContextSetGrayFillColor(g, 1, 1);
    // The left column of a 2 x 2 bitmap with rows of 2 bytes: offsets 0 and 2. The red square
    // below goes to the bottom right, offset 3.
    CGContextFillRect(g, CGRectMake(0, 0, 1, 2));
    CGContextSetRGBFillColor(g, 1, 0, 0, 1);
    CGContextFillRect(g, CGRectMake(1, 0, 1, 1));
    EXPECT_EQ(grey[0], 255);
    EXPECT_EQ(grey[2], 255);
    EXPECT_EQ(grey[1], 0);  // top right untouched
    // Red is turned into a gray of about 0.3 of white, 77 of 255.
    EXPECT_NEAR(grey[3], 77, 1);
    EXPECT_EQ(CGBitmapContextGetBitsPerPixel(g), 8u);

    // A mask has no colours and so takes no colour space. Black at alpha 0.5 is stored as its
    // alpha alone, 127.5 rounded.
    auto mask = CGBitmapContextCreate(nullptr, 3, 1, 8, 0, nullptr, kCGImageAlphaOnly);
    ASSERT_TRUE(mask);
    CGContextSetRGBFillColor(mask, 0, 0, 0, 0.5);
    CGContextFillRect(mask, CGRectMake(1, 0, 1, 1));
    auto* bytes = static_cast<std::uint8_t*>(CGBitmapContextGetData(mask));
    EXPECT_EQ(bytes[0], 0);
    EXPECT_NEAR(bytes[1], 128, 1);
}

// Each refused call has one bad argument, in order: no width, alpha that is not premultiplied, 16
// bits per channel, rows of 8 bytes where 4 pixels need 16, and a width above the 32767 pixels of
// a Cairo image surface. The accepted call with 3 x 3 pixels shows that the rest of the arguments
// are fine.
TEST_F(GraphicsContextTest, UnsupportedBitmapParametersGiveNoContext) {
    auto rgb = CGColorSpaceCreateDeviceRGB();
    EXPECT_FALSE(CGBitmapContextCreate(nullptr, 0, 4, 8, 0, rgb, kCGImageAlphaPremultipliedLast));
    EXPECT_FALSE(CGBitmapContextCreate(nullptr, 4, 4, 8, 0, rgb, kCGImageAlphaLast));  // straight alpha
    EXPECT_FALSE(CGBitmapContextCreate(nullptr, 4, 4, 16, 0, rgb, kCGImageAlphaPremultipliedLast));
    EXPECT_FALSE(CGBitmapContextCreate(nullptr, 4, 4, 8, 8, rgb, kCGImageAlphaPremultipliedLast));  // short rows
    EXPECT_FALSE(CGBitmapContextCreate(nullptr, 40000, 4, 8, 0, rgb, kCGImageAlphaPremultipliedLast));
    EXPECT_TRUE(CGBitmapContextCreate(nullptr, 3, 3, 8, 0, rgb, kCGImageAlphaPremultipliedLast));
    // With 0 given for the row length, 3 pixels of 4 bytes make rows of 12 without padding.
    EXPECT_EQ(
        CGBitmapContextGetBytesPerRow(CGBitmapContextCreate(nullptr, 3, 3, 8, 0, rgb, kCGImageAlphaPremultipliedLast)),
        12u);
}

TEST_F(GraphicsContextTest, StateSaveRestoreAndTransforms) {
    auto c = rgbaContext(10, 10);
    CGContextSaveGState(c);
    CGContextTranslateCTM(c, 5, 5);
    CGContextScaleCTM(c, 2, 2);
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 1, 1));  // device (5,5)-(7,7), rows 3..4 from the top
    CGContextRestoreGState(c);
    CGContextRestoreGState(c);  // unbalanced: ignored
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGContextGetCTM(c)));
    // The red set after the save is gone together with the matrix, so this square is black and
    // lies at the origin.
    CGContextFillRect(c, CGRectMake(0, 0, 1, 1));  // default black again
    expectPixel(pixel(c, 5, 4), kRed);
    expectPixel(pixel(c, 6, 3), kRed);
    expectPixel(pixel(c, 7, 3), kClear);
    expectPixel(pixel(c, 0, 9), {0, 0, 0, 255});
    EXPECT_EQ(CGContextConvertPointToDeviceSpace(c, {1, 1}), CGPointMake(1, 1));

    // A singular matrix draws nothing and breaks nothing.
    CGContextSaveGState(c);
    // Cairo goes into a lasting error state when it is given a matrix without an inverse. The fill
    // after the restore therefore matters as much as the empty one: it shows that the context can
    // still draw.
    CGContextScaleCTM(c, 0, 0);
    CGContextFillRect(c, CGRectMake(0, 0, 100, 100));
    CGContextRestoreGState(c);
    expectPixel(pixel(c, 9, 0), kClear);
    CGContextFillRect(c, CGRectMake(9, 9, 1, 1));
    expectPixel(pixel(c, 9, 0), {0, 0, 0, 255});
}

TEST_F(GraphicsContextTest, ClipsAndEvenOddFills) {
    auto c = rgbaContext(10, 10);
    CGContextSaveGState(c);
    CGContextClipToRect(c, CGRectMake(2, 2, 3, 3));
    EXPECT_EQ(CGContextGetClipBoundingBox(c), CGRectMake(2, 2, 3, 3));
    // The fill asks for the whole bitmap and gets user x and y from 2 to 5. In a bitmap 10 high
    // those are rows 5 to 7, so (2, 7) is inside and columns 1 and 5 are just outside.
    CGContextFillRect(c, CGRectMake(0, 0, 10, 10));
    CGContextRestoreGState(c);
    expectPixel(pixel(c, 2, 7), {0, 0, 0, 255});
    expectPixel(pixel(c, 1, 7), kClear);
    expectPixel(pixel(c, 5, 7), kClear);

    // A frame filled even-odd leaves its hole; the same frame as an even-odd clip too.
    auto d = rgbaContext(10, 10);
    CGContextAddRect(d, CGRectMake(0, 0, 10, 10));
    CGContextAddRect(d, CGRectMake(3, 3, 4, 4));
    // A point in the inner rectangle is enclosed twice, an even number, and stays empty. The
    // nonzero rule would fill it, as both rectangles run the same way round.
    CGContextEOFillPath(d);
    expectPixel(pixel(d, 1, 1), {0, 0, 0, 255});
    expectPixel(pixel(d, 5, 5), kClear);
    EXPECT_TRUE(CGContextIsPathEmpty(d));

    auto e = rgbaContext(10, 10);
    CGContextAddRect(e, CGRectMake(0, 0, 10, 10));
    CGContextAddRect(e, CGRectMake(3, 3, 4, 4));
    // The path becomes the clip, hole included, so a plain fill of the whole area leaves the
    // middle clear.
    CGContextEOClip(e);
    CGContextSetRGBFillColor(e, 0, 0, 1, 1);
    CGContextFillRect(e, CGRectMake(0, 0, 10, 10));
    expectPixel(pixel(e, 5, 5), kClear);
    expectPixel(pixel(e, 0, 0), kBlue);
}

TEST_F(GraphicsContextTest, RectangleCallsKeepThePathAndFillPathConsumesIt) {
    auto c = rgbaContext(10, 10);
    CGContextMoveToPoint(c, 1, 1);
    CGContextAddLineToPoint(c, 5, 1);
    // Draws a rectangle of its own. The path under construction must come through with its current
    // point, which the checks below read.
    CGContextFillRect(c, CGRectMake(8, 8, 1, 1));
    EXPECT_FALSE(CGContextIsPathEmpty(c));
    EXPECT_EQ(CGContextGetPathCurrentPoint(c), CGPointMake(5, 1));
    EXPECT_EQ(CGContextGetPathBoundingBox(c), CGRectMake(1, 1, 4, 0));
    CGPathRef copy = CGContextCopyPath(c);
    // The move and the line. The copy is taken while the path still exists, as the stroke below
    // uses it up.
    ASSERT_EQ(copy->elements().size(), 2u);
    CGContextStrokePath(c);
    EXPECT_TRUE(CGContextIsPathEmpty(c));
    // Runs from (7, 5) over (5, 7) to (3, 5). The path was emptied by the stroke; otherwise a line
    // from the old point would widen the box.
    CGContextAddArc(c, 5, 5, 2, 0, std::numbers::pi, 0);
    // The upper half circle; its control points reach y = 7.
    CGRect box = CGContextGetPathBoundingBox(c);
    EXPECT_NEAR(box.origin.x, 3, 1e-9);
    EXPECT_NEAR(box.origin.y, 5, 1e-9);
    EXPECT_NEAR(CGRectGetMaxY(box), 7, 1e-9);
    // The open half circle counts as closed along its diameter at y = 5, which puts (5, 6) inside
    // and (5, 4) outside.
    EXPECT_TRUE(CGContextPathContainsPoint(c, {5, 6}, kCGPathFill));
    EXPECT_FALSE(CGContextPathContainsPoint(c, {5, 4}, kCGPathFill));
}

TEST_F(GraphicsContextTest, DashedRoundCappedStroke) {
    auto c = rgbaContext(40, 5);
    CGFloat dash[] = {4, 4};
    CGContextSetLineDash(c, 0, dash, 2);
    CGContextSetLineWidth(c, 2);
    CGContextMoveToPoint(c, 0, 2);
    CGContextAddLineToPoint(c, 40, 2);
    CGContextStrokePath(c);
    // Row 2 from the top covers y in [2, 3] of the y-up space: inside the 2-wide line.
    std::string pattern;
    for (int x = 0; x < 16; ++x) pattern += pixel(c, x, 2).a > 128 ? '#' : '.';
    // Two periods of 4 on and 4 off. With butt caps the dashes end exactly on pixel borders, so a
    // threshold at half alpha is enough to tell them apart.
    EXPECT_EQ(pattern, "####....####....");

    // Round caps reach one half line width past each dash.
    auto r = rgbaContext(40, 5);
    CGContextSetLineDash(r, 0, dash, 2);
    CGContextSetLineWidth(r, 2);
    CGContextSetLineCap(r, kCGLineCapRound);
    CGContextMoveToPoint(r, 0, 2);
    CGContextAddLineToPoint(r, 40, 2);
    CGContextStrokePath(r);
    // The line is 2 wide, so caps reach 1 past the dash ends. The gap from 4 to 8 is covered up to
    // 5 and again from 7: pixel 4 is partly painted, pixel 6 not at all.
    EXPECT_GT(pixel(r, 4, 2).a, 100);
    EXPECT_EQ(pixel(r, 6, 2).a, 0);
}

// The colour src is painted over dst with the mode. Both are straight RGBA from 0 to 1, while want
// is the straight 8-bit pixel read back.
struct BlendCase {
    const char* name;
    CGBlendMode mode;
    platform::RGBA src;
    platform::RGBA dst;
    PixelRGBA want;
};

TEST_F(GraphicsContextTest, BlendModesOnAFourByFourTable) {
    const BlendCase cases[] = {
        {"normal", kCGBlendModeNormal, {1, 0, 0, 0.5}, {0, 0, 1, 1}, {128, 0, 127, 255}},
        {"copy replaces alpha too", kCGBlendModeCopy, {1, 0, 0, 0.5}, {0, 0, 1, 1}, {255, 0, 0, 128}},
        {"clear", kCGBlendModeClear, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 0}},
        {"multiply", kCGBlendModeMultiply, {1, 0.5, 0, 1}, {1, 1, 1, 1}, {255, 128, 0, 255}},
        {"source in", kCGBlendModeSourceIn, {1, 0, 0, 1}, {0, 0, 1, 0.5}, {255, 0, 0, 128}},
        {"destination out", kCGBlendModeDestinationOut, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 0}},
        {"destination over", kCGBlendModeDestinationOver, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 255, 255}},
        {"plus lighter", kCGBlendModePlusLighter, {0.5, 0, 0, 1}, {0, 0, 0.5, 1}, {128, 0, 128, 255}},
        {"plus darker", kCGBlendModePlusDarker, {0, 0, 0, 0.7}, {1, 1, 1, 1}, {77, 77, 77, 255}},
        {"plus darker on transparent", kCGBlendModePlusDarker, {0, 0, 1, 0.5}, {0, 0, 0, 0}, {0, 0, 255, 128}},
    };
    for (const auto& bc : cases) {
        SCOPED_TRACE(bc.name);
        auto c = rgbaContext(4, 4);
        // The ground is laid in normal mode, before the tested mode is set. In the normal case,
        // red at 0.5 over opaque blue leaves half of each, 128 and 127. For source in, the opaque
        // red takes the ground's alpha of 0.5 and reads as 128.
        CGContextSetRGBFillColor(c, bc.dst.r, bc.dst.g, bc.dst.b, bc.dst.a);
        CGContextFillRect(c, CGRectMake(0, 0, 4, 4));
        CGContextSetBlendMode(c, bc.mode);
        CGContextSetRGBFillColor(c, bc.src.r, bc.src.g, bc.src.b, bc.src.a);
        // Covers the middle 2 x 2 and leaves a rim one pixel wide. Some Cairo operators, such as
        // IN, would by themselves also clear what lies outside the shape, and the rim would show
        // that.
        CGContextFillRect(c, CGRectMake(1, 1, 2, 2));
        expectPixel(pixel(c, 1, 1), bc.want, 1);
        expectPixel(pixel(c, 2, 2), bc.want, 1);
        // Every mode stays inside the drawn shape.
        auto outside = pixel(c, 0, 0);
        EXPECT_NEAR(outside.a, std::lround(bc.dst.a * 255), 1);
        EXPECT_NEAR(outside.b, bc.dst.b * 255, 1);
    }
}

TEST_F(GraphicsContextTest, CoachMarkHoleIsClearWithDashedOutline) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(40, 40), false, 1);
    CGContextRef c = UIGraphicsGetCurrentContext();
    CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(0, 0.5)->CGColor());
    // Black at 0.5 over nothing gives the alpha of 128 that is checked outside the hole.
    CGContextFillRect(c, CGRectMake(0, 0, 40, 40));
    CGRect hole = CGRectMake(10, 10, 20, 20);
    CGContextSetFillColorWithColor(c, UIColor::clearColor()->CGColor());
    UIRectFill(hole);  // copy mode: the clear colour replaces
    CGContextSetBlendMode(c, kCGBlendModeClear);
    CGContextFillRect(c, hole);
    CGContextSetBlendMode(c, kCGBlendModeNormal);
    CGFloat dash[] = {4, 4};
    CGContextSetLineDash(c, 0, dash, 2);
    CGContextSetLineCap(c, kCGLineCapRound);
    CGContextSetLineWidth(c, 1);
    CGContextSetStrokeColorWithColor(c, UIColor::whiteColor()->CGColor());
    // The outline runs along y = 6 from x = 6, and its line of width 1 covers half of row 6. White
    // at half strength over the dim ground reads as about 170 at x = 7. The first gap runs from 10
    // to 14, and round caps narrow it to 10.5 to 13.5, so x = 11 stays dark.
    CGContextStrokeRect(c, CGRectInset(hole, -4, -4));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 30; ++x) ASSERT_EQ(platform::pixelAt(image->CGImage(), x, y).a, 0) << x << "," << y;
    }
    expectPixel(platform::pixelAt(image->CGImage(), 2, 2), {0, 0, 0, 128}, 1);
    // The outline at y = 6 is dashed: white at the start of a dash, dim in a gap.
    EXPECT_GT(platform::pixelAt(image->CGImage(), 7, 6).r, 150);
    EXPECT_LT(platform::pixelAt(image->CGImage(), 11, 6).r, 60);
}

TEST_F(GraphicsContextTest, ShadowIsDeterministicAndOffset) {
    auto draw = [] {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(30, 30), false, 2);
        CGContextRef c = UIGraphicsGetCurrentContext();
        // The offset of 5 points is 10 pixels at scale 2. The shape covers rows 10 to 29, and its
        // shadow, before blurring, rows 20 to 39.
        CGContextSetShadowWithColor(c, CGSizeMake(0, 5), 2, UIColor::blackColor()->CGColor());
        CGContextSetFillColorWithColor(c, UIColor::redColor()->CGColor());
        CGContextFillRect(c, CGRectMake(5, 5, 10, 10));
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        return image;
    };
    auto a = draw(), b = draw();
    // Two separate drawings must agree in every pixel, not just closely.
    EXPECT_EQ(a->CGImage()->pixels(), b->CGImage()->pixels());
    // The shape itself is on top.
    expectPixel(platform::pixelAt(a->CGImage(), 20, 20), kRed);
    // Below the shape (y down in an image context) lies the shadow, above it nothing.
    auto below = platform::pixelAt(a->CGImage(), 20, 35);
    EXPECT_GT(below.a, 200);
    EXPECT_LT(below.r, 30);
    EXPECT_EQ(platform::pixelAt(a->CGImage(), 20, 5).a, 0);
    EXPECT_EQ(platform::pixelAt(a->CGImage(), 55, 55).a, 0);
    // Blur softens the far edge: partially covered pixels exist past the offset rectangle.
    int soft = 0;
    // These rows lie on both sides of the shadow's end at row 40. A hard edge would leave no row
    // with an alpha between 0 and 255.
    for (int y = 38; y < 46; ++y) {
        int al = platform::pixelAt(a->CGImage(), 20, y).a;
        soft += al > 0 && al < 255;
    }
    EXPECT_GT(soft, 1);
}

// One shadowed fill or stroke of a rounded rectangle at 2x. `perPixel` hands the context the
// shape apart from the paint, which takes the general pixel-by-pixel road: the reference that
// the shape road (Cairo's own fill, the blurred coverage tinted) must match.
struct ShadowedShape {
    // At 2x the left edge lies at pixel 12.5, off the grid on purpose. Moving it by 2 points keeps
    // that half pixel, while moving it to 6.5 makes it 13 and changes the coverage of the edge.
    CGRect rect{{6.25, 5.5}, {20, 12}};
    CGFloat radius = 4;
    CGSize offset{1, 2};
    CGFloat blur = 3;
    platform::RGBA colour{0.1, 0.2, 0.7, 0.8};
    bool stroke = false;
    CGFloat fillAlpha = 1;
    CGFloat alpha = 1;
    // The null rectangle stands for no clip at all; an empty one would cut everything away.
    CGRect clip = CGRectNull;
};

// Fill and stroke get different colours, so a road that took the wrong source would show. The
// paint callback sets no colour itself and relies on the context for the colour and line width.
CGImageRef drawShadowed(const ShadowedShape& d, bool perPixel = false) {
    auto c = platform::makeImageContext(CGSizeMake(40, 32), false, 2);
    if (!CGRectIsNull(d.clip)) CGContextClipToRect(c, d.clip);
    CGContextSetAlpha(c, d.alpha);
    CGContextSetShadowWithColor(c, d.offset, d.blur,
                                CGColorCreateGenericRGB(d.colour.r, d.colour.g, d.colour.b, d.colour.a));
    CGContextSetRGBFillColor(c, 0.9, 0.3, 0.1, d.fillAlpha);
    CGContextSetRGBStrokeColor(c, 0.2, 0.8, 0.1, d.fillAlpha);
    CGContextSetLineWidth(c, 2.5);
    auto path = CGPathCreateWithRoundedRect(d.rect, d.radius, d.radius, nullptr);
    const bool stroke = d.stroke;
    auto paint = [path, stroke](cairo_t* cr) {
        cairo_new_path(cr);
        platform::cairo::appendPath(cr, *path);
        stroke ? cairo_stroke(cr) : cairo_fill(cr);
    };
    const auto source = stroke ? platform::PaintSource::Stroke : platform::PaintSource::Fill;
    if (perPixel) {
        // The same callback serves as the shape, so both roads get identical geometry and differ
        // just in how they work.
        platform::drawWithCairo(c, source, paint, paint);
    } else {
        platform::drawWithCairo(c, source, paint);
    }
    return platform::contextImage(c);
}

// The standard shape with one change.
template <class Change>
ShadowedShape with(Change change) {
    ShadowedShape s;
    change(s);
    return s;
}

// The largest difference of two images' premultiplied channels (a colour at alpha 1 of 255
// says nothing).
int largestDifference(const CGImageRef& a, const CGImageRef& b) {
    int most = 0;
    for (int y = 0; y < a->height(); ++y) {
        for (int x = 0; x < a->width(); ++x) {
            const PixelRGBA p = platform::pixelAt(a, x, y), q = platform::pixelAt(b, x, y);
            // Multiplies by alpha and rounds to the nearest. A red of 255 at alpha 1 becomes (255
            // + 127) / 255 = 1, so against black at alpha 1 it counts as a difference of 1 instead
            // of 255.
            auto pre = [](int c, int alpha) { return (c * alpha + 127) / 255; };
            most = std::max({most, std::abs(pre(p.r, p.a) - pre(q.r, q.a)), std::abs(pre(p.g, p.a) - pre(q.g, q.a)),
                             std::abs(pre(p.b, p.a) - pre(q.b, q.a)), std::abs(p.a - q.a)});
        }
    }
    return most;
}

// Each case is drawn by both roads and may differ by rounding. The wide blur is allowed 6 instead
// of 2, because working on a smaller copy is an approximation.
TEST_F(GraphicsContextTest, ShapeShadowsMatchThePixelByPixelRoad) {
    struct Case {
        const char* name;
        ShadowedShape shape;
        int tolerance;
    };
    const Case cases[] = {
        {"rounded fill off the pixel grid", ShadowedShape{}, 2},
        {"stroke", with([](ShadowedShape& s) { s.stroke = true; }), 2},
        {"no blur: the shape offset", with([](ShadowedShape& s) { s.blur = 0; }), 2},
        {"translucent colour and context", with([](ShadowedShape& s) {
             s.fillAlpha = 0.6;
             s.alpha = 0.5;
         }), 2},
        // A sigma of 8 pixels and more is blurred on a smaller copy, whose grid follows the area.
        {"a wide blur", with([](ShadowedShape& s) { s.blur = 10; }), 6},
        {"clipped through the shape", with([](ShadowedShape& s) { s.clip = CGRectMake(0, 0, 15, 32); }), 2},
        {"shadow partly beyond the clip",
         with([](ShadowedShape& s) {
             s.offset = CGSizeMake(12, -9);
             s.clip = CGRectMake(4, 4, 26, 18);
         }),
         2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto fast = drawShadowed(k.shape), reference = drawShadowed(k.shape, true);
        EXPECT_LE(largestDifference(fast, reference), k.tolerance);
    }
}

// Each case draws the standard shape to fill the cache, then a changed one, and asks two things:
// whether the blur was made again, and whether the pixels equal a drawing without a cache. The
// second guards against reusing a blur that no longer fits.
TEST_F(GraphicsContextTest, CachedShadowsRedrawWhenPathColourOffsetOrBlurChange) {
    struct Case {
        const char* change;
        ShadowedShape shape;
        // False where the kept blur can serve: shadow colour and offset are applied after
        // blurring, and a move by whole pixels leaves the coverage the same. Path, size, place
        // within a pixel, blur and fill alpha need a new one.
        bool blursAnew;
    };
    const Case cases[] = {
        {"the same again", ShadowedShape{}, false},
        {"moved by whole pixels", with([](ShadowedShape& s) { s.rect.origin = CGPointMake(8.25, 3.5); }), false},
        {"path", with([](ShadowedShape& s) { s.radius = 2; }), true},
        {"size", with([](ShadowedShape& s) { s.rect.size.width = 18; }), true},
        {"moved within a pixel", with([](ShadowedShape& s) { s.rect.origin.x = 6.5; }), true},
        {"colour", with([](ShadowedShape& s) { s.colour = {0.8, 0.1, 0.1, 0.5}; }), false},
        {"offset", with([](ShadowedShape& s) { s.offset = CGSizeMake(-2, 3); }), false},
        {"blur", with([](ShadowedShape& s) { s.blur = 5; }), true},
        {"fill alpha", with([](ShadowedShape& s) { s.fillAlpha = 0.5; }), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.change);
        // Uncached: nothing kept.
        platform::clearBlurCache();
        // With room for 0 bytes nothing can be kept, so this drawing is the reference. The limit
        // is put back before the cached run.
        platform::setBlurCacheLimit(0);
        auto uncached = drawShadowed(k.shape);
        platform::setBlurCacheLimit(platform::kDefaultBlurCacheBytes);
        platform::clearBlurCache();
        drawShadowed(ShadowedShape{});
        // Read after the standard shape is in the cache, so the difference counts misses of the
        // changed shape alone.
        const auto before = platform::blurCacheStats();
        auto cached = drawShadowed(k.shape);
        EXPECT_EQ(largestDifference(cached, uncached), 0);
        EXPECT_EQ(platform::blurCacheStats().misses - before.misses, k.blursAnew ? 1u : 0u);
        // A changed colour or offset tints and places the kept blur anew: other pixels.
        if (std::string(k.change) == "colour" || std::string(k.change) == "offset") {
            // Without this check, a cache that ignored colour and offset in both runs could still
            // pass the comparison above.
            EXPECT_GT(largestDifference(cached, drawShadowed(ShadowedShape{})), 20);
        }
    }
    // Leaves no blurs behind for the tests that follow.
    platform::clearBlurCache();
}

// A layer's or an image's shadow works only where they drew: the same pixels as the reference
// road's for the same opaque content on whole pixels (a fill handed its shape apart).
TEST_F(GraphicsContextTest, LayerAndImageShadowsMatchTheReferenceRoad) {
    struct Case {
        const char* name;
        CGSize offset;
        CGFloat blur;
        CGRect clip;
    };
    const Case cases[] = {
        {"soft", {1, 2}, 3, CGRectNull},
        {"wide", {0, 3}, 12, CGRectNull},
        // (A clip through the content cuts a layer's content before its shadow is made.)
        {"shadow cut by the clip", {2, 2}, 4, CGRectMake(0, 0, 40, 23)},
        {"shadow partly beyond the clip", {9, -7}, 2, CGRectMake(6, 4, 30, 20)},
    };
    // The two parts overlap from x 14 to 20 and y 12 to 13. In one Cairo path they wind the same
    // way and fill as a union. As the colour is opaque, filling them one after the other gives the
    // same pixels.
    const CGRect parts[] = {CGRectMake(8, 6, 12, 7), CGRectMake(14, 12, 9, 10)};
    auto fillParts = [&](cairo_t* cr) {
        cairo_new_path(cr);
        for (const CGRect& r : parts) cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
        cairo_fill(cr);
    };
    auto content = [&](const CGContextRef& c) {
        CGContextSetRGBFillColor(c, 0.2, 0.5, 0.9, 1);
        for (const CGRect& r : parts) CGContextFillRect(c, r);
    };
    // The picture is made without shadow or clip, so the shadow in the image case comes from
    // drawing it.
    auto drawn = platform::makeImageContext(CGSizeMake(40, 32), false, 2);
    content(drawn);
    const CGImageRef picture = platform::contextImage(drawn);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // All three contexts start with the same clip and shadow; what follows differs just in how
        // the content gets there.
        auto start = [&] {
            auto c = platform::makeImageContext(CGSizeMake(40, 32), false, 2);
            if (!CGRectIsNull(k.clip)) CGContextClipToRect(c, k.clip);
            CGContextSetShadowWithColor(c, k.offset, k.blur, CGColorCreateGenericRGB(0, 0, 0.3, 0.6));
            return c;
        };
        auto reference = start();
        CGContextSetRGBFillColor(reference, 0.2, 0.5, 0.9, 1);
        platform::drawWithCairo(reference, platform::PaintSource::Fill, fillParts, fillParts);
        auto layered = start();
        // The shadow is set aside inside the layer and cast once from the finished group. Cast for
        // each part, the second shadow would darken the first rectangle.
        CGContextBeginTransparencyLayer(layered, nullptr);
        content(layered);
        CGContextEndTransparencyLayer(layered);
        auto imaged = start();
        // The image context is y-down: the picture drawn upright in it.
        CGContextTranslateCTM(imaged, 0, 32);
        // Together they map y to 32 - y, which cancels the context's own flip.
        CGContextScaleCTM(imaged, 1, -1);
        CGContextDrawImage(imaged, CGRectMake(0, 0, 40, 32), picture);
        const CGImageRef want = platform::contextImage(reference);
        EXPECT_LE(largestDifference(platform::contextImage(layered), want), 2);
        EXPECT_LE(largestDifference(platform::contextImage(imaged), want), 2);
    }
    // A layer that drew nothing draws no shadow either.
    auto c = platform::makeImageContext(CGSizeMake(10, 10), false, 2);
    CGContextSetShadowWithColor(c, CGSizeMake(1, 1), 2, CGColorCreateGenericRGB(0, 0, 0, 1));
    CGContextBeginTransparencyLayer(c, nullptr);
    CGContextEndTransparencyLayer(c);
    EXPECT_EQ(pixel(c, 5, 5).a, 0);
}

// Scaled images are kept as drawn from their second drawing on: the kept pixels must be the
// drawing's own (to rounding), for every scale, place within a pixel and filter, and never
// another image's.
TEST_F(GraphicsContextTest, ScaledImagesKeptBetweenFramesDrawAsTheImageItself) {
    // The shade goes into the red of the ellipse and the green of the rectangle, so two pictures
    // share their size and outline but not their pixels.
    auto picture = [](std::uint8_t shade) {
        auto c = platform::makeImageContext(CGSizeMake(20, 12), false, 2);
        CGContextSetRGBFillColor(c, shade / 255.0, 0.4, 0.7, 1);
        CGContextFillEllipseInRect(c, CGRectMake(1, 1, 18, 10));
        CGContextSetRGBFillColor(c, 0.1, shade / 255.0, 0.2, 0.5);
        CGContextFillRect(c, CGRectMake(4, 3, 6, 5));
        return platform::contextImage(c);
    };
    struct Case {
        const char* name;
        CGRect rect;
        CGInterpolationQuality quality;
    };
    const Case cases[] = {
        {"shrunk", CGRectMake(3, 4, 13, 8), kCGInterpolationDefault},
        {"grown", CGRectMake(2, 2, 31, 19), kCGInterpolationDefault},
        {"off the pixel grid", CGRectMake(3.3, 4.7, 20, 12), kCGInterpolationDefault},
        {"bilinear", CGRectMake(1.5, 2, 26, 15), kCGInterpolationLow},
        {"nearest", CGRectMake(1, 2, 26, 15), kCGInterpolationNone},
    };
    const CGImageRef image = picture(200);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each frame is a new context with an opaque ground. The kept pixels must therefore belong
        // to the image and not to the context it was drawn in.
        auto frame = [&](const CGImageRef& drawn) {
            auto c = platform::makeImageContext(CGSizeMake(36, 24), false, 2);
            CGContextSetRGBFillColor(c, 0.9, 0.9, 0.8, 1);
            CGContextFillRect(c, CGRectMake(0, 0, 36, 24));
            CGContextSetInterpolationQuality(c, k.quality);
            CGContextDrawImage(c, k.rect, drawn);
            return platform::contextImage(c);
        };
        // The first drawing is scaled directly and serves as the reference for the third, which
        // can use the kept pixels.
        const CGImageRef direct = frame(image);
        frame(image);  // the second drawing keeps it
        EXPECT_LE(largestDifference(frame(image), direct), 2);
        // Another image of the same size at the same place is drawn as itself.
        const CGImageRef other = picture(40);
        const CGImageRef otherDirect = frame(other);
        // Shades 200 and 40 lie 160 apart. Had the second picture been served with the first one's
        // kept pixels, the two frames would be alike.
        EXPECT_GT(largestDifference(otherDirect, direct), 40);
        frame(other);
        EXPECT_LE(largestDifference(frame(other), otherDirect), 2);
    }
}

TEST_F(GraphicsContextTest, AbsurdShadowsStillDrawTheShape) {
    struct Case {
        CGSize offset;
        CGFloat blur;
    };
    // These numbers are finite, so CGContextSetShadowWithColor accepts them and the drawing has to
    // cope. At scale 2, an offset of 3e9 no longer fits a 32-bit integer. The shadow itself may be
    // lost, but the red shape must appear.
    for (const Case& k : {Case{{0, 0}, 1e300}, Case{{1e300, 0}, 2}, Case{{0, -1e12}, 1e9}, Case{{3e9, 3e9}, 0}}) {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(30, 30), false, 2);
        CGContextRef c = UIGraphicsGetCurrentContext();
        CGContextSetShadowWithColor(c, k.offset, k.blur, UIColor::blackColor()->CGColor());
        CGContextSetFillColorWithColor(c, UIColor::redColor()->CGColor());
        CGContextFillRect(c, CGRectMake(5, 5, 10, 10));
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        expectPixel(platform::pixelAt(image->CGImage(), 20, 20), kRed);
    }
}

TEST_F(GraphicsContextTest, TransparencyLayerCompositesAsOne) {
    auto draw = [](bool layer) {
        auto c = rgbaContext(6, 2);
        // Set before the layer begins, so it applies to the finished group. Inside the layer the
        // alpha is 1 and both rectangles are opaque, which makes their overlap from x 2 to 4
        // invisible. Without the layer each is painted at 0.5, and the overlap reaches 0.5 + 0.5 x
        // 0.5 = 0.75, or 191.
        CGContextSetAlpha(c, 0.5);
        if (layer) CGContextBeginTransparencyLayer(c, nullptr);
        CGContextSetRGBFillColor(c, 1, 0, 0, 1);
        CGContextFillRect(c, CGRectMake(0, 0, 4, 2));
        CGContextFillRect(c, CGRectMake(2, 0, 4, 2));
        if (layer) CGContextEndTransparencyLayer(c);
        return c;
    };
    auto grouped = draw(true), separate = draw(false);
    EXPECT_NEAR(pixel(grouped, 3, 0).a, 128, 1);  // overlap as light as the rest
    EXPECT_NEAR(pixel(grouped, 0, 0).a, 128, 1);
    EXPECT_NEAR(pixel(separate, 3, 0).a, 191, 1);  // 0.5 over 0.5
}

TEST_F(GraphicsContextTest, LinearGradientAndItsExtensions) {
    auto space = CGColorSpaceCreateDeviceRGB();
    auto gradient =
        CGGradientCreateWithColors(space, {UIColor::redColor()->CGColor(), UIColor::blueColor()->CGColor()}, nullptr);
    auto draw = [&](CGGradientDrawingOptions options) {
        auto c = rgbaContext(10, 1);
        // The axis runs from x = 2 to 8 on a bitmap 10 wide, leaving pixels 0, 1, 8 and 9 outside
        // it. The options decide whether the end colours spread there.
        CGContextDrawLinearGradient(c, gradient, {2, 0}, {8, 0}, options);
        return c;
    };
    auto plain = draw(0);
    EXPECT_EQ(pixel(plain, 0, 0).a, 0);
    EXPECT_EQ(pixel(plain, 9, 0).a, 0);
    // Compares the ends with each other instead of exact values, because a pixel's centre lies a
    // little way into the gradient.
    EXPECT_GT(pixel(plain, 2, 0).r, pixel(plain, 7, 0).r);
    EXPECT_LT(pixel(plain, 2, 0).b, pixel(plain, 7, 0).b);
    auto before = draw(kCGGradientDrawsBeforeStartLocation);
    expectPixel(pixel(before, 0, 0), kRed);
    EXPECT_EQ(pixel(before, 9, 0).a, 0);
    auto both = draw(kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    expectPixel(pixel(both, 0, 0), kRed);
    expectPixel(pixel(both, 9, 0), kBlue);
}

TEST_F(GraphicsContextTest, StrokedPathCanBeClippedAndMeasured) {
    auto c = rgbaContext(20, 20);
    CGContextSetLineWidth(c, 4);
    CGContextMoveToPoint(c, 2, 10);
    CGContextAddLineToPoint(c, 18, 10);
    // The line at y = 10 becomes its own outline, 4 wide: y from 8 to 12, and x from 2 to 18 with
    // butt caps.
    CGContextReplacePathWithStrokedPath(c);
    CGRect box = CGContextGetPathBoundingBox(c);
    EXPECT_NEAR(box.origin.y, 8, 1e-9);
    EXPECT_NEAR(box.size.height, 4, 1e-9);
    // Taken before the clip, which uses up the path.
    CGPathRef outline = CGContextCopyPath(c);
    CGContextClip(c);
    CGContextFillRect(c, CGRectMake(0, 0, 20, 20));
    EXPECT_EQ(pixel(c, 10, 10).a, 255);  // y 9..10 of the y-up space
    // Row 4 is y 15 to 16, above the outline, and column 0 lies left of its start at x = 2.
    EXPECT_EQ(pixel(c, 10, 4).a, 0);
    EXPECT_EQ(pixel(c, 0, 10).a, 0);
    EXPECT_FALSE(CGPathIsEmpty(outline));
}

TEST_F(GraphicsContextTest, ImagesAreDrawnUprightInYUpSpaceAndFlippedInViewSpace) {
    // A 2 x 2 image: red, blue on top; green, white below.
    platform::PixelWords px = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF};
    // Words are alpha, red, green, blue from the highest byte down, with the top row first.
    auto image = std::make_shared<CGImage>(2, 2, px, true);
    auto bitmap = rgbaContext(2, 2);
    // In y-up space the image's top row goes to the top of the rectangle. The same call in the
    // y-down view context below turns it over, and green from the bottom row appears at pixel (0,
    // 0).
    CGContextDrawImage(bitmap, CGRectMake(0, 0, 2, 2), image);
    expectPixel(pixel(bitmap, 0, 0), kRed);
    expectPixel(pixel(bitmap, 1, 1), {255, 255, 255, 255});

    UIGraphicsBeginImageContextWithOptions(CGSizeMake(2, 2), false, 1);
    CGContextRef view = UIGraphicsGetCurrentContext();
    CGContextDrawImage(view, CGRectMake(0, 0, 2, 2), image);
    expectPixel(pixel(view, 0, 0), {0, 255, 0, 255});  // upside down
    UIImage::imageWithCGImage(image)->drawInRect(CGRectMake(0, 0, 2, 2));
    expectPixel(pixel(view, 0, 0), kRed);  // UIImage keeps it upright
    expectPixel(pixel(view, 1, 0), kBlue);
    UIGraphicsEndImageContext();

    // Scaling up keeps hard edges inside the rectangle (no fade to transparent).
    auto big = rgbaContext(8, 8);
    // Without smoothing, each image pixel becomes a block of 4 x 4. Pixels (3, 3) and (4, 3) lie
    // on either side of the border between red and blue, and the corners show that the outer edge
    // stays opaque.
    CGContextSetInterpolationQuality(big, kCGInterpolationNone);
    CGContextDrawImage(big, CGRectMake(0, 0, 8, 8), image);
    expectPixel(pixel(big, 0, 0), kRed);
    expectPixel(pixel(big, 3, 3), kRed);
    expectPixel(pixel(big, 4, 3), kBlue);
    expectPixel(pixel(big, 7, 7), {255, 255, 255, 255});
}

TEST_F(GraphicsContextTest, CairoHookPaintsWithTheContextsStateAndMatrix) {
    auto c = rgbaContext(10, 10);
    CGContextSetRGBFillColor(c, 0, 0, 1, 1);
    // User space here is y up: the unit square is the bottom-left pixel.
    platform::drawWithCairo(c, platform::PaintSource::Fill, [](cairo_t* cr) {
        cairo_rectangle(cr, 0, 0, 1, 1);
        cairo_fill(cr);
    });
    expectPixel(pixel(c, 0, 9), kBlue);
    expectPixel(pixel(c, 1, 9), kClear);
    // Alpha and blend mode apply to what the callback paints with its own source.
    CGContextSetAlpha(c, 0.5);
    platform::drawWithCairo(c, platform::PaintSource::Own, [](cairo_t* cr) {
        // With the source left to the callback, it must set a colour itself. The context's blue
        // fill plays no part, but its alpha of 0.5 still does.
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 5, 5, 1, 1);
        cairo_fill(cr);
    });
    expectPixel(pixel(c, 5, 4), {255, 0, 0, 128}, 1);
    // Back to full alpha, or the square and its shadow below would come out half transparent.
    CGContextSetAlpha(c, 1);
    // Without blur the shadow is a sharp copy 2 pixels to the right. The square at y 2 to 3 is
    // pixel row 7, so blue is expected in column 0 and solid black in column 2.
    CGContextSetShadowWithColor(c, CGSizeMake(2, 0), 0, UIColor::blackColor()->CGColor());
    platform::drawWithCairo(c, platform::PaintSource::Fill, [](cairo_t* cr) {
        cairo_rectangle(cr, 0, 2, 1, 1);
        cairo_fill(cr);
    });
    expectPixel(pixel(c, 0, 7), kBlue);
    expectPixel(pixel(c, 2, 7), {0, 0, 0, 255});
}

}  // namespace
