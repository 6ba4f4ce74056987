// The side menu: attached out of sight, slid in and out on the virtual clock, dragged, tapped
// away, and replaced.

#include <gtest/gtest.h>

#include "platform/uikit/controls/UILabel.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/screens/KLBaseNavigationController.h"
#include "ui/screens/KLMenuController.h"
#include "ui/screens/UIViewController+Menuable.h"

namespace {

namespace menuable = UIViewController_Menuable;

// Checks the side menu by reading two numbers back: the menu view's horizontal translation and the
// dimming view's alpha. The fixture roots a screen that counts its menuDidShow calls in a
// navigation controller on a window, so that window is the menu's container. The tests attach a
// menu, show it, advance the clock by the 0.25 s slide and read the end state. On the
// 375-point-wide window a translation of -300 is out of sight and 0 is fully shown.
class MenuTestHost : public KLBaseController, public KLMenuHost {
public:
    void menuDidShow() override { ++shown; }
    int shown = 0;
};

// The label's text is what identifies a menu on screen; the replacement test looks for it with
// shows().
std::shared_ptr<KLMenuController> menuTestMenu(const std::string& text) {
    auto menu = alloc<KLMenuController>();
    menu->init();
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(20, 20, 200, 30));
    label->setText(text);
    menu->contentView()->addSubview(label);
    return menu;
}

class MenuableTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        host = alloc<MenuTestHost>();
        host->init();
        auto navigation = alloc<KLBaseNavigationController>();
        navigation->initWithRootViewController(host);
        window->setRootViewController(navigation);
        ui.settle();
    }
    // The slide is a translation on the view's transform, so the offset is read there and not from
    // the frame.
    CGFloat menuX(const std::shared_ptr<KLMenuController>& menu) const { return menu->view()->transform().tx; }
    // Valid after the first setMenuController call; before it there is no dimming view to read.
    CGFloat dim() const { return menuable::menuShadowView(host)->alpha(); }
    // A finger moved by steps of dx, 16 ms apart.
    void dragBy(platform::TouchInjector::Finger finger, CGPoint from, CGFloat dx, int steps) {
        // The clock advances before each move so that the drag has a speed: -30 points in 16 ms is
        // 1875 points per second to the left.
        for (int i = 1; i <= steps; ++i) {
            advance(0.016);
            fingers.move(finger, CGPointMake(from.x + dx * i, from.y));
        }
    }

    std::shared_ptr<MenuTestHost> host;
};

TEST_F(MenuableTest, SlidesInAndOut) {
    EXPECT_FALSE(menuable::menuShowing(host));
    menuable::showMenu(host);  // no menu: nothing
    EXPECT_EQ(menuable::menuController(host), nullptr);

    auto menu = menuTestMenu("菜单");
    menuable::setMenuController(host, menu);
    EXPECT_EQ(menuable::menuController(host), menu);
    EXPECT_EQ(menu->hostController(), host);
    EXPECT_EQ(menu->parentViewController(), host);
    EXPECT_EQ(menu->view()->superview(), window);
    // 0.8 of the window's 375 points is 300; the height is the window's own.
    EXPECT_EQ(menu->view()->frame().size, CGSizeMake(300, 667));
    EXPECT_EQ(menuX(menu), -300);
    auto shadow = menuable::menuShadowView(host);
    ASSERT_TRUE(shadow);
    EXPECT_EQ(dim(), 0);
    EXPECT_FALSE(menuable::menuShowing(host));

    menuable::showMenu(host);
    advance(0.1);
    // At 0.1 s the slide is still running; menuDidShow is counted once the full 0.25 s has passed.
    EXPECT_EQ(host->shown, 0);
    advance(0.15);
    EXPECT_EQ(menuX(menu), 0);
    EXPECT_EQ(dim(), 1);
    EXPECT_TRUE(menuable::menuShowing(host));
    EXPECT_EQ(host->shown, 1);
    ui.screenshot(kelotest::testOutputPath("shell", "side-menu.png"));

    // A tap on the dimmed part slides it out.
    fingers.tap(CGPointMake(350, 400));
    // The tap at x 350 was right of the menu's 300 points, so it reached the dimming view.
    advance(0.25);
    EXPECT_EQ(menuX(menu), -300);
    EXPECT_FALSE(menuable::menuShowing(host));
}

TEST_F(MenuableTest, DraggingTheMenu) {
    auto menu = menuTestMenu("菜单");
    menuable::setMenuController(host, menu);
    menuable::showMenu(host);
    advance(0.25);

    // To the right: nothing moves, and released moving right it stays shown.
    auto finger = fingers.down(CGPointMake(100, 300));
    dragBy(finger, CGPointMake(100, 300), 20, 5);
    // The finger went 5 × 20 = 100 points right, but the translation stops at 0.
    EXPECT_EQ(menuX(menu), 0);
    EXPECT_EQ(dim(), 1);
    fingers.up(finger);
    advance(0.25);
    EXPECT_EQ(menuX(menu), 0);
    EXPECT_TRUE(menuable::menuShowing(host));

    // Halfway to the left: half dimmed; released moving left, it slides out.
    finger = fingers.down(CGPointMake(250, 300));
    dragBy(finger, CGPointMake(250, 300), -30, 5);
    // 5 × -30 = -150 is half the menu's width, which leaves half of the dimming.
    EXPECT_EQ(menuX(menu), -150);
    EXPECT_DOUBLE_EQ(dim(), 0.5);
    fingers.up(finger);
    advance(0.25);
    EXPECT_EQ(menuX(menu), -300);
    EXPECT_EQ(dim(), 0);

    // Dragged left, then back right before the lift: shown again.
    menuable::showMenu(host);
    advance(0.25);
    finger = fingers.down(CGPointMake(250, 300));
    dragBy(finger, CGPointMake(250, 300), -30, 3);
    dragBy(finger, CGPointMake(160, 300), 5, 8);  // moving right for the last 0.1 s
    fingers.up(finger);
    advance(0.25);
    // The finger ended at 160 + 40 = 200, still 50 left of its start: the direction at the lift
    // decides, not the distance.
    EXPECT_EQ(menuX(menu), 0);
    EXPECT_EQ(dim(), 1);
}

TEST_F(MenuableTest, ASecondMenuReplacesTheFirstAndKeepsTheDimmingView) {
    auto first = menuTestMenu("一");
    menuable::setMenuController(host, first);
    auto shadow = menuable::menuShadowView(host);
    auto second = menuTestMenu("二");
    menuable::setMenuController(host, second);
    EXPECT_EQ(menuable::menuController(host), second);
    EXPECT_EQ(first->hostController(), nullptr);
    EXPECT_EQ(first->parentViewController(), nullptr);
    EXPECT_EQ(first->view()->superview(), nullptr);
    // Replacing the menu reuses the same dimming view object.
    EXPECT_EQ(menuable::menuShadowView(host), shadow);
    EXPECT_EQ(shadow->superview(), window);
    menuable::showMenu(host);
    advance(0.25);
    EXPECT_TRUE(shows("二"));
}

}  // namespace
