// The flip between two views: the first call turns the card over, the same call again turns
// it back, and views of different frames take each other's place and size on the way.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIView.h"
#include "tests/support/UIKitTest.h"
#include "ui/controls/UIView+FlipTransition.h"

namespace {

namespace flip = UIView_FlipTransition;

class FlipTransitionTest : public kelotest::UIKitTest {
protected:
    // The turn short of a half turn with its perspective.
    static CATransform3D rotationOf(bool isFlipX) {
        CATransform3D perspective = CATransform3DIdentity;
        perspective.m34 = static_cast<CGFloat>(-1.0f / 500.0f);
        const double angle = -0.999 * M_PI;
        return isFlipX ? CATransform3DRotate(perspective, angle, 1, 0, 0) : CATransform3DRotate(perspective, angle, 0, 1, 0);
    }
    // The from view's end transform without its rotation: the 2-D move and scale it does.
    static CGAffineTransform withoutRotation(const CATransform3D& gone, bool isFlipX) {
        const CATransform3D rest = CATransform3DConcat(CATransform3DInvert(rotationOf(isFlipX)), gone);
        EXPECT_NEAR(rest.m34, 0, 1e-12);
        EXPECT_NEAR(rest.m33, 1, 1e-12);
        return CATransform3DGetAffineTransform(rest);
    }
};

TEST_F(FlipTransitionTest, TurnsOverAndBackAboutEitherAxis) {
    for (const bool isFlipX : {true, false}) {
        SCOPED_TRACE(isFlipX ? "horizontal axis" : "vertical axis");
        auto from = addView(CGRectMake(20, 100, 300, 200));
        auto to = addView(CGRectMake(20, 100, 300, 200));
        to->setHidden(true);

        int calls = 0;
        bool finishedFlag = false;
        flip::flipTransitionFromView(from, to, isFlipX, 0.5f, [&](bool finished) {
            ++calls;
            finishedFlag = finished;
        });
        // Both show while the card turns; layers are one-sided and lifted by half their width.
        EXPECT_FALSE(from->isHidden());
        EXPECT_FALSE(to->isHidden());
        EXPECT_FALSE(from->layer()->isDoubleSided());
        EXPECT_EQ(from->layer()->zPosition(), 150);
        EXPECT_EQ(to->layer()->zPosition(), 150);
        ASSERT_TRUE(from->layer()->animationForKey("transform"));
        ASSERT_TRUE(to->layer()->animationForKey("transform"));
        advance(0.49);
        EXPECT_EQ(calls, 0);
        advance(0.02);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(finishedFlag);
        EXPECT_TRUE(from->isHidden());
        EXPECT_FALSE(to->isHidden());
        EXPECT_TRUE(CATransform3DIsIdentity(to->layer()->transform()));

        // The same call again turns the card back.
        flip::flipTransitionFromView(from, to, isFlipX, 0.5f, [&](bool) { ++calls; });
        advance(0.51);
        EXPECT_EQ(calls, 2);
        EXPECT_FALSE(from->isHidden());
        EXPECT_TRUE(CATransform3DIsIdentity(from->layer()->transform()));
        EXPECT_TRUE(to->isHidden());
        EXPECT_EQ(to->layer()->transform(), flip::flipTransforms(*from, *to, isFlipX).coming);

        // And over once more, as the login screen does on every switch.
        flip::flipTransitionFromView(from, to, isFlipX, 0.5f, nullptr);
        advance(0.51);
        EXPECT_TRUE(from->isHidden());
        EXPECT_FALSE(to->isHidden());
        EXPECT_TRUE(CATransform3DIsIdentity(to->layer()->transform()));
        from->removeFromSuperview();
        to->removeFromSuperview();
    }
}

TEST_F(FlipTransitionTest, ViewsOfDifferentFramesTakeEachOthersPlaceAndSize) {
    auto from = addView(CGRectMake(40, 100, 200, 100));  // position (140, 150)
    auto to = addView(CGRectMake(10, 300, 300, 50));     // position (160, 325)
    to->setHidden(true);
    for (const bool isFlipX : {true, false}) {
        SCOPED_TRACE(isFlipX ? "horizontal axis" : "vertical axis");
        const auto parts = flip::flipTransforms(*from, *to, isFlipX);
        // The from view goes to the to view's place, 1.5 times as wide and half as tall.
        const CGAffineTransform gone = withoutRotation(parts.gone, isFlipX);
        EXPECT_NEAR(gone.a, 1.5, 1e-9);
        EXPECT_NEAR(gone.d, 0.5, 1e-9);
        EXPECT_NEAR(gone.tx, 20, 1e-9);
        EXPECT_NEAR(gone.ty, 175, 1e-9);
        // The to view starts from the from view's place and size, turned the other way.
        const CATransform3D coming = CATransform3DConcat(rotationOf(isFlipX), parts.coming);
        EXPECT_NEAR(coming.m34, 0, 1e-12);
        EXPECT_NEAR(coming.m33, 1, 1e-12);
        const CGAffineTransform back = CATransform3DGetAffineTransform(coming);
        EXPECT_NEAR(back.a, 1 / 1.5, 1e-9);
        EXPECT_NEAR(back.d, 2, 1e-9);
        EXPECT_NEAR(back.tx, -20, 1e-9);
        EXPECT_NEAR(back.ty, -175, 1e-9);
    }
    flip::flipTransitionFromView(from, to, false, 0.5f, nullptr);
    EXPECT_EQ(to->layer()->transform(), CATransform3DIdentity);
    advance(0.25);
    // Half way the turning views are somewhere between their ends.
    auto shown = from->layer()->presentationLayer();
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->transform(), CATransform3DIdentity);
    EXPECT_NE(shown->transform(), flip::flipTransforms(*from, *to, false).gone);
    advance(0.3);
    EXPECT_TRUE(from->isHidden());
    EXPECT_EQ(from->layer()->transform(), flip::flipTransforms(*from, *to, false).gone);
}

TEST_F(FlipTransitionTest, AMissingViewEndsAtOnceWithoutAnimating) {
    auto from = addView(CGRectMake(0, 0, 100, 100));
    int calls = 0;
    flip::flipTransitionFromView(from, nullptr, true, 0.5f, [&](bool finished) {
        ++calls;
        EXPECT_FALSE(finished);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(from->isHidden());
}

}  // namespace
