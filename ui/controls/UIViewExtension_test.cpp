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

namespace ext = UIView_Extension;

class UIViewExtensionTest : public kelotest::UIKitTest {};

TEST_F(UIViewExtensionTest, EachSetterChangesOnlyItsPart) {
    struct Case {
        const char* name;
        std::function<void(UIView&)> set;
        CGRect expected;
    };
    // The view starts at (10, 20, 30, 40): centre (25, 40), right 40, bottom 60.
    const Case cases[] = {
        {"x", [](UIView& v) { ext::setX(v, 5); }, {{5, 20}, {30, 40}}},
        {"left", [](UIView& v) { ext::setLeft(v, 6); }, {{6, 20}, {30, 40}}},
        {"y", [](UIView& v) { ext::setY(v, 7); }, {{10, 7}, {30, 40}}},
        {"top", [](UIView& v) { ext::setTop(v, 8); }, {{10, 8}, {30, 40}}},
        {"width", [](UIView& v) { ext::setWidth(v, 50); }, {{10, 20}, {50, 40}}},
        {"height", [](UIView& v) { ext::setHeight(v, 60); }, {{10, 20}, {30, 60}}},
        {"size", [](UIView& v) { ext::setSize(v, CGSizeMake(1, 2)); }, {{10, 20}, {1, 2}}},
        {"origin", [](UIView& v) { ext::setOrigin(v, CGPointMake(3, 4)); }, {{3, 4}, {30, 40}}},
        {"centerX", [](UIView& v) { ext::setCenterX(v, 100); }, {{85, 20}, {30, 40}}},
        {"centerY", [](UIView& v) { ext::setCenterY(v, 100); }, {{10, 80}, {30, 40}}},
        {"maxX", [](UIView& v) { ext::setMaxX(v, 100); }, {{70, 20}, {30, 40}}},
        {"right", [](UIView& v) { ext::setRight(v, 90); }, {{60, 20}, {30, 40}}},
        {"maxY", [](UIView& v) { ext::setMaxY(v, 100); }, {{10, 60}, {30, 40}}},
        {"bottom", [](UIView& v) { ext::setBottom(v, 90); }, {{10, 50}, {30, 40}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = addView(CGRectMake(10, 20, 30, 40));
        c.set(*view);
        EXPECT_EQ(view->frame(), c.expected);
    }
}

TEST_F(UIViewExtensionTest, GettersReadTheFrameAndTheCentre) {
    auto view = addView(CGRectMake(10, 20, 30, 40));
    EXPECT_EQ(ext::x(*view), 10);
    EXPECT_EQ(ext::left(*view), 10);
    EXPECT_EQ(ext::y(*view), 20);
    EXPECT_EQ(ext::top(*view), 20);
    EXPECT_EQ(ext::width(*view), 30);
    EXPECT_EQ(ext::height(*view), 40);
    EXPECT_EQ(ext::size(*view), CGSizeMake(30, 40));
    EXPECT_EQ(ext::origin(*view), CGPointMake(10, 20));
    EXPECT_EQ(ext::centerX(*view), 25);
    EXPECT_EQ(ext::centerY(*view), 40);
    EXPECT_EQ(ext::maxX(*view), 40);
    EXPECT_EQ(ext::right(*view), 40);
    EXPECT_EQ(ext::maxY(*view), 60);
    EXPECT_EQ(ext::bottom(*view), 60);

    ext::setMaxX(*view, 100);
    EXPECT_EQ(ext::maxX(*view), 100);
    EXPECT_EQ(ext::right(*view), 100);
    ext::setBottom(*view, 7);
    EXPECT_EQ(ext::maxY(*view), 7);
}

// A turned view: the frame is the bounding box, and the centre setters keep the turn.
TEST_F(UIViewExtensionTest, CentreSettersKeepATransform) {
    auto view = addView(CGRectMake(0, 0, 40, 20));
    view->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
    ext::setCenterX(*view, 50);
    ext::setCenterY(*view, 60);
    EXPECT_EQ(view->center(), CGPointMake(50, 60));
    EXPECT_NEAR(ext::width(*view), 20, 1e-9);
    EXPECT_NEAR(ext::height(*view), 40, 1e-9);
    EXPECT_TRUE(CGAffineTransformEqualToTransform(view->transform(), CGAffineTransformMakeRotation(M_PI / 2)));
}

}  // namespace
