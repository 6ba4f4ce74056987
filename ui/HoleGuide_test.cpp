// The coach-mark overlay, by its pixels: holes that show the screen beneath with a dashed white
// outline 4 points outside, holes cut at the overlay's edge, rounded and custom holes, and the
// dark-focus mode that darkens the holes only.

#include <gtest/gtest.h>

#include <memory>

#include "platform/graphics/CGImage.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLHoleGuideView.h"

namespace {

class HoleGuideTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        auto screen = addView(window->bounds());
        screen->setBackgroundColor(UIColor::redColor());
        guide = alloc<KLHoleGuideView>();
        guide->initWithFrame(window->bounds());
    }
    // The window's pixel at a point, at scale 2 (the point's top-left pixel), without the status
    // bar drawn over it.
    platform::PixelRGBA at(CGFloat x, CGFloat y) {
        if (!image) image = platform::Renderer::viewImage(window, 2);
        return platform::pixelAt(image, static_cast<int>(x * 2), static_cast<int>(y * 2));
    }
    // The brightest green along a short vertical run (the dashed line's row, antialiased).
    int brightestAround(CGFloat x, CGFloat y) {
        int best = 0;
        for (int dy = -2; dy <= 2; ++dy) best = std::max<int>(best, at(x, y + dy * 0.5).g);
        return best;
    }
    void draw() {
        image.reset();
        ui.runUntilIdle();
    }

    std::shared_ptr<KLHoleGuideView> guide;
    CGImageRef image;
};

const platform::PixelRGBA kHoleGuideRed{255, 0, 0, 255};

TEST_F(HoleGuideTest, AHoleShowsTheScreenUnderneathWithADashedOutline) {
    guide->addHoleRectOnRect(CGRectMake(10, 10, 100, 40));
    guide->showInTopWindow();
    draw();
    EXPECT_EQ(at(60, 30), kHoleGuideRed) << "inside the hole";
    EXPECT_EQ(at(10.5, 10.5), kHoleGuideRed);
    EXPECT_EQ(at(109.5, 49.5), kHoleGuideRed);
    const auto dimmed = at(200, 300);
    EXPECT_NEAR(dimmed.r, 77, 2) << "black at 0.7 over red";
    EXPECT_EQ(dimmed.g, 0);
    // The outline around (6, 6, 108, 48): dashes of 4 on, 4 off from the top left corner.
    EXPECT_GT(brightestAround(8, 6), 150) << "a dash";
    EXPECT_LT(brightestAround(12, 6), 40) << "a gap";
    EXPECT_GT(brightestAround(16, 6), 150) << "the next dash";
    // 108 points along the top the pattern is half way through a period: the right side
    // starts with a gap.
    EXPECT_LT(brightestAround(114, 8), 40);
    EXPECT_GT(brightestAround(114, 12), 150);
    EXPECT_LT(brightestAround(60, 9), 1) << "nothing between the outline and the hole";
    check(ui.screenshot(kelotest::testOutputPath("ui", "hole-guide.png")));

    // Holes take no touches of their own: the overlay does.
    EXPECT_EQ(window->hitTest(CGPointMake(60, 30), nullptr), guide);
}

TEST_F(HoleGuideTest, AHolePastTheEdgeIsCutThere) {
    guide->addHoleRectOnRect(CGRectMake(350, 600, 100, 100));
    guide->showInParentView(window);
    draw();
    EXPECT_EQ(at(370, 660), kHoleGuideRed);
    EXPECT_NEAR(at(340, 640).r, 77, 2);
    EXPECT_GT(std::max<int>(at(346, 611).g, std::max<int>(at(345.5, 611).g, at(346.5, 611).g)), 100)
        << "the outline follows the cut hole, 4 points to its left";
}

TEST_F(HoleGuideTest, RoundedAndCustomHoles) {
    guide->addHoleRoundedRectOnRectCornerRadius(CGRectMake(20, 100, 200, 60), 20);
    auto tip = alloc<UILabel>();
    tip->init();
    tip->setText("点这里切换身份");
    tip->setTextColor(UIColor::whiteColor());
    guide->addCustomViewOnRect(tip, CGRectMake(40, 300, 200, 30));
    guide->showInTopWindow();
    draw();
    EXPECT_EQ(at(120, 130), kHoleGuideRed) << "the rounded hole's middle";
    EXPECT_NEAR(at(21, 101).r, 77, 2) << "its corner stays dark";
    EXPECT_EQ(tip->superview(), guide);
    EXPECT_EQ(tip->frame(), CGRectMake(40, 300, 200, 30));
    EXPECT_EQ(at(238, 315).g, 0) << "a custom hole's area is clear: red shows, no outline";
    EXPECT_GT(at(238, 315).r, 200);
    check(ui.screenshot(kelotest::testOutputPath("ui", "hole-guide-rounded-custom.png")));
}

TEST_F(HoleGuideTest, DarkFocusDarkensTheHolesOnly) {
    guide->addHoleRectOnRect(CGRectMake(10, 10, 100, 40));
    guide->showInTopWindow();
    guide->setIsDarkFocusView(true);
    draw();
    EXPECT_EQ(at(200, 300), kHoleGuideRed) << "clear outside the holes";
    EXPECT_LT(at(60, 30).r, 120) << "the hole darkened";
    EXPECT_TRUE(guide->dimmingColor()->isEqual(UIColor::clearColor().get()));
    guide->setIsDarkFocusView(false);
    draw();
    EXPECT_TRUE(guide->dimmingColor()->isEqual(UIColor::clearColor().get())) << "kept until a new colour";
    EXPECT_EQ(at(200, 300), kHoleGuideRed);
    guide->setDimmingColor(UIColor::colorWithWhite(0, 0.7));
    draw();
    EXPECT_NEAR(at(200, 300).r, 77, 2);
}

}  // namespace
