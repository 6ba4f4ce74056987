// The grey copy: (30 R + 59 G + 11 B) / 100 for every pixel, alpha kept, same size and scale.

#include <gtest/gtest.h>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIColor.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/TestImages.h"
#include "ui/media/UIImage+Grayscale.h"

namespace {

class UIImageGrayscaleTest : public kelotest::PlatformTest {};

TEST_F(UIImageGrayscaleTest, PrimariesBecomeTheirWeightedGrey) {
    struct Case {
        UIColorRef color;
        std::uint8_t grey;
    };
    // Expected values are cut, not rounded: red gives 30 * 255 / 100 = 76.5, so 76, and the last
    // colour gives 16016 / 100, so 160.
    const Case cases[] = {
        {UIColor::colorWithRed(1, 0, 0, 1), 76},
        {UIColor::colorWithRed(0, 1, 0, 1), 150},
        {UIColor::colorWithRed(0, 0, 1, 1), 28},
        {UIColor::whiteColor(), 255},
        {UIColor::colorWithRed(1, 139.0 / 255, 15.0 / 255, 1), (30 * 255 + 59 * 139 + 11 * 15) / 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color->description());
        auto source = kelotest::filledImage(CGSizeMake(3, 2), c.color);
        auto grey = UIImage_Grayscale::grayScaleImage(source);
        ASSERT_TRUE(grey);
        EXPECT_EQ(grey->size(), source->size());
        EXPECT_EQ(grey->scale(), source->scale());
        // Three points make six pixels at the source's scale of 2, so the bitmap is 6 x 4 and (5,
        // 3) is its last pixel.
        EXPECT_EQ(grey->CGImage()->width(), 6);
        const auto p = platform::pixelAt(grey->CGImage(), 5, 3);
        EXPECT_EQ(p, (platform::PixelRGBA{c.grey, c.grey, c.grey, 255}));
    }
}

TEST_F(UIImageGrayscaleTest, AlphaIsKeptAndNothingGivesNothing) {
    auto source = kelotest::filledImage(CGSizeMake(1, 1), UIColor::colorWithRed(1, 0, 0, 0.5));
    const auto p = platform::pixelAt(UIImage_Grayscale::grayScaleImage(source)->CGImage(), 0, 0);
    EXPECT_NEAR(p.a, 128, 1);
    EXPECT_EQ(p.r, p.g);
    EXPECT_EQ(p.g, p.b);
    // Half alpha must not darken the grey: 76 is expected, where a value multiplied by the alpha
    // would be about 38. The margins leave room for rounding to eight bits.
    EXPECT_NEAR(p.r, 76, 2) << "grey of the straight colour";
    EXPECT_EQ(UIImage_Grayscale::grayScaleImage(nullptr), nullptr);
}

}  // namespace
