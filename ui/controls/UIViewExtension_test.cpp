// Frame accessors: each setter changes only its part of the frame, the getters read it back,
// and the two names of an edge agree.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/uikit/view/UIView.h"
#include "tests/support/UIKitTest.h"
#include "ui/controls/UIView+Extension.h"

namespace {

namespace frameAccessors = UIView_Extension;

class UIViewExtensionTest : public kelotest::UIKitTest {};

// Table-driven: each row names a setter, applies it and compares the whole frame, so a setter that
// disturbs another part fails too. The centre and far-edge rows show the arithmetic: centre x 100
// less half of width 30 gives x = 85, and bottom 90 less height 40 gives y = 50.
TEST_F(UIViewExtensionTest, EachSetterChangesOnlyItsPart) {
    struct Case {
        const char* name;
        std::function<void(UIView&)> set;
        CGRect expected;
    };
    // The view starts at (10, 20, 30, 40): centre (25, 40), right 40, bottom 60.
    const Case cases[] = {
        {"x", [](UIView& v) { frameAccessors::setX(v, 5); }, {{5, 20}, {30, 40}}},
        {"left", [](UIView& v) { frameAccessors::setLeft(v, 6); }, {{6, 20}, {30, 40}}},
        {"y", [](UIView& v) { frameAccessors::setY(v, 7); }, {{10, 7}, {30, 40}}},
        {"top", [](UIView& v) { frameAccessors::setTop(v, 8); }, {{10, 8}, {30, 40}}},
        {"width", [](UIView& v) { frameAccessors::setWidth(v, 50); }, {{10, 20}, {50, 40}}},
        {"height", [](UIView& v) { frameAccessors::setHeight(v, 60); }, {{10, 20}, {30, 60}}},
        {"size", [](UIView& v) { frameAccessors::setSize(v, CGSizeMake(1, 2)); }, {{10, 20}, {1, 2}}},
        {"origin", [](UIView& v) { frameAccessors::setOrigin(v, CGPointMake(3, 4)); }, {{3, 4}, {30, 40}}},
        {"centerX", [](UIView& v) { frameAccessors::setCenterX(v, 100); }, {{85, 20}, {30, 40}}},
        {"centerY", [](UIView& v) { frameAccessors::setCenterY(v, 100); }, {{10, 80}, {30, 40}}},
        {"maxX", [](UIView& v) { frameAccessors::setMaxX(v, 100); }, {{70, 20}, {30, 40}}},
        {"right", [](UIView& v) { frameAccessors::setRight(v, 90); }, {{60, 20}, {30, 40}}},
        {"maxY", [](UIView& v) { frameAccessors::setMaxY(v, 100); }, {{10, 60}, {30, 40}}},
        {"bottom", [](UIView& v) { frameAccessors::setBottom(v, 90); }, {{10, 50}, {30, 40}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each row, so one setter's change cannot leak into the next row's expected
        // frame.
        auto view = addView(CGRectMake(10, 20, 30, 40));
        c.set(*view);
        EXPECT_EQ(view->frame(), c.expected);
    }
}

// Checks both names of each edge against literal numbers, then reads edges back after setting
// them, so getter and setter are shown to agree.
TEST_F(UIViewExtensionTest, GettersReadTheFrameAndTheCentre) {
    auto view = addView(CGRectMake(10, 20, 30, 40));
    EXPECT_EQ(frameAccessors::x(*view), 10);
    EXPECT_EQ(frameAccessors::left(*view), 10);
    EXPECT_EQ(frameAccessors::y(*view), 20);
    EXPECT_EQ(frameAccessors::top(*view), 20);
    EXPECT_EQ(frameAccessors::width(*view), 30);
    EXPECT_EQ(frameAccessors::height(*view), 40);
    EXPECT_EQ(frameAccessors::size(*view), CGSizeMake(30, 40));
    EXPECT_EQ(frameAccessors::origin(*view), CGPointMake(10, 20));
    EXPECT_EQ(frameAccessors::centerX(*view), 25);
    EXPECT_EQ(frameAccessors::centerY(*view), 40);
    EXPECT_EQ(frameAccessors::maxX(*view), 40);
    EXPECT_EQ(frameAccessors::right(*view), 40);
    EXPECT_EQ(frameAccessors::maxY(*view), 60);
    EXPECT_EQ(frameAccessors::bottom(*view), 60);

    frameAccessors::setMaxX(*view, 100);
    EXPECT_EQ(frameAccessors::maxX(*view), 100);
    EXPECT_EQ(frameAccessors::right(*view), 100);
    // The view is 40 high, so this puts its top at -33; an edge may be set to a place that makes
    // the origin negative.
    frameAccessors::setBottom(*view, 7);
    EXPECT_EQ(frameAccessors::maxY(*view), 7);
}

// A turned view: the frame is the bounding box, and the centre setters keep the turn.
TEST_F(UIViewExtensionTest, CentreSettersKeepATransform) {
    auto view = addView(CGRectMake(0, 0, 40, 20));
    // A quarter turn swaps the sides of the bounding box: 40 by 20 becomes 20 wide and 40 high.
    view->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
    // These setters write the centre and not the frame, so the view moves without its transform or
    // bounds being recomputed from a box.
    frameAccessors::setCenterX(*view, 50);
    frameAccessors::setCenterY(*view, 60);
    EXPECT_EQ(view->center(), CGPointMake(50, 60));
    // The sine and cosine of a rounded pi / 2 are not exactly 1 and 0, so the box is compared with
    // a tolerance.
    EXPECT_NEAR(frameAccessors::width(*view), 20, 1e-9);
    EXPECT_NEAR(frameAccessors::height(*view), 40, 1e-9);
    EXPECT_TRUE(CGAffineTransformEqualToTransform(view->transform(), CGAffineTransformMakeRotation(M_PI / 2)));
}

}  // namespace
