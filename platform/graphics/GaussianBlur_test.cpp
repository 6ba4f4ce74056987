// Blurs against the Gaussian they stand for: a drawn shadow's edge at the blurs the app's
// toasts, popovers and circle pictures use (and one wide enough to be blurred on a smaller
// copy) follows the blurred step within a tolerance; the edges' two rules; values left alone.

#include "platform/graphics/GaussianBlur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

}  // namespace
