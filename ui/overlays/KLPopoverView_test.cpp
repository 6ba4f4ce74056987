// The popover bubble: where it goes for each position, with and without the arrow, kept on
// screen; where its arrow points; what taps on it, on the host and elsewhere do; and the
// circle image of the same module.

#include <gtest/gtest.h>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLPalette.h"
#include "ui/media/UIImage+Size.h"
#include "ui/overlays/KLPopoverView.h"

namespace {

// Every button made by host() adds to the one hostTaps counter, so a count tells that some host
// button got a tap but not which one. A test with two buttons has to arrange its taps so that the
// total is unambiguous.
class KLPopoverViewTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        // The white ground matters to the pixel test: beside the arrow it expects near-white,
        // which it tells apart from the bubble's cream fill.
        window->setBackgroundColor(UIColor::whiteColor());
    }
    std::shared_ptr<UIButton> host(const CGRect& frame) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(frame);
        button->setBackgroundColor(KLPalette::separator());
        button->addAction([this](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++hostTaps; },
                          UIControlEventTouchUpInside);
        window->addSubview(button);
        return button;
    }
    // The label's frame gives the content size the bubble is built around. Position and arrow are
    // set before the caller presents the view, so the frames read right after presentFromView
    // already reflect them.
    std::shared_ptr<KLPopoverView> popover(CGSize content, long position, bool arrow) {
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectMake(0, 0, content.width, content.height));
        label->setText("添加感谢费可以提高成功率");
        label->setFont(UIFont::systemFontOfSize(12));
        auto view = alloc<KLPopoverView>();
        view->initWithContentView(label);
        view->setPosition(position);
        view->setShowArrow(arrow);
        return view;
    }
    int hostTaps = 0;
};

// Each row presents a fresh popover and compares exact frames, so the table works as the
// specification of the placement arithmetic. A change to the insets, the arrow depth or the side
// margin shows up here as shifted numbers.
TEST_F(KLPopoverViewTest, PlacementByPositionWithAndWithoutTheArrow) {
    struct Case {
        const char* name;
        CGRect host;
        CGSize content;
        // 0 is above, 1 right, 2 below and 3 left of the host, as in KLPopoverView::Position.
        long position;
        bool arrow;
        // Above the host at (150, 300, 60, 30), x is the host's centre less half the bubble, 180 -
        // 62 = 118, and y is 300 - 40 = 260, or 252 with the 8-deep arrow. At the right edge 360 -
        // 62 = 298 would overrun, so x becomes 375 - 15 - 124 = 236. The 354-wide bubble is
        // likewise pulled to 375 - 15 - 354 = 6, past the left margin, while the 424-wide one,
        // which starts at 180 - 212 = -32, is set to 15.
        CGRect bubble;       // in the window
        // Normally the left and top insets, (12, 10). With an arrow to the right or below, the
        // frame still touches the host and the content moves 15 further in instead: 12 + 15 = 27
        // across, or 10 + 15 = 25 down. Above and to the left the content stays at (12, 10).
        CGPoint contentAt;   // in the bubble
    };
    // Content 100 x 20 with insets 10, 12, 10, 12: a bubble of 124 x 40.
    const Case cases[] = {
        {"above", {{150, 300}, {60, 30}}, {100, 20}, 0, false, {{118, 260}, {124, 40}}, {12, 10}},
        {"above, arrow", {{150, 300}, {60, 30}}, {100, 20}, 0, true, {{118, 252}, {124, 40}}, {12, 10}},
        {"right", {{150, 300}, {60, 30}}, {100, 20}, 1, false, {{210, 295}, {124, 40}}, {12, 10}},
        {"right, arrow", {{150, 300}, {60, 30}}, {100, 20}, 1, true, {{210, 295}, {124, 40}}, {27, 10}},
        {"below", {{150, 300}, {60, 30}}, {100, 20}, 2, false, {{118, 330}, {124, 40}}, {12, 10}},
        {"below, arrow", {{150, 300}, {60, 30}}, {100, 20}, 2, true, {{118, 330}, {124, 40}}, {12, 25}},
        {"left", {{150, 300}, {60, 30}}, {100, 20}, 3, true, {{26, 295}, {124, 40}}, {12, 10}},
        {"at the left edge", {{0, 300}, {40, 30}}, {100, 20}, 2, true, {{15, 330}, {124, 40}}, {12, 25}},
        {"at the right edge", {{345, 300}, {30, 30}}, {100, 20}, 0, true, {{236, 252}, {124, 40}}, {12, 10}},
        {"wider than the screen less 30", {{150, 300}, {60, 30}}, {400, 20}, 2, false, {{15, 330}, {424, 40}}, {12, 10}},
        {"wide, host on the right", {{300, 300}, {60, 30}}, {330, 20}, 2, false, {{6, 330}, {354, 40}}, {12, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = host(c.host);
        auto view = popover(c.content, c.position, c.arrow);
        view->presentFromView(target);
        EXPECT_EQ(view->superview(), window);
        EXPECT_EQ(view->frame(), window->bounds());
        // The bubble's frame is relative to the popover, and the popover fills the window from its
        // origin, so the values can be read as window coordinates.
        EXPECT_EQ(view->containerView()->frame(), c.bubble);
        EXPECT_EQ(view->contentView()->frame().origin, c.contentAt);
        EXPECT_EQ(view->contentView()->frame().size, c.content);
        // Both views leave before the next row, so that no earlier popover or host remains in the
        // window.
        view->dismiss();
        target->removeFromSuperview();
    }
}

TEST_F(KLPopoverViewTest, TheArrowTipPointsAtTheHostsCentreAfterClamping) {
    auto target = host(CGRectMake(0, 300, 40, 30));  // centre x 20; the bubble is pushed to 15
    auto view = popover(CGSizeMake(100, 20), 2, true);
    view->presentFromView(target);
    commit();
    check(ui.screenshot(kelotest::testOutputPath("ui", "popover-below-left-edge.png")));
    // Points are used directly as pixel indices below, which works because the image is asked for
    // at a scale of 1.
    auto screen = platform::Renderer::screenImage(1);
    auto fill = [&](int x, int y) { return platform::pixelAt(screen, x, y); };
    // The tip is 7 under the host's bottom, at its centre; the bubble's body begins 15 under it.
    const auto tip = fill(20, 330 + 9);
    EXPECT_EQ((std::array<int, 3>{tip.r, tip.g, tip.b}), (std::array<int, 3>{255, 247, 238}));
    // One point below the tip the arrow is about 2 wide, so x 27 is well outside it. The fill has
    // a blue of 238 and plain white 255; the limit of 245 separates the two while leaving room for
    // a faint shadow.
    const auto besideTip = fill(20 + 7, 330 + 8);
    EXPECT_GT(besideTip.b, 245) << "white beside the narrow tip";
    // y 350 lies between the body's top edge at 345 and the label's at 330 + 25 = 355, so the
    // sample hits bare fill and no text.
    const auto body = fill(100, 350);
    EXPECT_EQ((std::array<int, 3>{body.r, body.g, body.b}), (std::array<int, 3>{255, 247, 238}));
    const auto shape = view->containerView()->shapeLayer();
    EXPECT_EQ(shape->shadowRadius(), 2);
    // 0.2 has no exact binary form, hence a comparison that tolerates rounding, unlike the whole
    // numbers around it.
    EXPECT_FLOAT_EQ(shape->shadowOpacity(), 0.2f);
    EXPECT_EQ(shape->shadowOffset(), CGSizeMake(0, 2));
}

TEST_F(KLPopoverViewTest, TapsOnTheBubbleTheHostAndElsewhere) {
    auto target = host(CGRectMake(150, 300, 60, 30));
    auto beneath = host(CGRectMake(20, 500, 100, 40));
    auto view = popover(CGSizeMake(100, 20), 0, true);
    auto bubble = view->containerView();

    // Elsewhere: gone at once, and the tap reaches what lies under it.
    view->presentFromView(target);
    ui.tap(beneath);
    EXPECT_FALSE(view->isPresented());
    EXPECT_EQ(view->superview(), nullptr);
    // The single tap belongs to the button beneath: the popover covers the whole window, yet let
    // the touch through while closing.
    EXPECT_EQ(hostTaps, 1);

    // The host: taken, not passed to the host, gone 0.25 s later.
    view->presentFromView(target);
    EXPECT_EQ(view->containerView(), bubble ? bubble : view->containerView());
    bubble = view->containerView();
    // The host's centre, 150 + 30 and 300 + 15. The tap is given as a point because the popover
    // lies over the host and is what should take it.
    ui.tap(CGPointMake(180, 315));
    EXPECT_EQ(hostTaps, 1);
    EXPECT_TRUE(view->isPresented());
    // 0.24 s and then 0.02 s more put the two checks on either side of kTouchDismissDelay, 0.25 s.
    advance(0.24);
    EXPECT_TRUE(view->isPresented());
    advance(0.02);
    EXPECT_FALSE(view->isPresented());

    // The content: its own control still gets the tap, then the bubble leaves.
    auto content = UIButton::buttonWithType(UIButtonTypeCustom);
    content->setFrame(CGRectMake(0, 0, 80, 30));
    int contentTaps = 0;
    content->addAction([&](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++contentTaps; },
                       UIControlEventTouchUpInside);
    // Position and arrow keep their defaults here, above and without an arrow, so the 80 x 30
    // button sits in a 104 x 50 bubble over the host.
    auto withButton = alloc<KLPopoverView>();
    withButton->initWithContentView(content);
    withButton->presentFromView(target);
    check(ui.tap(content));
    EXPECT_EQ(contentTaps, 1);
    EXPECT_TRUE(withButton->isPresented());
    // Advancing by exactly the delay is enough for the bubble to leave.
    advance(0.25);
    EXPECT_FALSE(withButton->isPresented());
}

TEST_F(KLPopoverViewTest, PresentingTwiceAndAgainAfterDismissal) {
    auto first = host(CGRectMake(150, 300, 60, 30));
    auto second = host(CGRectMake(150, 500, 60, 30));
    auto view = popover(CGSizeMake(100, 20), 2, false);
    view->presentFromView(first);
    const CGRect at = view->containerView()->frame();
    view->presentFromView(second);
    EXPECT_EQ(view->containerView()->frame(), at) << "a second present while presented does nothing";
    EXPECT_EQ(view->host(), first);
    auto bubble = view->containerView();
    view->dismiss();
    // The second call finds nothing presented and has to be harmless; the present that follows
    // shows that the state is still sound.
    view->dismiss();
    view->presentFromView(second);
    EXPECT_EQ(view->containerView(), bubble) << "reused";
    EXPECT_EQ(view->containerView()->frame().origin.y, 530) << "laid out anew";
    // A host that went away is not hit: a tap where it was closes at once.
    second->removeFromSuperview();
    // The popover holds its host weakly, so dropping this last reference of the test lets the host
    // go. The tap is at the old host's centre: had it still counted as a hit, the bubble would
    // have stayed for another 0.25 s instead of closing at once.
    second.reset();
    ui.tap(CGPointMake(180, 515));
    EXPECT_FALSE(view->isPresented());
}

TEST_F(KLPopoverViewTest, TheCircleImageWithBorderAndShadow) {
    auto red = UIImage_Size::imageWithColorSize(UIColor::redColor(), CGSizeMake(40, 40));
    EXPECT_EQ(UIImage_ChatView::imageAsCircleWithDiamter(red, 0, UIColor::whiteColor(), 2, CGSizeMake(0, 2)), nullptr);
    EXPECT_EQ(UIImage_ChatView::imageAsCircleWithDiamter(red, -5, UIColor::whiteColor(), 2, CGSizeZero), nullptr);
    EXPECT_EQ(UIImage_ChatView::imageAsCircleWithDiamter(nullptr, 40, UIColor::whiteColor(), 2, CGSizeZero), nullptr);

    // d = 40: a 46 x 46 image; the circle fills (6, 6, 34, 34), centre (23, 23), radius 17.
    auto shadowed = UIImage_ChatView::imageAsCircleWithDiamter(red, 40, UIColor::greenColor(), 2, CGSizeMake(0, 3));
    ASSERT_TRUE(shadowed);
    EXPECT_EQ(shadowed->size(), CGSizeMake(46, 46));
    // The positions below are in points; px multiplies them by the image's scale to reach the
    // pixel, so the same numbers hold at another scale.
    const CGFloat s = shadowed->scale();
    auto px = [&](const UIImageRef& image, CGFloat x, CGFloat y) {
        return platform::pixelAt(image->CGImage(), static_cast<int>(x * s), static_cast<int>(y * s));
    };
    const auto middle = px(shadowed, 23, 23);
    EXPECT_EQ((std::array<int, 4>{middle.r, middle.g, middle.b, middle.a}), (std::array<int, 4>{255, 0, 0, 255}));
    const auto rim = px(shadowed, 23, 5.25);  // the outer half of the border at the top
    EXPECT_GT(rim.g, 150);
    EXPECT_LT(rim.r, 100);
    // The circle ends at y 40 and its 2-wide border, centred on the edge, at 41. At 41.5 only the
    // shadow, moved down by 3, can give any alpha.
    const auto below = px(shadowed, 23, 41.5);  // under the circle, inside the shadow
    EXPECT_GT(below.a, 20);
    EXPECT_LT(below.r + below.g + below.b, 60) << "a dark shadow";
    // The border's top is at 5 and the shadow's circle starts at 6 + 3 = 9, so even with the blur
    // nothing reaches 2.5.
    EXPECT_EQ(px(shadowed, 23, 2.5).a, 0) << "no shadow above: it falls down";
    EXPECT_EQ(px(shadowed, 1, 1).a, 0);

    // The same point as in the shadowed image, just past the border, is now fully clear, so the
    // alpha found there before came from the shadow alone.
    auto plain = UIImage_ChatView::imageAsCircleWithDiamter(red, 40, UIColor::greenColor(), 2, CGSizeZero);
    ASSERT_TRUE(plain);
    EXPECT_EQ(px(plain, 23, 41.5).a, 0) << "no shadow without an offset";
}

}  // namespace
