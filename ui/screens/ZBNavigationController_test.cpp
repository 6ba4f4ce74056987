// The app's navigation controller: drag-back on the virtual clock, the screenshot list over
// every kind of stack change, the pop listener and the bar-item class operations.

#include <gtest/gtest.h>

#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UIGestureRecognizer.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/ZBNavigationController.h"

namespace {

// Runs drag-back, the image list and the bar buttons against real screens, with injected touches
// and a virtual clock. The screen class counts what reaches it: pop notices, going back, and two
// separate button actions. The fixture pushes three named screens, so a test starts with two
// images in the list and drag-back off. Drags are recognised at x 115, and the expected distances
// are measured from there. Closing slides take 0.3 s of clock time, and the pop comes only at
// their end.
class ZBTestScreen : public KLBaseController, public ZBNavigationPopListener {
public:
    void viewDidLoad() override {
        KLBaseController::viewDidLoad();
        navigationItem()->setTitle(name);
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectMake(20, 20, 300, 30));
        label->setText(name + "的内容");
        contentView()->addSubview(label);
    }
    void willPopViewControllerAnimated() override { ++popped; }
    // The drag-back is the user's way back too.
    void willGoBack() override { ++wentBack; }
    // Two separate actions let a test tell which of them a button sends after it was set up twice.
    void tapped() { ++taps; }
    void other() { ++others; }
    std::string name;
    // popped counts notices through the pop listener, wentBack counts willGoBack calls; a
    // drag-back raises both by one.
    int popped = 0;
    int wentBack = 0;
    int taps = 0;
    int others = 0;
};

std::shared_ptr<ZBTestScreen> zbTestScreen(const std::string& name) {
    auto screen = alloc<ZBTestScreen>();
    // The name is set before init because viewDidLoad reads it for the title and the label.
    screen->name = name;
    screen->init();
    return screen;
}

class ZBNavigationControllerTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        screens = {zbTestScreen("一"), zbTestScreen("二"), zbTestScreen("三")};
        navigation = alloc<ZBNavigationController>();
        navigation->initWithRootViewController(screens[0]);
        window->setRootViewController(navigation);
        ui.settle();
        // Two pushes over the root take two images: of the first screen, then of the second.
        navigation->pushViewController(screens[1], false);
        navigation->pushViewController(screens[2], false);
        ui.settle();
    }

    CGFloat viewX() const { return navigation->view()->frame().origin.x; }
    // The mask is the background's last subview, since the image view is inserted below it. Before
    // the first drag there is no background, and -1 stands for that, a value the mask is not
    // expected to have.
    CGFloat maskAlpha() const {
        auto background = navigation->backgroundView();
        return background ? background->subviews().back()->alpha() : -1;
    }

    // Down at x 100, past the pan's start (which sets where the drag began: 115), then to
    // 115 + distance; lifted there (or cancelled).
    platform::TouchInjector::Finger beginDrag() {
        auto finger = fingers.down(CGPointMake(100, 300));
        fingers.move(finger, CGPointMake(115, 300));
        return finger;
    }

    std::vector<std::shared_ptr<ZBTestScreen>> screens;
    std::shared_ptr<ZBNavigationController> navigation;
};

TEST_F(ZBNavigationControllerTest, StyleAndDefaults) {
    EXPECT_FALSE(navigation->canDragBack());
    EXPECT_FALSE(navigation->navigationBar()->isTranslucent());
    ASSERT_TRUE(navigation->topLine());
    EXPECT_EQ(navigation->topLine()->superview(), navigation->navigationBar());
    // The line starts at the bar's height of 44 and is as wide as the 375-point screen.
    EXPECT_EQ(navigation->topLine()->frame(), CGRectMake(0, 44, 375, 0.7));
    EXPECT_FALSE(navigation->interactivePopGestureRecognizer()->isEnabled());
    // One screenshot per screen under the top one, of the screen size at the screen's scale.
    ASSERT_EQ(navigation->screenShotsList().size(), 2u);
    // Sizes are in points; with the scale of 2 checked below, the image is 750 x 1334 pixels.
    EXPECT_EQ(navigation->screenShotsList()[0]->size(), CGSizeMake(375, 667));
    EXPECT_EQ(navigation->screenShotsList()[0]->scale(), 2);
}

TEST_F(ZBNavigationControllerTest, DragBackPopsPastFiftyPoints) {
    // Off: a drag does nothing.
    auto finger = beginDrag();
    // The lift is 300 - 115 = 185 points from the start, far past 50, so only the switch can
    // explain that nothing happens.
    fingers.up(finger, CGPointMake(300, 300));
    advance(0.5);
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
    // The background is built when a drag begins, so its absence shows that the handler did not
    // get that far.
    EXPECT_EQ(navigation->backgroundView(), nullptr);

    navigation->setCanDragBack(true);
    // Exactly 50 points: the screen goes back.
    finger = beginDrag();
    EXPECT_TRUE(navigation->isMoving());
    EXPECT_EQ(viewX(), 0);
    // The alpha is computed in floating point, hence the small tolerance.
    EXPECT_NEAR(maskAlpha(), 0.4, 1e-9);
    fingers.move(finger, CGPointMake(165, 300));
    // 165 - 115 = 50, exactly the limit.
    EXPECT_EQ(viewX(), 50);
    EXPECT_NEAR(maskAlpha(), 0.4 - 50.0 / 800, 1e-9);
    fingers.up(finger, CGPointMake(165, 300));
    // 0.3 s is the whole closing slide, so its completion has run when the next lines look.
    advance(0.3);
    EXPECT_EQ(viewX(), 0);
    EXPECT_FALSE(navigation->isMoving());
    // The background is kept and only hidden; the next drag shows it again.
    EXPECT_TRUE(navigation->backgroundView()->isHidden());
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
    EXPECT_EQ(screens[2]->wentBack, 0);

    // 50.5 points: popped without animation at the end of the slide.
    finger = beginDrag();
    // Far to the right for the picture: 240 - 115 = 125 points. The lift below comes back to
    // 165.5, and that position alone decides.
    fingers.move(finger, CGPointMake(240, 300));
    ui.screenshot(kelotest::testOutputPath("shell", "drag-back.png"));
    fingers.up(finger, CGPointMake(165.5, 300));
    // Still three screens, because the pop waits for the end of the slide.
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
    advance(0.3);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    // Two screens are left, so one image remains, that of the root.
    EXPECT_EQ(navigation->screenShotsList().size(), 1u);
    // The slide ended at the screen's full width; the view has to be back at 0 to show the second
    // screen.
    EXPECT_EQ(viewX(), 0);
    EXPECT_FALSE(navigation->isMoving());
    EXPECT_EQ(screens[2]->popped, 1);
    EXPECT_EQ(screens[2]->wentBack, 1);
}

TEST_F(ZBNavigationControllerTest, DraggingLeftOrCancellingPutsTheScreenBack) {
    navigation->setCanDragBack(true);
    auto finger = beginDrag();
    // 60 - 115 = -55, which is limited to 0: neither the screen nor the mask changes.
    fingers.move(finger, CGPointMake(60, 300));  // left of where it began
    EXPECT_EQ(viewX(), 0);
    EXPECT_NEAR(maskAlpha(), 0.4, 1e-9);
    // The previous screen's image waits 200 points to the left.
    auto images = navigation->backgroundView()->subviews();
    // The image view is in front() and the mask in back(), in drawing order from the rear.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images.front()->frame().origin.x, -200);

    fingers.move(finger, CGPointMake(215, 300));
    EXPECT_EQ(viewX(), 100);
    // The image covers 200 points while the screen covers 375, so 100 points of drag move it about
    // 53.3, from -200 to -146.7.
    EXPECT_NEAR(images.front()->frame().origin.x, 100 * 200 / 375.0 - 200, 1e-9);
    // The drag is 100 points in, past the limit of 50, so a lift here would pop; the cancel must
    // not.
    fingers.cancel(finger);
    advance(0.15);
    // Half of the 0.3 s slide has passed, and the controller still counts as moving.
    EXPECT_TRUE(navigation->isMoving());
    advance(0.15);
    EXPECT_EQ(viewX(), 0);
    EXPECT_FALSE(navigation->isMoving());
    EXPECT_TRUE(navigation->backgroundView()->isHidden());
    EXPECT_EQ(navigation->viewControllers().size(), 3u);

    // One screen: nothing to drag back to.
    navigation->popToRootViewControllerAnimated(false);
    ui.settle();
    finger = beginDrag();
    fingers.up(finger, CGPointMake(300, 300));
    advance(0.5);
    // Drag-back is still on here; the handler returns at once because only the root is on the
    // stack.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(ZBNavigationControllerTest, TheScreenshotsFollowEveryStackChange) {
    navigation->popViewControllerAnimated(false);
    // Three screens became two, so one image is left.
    EXPECT_EQ(navigation->screenShotsList().size(), 1u);
    EXPECT_EQ(screens[2]->popped, 1);
    navigation->pushViewController(screens[2], false);
    ui.settle();
    // A popped screen can be pushed again, and the push takes a new image of the second screen.
    EXPECT_EQ(navigation->screenShotsList().size(), 2u);

    navigation->popToViewController(screens[1], false);
    // Popping to the second screen leaves one screen below the top, and so one image.
    EXPECT_EQ(navigation->screenShotsList().size(), 1u);
    // This push makes three screens and two images, so the pop to the root has to drop both at
    // once.
    navigation->pushViewController(zbTestScreen("四"), false);
    navigation->popToRootViewControllerAnimated(false);
    EXPECT_TRUE(navigation->screenShotsList().empty());
    navigation->pushViewController(zbTestScreen("五"), false);
    // Setting a single screen leaves nothing under the top one, so the image taken by the push is
    // dropped.
    navigation->setViewControllers({screens[0]}, false);
    EXPECT_TRUE(navigation->screenShotsList().empty());
    // A refused push (the screen is there already) adds nothing.
    navigation->pushViewController(screens[0], false);
    EXPECT_TRUE(navigation->screenShotsList().empty());
    // Popping the root pops nothing and calls nobody.
    EXPECT_EQ(navigation->popViewControllerAnimated(false), nullptr);
    // The pop returned null, so there was no listener to call, though the root is one.
    EXPECT_EQ(screens[0]->popped, 0);
}

TEST_F(ZBNavigationControllerTest, LeftItems) {
    auto screen = screens[2];
    // A null target returns before the selector is used, so a selector without a method will do.
    EXPECT_EQ(ZBNavigationController::setNavigationBarLeftItem(0, nullptr, SEL("tapped")), nullptr);

    auto back = ZBNavigationController::setNavigationBarLeftItem(0, screen, SEL("tapped", &ZBTestScreen::tapped));
    ASSERT_TRUE(back);
    auto items = screen->navigationItem()->leftBarButtonItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->width(), -16);
    EXPECT_EQ(items[1]->customView()->frame().size, CGSizeMake(44, 44));
    // The button lies inside a holder view, and the holder is the item's custom view.
    EXPECT_EQ(back->superview(), items[1]->customView());
    EXPECT_EQ(back->frame(), CGRectMake(0, 0, 44, 44));
    EXPECT_EQ(back->imageForState(UIControlStateNormal), UIImage::imageNamed("f5_icon_arrow_left"));
    EXPECT_EQ(back->imageForState(UIControlStateHighlighted), UIImage::imageNamed("f5_icon_arrow_left_press"));
    EXPECT_EQ(back->imageEdgeInsets().left, -1);
    // Sends the button's actions directly, without a touch, so the item need not be laid out on
    // screen.
    back->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(screen->taps, 1);

    auto close = ZBNavigationController::setNavigationBarLeftItem(1, screen, SEL("tapped", &ZBTestScreen::tapped));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->imageForState(UIControlStateNormal), UIImage::imageNamed("webview_icon_close"));
    EXPECT_EQ(close->imageEdgeInsets().left, -5);

    EXPECT_EQ(ZBNavigationController::setNavigationBarLeftItem(2, screen, SEL()), nullptr);
    // The list is now empty, which the title case below relies on: with items present it would
    // look for a button to rename instead of making one.
    EXPECT_TRUE(screen->navigationItem()->leftBarButtonItems().empty());
    EXPECT_TRUE(screen->navigationItem()->hidesBackButton());

    // A title: a button after a −5 space; a second title changes that button and keeps its action.
    auto title = ZBNavigationController::setNavigationBarLeftItemWithTitle("关闭", screen, SEL("tapped", &ZBTestScreen::tapped));
    ASSERT_TRUE(title);
    items = screen->navigationItem()->leftBarButtonItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->width(), -5);
    EXPECT_EQ(title->titleForState(UIControlStateNormal), "关闭");
    auto again = ZBNavigationController::setNavigationBarLeftItemWithTitle("返回", screen, SEL("other", &ZBTestScreen::other));
    // The same button comes back, with the new title and without the second call's selector.
    EXPECT_EQ(again, title);
    EXPECT_EQ(title->titleForState(UIControlStateNormal), "返回");
    title->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // One tap came from the back arrow and one from the title button, both through tapped; other
    // was never connected.
    EXPECT_EQ(screen->taps, 2);
    EXPECT_EQ(screen->others, 0);
    // Over the back arrow's plain holder nothing changes.
    ZBNavigationController::setNavigationBarLeftItem(0, screen, SEL("tapped", &ZBTestScreen::tapped));
    // The last left item holds the plain holder, not a button, so there is nothing to rename and
    // null comes back.
    EXPECT_EQ(ZBNavigationController::setNavigationBarLeftItemWithTitle("x", screen, SEL()), nullptr);
}

TEST_F(ZBNavigationControllerTest, RightItems) {
    auto screen = screens[2];
    auto save = ZBNavigationController::setNavigationBarRightItemWithTitle("保存", screen, SEL("tapped", &ZBTestScreen::tapped));
    ASSERT_TRUE(save);
    save->setEnabled(false);
    // The normal colour is 255, 139, 15 in 0 to 255 channels, so red is exactly 1. Both colours
    // can be read whatever state the button is in.
    EXPECT_TRUE(save->titleColorForState(UIControlStateNormal)->isEqual(UIColor::colorWithRed(1, 139 / 255.0, 15 / 255.0, 1).get()));
    EXPECT_TRUE(save->titleColorForState(UIControlStateDisabled)->isEqual(UIColor::colorWithRed(179 / 255.0, 179 / 255.0, 179 / 255.0, 1).get()));
    ui.settle();
    ui.screenshot(kelotest::testOutputPath("shell", "zb-right-title.png"));

    auto other = zbTestScreen("四");
    auto icon = ZBNavigationController::setNavigationBarRightItemWithNormalImage(
        "f5_icon_arrow_left", "f5_icon_arrow_left_press", CGRectMake(0, 0, 44, 44), other, SEL("tapped", &ZBTestScreen::tapped));
    ASSERT_TRUE(icon);
    // The call passed 44 x 44, but the form that takes the target as its screen uses 40 x 22.
    EXPECT_EQ(icon->frame().size, CGSizeMake(40, 22));
    // An image button stands alone, without the spacing item that a title button has.
    EXPECT_EQ(other->navigationItem()->rightBarButtonItems().size(), 1u);
    EXPECT_EQ(icon->backgroundImageForState(UIControlStateNormal), UIImage::imageNamed("f5_icon_arrow_left"));
    // Again: the same button takes the new images and the added action.
    auto same = ZBNavigationController::setNavigationBarRightItemWithNormalImage(
        "webview_icon_close", "webview_icon_close", CGRectMake(0, 0, 44, 44), other, other,
        SEL("other", &ZBTestScreen::other));
    // The longer form was called with a 44 x 44 frame, but a reused button keeps its own.
    EXPECT_EQ(same, icon);
    EXPECT_EQ(icon->backgroundImageForState(UIControlStateNormal), UIImage::imageNamed("webview_icon_close"));
    icon->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Both counters go up on one tap: the second call added its action to the button and left the
    // first in place.
    EXPECT_EQ(other->taps, 1);
    EXPECT_EQ(other->others, 1);
    // With a screen apart from the target, the given frame holds.
    auto third = zbTestScreen("五");
    auto framed = ZBNavigationController::setNavigationBarRightItemWithNormalImage(
        "webview_icon_close", "webview_icon_close", CGRectMake(0, 0, 30, 30), third, other, SEL("other", &ZBTestScreen::other));
    // A new button made through the longer form takes the frame as given.
    EXPECT_EQ(framed->frame().size, CGSizeMake(30, 30));
    // Without a screen the function returns null before it looks at the images.
    EXPECT_EQ(ZBNavigationController::setNavigationBarRightItemWithNormalImage("a", "b", CGRectZero, nullptr, other, SEL()),
              nullptr);
}

// On both phone widths a right title button keeps the bar's margin, less its −5 space, from the
// screen's edge, and the back arrow's 44-point holder starts at the left edge, whole.
TEST_F(ZBNavigationControllerTest, BarItemsKeepTheBarsMarginFromTheEdges) {
    for (const CGSize size : {CGSizeMake(375, 667), CGSizeMake(320, 568)}) {
        SCOPED_TRACE(size.width);
        usePhoneScreen(size);
        auto screen = zbTestScreen("我的钱包");
        // Each round pushes its own screen and pops it at the end, so both widths start from the
        // same stack and bar items do not carry over.
        navigation->pushViewController(screen, false);
        ui.settle();
        auto back = ZBNavigationController::setNavigationBarLeftItem(0, screen, SEL("tapped", &ZBTestScreen::tapped));
        auto details = ZBNavigationController::setNavigationBarRightItemWithTitle("明细", screen, SEL("tapped", &ZBTestScreen::tapped));
        ui.settle();
        // A null view asks for window coordinates. The typed variable spells out which kind of
        // pointer the null is.
        const UIView* onScreen = nullptr;
        const CGRect right = details->convertRectToView(details->bounds(), onScreen);
        // The bar's margin of 16 less the space of 5 leaves 11 points between the button and the
        // screen's right edge.
        EXPECT_DOUBLE_EQ(size.width - CGRectGetMaxX(right), 16 - 5);
        const CGRect holder = back->superview()->convertRectToView(back->superview()->bounds(), onScreen);
        // The space of -16 uses up the margin of 16, so the holder starts at 0 and no part of it
        // is cut off.
        EXPECT_DOUBLE_EQ(holder.origin.x, 16 - 16);
        navigation->popViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(ZBNavigationControllerTest, BackgroundHelpers) {
    auto view = alloc<UIView>();
    view->initWithFrame(CGRectMake(0, 0, 320, 400));
    auto child = alloc<UIView>();
    child->init();
    view->addSubview(child);
    ZBNavigationController::setControllerBg(view, 0);
    ASSERT_EQ(view->subviews().size(), 2u);
    // The third argument defaults to true, which places the image 64 points higher.
    EXPECT_EQ(view->subviews().front()->frame(), CGRectMake(0, -64, 320, 568));
    ZBNavigationController::setControllerBg(view, 0, false);
    // The second call inserts its image at index 0, so front() is the new one and not the one
    // checked above.
    EXPECT_EQ(view->subviews().front()->frame(), CGRectMake(0, 0, 320, 568));
    ZBNavigationController::setZBNavigationBgColor(view);
    EXPECT_TRUE(view->backgroundColor()->isEqual(UIColor::colorWithRed(245 / 255.0, 245 / 255.0, 245 / 255.0, 1).get()));
    // The second screen is inside the navigation controller, so this call also reaches that
    // controller's bar.
    ZBNavigationController::setNavigationBarTranslucent(screens[1]);
    EXPECT_EQ(screens[1]->edgesForExtendedLayout(), UIRectEdgeNone);
}

}  // namespace
