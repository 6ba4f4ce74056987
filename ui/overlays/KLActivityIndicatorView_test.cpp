// The spinner: the ring it draws (a quarter open on the right, fading towards its end), hidden
// until it turns, one turn a second, and a second start that neither restarts nor doubles it.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/CGImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "tests/support/UIKitTest.h"
#include "ui/overlays/KLActivityIndicatorView.h"

namespace {

class KLActivityIndicatorViewTest : public kelotest::UIKitTest {
protected:
    std::shared_ptr<KLActivityIndicatorView> spinner(const UIColorRef& color, CGSize size) {
        auto view = alloc<KLActivityIndicatorView>();
        view->initWithIndicatorColorAndSize(color, size);
        return view;
    }
    // The ring's pixel at a point of the view (the image is at the screen's scale).
    static platform::PixelRGBA ringPixel(const KLActivityIndicatorView& view, CGFloat x, CGFloat y) {
        const auto& image = view.contentImage()->image();
        return platform::pixelAt(image->CGImage(), static_cast<int>(x * image->scale()),
                                 static_cast<int>(y * image->scale()));
    }
    // The rotation shown now.
    static double shownRotation(const KLActivityIndicatorView& view) {
        return view.layer()->presentationValueForKeyPath("transform.rotation.z").number();
    }
};

TEST_F(KLActivityIndicatorViewTest, DrawsAThreeQuarterRingThatFadesTowardsItsEnd) {
    auto view = spinner(UIColor::colorWithRed(1, 139.0 / 255, 15.0 / 255, 1), CGSizeMake(40, 40));
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, 40, 40));
    ASSERT_TRUE(view->contentImage()->image());
    EXPECT_EQ(view->contentImage()->image()->size(), CGSizeMake(40, 40));
    // The stroke is 4 wide on a radius of 17 about (20, 20); angles below run clockwise on
    // screen from the right.
    auto at = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        return ringPixel(*view, 20 + 17 * std::cos(a), 20 + 17 * std::sin(a));
    };
    const auto top = at(270);
    EXPECT_EQ(top.a, 255);
    EXPECT_EQ(top.r, 255);
    EXPECT_NEAR(top.g, 139, 3);
    EXPECT_NEAR(top.b, 15, 3);
    EXPECT_EQ(at(180).a, 255) << "left, before the fade";
    // From the left round the bottom towards the end at the lower right the ring fades out.
    std::uint8_t previous = 255;
    for (double degrees : {150.0, 135.0, 120.0, 105.0}) {
        SCOPED_TRACE(degrees);
        const auto p = at(degrees);
        EXPECT_GT(p.a, 0);
        EXPECT_LT(p.a, previous);
        previous = p.a;
    }
    for (double degrees : {345.0, 0.0, 15.0, 30.0}) EXPECT_EQ(at(degrees).a, 0) << "the open quarter at " << degrees;
    EXPECT_EQ(ringPixel(*view, 20, 20).a, 0) << "the middle";
}

TEST_F(KLActivityIndicatorViewTest, HiddenUntilItTurnsOneTurnASecond) {
    auto view = spinner(UIColor::whiteColor(), CGSizeMake(40, 40));
    window->addSubview(view);
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(view->isAnimating());

    view->startAnimation();
    EXPECT_FALSE(view->isHidden());
    ASSERT_TRUE(view->layer()->animationForKey(KLActivityIndicatorView::kRotateAnimationKey));
    advance(0.25);
    EXPECT_NEAR(std::remainder(shownRotation(*view) - M_PI / 2, 2 * M_PI), 0, 1e-6);
    advance(10);
    EXPECT_TRUE(view->isAnimating()) << "endless";

    view->stopAnimation();
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(view->isAnimating());
    EXPECT_NEAR(shownRotation(*view), 0, 1e-9);
}

TEST_F(KLActivityIndicatorViewTest, ASecondStartKeepsTheTurnGoing) {
    auto view = spinner(UIColor::whiteColor(), CGSizeMake(20, 20));
    window->addSubview(view);
    view->startAnimation();
    advance(0.25);
    view->startAnimation();
    EXPECT_EQ(view->layer()->animationKeys().size(), 1u);
    advance(0.25);
    EXPECT_NEAR(std::remainder(shownRotation(*view) - M_PI, 2 * M_PI), 0, 1e-6) << "not started again";
}

}  // namespace
