// Overlays: the veil and the slide in and out on the virtual clock, the links between the two
// controllers, and pushing refused while sliding in.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/CGColor.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/UIDriverTest.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

namespace modal = UIViewController_ModalPresent;

constexpr CGFloat kScreenHeight = 667;

std::shared_ptr<KLBaseController> screen() {
    auto controller = alloc<KLBaseController>();
    controller->init();
    return controller;
}

// A small panel to present.
UIViewControllerRef panel() {
    auto controller = alloc<UIViewController>();
    controller->init();
    controller->view()->setFrame(CGRectMake(0, 0, 300, 200));
    return controller;
}

CGFloat presentedTy(const UIViewRef& view) { return view->layer()->presentationLayer()->affineTransform().ty; }

CGFloat presentedAlphaOfBackground(const UIViewRef& view) {
    // A copy: the presentation layer is a temporary and goes with the full expression.
    const CGColorRef colour = view->layer()->presentationLayer()->backgroundColor();
    return colour ? colour->alpha() : 0;
}

class ModalPresentTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        navigation = kelotest::makePlainNavigation();
        first = std::dynamic_pointer_cast<KLBaseController>(navigation->topViewController());
        window->setRootViewController(navigation);
        ui.settle();
    }

    // The veils in the window: its subviews above the root controller's view.
    std::vector<UIViewRef> veils() const {
        std::vector<UIViewRef> out;
        for (const auto& view : window->subviews()) {
            if (view != navigation->view()) out.push_back(view);
        }
        return out;
    }

    std::shared_ptr<KLBaseController> first;
    std::shared_ptr<KLBaseNavigationController> navigation;
};

TEST_F(ModalPresentTest, SlidesUpOverAVeilThatDarkens) {
    auto presented = panel();
    modal::presentModalController(first, presented);
    EXPECT_EQ(modal::modalPresentedController(first), presented);
    EXPECT_EQ(modal::modalPresentingController(presented), first);
    EXPECT_EQ(presented->parentViewController(), nullptr);  // no child of the presenter

    auto view = presented->view();
    auto veil = view->superview();
    ASSERT_TRUE(veil);
    EXPECT_EQ(veil->superview(), window);
    EXPECT_EQ(veil->frame(), CGRectMake(0, 0, 375, kScreenHeight));
    EXPECT_EQ(view->center(), CGPointMake(187.5, kScreenHeight / 2));
    auto layer = view->layer();
    EXPECT_TRUE(layer->shadowColor()->isEqual(UIColor::darkGrayColor()->CGColor().get()));
    EXPECT_FLOAT_EQ(layer->shadowOpacity(), 0.6f);
    EXPECT_EQ(layer->shadowRadius(), 1);
    EXPECT_EQ(layer->shadowOffset(), CGSizeMake(0, 0));

    // The end state at once in the model; on screen the view starts 20 points short of a
    // screen's height down, over a clear veil.
    EXPECT_TRUE(veil->backgroundColor()->isEqual(UIColor::colorWithWhite(0.1, 0.4).get()));
    EXPECT_TRUE(CGAffineTransformIsIdentity(view->transform()));
    EXPECT_NEAR(presentedTy(view), kScreenHeight - 20, 1e-6);
    EXPECT_NEAR(presentedAlphaOfBackground(veil), 0, 1e-6);

    advance(0.125);
    EXPECT_GT(presentedTy(view), 0);
    EXPECT_LT(presentedTy(view), kScreenHeight - 20);
    EXPECT_GT(presentedAlphaOfBackground(veil), 0);
    EXPECT_LT(presentedAlphaOfBackground(veil), 0.4);
    advance(0.13);
    EXPECT_NEAR(presentedTy(view), 0, 1e-6);
    EXPECT_NEAR(presentedAlphaOfBackground(veil), 0.4, 1e-6);
}

TEST_F(ModalPresentTest, PushIsRefusedOnlyWhileTheOverlaySlidesIn) {
    modal::presentModalController(first, panel());
    EXPECT_TRUE(navigation->isPushDisabled());
    navigation->pushViewController(screen(), false);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    advance(0.2);
    EXPECT_TRUE(navigation->isPushDisabled());
    advance(0.06);
    EXPECT_FALSE(navigation->isPushDisabled());
    navigation->pushViewController(screen(), false);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);

    // Without animation pushing is back at once.
    auto top = std::dynamic_pointer_cast<KLBaseController>(navigation->topViewController());
    auto still = panel();
    modal::presentModalController(top, still, false);
    EXPECT_FALSE(navigation->isPushDisabled());
    EXPECT_NEAR(presentedTy(still->view()), 0, 1e-6);  // in place over a dark veil at once
    EXPECT_NEAR(presentedAlphaOfBackground(still->view()->superview()), 0.4, 1e-6);

    // Closing while it slides in still lets pushes through afterwards.
    modal::dismissModalController(top, false);
    modal::presentModalController(top, panel());
    modal::dismissModalController(top);
    ui.settle();
    EXPECT_FALSE(navigation->isPushDisabled());
}

// The end of an earlier slide does not let pushes through while a later overlay still slides in.
TEST_F(ModalPresentTest, PushStaysOffWhileTheLastOverlaySlidesIn) {
    struct Case {
        const char* name;
        bool closeFirst;        // the first overlay is closed at once before the second comes
        bool sameController;    // the second is the first shown again
    };
    const Case cases[] = {
        {"replaced", false, false},
        {"closed, then another", true, false},
        {"shown again", false, true},
        {"closed, then shown again", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto one = panel();
        modal::presentModalController(first, one);
        advance(0.1);
        if (c.closeFirst) modal::dismissModalController(first, false);
        modal::presentModalController(first, c.sameController ? one : panel());
        advance(0.2);  // past the end of the first slide, within the second
        EXPECT_TRUE(navigation->isPushDisabled());
        advance(0.06);
        EXPECT_FALSE(navigation->isPushDisabled());
        modal::dismissModalController(first, false);
        ui.settle();
    }
}

TEST_F(ModalPresentTest, ClosingKeepsTheVeilDarkUntilTheViewHasLeft) {
    auto presented = panel();
    std::weak_ptr<UIViewController> watch = presented;
    modal::presentModalController(first, presented);
    ui.settle();
    auto view = presented->view();
    auto veil = view->superview();

    // The presented controller closes its own overlay: the request goes to its presenter.
    modal::dismissModalController(presented);
    EXPECT_EQ(modal::modalPresentedController(first), nullptr);
    EXPECT_EQ(modal::modalPresentingController(presented), nullptr);
    EXPECT_NEAR(view->transform().ty, kScreenHeight, 1e-6);
    advance(0.24);
    EXPECT_EQ(veil->superview(), window);
    EXPECT_NEAR(presentedAlphaOfBackground(veil), 0.4, 1e-6);
    EXPECT_GT(presentedTy(view), kScreenHeight / 2);
    advance(0.02);
    EXPECT_EQ(veil->superview(), nullptr);
    EXPECT_TRUE(veils().empty());

    // Nothing else holds the controller once it is gone.
    presented.reset();
    view.reset();
    veil.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(ModalPresentTest, OneOverlayPerPresenterAndNothingForBadRequests) {
    modal::dismissModalController(first);  // nothing up: nothing happens
    modal::presentModalController(first, nullptr);
    modal::presentModalController(first, first);
    modal::presentModalController(nullptr, panel());
    EXPECT_TRUE(veils().empty());
    EXPECT_FALSE(navigation->isPushDisabled());

    auto one = panel();
    auto two = panel();
    modal::presentModalController(first, one);
    modal::presentModalController(first, two);  // the first closes at once
    EXPECT_EQ(veils().size(), 1u);
    EXPECT_EQ(one->view()->window(), nullptr);
    EXPECT_EQ(modal::modalPresentingController(one), nullptr);
    EXPECT_EQ(modal::modalPresentedController(first), two);

    // A controller shown by another presenter leaves it first.
    auto other = screen();
    modal::presentModalController(other, two, false);
    EXPECT_EQ(modal::modalPresentedController(first), nullptr);
    EXPECT_EQ(modal::modalPresentingController(two), other);
    ui.settle();
    EXPECT_EQ(veils().size(), 1u);
    EXPECT_EQ(two->view()->window(), window);

    modal::dismissModalController(other, false);
    EXPECT_TRUE(veils().empty());

}

TEST_F(ModalPresentTest, TheVeilSwallowsTouchesOutsideThePresentedView) {
    int taps = 0;
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(0, 100, 375, 60));
    button->setTitle("下面的按钮", UIControlStateNormal);
    button->addAction([&](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++taps; }, UIControlEventTouchUpInside);
    first->contentView()->addSubview(button);
    ui.settle();
    tap("下面的按钮");
    EXPECT_EQ(taps, 1);

    const CGRect onScreen = button->convertRectToView(button->bounds(), window);
    modal::presentModalController(first, panel());
    ui.settle();
    ui.tap(CGPointMake(CGRectGetMidX(onScreen), CGRectGetMidY(onScreen)));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(veils().size(), 1u);  // and the overlay stays
}

TEST_F(ModalPresentTest, APresenterGoneWithItsOverlayStillUpFreesBothControllers) {
    std::weak_ptr<UIViewController> presenterWatch;
    std::weak_ptr<UIViewController> presentedWatch;
    {
        auto presenter = screen();
        auto presented = panel();
        presenterWatch = presenter;
        presentedWatch = presented;
        modal::presentModalController(presenter, presented, false);
        EXPECT_EQ(modal::modalPresentingController(presented), presenter);
        // The window lets go of the veil, as when the screen is replaced, without a dismissal.
        for (const auto& veil : veils()) veil->removeFromSuperview();
    }
    ui.settle();
    EXPECT_TRUE(presenterWatch.expired());
    EXPECT_TRUE(presentedWatch.expired());
}

}  // namespace
