// Cutting, scaling and filling images: sizes at the screen's scale and which pixels land where.

#include <gtest/gtest.h>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIGraphics.h"
#include "tests/support/PlatformTest.h"
#include "ui/media/UIImage+Size.h"

namespace {

class UIImageSizeTest : public kelotest::PlatformTest {
protected:
    // 200 x 100 points at scale 1: the left half red, the right half blue, a green middle.
    static UIImageRef quarters() {
        // At scale 1 a point is one pixel of the source. The green goes on last, over both halves,
        // and covers x 50 to 150 and y 25 to 75.
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(200, 100), true, 1);
        UIColor::redColor()->setFill();
        UIRectFill(CGRectMake(0, 0, 100, 100));
        UIColor::blueColor()->setFill();
        UIRectFill(CGRectMake(100, 0, 100, 100));
        UIColor::greenColor()->setFill();
        UIRectFill(CGRectMake(50, 25, 100, 50));
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        return image;
    }
};

TEST_F(UIImageSizeTest, CropTakesAPartGivenInUnitsOfTheSize) {
    // On 200 x 100 points this cuts exactly the green rectangle, so a misplaced cut would bring
    // red or blue in at an edge. The result has 200 x 100 pixels, and the two probes sit one pixel
    // inside opposite corners.
    auto middle = UIImage_Size::cropeImage(quarters(), CGRectMake(0.25, 0.25, 0.5, 0.5));
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->size(), CGSizeMake(100, 50));
    EXPECT_EQ(middle->scale(), 2) << "the screen's scale";
    EXPECT_EQ(platform::pixelAt(middle->CGImage(), 1, 1), (platform::PixelRGBA{0, 255, 0, 255}));
    EXPECT_EQ(platform::pixelAt(middle->CGImage(), 198, 98), (platform::PixelRGBA{0, 255, 0, 255}));

    // This part spans y 0 to 20, above the green, so it is blue throughout. Pixel (100, 10) is
    // point (50, 5) of the cut and (150, 5) of the source.
    auto right = UIImage_Size::cropeImage(quarters(), CGRectMake(0.5, 0, 0.5, 0.2));
    EXPECT_EQ(right->size(), CGSizeMake(100, 20));
    EXPECT_EQ(platform::pixelAt(right->CGImage(), 100, 10), (platform::PixelRGBA{0, 0, 255, 255}));
    EXPECT_FALSE(UIImage_Size::cropeImage(nullptr, CGRectMake(0, 0, 1, 1)));
}

TEST_F(UIImageSizeTest, ResizeAndFill) {
    auto half = UIImage_Size::resizeImage(quarters(), 0.5);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->size(), CGSizeMake(100, 50));
    // Half of 200 points is 100, which at the screen's scale of 2 makes 200 pixels again.
    EXPECT_EQ(half->CGImage()->width(), 200);
    EXPECT_EQ(platform::pixelAt(half->CGImage(), 2, 2), (platform::PixelRGBA{255, 0, 0, 255}));

    auto dot = UIImage_Size::imageWithColorSize(UIColor::colorWithRed(1, 139.0 / 255, 15.0 / 255, 1), CGSizeMake(1, 1));
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->scale(), 1);
    EXPECT_EQ(dot->CGImage()->width(), 1);
    EXPECT_EQ(platform::pixelAt(dot->CGImage(), 0, 0), (platform::PixelRGBA{255, 139, 15, 255}));
}

}  // namespace
