/*
 * Renders the whole screen at one pixel per point and counts pixels near a colour in the places
 * where parts of the status bar belong. Text is checked by a minimum count, not by exact pixels,
 * and absence by a count of zero.
 */
#include "platform/host/StatusBar.h"

#include <gtest/gtest.h>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/CGImage.h"
#include "platform/host/Renderer.h"
#include "tests/support/UIKitTest.h"

namespace {

using platform::Renderer;

class StatusBarTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        // Mid grey is further than the tolerance of 40 from both black and white, so the
        // background never counts as ink. The window comes from the base SetUp, which therefore
        // runs first.
        window->setBackgroundColor(UIColor::colorWithRed(0.5, 0.5, 0.5, 1));
    }
    // How many pixels of a band of the screen (at one pixel per point) are near the colour.
    static int count(const CGImageRef& image, int top, int bottom, int x0, int x1, platform::PixelRGBA color) {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = x0; x < x1; ++x) {
                const auto p = platform::pixelAt(image, x, y);
                // Alpha is not compared.
                if (std::abs(p.r - color.r) < 40 && std::abs(p.g - color.g) < 40 && std::abs(p.b - color.b) < 40) ++n;
            }
        }
        return n;
    }
};

TEST_F(StatusBarTest, ShowsTheClocksTimeInTheTopBand) {
    const platform::PixelRGBA black{0, 0, 0, 255};
    auto first = Renderer::screenImage(1);
    EXPECT_GT(count(first, 0, 20, 160, 215, black), 20) << "the time";
    EXPECT_GT(count(first, 0, 20, 0, 100, black), 20) << "signal and carrier";
    EXPECT_GT(count(first, 0, 20, 300, 375, black), 20) << "the battery";
    EXPECT_EQ(count(first, 20, 667, 0, 375, black), 0) << "nothing below the bar";

    advance(60);  // 10:00 -> 10:01
    auto later = Renderer::screenImage(1);
    EXPECT_NE(platform::contentHash(later), platform::contentHash(first));
    advance(1);
    EXPECT_EQ(platform::contentHash(Renderer::screenImage(1)), platform::contentHash(later)) << "only minutes show";
    // 61 seconds have passed since 10:00, so the clock is one second into its minute.
    EXPECT_NEAR(platform::secondsUntilStatusBarChanges(), 59, 1e-6);
}

TEST_F(StatusBarTest, FollowsTheLookItIsGiven) {
    platform::StatusBarLook look;
    // Holds the look by reference, so the changes below show at the next render without setting
    // the provider again.
    platform::setStatusBarLookProvider([&] { return look; });
    look.lightContent = true;
    auto light = Renderer::screenImage(1);
    EXPECT_GT(count(light, 0, 20, 160, 215, {255, 255, 255, 255}), 20);
    EXPECT_EQ(count(light, 0, 20, 0, 375, {0, 0, 0, 255}), 0);

    look.hidden = true;
    auto hidden = Renderer::screenImage(1);
    // Every pixel of the band is background: a hidden bar draws nothing.
    EXPECT_EQ(count(hidden, 0, 20, 0, 375, {128, 128, 128, 255}), 20 * 375);
}

TEST_F(StatusBarTest, TheInCallBarIsAGreenBandOfForty) {
    platform::settings().statusBarHeight = 40;
    auto image = Renderer::screenImage(1);
    // The band's colour in bytes: 0.3, 0.85 and 0.39 of 255, rounded.
    const platform::PixelRGBA green{77, 217, 99, 255};
    // The band has 15000 pixels; asking for 11250 leaves room for the white ink.
    EXPECT_GT(count(image, 0, 40, 0, 375, green), 375 * 30);
    EXPECT_GT(count(image, 20, 40, 120, 255, {255, 255, 255, 255}), 20) << "轻触以返回通话";
    EXPECT_EQ(count(image, 40, 667, 0, 375, green), 0);
}

}  // namespace
