// Blurs against the Gaussian they stand for: a drawn shadow's edge at the blurs the app's
// toasts, popovers and circle pictures use (and one wide enough to be blurred on a smaller
// copy) follows the blurred step within a tolerance; the edges' two rules; values left alone.

#include "platform/graphics/GaussianBlur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/PlatformTest.h"

namespace {

class GaussianBlurTest : public kelotest::PlatformTest {};

// The share of a unit step at `edge` (coverage 1 before it) a Gaussian blur leaves at x.
double blurredStep(double x, double edge, double sigma) { return 0.5 * std::erfc((x - edge) / (sigma * std::sqrt(2.0))); }

// A black shape with a shadow thrown to its right in a 2x context: along the middle row, right
// of the shape, the shadow's alpha is the blurred step of its right edge.
TEST_F(GaussianBlurTest, AShadowsEdgeIsTheGaussianOfItsBlur) {
    struct Case {
        const char* what;
        double blur;  // points, sigma = blur / 2
        int tolerance;
    };
    const Case cases[] = {
        {"a toast's ring, blur 0.5", 0.5, 2},
        {"a circle picture, blur 3", 3, 2},
        {"a popover, shadow radius 2", 4, 2},
        {"a wide blur, on a smaller copy", 40, 4},
    };
    constexpr double kScale = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double sigma = c.blur / 2;
        const double reach = std::ceil(3 * sigma) + 5;
        // The shadow is the shape moved right: its left part lies under the shape, its right
        // edge alone in the open, far from its left one.
        const double shapeWidth = 2 * reach, offset = reach, height = 2 * reach + 20;
        const double edge = shapeWidth + offset;  // the shadow's right edge, points
        const CGSize size = CGSizeMake(edge + reach, height);
        UIGraphicsBeginImageContextWithOptions(size, false, kScale);
        CGContextRef context = UIGraphicsGetCurrentContext();
        CGContextSetShadowWithColor(context, CGSizeMake(offset, 0), c.blur, UIColor::blackColor()->CGColor());
        CGContextSetFillColorWithColor(context, UIColor::blackColor()->CGColor());
        CGContextFillRect(context, CGRectMake(0, 0, shapeWidth, height));
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        ASSERT_TRUE(image);
        const int row = static_cast<int>(height * kScale / 2);
        int worst = 0;
        std::string where;
        for (int x = static_cast<int>(shapeWidth * kScale) + 1; x < image->CGImage()->width(); ++x) {
            const double expected = blurredStep(x + 0.5, edge * kScale, sigma * kScale) * 255;
            const int off = std::abs(platform::pixelAt(image->CGImage(), x, row).a - static_cast<int>(std::lround(expected)));
            if (off > worst) {
                worst = off;
                where = "x " + std::to_string(x) + ": alpha " + std::to_string(platform::pixelAt(image->CGImage(), x, row).a) +
                        ", the Gaussian gives " + std::to_string(expected);
            }
        }
        EXPECT_LE(worst, c.tolerance) << where;
    }
}

// Edges: beyond a transparent image's edge lies nothing, so an opaque image fades there;
// extended, it keeps its colour. Blurs too small to show, or not numbers, change nothing.
TEST_F(GaussianBlurTest, EdgesAndValuesLeftAlone) {
    constexpr int kSide = 40;
    auto opaque = [] { return platform::PixelWords(kSide * kSide, 0xff336699u); };
    struct Case {
        const char* what;
        double sigma;
        platform::BlurEdges edges;
        std::uint32_t corner;  // what the corner pixel becomes (exact) or 0 for "fainter"
    };
    const Case cases[] = {
        {"extended edges", 4, platform::BlurEdges::Extend, 0xff336699u},
        {"transparent edges", 4, platform::BlurEdges::Transparent, 0},
        {"too small", platform::kMinimumBlurSigma / 2, platform::BlurEdges::Transparent, 0xff336699u},
        {"not a number", std::nan(""), platform::BlurEdges::Transparent, 0xff336699u},
        {"infinite", INFINITY, platform::BlurEdges::Transparent, 0xff336699u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto pixels = opaque();
        ASSERT_TRUE(platform::gaussianBlur(reinterpret_cast<std::uint8_t*>(pixels.data()), kSide, kSide, kSide * 4,
                                           platform::BlurFormat::ARGB32, c.sigma, c.edges));
        if (c.corner != 0) {
            EXPECT_EQ(pixels[0], c.corner);
            EXPECT_EQ(pixels[kSide * kSide / 2 + kSide / 2], 0xff336699u);
        } else {
            EXPECT_LT(pixels[0] >> 24, 0xb0u) << "a quarter of the corner's neighbourhood lies inside";
            EXPECT_EQ(pixels[kSide * kSide / 2 + kSide / 2], 0xff336699u) << "the middle is far from the edges";
        }
    }
    // Sizes the pixels cannot have leave them as they were.
    auto pixels = opaque();
    EXPECT_FALSE(platform::gaussianBlur(reinterpret_cast<std::uint8_t*>(pixels.data()), kSide, kSide, kSide * 4 - 4,
                                        platform::BlurFormat::ARGB32, 4, platform::BlurEdges::Transparent));
    EXPECT_EQ(pixels, opaque());
}

// The blur's passes computed directly give pixman's filter's bytes exactly: both formats, both
// edges, sizes down to one pixel and rows with unused bytes after them (left as they were), at
// the sigmas shadows use up to the last one blurred without scaling down.
TEST_F(GaussianBlurTest, DirectPassesEqualPixmansFilter) {
    struct Size {
        int width, height, slack;  // slack: unused bytes at each row's end
    };
    const Size sizes[] = {{1, 1, 3}, {1, 9, 0}, {7, 1, 1}, {37, 23, 8}, {346, 124, 2}};
    const double sigmas[] = {0.3, 1, 2, 4, 7.99};
    std::mt19937 random(7);
    for (const auto format : {platform::BlurFormat::A8, platform::BlurFormat::ARGB32}) {
        const int bytesPerPixel = format == platform::BlurFormat::A8 ? 1 : 4;
        for (const Size& size : sizes) {
            const int rowBytes = size.width * bytesPerPixel;
            const int stride = (rowBytes + size.slack + 3) / 4 * 4;
            for (const double sigma : sigmas) {
                for (const auto edges : {platform::BlurEdges::Transparent, platform::BlurEdges::Extend}) {
                    SCOPED_TRACE(std::to_string(bytesPerPixel) + " byte(s) a pixel, " + std::to_string(size.width) + " x " +
                                 std::to_string(size.height) + ", sigma " + std::to_string(sigma) +
                                 (edges == platform::BlurEdges::Extend ? ", extended" : ", transparent"));
                    // Steps and noise: a shape's hard edges and every byte value.
                    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height));
                    for (std::size_t i = 0; i < pixels.size(); ++i)
                        pixels[i] = (i / 5) % 3 == 0 ? 255 : static_cast<std::uint8_t>(random() & 0xff);
                    auto expected = pixels;
                    ASSERT_TRUE(platform::gaussianBlurThroughPixman(expected.data(), size.width, size.height, stride, format, sigma, edges));
                    const auto before = pixels;
                    ASSERT_TRUE(platform::gaussianBlur(pixels.data(), size.width, size.height, stride, format, sigma, edges));
                    ASSERT_EQ(pixels, expected);
                    for (int y = 0; y < size.height; ++y) {
                        for (int x = rowBytes; x < stride; ++x) ASSERT_EQ(pixels[y * stride + x], before[y * stride + x]);
                    }
                }
            }
        }
    }
}

}  // namespace
