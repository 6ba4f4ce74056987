// Pop-ups, the shadow with the root view's touches, the action sheet and the laminated modal
// views, on the virtual clock.

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/uikit/events/UIControl.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/UIKitTest.h"
#include "ui/ViewZoom.h"
#include "ui/screens/KLBaseNavigationController.h"
#include "ui/screens/SSwitchEntranceController.h"

namespace {

// The size of the test screen, which the shadow has to cover exactly.
constexpr CGFloat kWidth = 375;
constexpr CGFloat kHeight = 667;

// The presentation layer has the values on screen in mid-animation, while the view's own
// properties jump to the end values at once. In a plain scaling without rotation, the matrix entry
// a is the scale.
CGFloat presentedScale(const UIViewRef& view) { return view->layer()->presentationLayer()->affineTransform().a; }
CGFloat presentedAlpha(const UIViewRef& view) { return view->layer()->presentationLayer()->opacity(); }
CGFloat presentedY(const UIViewRef& view) { return view->layer()->presentationLayer()->frame().origin.y; }

class ViewZoomTest : public kelotest::UIKitTest {
protected:
    // The base set-up comes first, as it provides the window. The navigation controller's own
    // start is then run to its end, so the times in the tests count from a quiet screen.
    void SetUp() override {
        UIKitTest::SetUp();
        navigation = kelotest::makePlainNavigation();
        window->setRootViewController(navigation);
        commit();
        runUntilIdle();
    }

    UIViewRef rootView() const { return navigation->view(); }
    UIViewRef box(const CGRect& frame) const {
        auto view = alloc<UIView>();
        view->initWithFrame(frame);
        return view;
    }
    // Counts how often the shared shadow is among the root view's children: 1 while it is up, 0
    // when it is down. It compares pointers, so other subviews do not count.
    int shadowsOnRoot() const {
        int n = 0;
        for (const auto& view : rootView()->subviews()) n += view == ViewZoom::shadow();
        return n;
    }

    std::shared_ptr<KLBaseNavigationController> navigation;
};

TEST_F(ViewZoomTest, PopupFadesInWhileGrowingOverTheShadow) {
    auto popup = box(CGRectMake(10, 100, 200, 150));
    ViewZoom::showPopupView(popup);

    auto shadow = ViewZoom::shadow();
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->superview(), rootView());
    EXPECT_EQ(shadow->frame(), CGRectMake(0, 0, kWidth, kHeight));
    EXPECT_TRUE(shadow->backgroundColor()->isEqual(UIColor::blackColor().get()));
    EXPECT_NEAR(shadow->alpha(), 0.3, 1e-6);
    EXPECT_FALSE(rootView()->isUserInteractionEnabled());

    EXPECT_EQ(popup->superview(), window);
    // The height of the centre is 100 + 150 / 2 = 175, as the caller's frame had it.
    EXPECT_EQ(popup->center(), CGPointMake(kWidth / 2, 175));  // centred across, kept down
    EXPECT_EQ(ViewZoom::currentPopupView(), popup);
    EXPECT_NEAR(presentedAlpha(popup), 0, 1e-6);
    EXPECT_NEAR(presentedScale(popup), 0.8, 1e-6);
    // Half-way through, the values are only held between wide bounds, so the test does not depend
    // on the exact easing curve.
    advance(0.15);
    EXPECT_GT(presentedAlpha(popup), 0.2);
    EXPECT_LT(presentedAlpha(popup), 0.8);
    EXPECT_GT(presentedScale(popup), 0.8);
    EXPECT_LT(presentedScale(popup), 1);
    // 0.15 + 0.16 = 0.31 seconds, just past the 0.3 of the animation.
    advance(0.16);
    EXPECT_NEAR(presentedAlpha(popup), 1, 1e-6);
    EXPECT_NEAR(presentedScale(popup), 1, 1e-6);
    EXPECT_NEAR(popup->alpha(), 1, 1e-6);
    EXPECT_TRUE(CGAffineTransformIsIdentity(popup->transform()));
}

TEST_F(ViewZoomTest, ASecondPopupReplacesTheFirstUnderOneShadow) {
    auto one = box(CGRectMake(0, 50, 100, 100));
    auto two = box(CGRectMake(0, 300, 300, 100));
    ViewZoom::showPopupView(one);
    advance(0.3);
    // Shown without dismissing the first, which therefore has to leave at once and not by fading.
    ViewZoom::showPopupView(two);
    EXPECT_EQ(one->superview(), nullptr);
    EXPECT_EQ(two->superview(), window);
    EXPECT_EQ(shadowsOnRoot(), 1);

    ViewZoom::dismissPopView();
    EXPECT_EQ(ViewZoom::shadow()->superview(), nullptr);  // the shadow goes at once
    // 0.29 seconds is just short of the fade's end, and the 0.02 that follow take it past 0.3.
    advance(0.29);
    EXPECT_EQ(two->superview(), window);  // still fading out
    EXPECT_FALSE(rootView()->isUserInteractionEnabled());
    advance(0.02);
    EXPECT_EQ(two->superview(), nullptr);
    EXPECT_EQ(ViewZoom::currentPopupView(), nullptr);
    EXPECT_TRUE(CGAffineTransformIsIdentity(two->transform()));  // scale reset to 1
    runUntilIdle();
    EXPECT_TRUE(rootView()->isUserInteractionEnabled());  // 0.3 s after the shadow went
}

TEST_F(ViewZoomTest, DismissingWithoutAPopupStillRestoresTouches) {
    int done = 0;
    // Puts the shadow up on its own, so the dismissal finds a shadow to remove but no pop-up to
    // fade.
    ViewZoom::addShadow();
    EXPECT_FALSE(rootView()->isUserInteractionEnabled());
    ViewZoom::dismissPopViewWithCompletion([&] { ++done; });
    EXPECT_EQ(done, 1);  // nothing to fade: at once
    EXPECT_EQ(ViewZoom::shadow()->superview(), nullptr);
    // Touches are still off after 0.2 seconds and back after 0.31: the wait holds even though
    // nothing fades.
    advance(0.2);
    EXPECT_FALSE(rootView()->isUserInteractionEnabled());
    advance(0.11);
    EXPECT_TRUE(rootView()->isUserInteractionEnabled());

    auto popup = box(CGRectMake(0, 0, 50, 50));
    ViewZoom::showPopupView(popup);
    // Dismissed straight after being shown, with the growing still under way: the completion still
    // waits the full 0.3 seconds.
    ViewZoom::dismissPopViewWithCompletion([&] { ++done; });
    advance(0.2);
    EXPECT_EQ(done, 1);
    advance(0.11);
    EXPECT_EQ(done, 2);  // after the fade
    EXPECT_EQ(popup->superview(), nullptr);
}

// The first pop-up's fade ends while the second is recorded, so it may remove its own view but
// must leave the record alone.
TEST_F(ViewZoomTest, APopupShownWhileTheOldOneFadesStays) {
    auto one = box(CGRectMake(0, 0, 50, 50));
    auto two = box(CGRectMake(0, 0, 60, 60));
    ViewZoom::showPopupView(one);
    ViewZoom::dismissPopView();
    // The dismissal has already taken the shadow down, so this call has to put it up again; the
    // delayed block then finds it there.
    ViewZoom::showPopupView(two);
    advance(0.5);
    EXPECT_EQ(ViewZoom::currentPopupView(), two);
    EXPECT_EQ(two->superview(), window);
    EXPECT_EQ(ViewZoom::shadow()->superview(), rootView());
    EXPECT_EQ(shadowsOnRoot(), 1);
    EXPECT_FALSE(rootView()->isUserInteractionEnabled());  // the late re-enabling is skipped
}

// The record alone cannot tell here, since it names the same view before and after; the count of
// showings decides.
TEST_F(ViewZoomTest, TheSamePopupShownAgainWhileItFadesStays) {
    auto popup = box(CGRectMake(0, 0, 50, 50));
    ViewZoom::showPopupView(popup);
    advance(0.3);
    ViewZoom::dismissPopView();
    advance(0.1);
    // Shown again 0.1 seconds into the fade. The old fade would end 0.2 seconds from now, well
    // inside the 0.5 advanced next, so its completion has run before the checks.
    ViewZoom::showPopupView(popup);
    advance(0.5);
    EXPECT_EQ(ViewZoom::currentPopupView(), popup);
    EXPECT_EQ(popup->superview(), window);
    // The second showing starts again from alpha 0, so reaching 1 proves that the interrupted fade
    // had no say in the end.
    EXPECT_NEAR(presentedAlpha(popup), 1, 1e-6);
    EXPECT_EQ(shadowsOnRoot(), 1);

    // And it still closes as usual.
    ViewZoom::dismissPopView();
    advance(0.31);
    EXPECT_EQ(popup->superview(), nullptr);
    EXPECT_EQ(ViewZoom::currentPopupView(), nullptr);
}

TEST_F(ViewZoomTest, ActionSheetSlidesUpFromBelowTheVisibleArea) {
    auto sheet = box(CGRectMake(0, 0, kWidth, 200));
    ViewZoom::showActionSheet(sheet);
    EXPECT_EQ(sheet->superview(), window);
    EXPECT_EQ(shadowsOnRoot(), 1);
    // The frame already has the end value, 667 - 200 = 467, while the layer on screen still stands
    // at 667.
    EXPECT_EQ(sheet->frame().origin.y, kHeight - 200);
    EXPECT_NEAR(presentedY(sheet), kHeight, 1e-6);
    advance(0.3);
    EXPECT_NEAR(presentedY(sheet), kHeight - 200, 1e-6);

    auto other = box(CGRectMake(0, 0, kWidth, 100));
    // The first sheet is replaced without a dismissal, so it has to be gone straight after the
    // call.
    ViewZoom::showActionSheet(other);  // replaces it, same shadow
    EXPECT_EQ(sheet->superview(), nullptr);
    EXPECT_EQ(shadowsOnRoot(), 1);

    ViewZoom::dismissActionSheet();
    EXPECT_EQ(ViewZoom::shadow()->superview(), nullptr);
    advance(0.29);
    EXPECT_EQ(other->superview(), window);
    advance(0.02);
    EXPECT_EQ(other->superview(), nullptr);
    EXPECT_EQ(ViewZoom::currentActionSheet(), nullptr);
    // The view keeps the place where the slide ended, just below the screen, after it has been
    // removed.
    EXPECT_EQ(other->frame().origin.y, kHeight);
}

TEST_F(ViewZoomTest, AvailableHeightLeavesTheOldStatusBarOut) {
    // 7.0 is the boundary: it is not older than 7, so it keeps the full 667, while 6.1 gets 647.
    const std::pair<const char*, CGFloat> cases[] = {{"9.1", kHeight}, {"7.0", kHeight}, {"6.1", kHeight - 20}};
    for (const auto& [version, height] : cases) {
        platform::settings().systemVersion = version;
        // The height is kept in the shared state, so each version needs a fresh one; otherwise the
        // first case's result would answer for all.
        platform::resetAllSingletons();
        EXPECT_EQ(ViewZoom::availableScreenHeight(), height) << version;
        // A change of version after the first reading must not alter the result. It also leaves
        // the setting at 9.1 after each case.
        platform::settings().systemVersion = "9.1";
        EXPECT_EQ(ViewZoom::availableScreenHeight(), height) << "computed once";
    }
}

TEST_F(ViewZoomTest, ModalViewsNeedTheLaminatedContainer) {
    auto modal = alloc<UIViewController>();
    modal->init();
    ViewZoom::showModalView(modal);
    EXPECT_EQ(modal->view()->superview(), nullptr);  // no container: nothing shows
    // The controller is listed although its view is nowhere on screen, so it still has to be
    // dismissed to leave the list.
    ASSERT_EQ(ViewZoom::modalControllers().size(), 1u);
    ViewZoom::dismissModalView(modal);
    EXPECT_TRUE(ViewZoom::modalControllers().empty());
    // Lets the closing animation finish. Its completion removes the view, and would otherwise do
    // so while the same view is shown in the container below.
    advance(0.31);

    auto root = alloc<UIViewController>();
    root->init();
    ViewZoom::setRootControllerToLaminatedLayer(root);
    auto layer = ViewZoom::laminatedLayer();
    auto container = ViewZoom::laminatedContainer();
    ASSERT_TRUE(layer && container);
    EXPECT_EQ(root->view()->superview(), layer);
    EXPECT_EQ(root->view()->frame(), CGRectMake(0, 0, kWidth, kHeight));
    EXPECT_EQ(layer->superview(), container);
    // The container starts at 0 and has the full height, since the system is not older than 7
    // here.
    EXPECT_EQ(container->frame(), CGRectMake(0, 0, kWidth, kHeight));
    EXPECT_EQ(container->superview(), SSwitchEntranceController::sharedInstance()->view());

    ViewZoom::showModalView(modal);
    // The second call takes the view off and adds it again, so it must end up in the container
    // with a single entry in the list.
    ViewZoom::showModalView(modal);  // already listed: not twice
    EXPECT_EQ(ViewZoom::modalControllers().size(), 1u);
    EXPECT_EQ(modal->view()->superview(), container);
    EXPECT_EQ(modal->view()->frame(), CGRectMake(0, 0, kWidth, kHeight));
    EXPECT_NEAR(presentedY(modal->view()), kHeight, 1e-6);
    // Opening takes 0.2 seconds; closing, checked below at 0.29 and 0.31, takes 0.3.
    advance(0.2);
    EXPECT_NEAR(presentedY(modal->view()), 0, 1e-6);

    ViewZoom::dismissModalView(modal);
    // The entry goes at once, while the view stays in the container until it has slid down.
    EXPECT_TRUE(ViewZoom::modalControllers().empty());
    advance(0.29);
    EXPECT_EQ(modal->view()->superview(), container);
    advance(0.02);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_FALSE(ViewZoom::contractionLaminated());
}

}  // namespace
