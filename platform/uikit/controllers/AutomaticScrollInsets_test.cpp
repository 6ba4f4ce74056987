// Automatic scroll view insets: which scroll view a screen adjusts, by how much in each
// container (bars translucent or opaque, hidden, tabs), the offset resting at the top, the
// app's own insets kept, and turning the adjustment off.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/controllers/UITableViewController.h"
#include "tests/support/UIKitTest.h"

namespace {

using Nav = std::shared_ptr<UINavigationController>;

// A screen whose scroll view sits at a given place among its view's subviews.
class ScrollScreen : public UIViewController {
public:
    // Read in viewDidLoad, so it has to be set before the view loads; scroll is null until then.
    std::size_t scrollIndex = 0;
    std::shared_ptr<UIScrollView> scroll;
    // Fills the places behind the scroll view with plain views: scrollIndex 1 gives a UIView at 0
    // and the scroll view at 1. The conditional yields the base pointer type for both, hence the
    // cast.
    void viewDidLoad() override {
        for (std::size_t i = 0; i <= scrollIndex; ++i) {
            auto v = i == scrollIndex ? alloc<UIScrollView>() : alloc<UIView>();
            v->initWithFrame(view()->bounds());
            view()->addSubview(v);
            if (i == scrollIndex) scroll = std::static_pointer_cast<UIScrollView>(v);
        }
        scroll->setContentSize(CGSizeMake(375, 2000));
    }
};

class InsetsTest : public kelotest::UIKitTest {
public:
    std::shared_ptr<UITableViewController> tableScreen() {
        auto c = alloc<UITableViewController>();
        c->init();
        return c;
    }
    Nav navWith(const UIViewControllerRef& screen) {
        auto nav = alloc<UINavigationController>();
        nav->initWithRootViewController(screen);
        return nav;
    }
    // Commits once so that the screen is loaded and laid out on return; the ScrollScreen cases
    // read their scroll pointer right after this.
    void show(const UIViewControllerRef& root) {
        window->setRootViewController(root);
        commit();
    }
};

struct InsetsCase {
    std::string name;
    // Puts a screen on show and gives its scroll view.
    std::function<std::shared_ptr<UIScrollView>(InsetsTest&)> setUp;
    CGFloat top;
    CGFloat bottom;
};

class InsetsCases : public InsetsTest, public ::testing::WithParamInterface<InsetsCase> {};

TEST_P(InsetsCases, TheBarsOverTheScreenBecomeItsScrollViewsInsets) {
    const InsetsCase& c = GetParam();
    auto scroll = c.setUp(*this);
    ASSERT_TRUE(scroll);
    commit();
    EXPECT_EQ(scroll->contentInset().top, c.top);
    EXPECT_EQ(scroll->contentInset().bottom, c.bottom);
    EXPECT_EQ(scroll->scrollIndicatorInsets().top, c.top);
    EXPECT_EQ(scroll->scrollIndicatorInsets().bottom, c.bottom);
    // Resting at the top means an offset of minus the inset: with 64, the content starts 64 below
    // the view's top edge, clear of the bars.
    EXPECT_EQ(scroll->contentOffset().y, -c.top);
    // Further layout passes add nothing.
    window->setNeedsLayout();
    // An adjustment that added its share again on each pass would turn 64 into 128 here.
    commit();
    EXPECT_EQ(scroll->contentInset().top, c.top);
}

// The top is 20 with just the status bar over the view, and 64 once a navigation bar adds its 44.
// The bottom is 49 where a tab bar covers it. Zero comes from three causes: the adjustment is off,
// the view starts below the bar, or the scroll view is not one the screen adjusts.
std::vector<InsetsCase> insetCases() {
    return {
        {"TableUnderTranslucentBar",
         [](InsetsTest& t) {
             auto s = t.tableScreen();
             t.show(t.navWith(s));
             return std::static_pointer_cast<UIScrollView>(s->tableView());
         },
         64, 0},
        {"TurnedOff",
         [](InsetsTest& t) {
             auto s = t.tableScreen();
             s->setAutomaticallyAdjustsScrollViewInsets(false);
             t.show(t.navWith(s));
             return std::static_pointer_cast<UIScrollView>(s->tableView());
         },
         0, 0},
        {"OpaqueBarStartsTheViewBelowIt",
         [](InsetsTest& t) {
             auto s = t.tableScreen();
             auto nav = t.navWith(s);
             nav->navigationBar()->setTranslucent(false);
             t.show(nav);
             return std::static_pointer_cast<UIScrollView>(s->tableView());
         },
         0, 0},
        {"NotExtendedUnderTheTop",
         [](InsetsTest& t) {
             auto s = t.tableScreen();
             s->setEdgesForExtendedLayout(UIRectEdgeNone);
             t.show(t.navWith(s));
             return std::static_pointer_cast<UIScrollView>(s->tableView());
         },
         0, 0},
        {"HiddenBarLeavesTheStatusBar",
         [](InsetsTest& t) {
             auto s = t.tableScreen();
             auto nav = t.navWith(s);
             nav->setNavigationBarHidden(true);
             t.show(nav);
             return std::static_pointer_cast<UIScrollView>(s->tableView());
         },
         20, 0},
        {"WindowRoot",
         [](InsetsTest& t) {
             auto s = t.tableScreen();
             t.show(s);
             return std::static_pointer_cast<UIScrollView>(s->tableView());
         },
         20, 0},
        {"InATabsNavigationController",
         [](InsetsTest& t) {
             auto s = t.tableScreen();
             auto tabs = alloc<UITabBarController>();
             tabs->init();
             tabs->setViewControllers({t.navWith(s)});
             t.show(tabs);
             return std::static_pointer_cast<UIScrollView>(s->tableView());
         },
         64, 49},
        {"ScrollViewAtTheBack",
         [](InsetsTest& t) {
             auto s = alloc<ScrollScreen>();
             s->init();
             t.show(t.navWith(s));
             return s->scroll;
         },
         64, 0},
        {"ScrollViewNotAtTheBack",
         [](InsetsTest& t) {
             auto s = alloc<ScrollScreen>();
             s->init();
             // Must come before show, which loads the view. The plain view then takes the back
             // place, and the scroll view is expected to be left alone.
             s->scrollIndex = 1;
             t.show(t.navWith(s));
             return s->scroll;
         },
         0, 0},
        {"ChildOfAnOwnContainer",
         [](InsetsTest& t) {
             auto parent = alloc<UIViewController>();
             parent->init();
             auto child = t.tableScreen();
             parent->addChildViewController(child);
             parent->view()->addSubview(child->view());
             child->didMoveToParentViewController(parent);
             // The navigation controller is given the parent, while the table belongs to the
             // child. Neither of the two is expected to adjust it, even though the child's view is
             // the parent's first subview.
             t.show(t.navWith(parent));
             return std::static_pointer_cast<UIScrollView>(child->tableView());
         },
         0, 0},
    };
}

INSTANTIATE_TEST_SUITE_P(Containers, InsetsCases, ::testing::ValuesIn(insetCases()),
                         [](const auto& info) { return info.param.name; });

// The app's top of 10 and the added 64 make 74, and the offset follows from -10 to -74 because it
// was resting at the top. Turning off subtracts the 64 again, giving 10 and -10; the bottom stays
// 5, as nothing was added there.
TEST_F(InsetsTest, OwnInsetsAreKeptAndTurningOffTakesBackOnlyWhatWasAdded) {
    auto s = tableScreen();
    auto table = s->tableView();
    table->setContentInset(UIEdgeInsetsMake(10, 0, 5, 0));
    table->setContentOffset(CGPointMake(0, -10));
    show(navWith(s));
    EXPECT_EQ(table->contentInset(), UIEdgeInsetsMake(74, 0, 5, 0));
    EXPECT_EQ(table->contentOffset().y, -74);

    s->setAutomaticallyAdjustsScrollViewInsets(false);
    EXPECT_EQ(table->contentInset(), UIEdgeInsetsMake(10, 0, 5, 0));
    EXPECT_EQ(table->contentOffset().y, -10);
    // A later layout pass must not put the adjustment back.
    commit();
    EXPECT_EQ(table->contentInset(), UIEdgeInsetsMake(10, 0, 5, 0));
}

// Whether the offset moves depends on where it stood before the change. At -64 with an inset of 64
// it rests at the top and follows to -20. At 300 it is scrolled away, so the inset grows from 20
// to 64 and the content stays still.
TEST_F(InsetsTest, BarChangesMoveTheInsetButAScrolledOffsetStays) {
    auto s = tableScreen();
    auto nav = navWith(s);
    show(nav);
    auto table = s->tableView();
    nav->setNavigationBarHidden(true);
    commit();
    EXPECT_EQ(table->contentInset().top, 20);
    EXPECT_EQ(table->contentOffset().y, -20);  // resting at the top: stays at the top

    table->setContentOffset(CGPointMake(0, 300));
    nav->setNavigationBarHidden(false);
    commit();
    EXPECT_EQ(table->contentInset().top, 64);
    EXPECT_EQ(table->contentOffset().y, 300);
}

// Hiding the bar is a setting of the navigation controller, so it affects both screens, but the
// first is off the window when it changes. Its table holds 64 until the pop brings it back, and
// the commit after that makes it 20. Push and pop are unanimated, so no time has to be advanced
// between the steps.
TEST_F(InsetsTest, AScreenOffTheWindowKeepsItsInsetsUntilItShowsAgain) {
    auto first = tableScreen();
    auto nav = navWith(first);
    show(nav);
    auto table = first->tableView();
    auto second = tableScreen();
    nav->pushViewController(second, false);
    commit();
    EXPECT_EQ(table->contentInset().top, 64);
    nav->setNavigationBarHidden(true);
    commit();
    EXPECT_EQ(table->contentInset().top, 64);  // not on screen: untouched
    EXPECT_EQ(second->tableView()->contentInset().top, 20);
    nav->popViewControllerAnimated(false);
    commit();
    EXPECT_EQ(table->contentInset().top, 20);
}

}  // namespace
