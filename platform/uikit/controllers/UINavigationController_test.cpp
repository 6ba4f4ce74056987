// Navigation controllers: appearance and containment callbacks of push, pop and set (order,
// counts, timing), requests during a transition, release after pop, the bar and its back button,
// the delegate, and the interactive pop.

#include "platform/uikit/controllers/UINavigationController.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/text/FontSystem.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/RecordingViewController.h"
#include "tests/support/UIKitTest.h"

namespace {

using kelotest::CallbackLog;
using kelotest::RecordingViewController;
using Strings = std::vector<std::string>;
using Controllers = std::vector<UIViewControllerRef>;

// Puts a navigation controller over one screen, A, in the test window. The screens that make()
// builds and the show delegate below write to one log, so the tests can compare the order of calls
// across objects, and can place entries in time against the fixture's clock, which advance() moves
// on.
class NavigationTest : public kelotest::UIKitTest {
protected:
    // The order matters: the title N is set so that containment entries name this parent (as in
    // "B.willMove(N)"), and the commit comes before the log is cleared. A test therefore starts
    // with A on show and sees only the calls it causes itself.
    void SetUp() override {
        UIKitTest::SetUp();
        a = make("A");
        nav = alloc<UINavigationController>();
        nav->initWithRootViewController(a);
        nav->setTitle("N");
        window->setRootViewController(nav);
        commit();
        log->clear();
    }
    std::shared_ptr<RecordingViewController> make(const std::string& name) { return RecordingViewController::make(name, log); }
    // The expected form of an appearance entry, which carries the animated flag as a suffix.
    // Containment entries and viewDidLoad have no such suffix, so they are written plainly in the
    // lists.
    static std::string an(const std::string& s, bool animated) { return animated ? s + "(animated)" : s; }

    // Created with the fixture, before SetUp runs, because make("A") there already hands it to a
    // screen.
    std::shared_ptr<CallbackLog> log = std::make_shared<CallbackLog>();
    std::shared_ptr<RecordingViewController> a;
    std::shared_ptr<UINavigationController> nav;
};

// The faces loaded ahead at launch (the key window shown) are those the first screens draw
// their bar titles and labels in.
TEST_F(NavigationTest, BarTitlesAndLabelsDrawInCommonFaces) {
    // A match needs both the face and the point size, so the right face at another size fails. A
    // null font gives false and so fails the expectation instead of being dereferenced.
    const auto common = [](const UIFontRef& font) {
        if (!font) return false;
        for (const platform::CommonFace& face : platform::commonFaces())
            if (face.face == font->face() && face.pointSize == font->pointSize()) return true;
        return false;
    };
    // Hides the fixture's nav on purpose: this one has no screens and is in no window, so the font
    // read is the bar's default.
    auto nav = alloc<UINavigationController>();
    nav->init();
    EXPECT_TRUE(common(nav->navigationBar()->titleTextAttributes()[NSFontAttributeName].object<UIFont>()));
    auto label = alloc<UILabel>();
    label->init();
    EXPECT_TRUE(common(label->font()));
}

TEST_F(NavigationTest, PushAndPopCallBackInOrderWhenTheTransitionEnds) {
    // Both passes use the same navigation controller. The pop at the end of a pass leaves A alone
    // again, which is the state the next pass starts from.
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        log->clear();
        const double start = elapsed();
        auto b = make("B");
        nav->pushViewController(b, animated);
        EXPECT_EQ(nav->viewControllers(), (Controllers{a, b}));  // the stack changes at once
        // willMove comes before viewDidLoad: B is joined to its parent before its view is loaded.
        // B is new in each pass, so viewDidLoad is expected both times.
        const Strings pushWill{"B.willMove(N)", "B.viewDidLoad", an("A.viewWillDisappear", animated),
                               an("B.viewWillAppear", animated)};
        const Strings pushDid{an("A.viewDidDisappear", animated), an("B.viewDidAppear", animated), "B.didMove(N)"};
        if (animated) {
            // The first half is complete as soon as the push returns, and nothing is added up to
            // 0.34 s. The further 0.01 s reaches 0.35 s and brings the second half.
            EXPECT_EQ(log->texts(), pushWill);
            advance(0.34);
            EXPECT_EQ(log->texts(), pushWill);
            advance(0.01);
        }
        Strings expected = pushWill;
        expected.insert(expected.end(), pushDid.begin(), pushDid.end());
        // In the unanimated pass no time has been advanced by here, so both halves must have run
        // inside the push itself.
        EXPECT_EQ(log->texts(), expected);
        EXPECT_EQ(nav->shownViewController(), b);
        // A is still in the stack, but its view is taken out of the hierarchy once it is covered.
        EXPECT_EQ(a->view()->superview(), nullptr);
        EXPECT_TRUE(b->isViewLoaded() && b->view()->window() == window);
        if (animated) {
            // The last entry is B.didMove(N), so this pins the end of the whole sequence at 0.35 s
            // after the push, not just the appearance calls.
            EXPECT_DOUBLE_EQ(log->entries.back().at - start, 0.35);
        }

        log->clear();
        EXPECT_EQ(nav->popViewControllerAnimated(animated), b);
        // The mirror of the push, without a viewDidLoad: A's view was only removed from its
        // superview and is still loaded. willMove(nil) comes first and didMove(nil) last, so B
        // keeps its parent link through its own viewDidDisappear.
        const Strings pop{"B.willMove(nil)", an("B.viewWillDisappear", animated), an("A.viewWillAppear", animated),
                          an("B.viewDidDisappear", animated), an("A.viewDidAppear", animated), "B.didMove(nil)"};
        advance(animated ? 0.35 : 0);
        EXPECT_EQ(log->texts(), pop);
        EXPECT_EQ(nav->viewControllers(), Controllers{a});
        EXPECT_EQ(b->parentViewController(), nullptr);
    }
}

// The inner block drops the test's own reference to B, and the result of the pop is not kept,
// since holding it would keep B alive. What is left is the navigation controller's hold, which
// must last through the transition (0.34 s) and end with it (0.35 s).
TEST_F(NavigationTest, APoppedScreenIsLetGoAfterItsDidDisappear) {
    std::weak_ptr<UIViewController> weak;
    {
        auto b = make("B");
        weak = b;
        nav->pushViewController(b, false);
    }
    nav->popViewControllerAnimated(true);
    advance(0.34);
    EXPECT_FALSE(weak.expired());
    advance(0.01);
    EXPECT_TRUE(weak.expired());
}

// B's transition runs from 0 to 0.35 s. C is pushed at 0.1 s, so it joins the stack then but shows
// nothing until B is done; its own transition runs from 0.35 to 0.70 s.
TEST_F(NavigationTest, RequestsDuringATransitionWaitForItsEnd) {
    auto b = make("B");
    auto c = make("C");
    nav->pushViewController(b, true);
    advance(0.1);
    nav->pushViewController(c, true);
    EXPECT_EQ(nav->viewControllers(), (Controllers{a, b, c}));
    // The shown screen is the arriving one as soon as its transition starts, so it is B here
    // although B is still moving in. C is already the top screen, which is how the two can differ.
    EXPECT_EQ(nav->shownViewController(), b);
    advance(0.25);  // B's transition ends, C's begins
    // One transition finishes completely, didMove included, before the next one begins.
    // C.willMove(N) is absent because it was logged at 0.1 s, when C was pushed; loading C's view
    // was put off until its turn came.
    EXPECT_EQ(log->textsSince(0.35), (Strings{"A.viewDidDisappear(animated)", "B.viewDidAppear(animated)", "B.didMove(N)",
                                              "C.viewDidLoad", "B.viewWillDisappear(animated)",
                                              "C.viewWillAppear(animated)"}));
    advance(0.35);
    EXPECT_EQ(nav->shownViewController(), c);
    EXPECT_EQ(log->texts().back(), "C.didMove(N)");

    // A push and its pop both asked during a transition cancel out: nothing more shows.
    log->clear();
    // No transition is running here, so C's pop starts one to B at once. D comes and goes while it
    // runs, and when it ends the top screen is B, which already shows, so no second transition is
    // needed.
    auto d = make("D");
    nav->popViewControllerAnimated(true);  // C goes
    nav->pushViewController(d, true);
    nav->popViewControllerAnimated(true);  // D goes before it ever showed
    // Far longer than one 0.35 s transition, so a wrongly queued one for D would have had time to
    // log its calls.
    advance(2);
    EXPECT_EQ(nav->viewControllers(), (Controllers{a, b}));
    EXPECT_EQ(nav->shownViewController(), b);
    const Strings texts = log->texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "D.viewWillAppear(animated)"), 0);
    // D never appeared, yet it must still be released from its parent, just as C is after a normal
    // pop.
    EXPECT_EQ(d->parentViewController(), nullptr);
    EXPECT_EQ(c->parentViewController(), nullptr);
}

// The pop marks B as leaving, and B returns to the stack 0.1 s into that transition. The pending
// removal has to be withdrawn: if it were still carried out, B would be on the stack and on show
// but without a parent, or still flagged as moving away.
TEST_F(NavigationTest, AScreenPutBackWhileItsPopRunsIsNoLongerMovingFromTheStack) {
    struct Case {
        const char* name;
        std::function<void(UINavigationController&, const UIViewControllerRef&)> putBack;
    };
    const std::vector<Case> cases{
        {"push", [](UINavigationController& n, const UIViewControllerRef& c) { n.pushViewController(c, true); }},
        {"set", [](UINavigationController& n, const UIViewControllerRef& c) {
             // The pop has already changed the stack, so front() is A and the new stack is A, B.
             n.setViewControllers({n.viewControllers().front(), c}, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = make("B");
        nav->pushViewController(b, false);
        nav->popViewControllerAnimated(true);
        EXPECT_TRUE(b->isMovingFromParentViewController());
        advance(0.1);
        c.putBack(*nav, b);
        // Covers the rest of the pop's 0.35 s and the whole 0.35 s transition that brings B back.
        advance(1);
        EXPECT_EQ(nav->viewControllers(), (Controllers{a, b}));
        EXPECT_EQ(nav->shownViewController(), b);
        EXPECT_EQ(b->parentViewController(), nav);
        EXPECT_FALSE(b->isMovingFromParentViewController());
        EXPECT_FALSE(b->isMovingToParentViewController());
        // Leaves A alone so that the next case can push a new B onto the same start.
        nav->popToRootViewControllerAnimated(false);
    }
}

TEST_F(NavigationTest, SetViewControllersCallsBackOnlyForTheTopScreen) {
    auto b = make("B");
    auto c = make("C");
    auto d = make("D");
    struct Case {
        const char* name;
        Controllers stack;
        Strings expected;
    };
    nav->setViewControllers({a, b}, false);
    log->clear();
    // The top screen stays: only containment calls for the screen put under it.
    nav->setViewControllers({a, c, b}, false);
    // C goes in under the top screen, so both containment calls come at once with no transition to
    // wait for.
    EXPECT_EQ(log->texts(), (Strings{"C.willMove(N)", "C.didMove(N)"}));
    // A covered screen's view is not loaded just because the screen joins the stack; that waits
    // until it is to be shown.
    EXPECT_FALSE(c->isViewLoaded());
    // Trimmed to the first and the last (the top screen kept).
    log->clear();
    nav->setViewControllers({a, b}, false);
    EXPECT_EQ(log->texts(), (Strings{"C.willMove(nil)", "C.didMove(nil)"}));
    // A new top: the old top leaves, the new one arrives.
    log->clear();
    nav->setViewControllers({a, d}, true);
    advance(0.35);
    // Screens that leave are told before screens that arrive, in the willMove calls at the start
    // and again in the didMove calls at the end. A stays at the bottom throughout and hears
    // nothing.
    EXPECT_EQ(log->texts(), (Strings{"B.willMove(nil)", "D.willMove(N)", "D.viewDidLoad", "B.viewWillDisappear(animated)",
                                     "D.viewWillAppear(animated)", "B.viewDidDisappear(animated)",
                                     "D.viewDidAppear(animated)", "B.didMove(nil)", "D.didMove(N)"}));
    EXPECT_EQ(nav->childViewControllers(), (Controllers{a, d}));
    // Duplicates and nil are dropped.
    nav->setViewControllers({a, nullptr, a, d}, false);
    EXPECT_EQ(nav->viewControllers(), (Controllers{a, d}));
}

// Covers the results that mean "nothing popped": a target outside the stack and a target already
// on top both give an empty list, and a pop with one screen gives nullptr. Popped screens are
// returned from lower to higher, here B and then C.
TEST_F(NavigationTest, PopToAndPopToRootReturnThePoppedScreens) {
    auto b = make("B");
    auto c = make("C");
    nav->setViewControllers({a, b, c}, false);
    EXPECT_TRUE(nav->popToViewController(make("X"), false).empty());
    EXPECT_TRUE(nav->popToViewController(c, false).empty());
    EXPECT_EQ(nav->popToRootViewControllerAnimated(false), (Controllers{b, c}));
    EXPECT_EQ(nav->viewControllers(), Controllers{a});
    EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr);
    // Pushing a screen that is already in the stack must not enter it twice.
    nav->pushViewController(a, false);  // already there
    EXPECT_EQ(nav->viewControllers(), Controllers{a});
}

TEST_F(NavigationTest, NavigationControllerOffScreenChangesItsStackWithoutCallbacks) {
    // Takes the navigation controller out of the window. The animated push below then has nothing
    // to animate: it finishes within the call, with the containment calls and the view load but no
    // appearance calls.
    window->setRootViewController(nullptr);
    log->clear();
    auto b = make("B");
    nav->pushViewController(b, true);
    EXPECT_EQ(log->texts(), (Strings{"B.willMove(N)", "B.viewDidLoad", "B.didMove(N)"}));
    EXPECT_EQ(nav->shownViewController(), b);
}

// Logs to the same list as the screens, so that the delegate's calls can be placed between theirs.
class ShowDelegate : public NSObject, public UINavigationControllerDelegate {
public:
    std::shared_ptr<CallbackLog> log;
    void navigationControllerWillShowViewControllerAnimated(const std::shared_ptr<UINavigationController>&,
                                                            const UIViewControllerRef& c, bool) override {
        log->add("willShow " + c->title());
    }
    void navigationControllerDidShowViewControllerAnimated(const std::shared_ptr<UINavigationController>&,
                                                           const UIViewControllerRef& c, bool) override {
        log->add("didShow " + c->title());
    }
};

TEST_F(NavigationTest, DelegateHearsWillShowBeforeAndDidShowAfterTheCallbacks) {
    // The navigation controller holds its delegate weakly, so this local reference is what keeps
    // it alive during the test.
    auto d = alloc<ShowDelegate>();
    d->log = log;
    nav->setDelegate(d);
    auto b = make("B");
    // Loads the view early, so that viewDidLoad falls before the log is cleared and stays out of
    // the expected list.
    b->view();
    log->clear();
    nav->pushViewController(b, true);
    advance(0.35);
    EXPECT_EQ(log->texts(), (Strings{"B.willMove(N)", "willShow B", "A.viewWillDisappear(animated)",
                                     "B.viewWillAppear(animated)", "A.viewDidDisappear(animated)",
                                     "B.viewDidAppear(animated)", "B.didMove(N)", "didShow B"}));
}

TEST_F(NavigationTest, BarShowsTheStackAndItsBackButtonPops) {
    auto bar = nav->navigationBar();
    EXPECT_EQ(bar->frame(), CGRectMake(0, 20, 375, 44));
    a->setTitle("首页");
    auto b = make("B");
    b->setTitle("详情");
    nav->pushViewController(b, false);
    commit();
    ASSERT_EQ(bar->items().size(), 2u);
    EXPECT_EQ(bar->topItem(), b->navigationItem());
    EXPECT_EQ(bar->displayedTitle(), "详情");
    // The back button is named after the screen beneath, A, while the title is that of the top
    // screen.
    EXPECT_EQ(bar->backButtonTitle(), "首页");
    ASSERT_NE(bar->backButtonView(), nullptr);

    auto right = alloc<UIBarButtonItem>();
    int taps = 0;
    right->initWithTitle("保存", UIBarButtonItemStylePlain, nullptr, SEL("save"));
    // Set after B is already on show: the bar has to pick up changes to an item it displays, here
    // by the next commit.
    b->navigationItem()->setRightBarButtonItem(right);
    commit();
    ASSERT_NE(bar->viewForItem(right), nullptr);
    // The button's right edge lies 16 points in from the bar's 375, at 359.
    EXPECT_EQ(CGRectGetMaxX(bar->viewForItem(right)->frame()), 375 - 16);

    b->navigationItem()->setHidesBackButton(true);
    commit();
    EXPECT_EQ(bar->backButtonView(), nullptr);
    b->navigationItem()->setHidesBackButton(false);
    commit();
    // Converting to a null view gives window coordinates, which the finger needs. It is computed
    // after the commit because the button was gone while hidesBackButton was set.
    const CGRect back = bar->backButtonView()->convertRectToView(bar->backButtonView()->bounds(), nullptr);
    fingers.tap(CGPointMake(CGRectGetMidX(back), CGRectGetMidY(back)));
    advance(0.35);
    EXPECT_EQ(nav->viewControllers(), Controllers{a});
    EXPECT_EQ(bar->items().size(), 1u);
    EXPECT_EQ(bar->backButtonView(), nullptr);
    (void)taps;
}

// A bar that reaches up under the status bar keeps its items in its lowest 44 points.
TEST_F(NavigationTest, ATallerBarShowsItsItemsInItsLowestRow) {
    auto bar = alloc<UINavigationBar>();
    bar->initWithFrame(CGRectMake(0, 0, 375, 65));
    window->addSubview(bar);
    auto item = alloc<UINavigationItem>();
    auto right = alloc<UIBarButtonItem>();
    auto custom = alloc<UIView>();
    custom->initWithFrame(CGRectMake(0, 0, 30, 30));
    right->initWithCustomView(custom);
    item->setRightBarButtonItem(right);
    bar->pushNavigationItem(item, false);
    commit();
    // The lowest row starts at 65 - 44 = 21, and a 30 point view centred in 44 points leaves (44 -
    // 30) / 2 = 7 above it, so y is 28. At the plain height of 44 the row starts at 0 and y is 7.
    EXPECT_EQ(custom->frame().origin.y, 21 + 7);
    bar->setFrame(CGRectMake(0, 0, 375, 44));
    commit();
    EXPECT_EQ(custom->frame().origin.y, 7);
}

// The frames are read with no commit in between, so the layout has to follow each setter directly:
// the bar's visibility, its translucency and the screen's own edge settings.
TEST_F(NavigationTest, HiddenBarGivesScreensTheWholeView) {
    auto b = make("B");
    b->setEdgesForExtendedLayout(UIRectEdgeNone);
    nav->pushViewController(b, false);
    // 20 points of status bar plus 44 of navigation bar.
    EXPECT_EQ(b->view()->frame().origin.y, 64);
    nav->setNavigationBarHidden(true);
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    EXPECT_EQ(b->view()->frame(), CGRectMake(0, 0, 375, 667));
    // The screen now fills the view, but the status bar still covers its first 20 points, and the
    // guide reports that.
    EXPECT_EQ(b->topLayoutGuide()->length(), 20);
    nav->navigationBar()->setTranslucent(false);
    nav->setNavigationBarHidden(false);
    b->setEdgesForExtendedLayout(UIRectEdgeAll);
    EXPECT_EQ(b->view()->frame().origin.y, 64);  // an opaque bar is not extended under...
    b->setExtendedLayoutIncludesOpaqueBars(true);
    EXPECT_EQ(b->view()->frame().origin.y, 0);  // ...unless the screen asks for it
}

// ---- The user's way back ------------------------------------------------------------------------

// A screen that counts the times it heard the user go back.
class BackListener : public UIViewController {
public:
    void willGoBack() override { ++heard; }
    int heard = 0;
};

// The bar's back button, goBackAnimated (the window's Escape, a script's back) and the edge swipe
// are one way back: the leaving screen hears willGoBack once; a swipe given up and a pop made in
// code are not the user's back.
TEST_F(NavigationTest, EveryWayBackIsHeardOnceByTheLeavingScreen) {
    struct Way {
        const char* name;
        std::function<void(UINavigationController&)> leave;
        bool heard;
    };
    // The last entry is the control: it leaves the screen in the same way, but the pop comes from
    // code and must not be heard. The swipe covers 295 of 375 points, well past the half at 187.5.
    const Way ways[] = {
        {"the bar's back button", [](UINavigationController& n) { n.navigationBar()->backButtonTapped(); }, true},
        {"goBackAnimated", [](UINavigationController& n) { n.goBackAnimated(true); }, true},
        {"the edge swipe", [this](UINavigationController&) { fingers.drag(CGPointMake(5, 300), CGPointMake(300, 300), 6); }, true},
        {"a pop in code", [](UINavigationController& n) { n.popViewControllerAnimated(true); }, false},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        auto b = alloc<BackListener>();
        b->init();
        nav->pushViewController(b, false);
        commit();
        // A swipe let go before half the width leaves the screen, unheard.
        fingers.drag(CGPointMake(5, 300), CGPointMake(60, 300), 6);
        // The drag covered 55 points, short of 187.5. The wait lets the screen settle back, since
        // an edge swipe is not accepted while a transition is running.
        advance(1);
        ASSERT_EQ(nav->topViewController(), b);
        EXPECT_EQ(b->heard, 0);
        way.leave(*nav);
        advance(1);
        EXPECT_EQ(nav->viewControllers(), Controllers{a});
        EXPECT_EQ(b->heard, way.heard ? 1 : 0);
    }
    // With one screen there is nothing to go back to.
    EXPECT_EQ(nav->goBackAnimated(true), nullptr);
}

// A screen whose way back takes it off the stack itself is not popped a second time.
TEST_F(NavigationTest, AWayBackThatLeavesByItselfIsNotPoppedAgain) {
    class LeavesByItself : public UIViewController {
    public:
        void willGoBack() override {
            // Runs inside goBackAnimated, before that method's own pop, so the stack is already
            // down to A when control returns to it.
            if (auto nav = navigationController()) nav->popToRootViewControllerAnimated(false);
        }
    };
    auto b = make("B");
    auto c = alloc<LeavesByItself>();
    c->init();
    nav->pushViewController(b, false);
    nav->pushViewController(c, false);
    commit();
    // The screen left is still the result, although only A remains by then and a plain pop would
    // give nullptr.
    EXPECT_EQ(nav->goBackAnimated(true), c);
    advance(1);
    EXPECT_EQ(nav->viewControllers(), Controllers{a});
}

// ---- Interactive pop ---------------------------------------------------------------------------

class Refuser : public NSObject, public UIGestureRecognizerDelegate {
public:
    // Answers with a definite false, so that the edge pan never begins while this is its delegate.
    std::optional<bool> gestureRecognizerShouldBegin(const UIGestureRecognizerRef&) override { return false; }
};

TEST_F(NavigationTest, EdgeDragPopsPastHalfTheWidthAndPutsTheScreenBackOtherwise) {
    auto b = make("B");
    nav->pushViewController(b, false);
    commit();
    log->clear();

    // Not far enough: B comes back and A goes again.
    fingers.drag(CGPointMake(5, 300), CGPointMake(120, 300), 6);
    advance(1);
    EXPECT_EQ(nav->viewControllers(), (Controllers{a, b}));
    // The pop is asked for when the drag begins, which gives the first three entries. Letting go
    // at 115 points turns it round: B is to appear again without ever having got viewDidDisappear,
    // and A is to leave without viewDidAppear. The closing didMove(N) answers the earlier
    // willMove(nil).
    EXPECT_EQ(log->texts(), (Strings{"B.willMove(nil)", "B.viewWillDisappear(animated)", "A.viewWillAppear(animated)",
                                     "B.viewWillAppear(animated)", "A.viewWillDisappear(animated)",
                                     "B.viewDidAppear(animated)", "A.viewDidDisappear(animated)", "B.didMove(N)"}));
    EXPECT_EQ(b->parentViewController(), nav);
    // After the reversal both screens must rest in a final state, not halfway between appearing
    // and disappearing, or the next transition would start from a wrong one.
    EXPECT_EQ(b->appearState(), UIViewController::AppearState::Appeared);
    EXPECT_EQ(a->appearState(), UIViewController::AppearState::Disappeared);
    EXPECT_EQ(b->view()->frame().origin.x, 0);
    EXPECT_EQ(a->view()->superview(), nullptr);

    // Past half the width: B is popped.
    log->clear();
    fingers.drag(CGPointMake(5, 300), CGPointMake(260, 300), 6);
    advance(1);
    EXPECT_EQ(nav->viewControllers(), Controllers{a});
    // 255 points is past 187.5, so the order is that of an ordinary animated pop, with the second
    // half coming once the released screen has moved out.
    EXPECT_EQ(log->texts(), (Strings{"B.willMove(nil)", "B.viewWillDisappear(animated)", "A.viewWillAppear(animated)",
                                     "B.viewDidDisappear(animated)", "A.viewDidAppear(animated)", "B.didMove(nil)"}));

    // A quick flick pops even when short.
    auto c = make("C");
    nav->pushViewController(c, false);
    commit();
    const auto finger = fingers.down(CGPointMake(5, 300));
    // The clock has to move between the touches for the drag to have a speed. The last step is 30
    // points in 0.02 s, or 1500 points a second, above the limit of 500, while the 55 points in
    // total are short of half the width.
    advance(0.02);
    fingers.move(finger, CGPointMake(30, 300));
    advance(0.02);
    fingers.move(finger, CGPointMake(60, 300));
    fingers.up(finger);
    advance(1);
    EXPECT_EQ(nav->viewControllers(), Controllers{a});
}

TEST_F(NavigationTest, EdgeDragDoesNothingWhenOffRefusedOrAlone) {
    // One screen: nothing to pop.
    fingers.drag(CGPointMake(5, 300), CGPointMake(300, 300), 6);
    advance(1);
    // Not even willMove is logged: with one screen the gesture is turned down before a pop is
    // asked for.
    EXPECT_TRUE(log->texts().empty());

    // A second screen is needed from here on, otherwise the rule for a lone screen would hide the
    // effect of the flag and of the delegate.
    auto b = make("B");
    nav->pushViewController(b, false);
    commit();
    nav->interactivePopGestureRecognizer()->setEnabled(false);
    fingers.drag(CGPointMake(5, 300), CGPointMake(300, 300), 6);
    advance(1);
    EXPECT_EQ(nav->viewControllers(), (Controllers{a, b}));

    nav->interactivePopGestureRecognizer()->setEnabled(true);
    auto refuser = alloc<Refuser>();
    nav->interactivePopGestureRecognizer()->setDelegate(refuser);
    fingers.drag(CGPointMake(5, 300), CGPointMake(300, 300), 6);
    advance(1);
    EXPECT_EQ(nav->viewControllers(), (Controllers{a, b}));

    // Away from the edge it is an ordinary drag.
    nav->interactivePopGestureRecognizer()->setDelegate(nullptr);
    // It starts outside the left 20 points. At 290 points it would be long enough to pop, so the
    // starting place is what decides.
    fingers.drag(CGPointMake(60, 300), CGPointMake(350, 300), 6);
    advance(1);
    EXPECT_EQ(nav->viewControllers(), (Controllers{a, b}));
}

// A navigation controller of the app's own that overrides pop (keeping a list in step, or
// refusing while busy) sees the edge drag's pop too.
class CountingNavigation : public UINavigationController {
public:
    int pops = 0;
    bool refuse = false;
    UIViewControllerRef popViewControllerAnimated(bool animated) override {
        // Counted before the refusal, so pops is the number of times a pop was asked for, not the
        // number of screens that left.
        ++pops;
        // Returns without calling the base class, so the stack stays as it was and the drag has
        // nothing to move.
        if (refuse) return nullptr;
        return UINavigationController::popViewControllerAnimated(animated);
    }
};

TEST_F(NavigationTest, EdgeDragPopsThroughAnOverriddenPop) {
    auto own = alloc<CountingNavigation>();
    own->initWithRootViewController(make("R"));
    // Replaces the fixture's navigation controller in the window, so the drags below reach this
    // one's gesture.
    window->setRootViewController(own);
    auto b = make("B");
    own->pushViewController(b, false);
    commit();

    own->refuse = true;
    fingers.drag(CGPointMake(5, 300), CGPointMake(300, 300), 6);
    advance(1);
    // One request for the whole drag: a refusal is not followed by another try as the finger moves
    // on.
    EXPECT_EQ(own->pops, 1);
    EXPECT_EQ(own->viewControllers().size(), 2u);
    EXPECT_EQ(b->view()->frame().origin.x, 0);  // nothing moved

    own->refuse = false;
    fingers.drag(CGPointMake(5, 300), CGPointMake(60, 300), 6);  // put back
    advance(1);
    // The pop is asked for when the drag begins, before its outcome is known, so a drag that is
    // given up counts too. An override that keeps its own list must expect a popped screen to
    // return.
    EXPECT_EQ(own->pops, 2);
    EXPECT_EQ(own->topViewController(), b);
    fingers.drag(CGPointMake(5, 300), CGPointMake(300, 300), 6);
    advance(1);
    EXPECT_EQ(own->pops, 3);
    EXPECT_EQ(own->viewControllers().size(), 1u);
    EXPECT_EQ(b->parentViewController(), nullptr);
}

}  // namespace
