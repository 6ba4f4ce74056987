// View controllers: lazy view loading, appearance callbacks for window roots, children and
// presentations (order, counts and timing on the clock), completion before later work, release
// after dismissal, and the layout guides.

#include "platform/uikit/controllers/UIViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/ProcessMemory.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/graphics/BlurCache.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/view/UIScreen.h"
#include "tests/support/RecordingViewController.h"
#include "tests/support/UIKitTest.h"

namespace {

using kelotest::CallbackLog;
using kelotest::RecordingViewController;
using Strings = std::vector<std::string>;

// Each controller from make() writes to this one log, so texts() shows a single order across
// controllers. Clearing it after set-up leaves only the entries of the step under test.
class ControllerTest : public kelotest::UIKitTest {
protected:
    std::shared_ptr<RecordingViewController> make(const std::string& name) { return RecordingViewController::make(name, log); }
    // A root controller on screen, its log cleared.
    std::shared_ptr<RecordingViewController> root(const std::string& name = "A") {
        auto c = make(name);
        // Setting the root loads the view and runs both appearance callbacks before it returns, so
        // the log has to be cleared after this line, not before.
        window->setRootViewController(c);
        log->clear();
        return c;
    }
    std::shared_ptr<CallbackLog> log = std::make_shared<CallbackLog>();
};

TEST_F(ControllerTest, ViewLoadsOnFirstUseOnly) {
    auto a = make("A");
    EXPECT_FALSE(a->isViewLoaded());
    auto view = a->view();
    EXPECT_TRUE(a->isViewLoaded());
    EXPECT_EQ(a->view(), view);
    // Checked after two calls of view(), so a second load would show as a second entry.
    EXPECT_EQ(log->texts(), Strings{"A.viewDidLoad"});
    EXPECT_EQ(view->frame(), UIScreen::mainScreen()->bounds());
    EXPECT_EQ(view->nextResponder(), a);
}

class CustomView : public UIViewController {
public:
    int loads = 0;
    // The tag tells this view from the default one, and the counter shows how often the loader
    // ran.
    void loadView() override {
        ++loads;
        auto v = alloc<UIView>();
        v->initWithFrame(CGRectMake(0, 0, 10, 10));
        v->setTag(42);
        // The view has to be stored before view() is asked for below. Until then the controller
        // has none, and asking is what starts a load.
        setView(v);
        // Asking for the view while it loads does not load it again.
        EXPECT_EQ(view(), v);
    }
};

TEST_F(ControllerTest, LoadViewOverridesGiveTheView) {
    auto c = alloc<CustomView>();
    c->init();
    EXPECT_EQ(c->view()->tag(), 42);
    // Covers both requests, the outer view() and the one made inside loadView.
    EXPECT_EQ(c->loads, 1);
}

TEST_F(ControllerTest, WindowRootAppearsWithItsViewAndDisappearsWhenReplaced) {
    auto a = make("A");
    auto b = make("B");
    // Neither the clock nor a layout pass moves in this test, so the callbacks have to run inside
    // setRootViewController itself.
    window->setRootViewController(a);
    EXPECT_EQ(log->texts(), (Strings{"A.viewDidLoad", "A.viewWillAppear", "A.viewDidAppear"}));
    log->clear();
    window->setRootViewController(b);
    // The old root finishes disappearing before the new one even loads its view.
    EXPECT_EQ(log->texts(), (Strings{"A.viewWillDisappear", "A.viewDidDisappear", "B.viewDidLoad", "B.viewWillAppear",
                                     "B.viewDidAppear"}));
    EXPECT_EQ(a->appearState(), UIViewController::AppearState::Disappeared);
}

TEST_F(ControllerTest, ChildrenAddedAndRemovedByHand) {
    auto parent = root("P");
    auto child = make("C");
    // Loading the view early keeps C.viewDidLoad out of the list below.
    child->view();
    log->clear();

    // Adding the child sends willMove(P) by itself, and adding its view to a parent on screen
    // sends the two appearance callbacks. The closing didMove(P) is the caller's job.
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    child->didMoveToParentViewController(parent);
    EXPECT_EQ(log->texts(), (Strings{"C.willMove(P)", "C.viewWillAppear", "C.viewDidAppear", "C.didMove(P)"}));
    EXPECT_EQ(child->parentViewController(), parent);
    EXPECT_EQ(parent->childViewControllers(), std::vector<UIViewControllerRef>{child});

    log->clear();
    // Removal mirrors this: here the caller announces willMove(nil), taking the view out sends the
    // disappearance, and removeFromParentViewController sends didMove(nil) by itself.
    child->willMoveToParentViewController(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParentViewController();
    EXPECT_EQ(log->texts(), (Strings{"C.willMove(nil)", "C.viewWillDisappear", "C.viewDidDisappear", "C.didMove(nil)"}));
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_TRUE(parent->childViewControllers().empty());
}

TEST_F(ControllerTest, ParentsForwardTheirCallbacksToTheChildrenInTheirView) {
    auto parent = make("P");
    auto child = make("C");
    // The family is put together while the parent is off screen, so the appearance calls checked
    // below come from the parent's own appearance.
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    child->didMoveToParentViewController(parent);
    log->clear();
    window->setRootViewController(parent);
    // The calls go phase by phase: parent and child both get "will" before either gets "did".
    EXPECT_EQ(log->texts(), (Strings{"P.viewWillAppear", "C.viewWillAppear", "P.viewDidAppear", "C.viewDidAppear"}));
    log->clear();
    // Only the view is taken out here; the window's root controller is not changed. Leaving the
    // window is enough to start the disappearance.
    parent->view()->removeFromSuperview();
    EXPECT_EQ(log->texts(),
              (Strings{"P.viewWillDisappear", "C.viewWillDisappear", "P.viewDidDisappear", "C.viewDidDisappear"}));
}

// Returning false stops the parent from passing appearance on, so whoever manages the child must
// wrap the change in beginAppearanceTransition and endAppearanceTransition.
class ManualContainer : public kelotest::RecordingViewController {
public:
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
};

TEST_F(ControllerTest, AParentThatDoesNotForwardMakesTheCallsItself) {
    auto parent = alloc<ManualContainer>();
    parent->init();
    // Built without make(), so the title, which prefixes the log entries, and the shared log are
    // set by hand.
    parent->setTitle("P");
    parent->log = log;
    window->setRootViewController(parent);
    auto child = make("C");
    parent->addChildViewController(child);
    log->clear();
    parent->view()->addSubview(child->view());
    // The child's view is now in a window, yet only its load is logged.
    EXPECT_EQ(log->texts(), Strings{"C.viewDidLoad"});
    // The first begin sends viewWillAppear, and a second one in the same direction is ignored. The
    // end call takes no arguments, so the "(animated)" on viewDidAppear comes from what begin was
    // told.
    child->beginAppearanceTransition(true, true);
    child->beginAppearanceTransition(true, true);  // never twice
    child->endAppearanceTransition();
    EXPECT_EQ(log->texts(), (Strings{"C.viewDidLoad", "C.viewWillAppear(animated)", "C.viewDidAppear(animated)"}));
}

struct PresentCase {
    const char* name;
    bool animated;
};

class PresentationTest : public ControllerTest, public ::testing::WithParamInterface<PresentCase> {};

TEST_P(PresentationTest, PresentAndDismissCallBackInOrderAndOnTime) {
    const bool animated = GetParam().animated;
    // Without animation this is 0, so the later advance(duration) adds no time and the dismissal
    // has to be finished without it.
    const double duration = animated ? 0.35 : 0;
    auto a = root("A");
    auto b = make("B");
    bool presented = false;
    // The completion writes to the same log as the callbacks, so its place after both "did"
    // entries is checked too.
    a->presentViewController(b, animated, [&] {
        presented = true;
        log->add("present completion");
    });
    // B's view loads first. Then the presenter hears that it will disappear before the presented
    // controller hears that it will appear.
    const Strings will{"B.viewDidLoad", animated ? "A.viewWillDisappear(animated)" : "A.viewWillDisappear",
                       animated ? "B.viewWillAppear(animated)" : "B.viewWillAppear"};
    const Strings did{animated ? "A.viewDidDisappear(animated)" : "A.viewDidDisappear",
                      animated ? "B.viewDidAppear(animated)" : "B.viewDidAppear", "present completion"};
    Strings all = will;
    if (animated) {
        EXPECT_EQ(log->texts(), will);
        // Stops at 0.34 s, just short of the end; the next 0.01 s reaches 0.35 s, where the "did"
        // callbacks and the completion are due.
        advance(duration - 0.01);
        EXPECT_FALSE(presented);
        advance(0.01);
    }
    all.insert(all.end(), did.begin(), did.end());
    EXPECT_EQ(log->texts(), all);
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_EQ(b->presentingViewController(), a);
    EXPECT_EQ(a->view()->window(), nullptr);  // a full-screen presentation takes the presenter's view away
    EXPECT_EQ(b->view()->window(), window);

    log->clear();
    b->dismissViewControllerAnimated(animated, [&] { log->add("dismiss completion"); });
    advance(duration);
    // Within each phase the controller that leaves comes first, as in presenting, but now that is
    // B. The completion follows both "did" callbacks.
    EXPECT_EQ(log->texts(), (Strings{animated ? "B.viewWillDisappear(animated)" : "B.viewWillDisappear",
                                     animated ? "A.viewWillAppear(animated)" : "A.viewWillAppear",
                                     animated ? "B.viewDidDisappear(animated)" : "B.viewDidDisappear",
                                     animated ? "A.viewDidAppear(animated)" : "A.viewDidAppear", "dismiss completion"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(b->presentingViewController(), nullptr);
    EXPECT_EQ(a->view()->window(), window);
    EXPECT_EQ(b->view()->superview(), nullptr);
}

// GoogleTest does not take spaces in test names, so the suffixes are built from the flag as
// Animated and AtOnce.
INSTANTIATE_TEST_SUITE_P(Animation, PresentationTest,
                         ::testing::Values(PresentCase{"animated", true}, PresentCase{"at once", false}),
                         [](const auto& info) { return std::string(info.param.animated ? "Animated" : "AtOnce"); });

TEST_F(ControllerTest, DismissalCompletionComesBeforeWorkTheCallerSchedulesAfterwards) {
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        // Each round starts afresh: a new root replaces the one of the round before, and root()
        // clears the log.
        auto a = root("A");
        auto b = make("B");
        a->presentViewController(b, false);
        log->clear();
        // Called on the presenter, not on B: a controller that presents something dismisses what
        // it presents.
        a->dismissViewControllerAnimated(animated, [&] { log->add("completion"); });
        dispatch_async(dispatch_get_main_queue(), [&] { log->add("queued"); });
        // Due at 0.35 s, the same moment as the end of the animated dismissal. The order of two
        // things due together is what counts here: the dismissal began first, so its completion
        // has to run first.
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, platform::secondsToNanos(0.35)), dispatch_get_main_queue(),
                       [&] { log->add("scheduled"); });
        advance(1);
        const Strings texts = log->texts();
        // A missing entry gets the position texts.size(), so a completion that never ran fails the
        // comparison instead of passing unseen.
        auto pos = [&](const std::string& s) { return std::find(texts.begin(), texts.end(), s) - texts.begin(); };
        EXPECT_LT(pos("completion"), pos("scheduled"));
        // With animation the queued block may run long before the 0.35 s are over, so its order is
        // checked only for the dismissal at once.
        if (!animated) {
            EXPECT_LT(pos("completion"), pos("queued"));
        }
    }
}

TEST_F(ControllerTest, ADismissedControllerIsLetGoAfterItsDidDisappear) {
    auto a = root("A");
    std::weak_ptr<UIViewController> weak;
    {
        // The inner scope drops the test's own pointer to B, so afterwards only the presentation
        // can keep B alive.
        auto b = make("B");
        weak = b;
        a->presentViewController(b, true);
        // Lets the presentation finish, so that the dismissal starts from a settled state and its
        // own 0.35 s count from here.
        advance(0.35);
        a->dismissViewControllerAnimated(true);
    }
    // At 0.34 s the dismissal is still running and B must live; at 0.35 s its last callback has
    // run and nothing may hold it any longer.
    advance(0.34);
    EXPECT_FALSE(weak.expired());
    advance(0.01);
    EXPECT_TRUE(weak.expired());
}

TEST_F(ControllerTest, PresentedNavigationControllerForwardsToItsTopScreen) {
    auto a = root("A");
    auto c = make("C");
    auto nav = alloc<UINavigationController>();
    nav->initWithRootViewController(c);
    nav->setTitle("N");
    log->clear();
    a->presentViewController(nav, true);
    // The navigation controller is not a recording one, so it leaves no entries. The child's
    // appear calls show that it passed its own on to its top screen.
    EXPECT_EQ(log->texts(), (Strings{"C.viewDidLoad", "A.viewWillDisappear(animated)", "C.viewWillAppear(animated)"}));
    advance(0.35);
    // Leaves out the "will" entries logged when the presentation began, so only those from its end
    // are compared.
    EXPECT_EQ(log->textsSince(0.35), (Strings{"A.viewDidDisappear(animated)", "C.viewDidAppear(animated)"}));
    // The screen inside dismisses the whole presentation.
    log->clear();
    // C presents nothing itself, so the request climbs to the navigation controller that holds it
    // and ends the presentation made by A.
    c->dismissViewControllerAnimated(false);
    EXPECT_EQ(log->texts(), (Strings{"C.viewWillDisappear", "A.viewWillAppear", "C.viewDidDisappear", "A.viewDidAppear"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
}

TEST_F(ControllerTest, PresentingTwiceIsRefusedButAPresentationDuringATransitionWaits) {
    auto a = root("A");
    auto b = make("B");
    auto c = make("C");
    a->presentViewController(b, false);
    // Refused outright and not queued: B stays, and C's view is not even loaded.
    a->presentViewController(c, false);  // A already presents B
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_FALSE(c->isViewLoaded());

    a->dismissViewControllerAnimated(true);
    // Unlike the refusal above, this request is kept. A still reports B until the dismissal ends
    // at 0.35 s, and C then goes up within the same advance.
    a->presentViewController(c, false);  // waits for the dismissal
    EXPECT_EQ(a->presentedViewController(), b);
    advance(0.35);
    EXPECT_EQ(a->presentedViewController(), c);
    // B presents D on top: dismissing from A takes both away.
    auto d = make("D");
    // C is what A presents by now, so the chain runs from A over C to D.
    c->presentViewController(d, false);
    EXPECT_EQ(c->presentedViewController(), d);
    log->clear();
    a->dismissViewControllerAnimated(false);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(d->view()->superview(), nullptr);
    EXPECT_EQ(c->view()->superview(), nullptr);
    // C has no entries, since D already covered it. Only the controller on top and the one
    // revealed are called, although both views are removed.
    EXPECT_EQ(log->texts(), (Strings{"D.viewWillDisappear", "A.viewWillAppear", "D.viewDidDisappear", "A.viewDidAppear"}));
}

TEST_F(ControllerTest, APresentationFromAControllerBeingDismissedWaitsForTheDismissal) {
    auto a = root("A");
    auto b = make("B");
    auto c = make("C");
    a->presentViewController(b, false);
    a->dismissViewControllerAnimated(true);
    // B is still on screen while it slides away; what it presents must not outlive it there.
    b->presentViewController(c, false);
    // The request is not carried out while B is on its way out, so B reports nothing presented.
    EXPECT_EQ(b->presentedViewController(), nullptr);
    advance(0.35);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(b->presentedViewController(), nullptr);
    // Once B is gone the request must leave no link behind, and C must not be in the window.
    EXPECT_EQ(c->presentingViewController(), nullptr);
    // The first half spares C a load: view() would create the view merely to find out that it has
    // no window.
    EXPECT_TRUE(!c->isViewLoaded() || c->view()->window() == nullptr);
    EXPECT_EQ(a->view()->window(), window);
}

TEST_F(ControllerTest, OverFullScreenKeepsThePresenterOnScreenWithoutCallbacks) {
    auto a = root("A");
    auto b = make("B");
    // The style is read when presenting, so it is set before the call.
    b->setModalPresentationStyle(UIModalPresentationOverFullScreen);
    a->presentViewController(b, false);
    // A has no entries here or on dismissal, because its view never leaves the window.
    EXPECT_EQ(log->texts(), (Strings{"B.viewDidLoad", "B.viewWillAppear", "B.viewDidAppear"}));
    EXPECT_EQ(a->view()->window(), window);
    log->clear();
    b->dismissViewControllerAnimated(false);
    EXPECT_EQ(log->texts(), (Strings{"B.viewWillDisappear", "B.viewDidDisappear"}));
}

TEST_F(ControllerTest, PresentingFromAControllerOutsideAWindowDoesNothing) {
    auto a = make("A");
    auto b = make("B");
    bool done = false;
    a->presentViewController(b, false, [&] { done = true; });
    // The completion is dropped together with the presentation and does not run as if it had
    // succeeded.
    EXPECT_FALSE(done);
    EXPECT_EQ(a->presentedViewController(), nullptr);
}

TEST_F(ControllerTest, AppearanceLogNamesControllersByTitle) {
    // The log belongs to the class, not to one controller, and is switched on before the root is
    // set so that it catches the first callbacks. A plain UIViewController is enough here.
    UIViewController::setAppearanceLogEnabled(true);
    auto a = alloc<UIViewController>();
    a->init();
    a->setTitle("首页");
    window->setRootViewController(a);
    EXPECT_EQ(UIViewController::appearanceLog(), (Strings{"首页.viewWillAppear", "首页.viewDidAppear"}));
    UIViewController::clearAppearanceLog();
    EXPECT_TRUE(UIViewController::appearanceLog().empty());
}

TEST_F(ControllerTest, LayoutGuidesMeasureTheBarsOverTheView) {
    auto a = make("A");
    window->setRootViewController(a);
    // Without a navigation bar only the status bar's 20 points cover the top, and nothing covers
    // the bottom.
    EXPECT_EQ(a->topLayoutGuide()->length(), 20);
    EXPECT_EQ(a->bottomLayoutGuide()->length(), 0);
    auto nav = alloc<UINavigationController>();
    auto b = make("B");
    nav->initWithRootViewController(b);
    window->setRootViewController(nav);
    commit();
    EXPECT_EQ(b->view()->frame().origin.y, 0);
    // The view starts at 0 and runs under both bars, so the guide measures 20 for the status bar
    // plus 44 for the navigation bar.
    EXPECT_EQ(b->topLayoutGuide()->length(), 64);
    b->setEdgesForExtendedLayout(UIRectEdgeNone);
    commit();
    // With no extended edges the view starts below the bars at 64 and keeps 667 - 64 = 603 points.
    // Nothing covers it any more, so its guide drops to 0.
    EXPECT_EQ(b->view()->frame(), CGRectMake(0, 64, 375, 603));
    EXPECT_EQ(b->topLayoutGuide()->length(), 0);
    // The in-call status bar moves the window's root view down by its extra 20 points and
    // shortens it; the bar stays 20 points down in it, 40 on the screen.
    platform::settings().statusBarHeight = 40;
    // After writing the new height the test marks the window and the navigation view itself, so
    // that the commit lays both out again.
    window->setNeedsLayout();
    nav->view()->setNeedsLayout();
    commit();
    // 667 - 20 = 647 for the root view; the screen inside it then gets 647 - 64 = 583.
    EXPECT_EQ(nav->view()->frame(), CGRectMake(0, 20, 375, 647));
    EXPECT_EQ(nav->navigationBar()->frame().origin.y, 20);
    // A null target asks for window coordinates: 20 for the bar inside the root view plus 20 for
    // the root view itself.
    EXPECT_EQ(nav->navigationBar()->convertRectToView(nav->navigationBar()->bounds(), static_cast<const UIView*>(nullptr)).origin.y, 40);
    EXPECT_EQ(b->view()->frame(), CGRectMake(0, 64, 375, 583));
    // A root controller set while the bar is up gets the shortened frame at once.
    auto c = make("C");
    window->setRootViewController(c);
    // No commit comes before this check, so the frame has to be right as soon as the root is set.
    EXPECT_EQ(c->view()->frame(), CGRectMake(0, 20, 375, 647));
    platform::settings().statusBarHeight = 20;
    window->setNeedsLayout();
    commit();
    EXPECT_EQ(c->view()->frame(), CGRectMake(0, 0, 375, 667));
}

class ConstrainedScreen : public kelotest::RecordingViewController {
public:
    UIViewRef banner;
    void viewDidLoad() override {
        banner = alloc<UIView>();
        banner->initWithFrame(CGRectZero);
        // Otherwise the zero frame would be turned into constraints of its own, which would
        // conflict with the ones below.
        banner->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The banner must be in the tree before the constraints are activated, since both sides of
        // a constraint need a common ancestor.
        view()->addSubview(banner);
        // Every constraint here has the form a = b * 1 + k.
        auto c = [&](const id& a, NSLayoutAttribute aa, const id& b, NSLayoutAttribute ba, CGFloat k) {
            return NSLayoutConstraint::constraintWithItem(a, aa, NSLayoutRelationEqual, b, ba, 1, k);
        };
        // The banner keeps 10 points from each guide. The bottom constant is negative because y
        // grows downwards.
        NSLayoutConstraint::activateConstraints({
            c(banner, NSLayoutAttributeTop, topLayoutGuide(), NSLayoutAttributeBottom, 10),
            c(banner, NSLayoutAttributeBottom, bottomLayoutGuide(), NSLayoutAttributeTop, -10),
            c(banner, NSLayoutAttributeLeft, view(), NSLayoutAttributeLeft, 0),
            c(banner, NSLayoutAttributeWidth, view(), NSLayoutAttributeWidth, 0),
        });
        // Asks for a constraint pass, which is when updateViewConstraints runs; the test counts
        // exactly one.
        view()->setNeedsUpdateConstraints();
    }
    void updateViewConstraints() override {
        record("updateViewConstraints");
        // The base version has to be called, as UIKit asks of overrides of this method.
        UIViewController::updateViewConstraints();
    }
};

TEST_F(ControllerTest, ConstraintsToTheGuidesFollowTheBars) {
    auto screen = alloc<ConstrainedScreen>();
    screen->init();
    screen->setTitle("S");
    screen->log = log;
    auto nav = alloc<UINavigationController>();
    nav->initWithRootViewController(screen);
    window->setRootViewController(nav);
    commit();
    // The top is 64 for both bars plus 10. The height loses those 74 and the 10 left free above
    // the bottom guide, which gives 583.
    EXPECT_EQ(screen->banner->frame(), CGRectMake(0, 74, 375, 667 - 74 - 10));
    const Strings texts = log->texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "S.updateViewConstraints"), 1);
    // The bar goes: the guide shrinks to the status bar and the banner follows.
    nav->setNavigationBarHidden(true);
    commit();
    EXPECT_EQ(screen->topLayoutGuide()->length(), 20);
    // 20 for the status bar plus the gap of 10: the constraint follows the guide without being
    // made again.
    EXPECT_EQ(screen->banner->frame().origin.y, 30);
}

TEST_F(ControllerTest, TitleReachesTheItems) {
    auto a = make("A");
    // Fetched before the title changes, so the title must reach an item that already exists. The
    // tab bar item is first asked for afterwards and must show it as well.
    auto item = a->navigationItem();
    a->setTitle("订单");
    EXPECT_EQ(item->title(), "订单");
    EXPECT_EQ(a->tabBarItem()->title(), "订单");
}

TEST_F(ControllerTest, MemoryWarningsReachEveryLiveController) {
    auto a = make("A");
    auto b = make("B");
    UIApplication::sharedApplication()->receiveMemoryWarning();
    // Neither controller is on screen or has a loaded view, and both still hear the warning, in
    // the order they were made. No view is loaded for it.
    EXPECT_EQ(log->texts(), (Strings{"A.didReceiveMemoryWarning", "B.didReceiveMemoryWarning"}));
}

// The heap keeps freed pages for reuse; a memory warning hands them back with the caches. Blocks
// freed between live ones of their size stay in the heap (no trim at its top would reach them),
// wherever earlier tests left room.
TEST_F(ControllerTest, AMemoryWarningHandsFreedHeapPagesBack) {
    if (!platform::systemHeapServes())
        GTEST_SKIP() << "another allocator (a sanitizer's) serves: it keeps freed blocks by its own rules";
    // Resident anonymous memory of this process in KiB. The number starts after the 8 characters
    // of "RssAnon:", and stol skips the blanks before it and stops at the unit. Without such a
    // line the result is -1, which the ASSERT_GT on before catches.
    const auto anonKiB = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("RssAnon:", 0) == 0) return std::stol(line.substr(8));
        return -1L;
    };
    // Each block is 1020 KiB, so 48 of them make 48960 KiB. The check asks for more than 32768 KiB
    // back, about two thirds, which leaves room for pages the heap keeps.
    constexpr std::size_t kBlocks = 48, kBlock = 1024 * 1024 - 4096;
    std::vector<char*> blocks, pins;
    for (std::size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
        // Pins alternate with the blocks and stay allocated until both readings are taken, so the
        // freed blocks cannot join into one large run.
        pins.push_back(static_cast<char*>(std::malloc(kBlock)));
        // Writing makes the pages resident; memory that is only allocated would hardly count in
        // the reading.
        std::memset(blocks.back(), 1, kBlock);
    }
    for (char* block : blocks) std::free(block);
    const long before = anonKiB();
    UIApplication::sharedApplication()->receiveMemoryWarning();
    const long after = anonKiB();
    // Freed before the assertion, which leaves the test when it fails and would leak them.
    for (char* pin : pins) std::free(pin);
    ASSERT_GT(before, 0);
    EXPECT_GT(before - after, 32L * 1024) << before << " KiB before the warning, " << after << " after";
}

// What drawing keeps between frames is a cache like the decoded pictures: a warning lets it go,
// and the next frame makes it again.
TEST_F(ControllerTest, AMemoryWarningLetsWhatDrawingKeepsGo) {
    auto picture = platform::makeImageContext(CGSizeMake(40, 30), false, 2);
    CGContextSetRGBFillColor(picture, 0.8, 0.3, 0.1, 1);
    CGContextFillEllipseInRect(picture, CGRectMake(2, 2, 36, 26));
    const CGImageRef image = platform::contextImage(picture);
    auto drawScaled = [&] {
        auto c = platform::makeImageContext(CGSizeMake(60, 40), false, 2);
        // The target of 27 by 19 differs from the picture's 40 by 30, so the image has to be
        // scaled, which is the work the cache saves.
        CGContextDrawImage(c, CGRectMake(3.5, 2.25, 27, 19), image);
    };
    std::vector<std::uint8_t> shape(32 * 32, 0);
    // Fills rows 8 to 23 and columns 8 to 23 with 200, a 16 by 16 square with a clear border of 8
    // on each side for the blur to spread into.
    for (int i = 8; i < 24; ++i) std::fill_n(shape.begin() + i * 32 + 8, 16, std::uint8_t{200});
    auto blur = [&] {
        // The blur writes into the buffer it is given, so each call starts from a fresh copy of
        // the same shape.
        auto pixels = shape;
        ASSERT_TRUE(platform::cachedGaussianBlur(pixels.data(), 32, 32, 32, platform::BlurFormat::A8, 3,
                                                 platform::BlurEdges::Transparent));
    };
    const NSAttributedString text("可洛拼车 kept between frames", {{NSFontAttributeName, UIFont::systemFontOfSize(15)}});
    auto layOut = [&] { platform::textLayout(text, platform::TextLayoutOptions{}); };

    drawScaled();
    drawScaled();  // kept from its second drawing on
    blur();
    layOut();
    ASSERT_GT(platform::scaledImageCacheStats().bytes, 0u);
    ASSERT_GT(platform::blurCacheStats().bytes, 0u);
    // Text layouts are followed by their misses: a repeat that finds its layout leaves the count
    // alone, and the first one after the warning raises it by exactly one.
    const auto misses = platform::textLayoutCacheStats().misses;
    layOut();
    ASSERT_EQ(platform::textLayoutCacheStats().misses, misses);  // found, not laid out again

    UIApplication::sharedApplication()->receiveMemoryWarning();
    EXPECT_EQ(platform::scaledImageCacheStats().entries, 0u);
    EXPECT_EQ(platform::scaledImageCacheStats().bytes, 0u);
    EXPECT_EQ(platform::blurCacheStats().entries, 0u);
    EXPECT_EQ(platform::blurCacheStats().bytes, 0u);
    layOut();
    EXPECT_EQ(platform::textLayoutCacheStats().misses, misses + 1);
    // Drawn again, kept again.
    drawScaled();
    drawScaled();
    EXPECT_GT(platform::scaledImageCacheStats().bytes, 0u);
}

// A screen that takes the first-responder role hears the shakes; a text field on it ends
// editing through its view.
class ShakeScreen : public UIViewController {
public:
    std::vector<std::string> motions;
    // A responder refuses the role by default, so without this becomeFirstResponder would fail and
    // the shake would not arrive here.
    bool canBecomeFirstResponder() const override { return true; }
    void motionBegan(UIEventSubtype, const UIEventRef&) override { motions.push_back("began"); }
    void motionEnded(UIEventSubtype, const UIEventRef&) override { motions.push_back("ended"); }
};

// A plain view that accepts the role stands for a text field, with no text handling needed.
class Editor : public UIView {
public:
    bool canBecomeFirstResponder() const override { return true; }
};

TEST_F(ControllerTest, AScreenAsFirstResponderHearsShakesAndEndsEditingThroughItsView) {
    auto screen = alloc<ShakeScreen>();
    screen->init();
    window->setRootViewController(screen);
    EXPECT_TRUE(screen->becomeFirstResponder());
    platform::TouchInjector::shake();
    EXPECT_EQ(screen->motions, (Strings{"began", "ended"}));

    auto editor = alloc<Editor>();
    editor->initWithFrame(CGRectMake(0, 100, 200, 40));
    screen->view()->addSubview(editor);
    // There is one first responder at a time, so the editor's gain is the screen's loss.
    EXPECT_TRUE(editor->becomeFirstResponder());
    EXPECT_FALSE(screen->isFirstResponder());
    // Called on the screen's view, not on the editor: endEditing looks for the first responder
    // among the view and its subviews and makes it resign.
    EXPECT_TRUE(screen->view()->endEditing(true));
    EXPECT_FALSE(editor->isFirstResponder());
}

}  // namespace
