// Tab bar controllers: tab switches (callbacks in the same turn), the delegate's say over taps,
// badges, and the tab bar hidden under a pushed screen that asks for it.

#include "platform/uikit/controllers/UITabBarController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UITabBar.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "tests/support/RecordingViewController.h"
#include "tests/support/UIKitTest.h"

namespace {

using kelotest::CallbackLog;
using kelotest::RecordingViewController;
using Strings = std::vector<std::string>;

// Writes its questions and news into the log the screens write to, so one list shows where the
// delegate's calls fall among the appearance callbacks.
class TabsDelegate : public NSObject, public UITabBarControllerDelegate {
public:
    std::shared_ptr<CallbackLog> log;
    // The answer to every tap's question; a test turns it off to refuse the switch.
    bool allow = true;
    std::optional<bool> tabBarControllerShouldSelectViewController(const std::shared_ptr<UITabBarController>&,
                                                                   const UIViewControllerRef& c) override {
        log->add("shouldSelect " + c->title());
        return allow;
    }
    void tabBarControllerDidSelectViewController(const std::shared_ptr<UITabBarController>&,
                                                 const UIViewControllerRef& c) override {
        log->add("didSelect " + c->title());
    }
};

// Three recording screens in a tab bar controller that is the window's root, with one log shared
// by the screens and the delegate.
class TabBarTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        home = RecordingViewController::make("首页", log);
        trips = RecordingViewController::make("行程", log);
        mine = RecordingViewController::make("我的", log);
        tabs = alloc<UITabBarController>();
        tabs->init();
        tabs->setViewControllers({home, trips, mine});
        // Emptied before the tabs go into the window, so a test that reads the log first sees just
        // what the installation and its commit caused.
        log->clear();
        delegate = alloc<TabsDelegate>();
        delegate->log = log;
        // The controller holds its delegate weakly; the fixture's own member keeps it alive for
        // the test.
        tabs->setDelegate(delegate);
        window->setRootViewController(tabs);
        commit();
    }
    // Finds the view the bar made for the tab's item and gives its middle in window coordinates,
    // which is where a finger must land. The index is not checked, so it must be below the number
    // of tabs.
    CGPoint centreOfTab(std::size_t index) {
        auto view = tabs->tabBar()->viewForItem(tabs->viewControllers()[index]->tabBarItem());
        const CGRect r = view->convertRectToView(view->bounds(), nullptr);
        return CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r));
    }

    std::shared_ptr<CallbackLog> log = std::make_shared<CallbackLog>();
    std::shared_ptr<RecordingViewController> home, trips, mine;
    std::shared_ptr<UITabBarController> tabs;
    std::shared_ptr<TabsDelegate> delegate;
};

TEST_F(TabBarTest, FirstTabShowsAndSwitchingCallsBackAtOnceWithoutTheDelegate) {
    EXPECT_EQ(log->texts(), (Strings{"首页.viewDidLoad", "首页.viewWillAppear", "首页.viewDidAppear"}));
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    // The bar ends at the bottom of the screen: 618 + 49 = 667.
    EXPECT_EQ(tabs->tabBar()->frame(), CGRectMake(0, 618, 375, 49));
    ASSERT_EQ(tabs->tabBar()->items().size(), 3u);
    EXPECT_EQ(tabs->tabBar()->items()[1]->title(), "行程");
    // The guide is as long as the bar is high, so content laid out against it ends above the bar.
    EXPECT_EQ(home->bottomLayoutGuide()->length(), 49);

    log->clear();
    // With three tabs the valid indexes are 0 to 2. The exact log below also proves that this call
    // caused no callback, since it lists just the switch to tab 2.
    tabs->setSelectedIndex(3);  // out of range
    tabs->setSelectedIndex(2);
    // The arriving view loads before the leaving screen hears anything, then both "will" calls
    // come before both "did" calls. No commit stands in between, so all of it happened inside the
    // setter, and no delegate entry appears because the selection was made in code.
    EXPECT_EQ(log->texts(), (Strings{"我的.viewDidLoad", "首页.viewWillDisappear", "我的.viewWillAppear",
                                     "首页.viewDidDisappear", "我的.viewDidAppear"}));
    EXPECT_EQ(tabs->selectedViewController(), mine);
    EXPECT_EQ(tabs->tabBar()->selectedItem(), mine->tabBarItem());
    // The leaving screen stays a tab, but its view is taken out of the hierarchy.
    EXPECT_EQ(home->view()->superview(), nullptr);
}

TEST_F(TabBarTest, TapsAskTheDelegateFirst) {
    log->clear();
    delegate->allow = false;
    fingers.tap(centreOfTab(1));
    // The question is the only entry: after a NO the refused screen's view is not even loaded.
    EXPECT_EQ(log->texts(), Strings{"shouldSelect 行程"});
    EXPECT_EQ(tabs->selectedIndex(), 0u);

    log->clear();
    delegate->allow = true;
    fingers.tap(centreOfTab(1));
    // The question precedes the loading of the view, and the delegate is told only after both
    // screens have had their "did" calls.
    EXPECT_EQ(log->texts(), (Strings{"shouldSelect 行程", "行程.viewDidLoad", "首页.viewWillDisappear",
                                     "行程.viewWillAppear", "首页.viewDidDisappear", "行程.viewDidAppear",
                                     "didSelect 行程"}));
    EXPECT_EQ(tabs->selectedIndex(), 1u);
}

// Sets the badge through the controller's item and reads it through the bar's list, so the two
// must stay in step both when a badge is set and when nullopt takes it away.
TEST_F(TabBarTest, BadgesAreKeptOnTheItems) {
    auto item = trips->tabBarItem();
    item->setBadgeValue("3");
    EXPECT_EQ(tabs->tabBar()->items()[1]->badgeValue(), std::optional<std::string>("3"));
    item->setBadgeValue(std::nullopt);
    EXPECT_FALSE(tabs->tabBar()->items()[1]->badgeValue());
}

// A badge on the last of five tabs (the "new" of a me tab) is drawn whole, clear of the
// screen's right edge, which ends the last button's drawing.
TEST_F(TabBarTest, ABadgeStaysWholeInsideItsTab) {
    // A plain icon of 26 by 26 points, drawn at scale 2 and so 52 pixels each way. It is grey so
    // that the search for red pixels below passes over it.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(26, 26), false, 2);
    UIColor::grayColor()->setFill();
    UIRectFill(CGRectMake(0, 0, 26, 26));
    auto icon = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    std::vector<UIViewControllerRef> five;
    for (const char* title : {"一", "二", "三", "四", "五"}) {
        auto screen = RecordingViewController::make(title, log);
        screen->tabBarItem()->setImage(icon);
        five.push_back(screen);
    }
    tabs->setViewControllers(five);
    ASSERT_EQ(window->bounds().size.width, 375);
    // A count on the second tab, the "new" of a me tab on the last.
    const std::pair<std::size_t, const char*> badges[] = {{1, "3"}, {4, "new"}};
    for (const auto& [index, value] : badges) {
        SCOPED_TRACE(value);
        five[index]->tabBarItem()->setBadgeValue(value);
        // The badge is measured in the layer's contents, so the change has to be drawn before they
        // are read.
        commit();
        auto button = tabs->tabBar()->viewForItem(five[index]->tabBarItem());
        ASSERT_NE(button, nullptr);
        auto image = std::dynamic_pointer_cast<CGImage>(button->layer()->contents());
        ASSERT_NE(image, nullptr);
        // Pixels per point of the button's drawing; it turns the pixel columns found below into
        // points.
        const CGFloat scale = image->width() / button->bounds().size.width;
        // Starting values outside the image on the opposite sides: the first match replaces both,
        // and without a match right stays -1, which the assertion after the loops catches.
        int left = image->width(), right = -1;
        for (int y = 0; y < image->height(); ++y) {
            for (int x = 0; x < image->width(); ++x) {
                const std::uint32_t p = image->pixel(x, y);
                const int a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff;
                // Pixels hold alpha, red, green and blue from the top byte down. Nearly opaque
                // ones with much red and little green count as badge; grey has equal channels, so
                // it can't pass both limits. Text inside the badge may fail the test without harm,
                // as only the outermost columns matter.
                if (a > 200 && r > 200 && g < 120) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_GE(right, 0);
        // Whole: as wide as its text needs and its rounded ends; inside: the margin kept.
        const CGFloat width = (right - left + 1) / scale;
        ValueDictionary font;
        font.set(NSFontAttributeName, UIFont::systemFontOfSize(13));
        // The expected width is the text's width rounded up plus 10, and at least 18: a text 7.2
        // points wide needs 8 + 10 = 18, one of 24.3 needs 25 + 10 = 35. One point is allowed off
        // for soft edges.
        EXPECT_GE(width, std::max<CGFloat>(18, std::ceil(NSAttributedString(value, font).size().width) + 10) - 1);
        // right is the last red column, so right + 1 is the badge's edge; half a point of
        // tolerance covers rounding.
        EXPECT_LE((right + 1) / scale, button->bounds().size.width - platform::kTabBarBadgeMargin + 0.5);
        // Where there is room it keeps to the image's top right.
        if (index == 1) {
            // The centred 26-point icon ends at half of (button width + 26), and the badge starts
            // 6 points before that. In a button 75 points wide that is 50.5 - 6 = 44.5. The last
            // tab is left out because there the margin may push the badge further left.
            EXPECT_NEAR(left / scale, (button->bounds().size.width + 26) / 2 - 6, 1);
        }
    }
}

TEST_F(TabBarTest, TabBarHidesUnderAScreenPushedWithHidesBottomBar) {
    auto list = RecordingViewController::make("列表", log);
    auto nav = alloc<UINavigationController>();
    nav->initWithRootViewController(list);
    tabs->setViewControllers({nav, trips});
    // Makes the navigation controller the selected tab, since only the selected tab's stack
    // decides whether the bar hides.
    tabs->setSelectedIndex(0);
    commit();
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    auto detail = RecordingViewController::make("详情", log);
    detail->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(detail, true);
    // The bar is already hidden when the animated push has only begun; the time advanced
    // afterwards lets the transition end before the layout guide is read.
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    advance(0.35);
    EXPECT_EQ(detail->bottomLayoutGuide()->length(), 0);
    nav->popViewControllerAnimated(true);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    // Tapping the selected tab again goes back to the root of its stack.
    advance(0.35);
    // This screen does not ask for the bar to be hidden, so the tab remains there to be tapped
    // while the stack is two deep.
    nav->pushViewController(RecordingViewController::make("更多", log), false);
    fingers.tap(centreOfTab(0));
    advance(0.35);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

}  // namespace

namespace {

// A container never takes in one of its own ancestors: the chain of parents would become a
// loop that every walk up it (navigationController, the presenting controller...) follows
// forever.
TEST_F(TabBarTest, AContainerRefusesItsOwnAncestor) {
    // One way of taking a controller into a navigation stack, with a name for the failure trace.
    struct Case {
        const char* name;
        std::function<void(UINavigationController&, const UIViewControllerRef&)> takeIn;
    };
    const std::vector<Case> cases{
        {"push", [](UINavigationController& n, const UIViewControllerRef& c) { n.pushViewController(c, false); }},
        {"set", [](UINavigationController& n, const UIViewControllerRef& c) {
             // Keeps the present root and adds the ancestor behind it, so a refusal of that one
             // entry leaves a valid stack of one.
             n.setViewControllers({n.viewControllers().front(), c}, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = RecordingViewController::make("根", log);
        auto nav = alloc<UINavigationController>();
        nav->initWithRootViewController(root);
        tabs->setViewControllers({home, nav});
        // The tab bar controller is already the parent of nav; taking it into nav would make each
        // the other's parent.
        c.takeIn(*nav, tabs);
        EXPECT_EQ(nav->viewControllers(), std::vector<UIViewControllerRef>{root});
        EXPECT_EQ(tabs->parentViewController(), nullptr);
        // This lookup walks up the parents, so it shows that the chain still leads from the root
        // screen to the tabs after the refusal.
        EXPECT_EQ(root->tabBarController(), tabs);
    }
    // Nor does a tab bar controller take in the navigation controller it sits in.
    auto outer = alloc<UINavigationController>();
    auto inner = alloc<UITabBarController>();
    inner->init();
    outer->initWithRootViewController(inner);
    inner->setViewControllers({home, outer});
    // Only the ancestor is dropped from the list; home, named in the same call, is still taken in.
    EXPECT_EQ(inner->viewControllers(), std::vector<UIViewControllerRef>{home});
    EXPECT_EQ(outer->parentViewController(), nullptr);
    // Nor does a screen present the container it sits in.
    home->presentViewController(tabs, false);
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
    home->dismissViewControllerAnimated(false);
    EXPECT_EQ(tabs->view()->window(), window);
}

}  // namespace
