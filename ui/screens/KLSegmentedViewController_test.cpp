// The segmented paged screen with red dots: widths, taps, swipes and when the delegate hears.

#include <gtest/gtest.h>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLSegmentBtn.h"
#include "ui/KLSegmentScrollView.h"
#include "ui/screens/KLBaseNavigationController.h"
#include "ui/screens/KLSegmentedViewController.h"

namespace {

// Records each page change with the page the screen showed at that moment.
class SegmentedTestDelegate : public NSObject, public KLSegmentedDelegate {
public:
    void pageDidChanged(const std::shared_ptr<KLSegmentedViewController>& controller) override {
        pagesSeen.push_back(controller->currentPage());
    }
    std::vector<long> pagesSeen;
};

// The fixture member keeps the delegate alive through each test, because the screen itself holds
// it only weakly.
class KLSegmentedViewControllerTest : public kelotest::UIDriverTest {
protected:
    // The mode and the delegate are set before the screen is shown, so the layout and the first
    // callbacks already see them.
    std::shared_ptr<KLSegmentedViewController> make(const std::vector<std::string>& titles, long start = 0, bool navBar = false) {
        auto screen = alloc<KLSegmentedViewController>();
        screen->initWithTitleSegmentedTitlesAndCustomIndex("我的账户", titles, start);
        screen->setIsNavBar(navBar);
        screen->setDelegate(delegate);
        return screen;
    }
    void show(const std::shared_ptr<KLSegmentedViewController>& screen) {
        auto navigation = alloc<KLBaseNavigationController>();
        navigation->initWithRootViewController(screen);
        window->setRootViewController(navigation);
        ui.settle();
    }
    std::shared_ptr<SegmentedTestDelegate> delegate = alloc<SegmentedTestDelegate>();
};

TEST_F(KLSegmentedViewControllerTest, TapsSelectAndTellTheDelegateAfterTheChange) {
    auto screen = make({"账户明细", "优惠券"});
    show(screen);
    EXPECT_EQ(screen->navigationItem()->title(), "我的账户");
    auto first = screen->getBtnWithIndex(0);
    auto second = screen->getBtnWithIndex(1);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->isSelected());
    // Two titles share a 375-point screen: 375 / 2 = 187.5, and the button takes the whole-number
    // part, 187.
    EXPECT_EQ(first->frame(), CGRectMake(0, 0, 187, 45));
    // The indicator is 2 points thick and rests on the bottom edge of the title row: 45 - 2 = 43.
    EXPECT_EQ(screen->line()->frame(), CGRectMake(0, 43, 187, 2));
    // The pages start where the 45-point title row ends.
    EXPECT_EQ(screen->mainScrollerView()->frame().origin.y, 45);

    screen->showRedDotWithIndex(0);
    screen->showRedDotWithIndex(1);
    ui.settle();
    ui.screenshot(kelotest::testOutputPath("shell", "segmented-red-dots.png"));
    // The page already shown: no delegate, still scrolled to, and its dot goes.
    check(ui.tap(first));
    EXPECT_TRUE(delegate->pagesSeen.empty());
    EXPECT_FALSE(first->haveRedPot());
    EXPECT_TRUE(second->haveRedPot());

    check(ui.tap(second));
    ASSERT_EQ(delegate->pagesSeen, std::vector<long>{1});  // told after currentPage changed
    EXPECT_EQ(screen->currentPage(), 1);
    EXPECT_TRUE(second->isSelected());
    EXPECT_FALSE(first->isSelected());
    EXPECT_FALSE(second->haveRedPot());
    ui.settle();
    EXPECT_EQ(screen->mainScrollerView()->contentOffset().x, 375);
    // The indicator follows the scroll offset divided by the number of titles, 375 / 2 = 187.5,
    // and keeps the half point that the button frames drop.
    EXPECT_NEAR(screen->line()->frame().origin.x, 187.5, 0.01);

    screen->reloadTiltleWithTitle("优惠券(3)", 1);
    EXPECT_EQ(second->titleForState(UIControlStateNormal), "优惠券(3)");
    // An index past the last title gives null, so callers have to check the result before using
    // it.
    EXPECT_EQ(screen->getBtnWithIndex(5), nullptr);
}

TEST_F(KLSegmentedViewControllerTest, SwipesTellTheDelegateBeforeTheChange) {
    auto screen = make({"账户明细", "优惠券"});
    show(screen);
    screen->showRedDotWithIndex(1);
    // The drag covers 250 of the page's 375 points; paging carries the rest, and the page change
    // comes when the scroll view comes to rest, hence the settle before the checks.
    check(ui.drag(screen->mainScrollerView(), CGPointMake(-250, 0), 0.3));
    ui.settle();
    ASSERT_EQ(delegate->pagesSeen, std::vector<long>{0});  // the old page at that moment
    EXPECT_EQ(screen->currentPage(), 1);
    EXPECT_TRUE(screen->getBtnWithIndex(1)->isSelected());
    EXPECT_FALSE(screen->getBtnWithIndex(1)->haveRedPot());
    EXPECT_FALSE(screen->getBtnWithIndex(0)->isSelected());
}

TEST_F(KLSegmentedViewControllerTest, ThreeTitlesOnANarrowScreen) {
    // The width has to be changed before the screen builds its view, as the button frames checked
    // below come from it.
    platform::settings().screenWidth = 320;
    auto screen = make({"一", "二", "三"});
    screen->view();
    EXPECT_EQ(screen->getBtnWithIndex(1)->frame(), CGRectMake(106, 0, 106, 45));
    // Setting the offset directly involves no tap or swipe, so this checks that scrolling alone
    // moves the indicator: 320 / 3 = 106.67, while the button frame above is cut to 106.
    screen->mainScrollerView()->setContentOffset(CGPointMake(320, 0));
    EXPECT_NEAR(screen->line()->frame().origin.x, 106.67, 0.01);
    screen->mainScrollerView()->setContentOffset(CGPointMake(640, 0));
    EXPECT_NEAR(screen->line()->frame().origin.x, 213.33, 0.01);
}

TEST_F(KLSegmentedViewControllerTest, NavigationBarMode) {
    auto screen = make({"账户明细", "优惠券"}, 1, true);
    show(screen);
    ASSERT_TRUE(screen->titleView());
    EXPECT_EQ(screen->navigationItem()->titleView(), screen->titleView());
    // Two titles at 75 points each make the title view 150 wide, whatever the screen's width.
    EXPECT_EQ(screen->titleView()->frame().size, CGSizeMake(150, 45));
    EXPECT_EQ(screen->getBtnWithIndex(1)->superview(), screen->titleView());
    EXPECT_EQ(screen->getBtnWithIndex(1)->frame(), CGRectMake(75, 0, 75, 45));
    EXPECT_TRUE(screen->getBtnWithIndex(1)->isSelected());
    // With the titles in the navigation item there is no row above the pages, so they start at 0
    // instead of 45.
    EXPECT_EQ(screen->mainScrollerView()->frame().origin.y, 0);
    EXPECT_EQ(screen->mainScrollerView()->contentOffset().x, 375);  // the start page
}

}  // namespace
