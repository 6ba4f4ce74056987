// The segmented container: titles from the children, pages that become child controllers only
// while on screen, taps and swipes on the virtual clock, and the selected index.

#include <gtest/gtest.h>

#include "platform/uikit/collection/UICollectionViewCell.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLSegementControl.h"
#include "ui/screens/KLBaseNavigationController.h"
#include "ui/screens/KLSegementController.h"

namespace {

// The label adds a suffix to the title, so a check for its text is met by the page itself and not
// by the same title in the segment bar.
class SegementTestPage : public UIViewController {
public:
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectMake(20, 20, 200, 30));
        label->setText(title() + "页");
        view()->addSubview(label);
        view()->setBackgroundColor(UIColor::whiteColor());
    }
    void viewWillAppear(bool animated) override {
        UIViewController::viewWillAppear(animated);
        ++appeared;
    }
    int appeared = 0;
};

std::shared_ptr<SegementTestPage> segementTestPage(const std::string& title) {
    auto page = alloc<SegementTestPage>();
    page->init();
    page->setTitle(title);
    return page;
}

class KLSegementControllerTest : public kelotest::UIDriverTest {
protected:
    // Settling runs the first layout and cell requests to their end, so each test starts from
    // pages at rest.
    void show(const std::shared_ptr<KLSegementController>& container) {
        auto navigation = alloc<KLBaseNavigationController>();
        navigation->initWithRootViewController(container);
        window->setRootViewController(navigation);
        ui.settle();
    }
    // Pages are 375 wide in these tests, so offsets 0, 375 and 750 mean pages 0, 1 and 2.
    static CGFloat offsetOf(const std::shared_ptr<KLSegementController>& c) {
        return c->controllerCollection()->contentOffset().x;
    }

    // Built anew with the fixture for each test, so no parent or loaded view carries over.
    std::vector<UIViewControllerRef> pages{segementTestPage("全部"), segementTestPage("进行中"), segementTestPage("已完成")};
};

TEST_F(KLSegementControllerTest, PagesAreChildrenOnlyWhileOnScreen) {
    auto untitled = alloc<UIViewController>();
    untitled->init();
    auto container = alloc<KLSegementController>();
    container->initWithControlles({pages[0], pages[1], untitled});
    show(container);
    // The third child has no title, so its class name stands in.
    EXPECT_EQ(container->segementControl()->titles(), (std::vector<std::string>{"全部", "进行中", "UIViewController"}));
    EXPECT_EQ(container->segementControl()->frame(), CGRectMake(0, 0, 375, 45));
    // The bar takes the first 45 points and the pages get the remaining 557.
    EXPECT_EQ(container->controllerCollection()->frame(), CGRectMake(0, 45, 375, 667 - 65 - 45));
    EXPECT_EQ(container->topLine()->frame().size.height, 0.5);
    EXPECT_EQ(pages[0]->parentViewController(), container);
    EXPECT_EQ(pages[1]->parentViewController(), nullptr);
    EXPECT_EQ(container->displayController(), pages[0]);
    EXPECT_TRUE(shows("全部页"));
    // With no header or inset, the child's view fills its cell from the top.
    EXPECT_EQ(pages[0]->view()->frame(), CGRectMake(0, 0, 375, 667 - 65 - 45));
    ui.screenshot(kelotest::testOutputPath("shell", "segement-container.png"));

    // A tap on a title scrolls (animated) to its page.
    check(ui.tap(container->segementControl()->labelAtIndex(1)));
    // The index changes with the tap itself, while the offset below is still short of page 1
    // because the scroll is animated.
    EXPECT_EQ(container->selectedIndex(), 1);
    EXPECT_LT(offsetOf(container), 375);
    ui.settle();
    EXPECT_EQ(offsetOf(container), 375);
    EXPECT_EQ(pages[1]->parentViewController(), container);
    // Page 0 lost its parent when its cell went off screen.
    EXPECT_EQ(pages[0]->parentViewController(), nullptr);
    EXPECT_EQ(container->displayController(), pages[1]);
    EXPECT_TRUE(shows("进行中页"));
}

TEST_F(KLSegementControllerTest, SwipesSelectThePageTheyRestOn) {
    auto container = alloc<KLSegementController>();
    container->initWithControlles(pages);
    show(container);
    // Moves 250 of 375 points leftwards, two thirds of a page, and paging carries it on to page 1.
    check(ui.drag(container->controllerCollection(), CGPointMake(-250, 0), 0.3));
    ui.settle();
    EXPECT_EQ(offsetOf(container), 375);
    EXPECT_EQ(container->selectedIndex(), 1);
    EXPECT_EQ(container->segementControl()->selectedIndex(), 1);
    // The flag is cleared only in settleOnPage, so this shows that the swipe was settled.
    EXPECT_FALSE(container->isDragging());

    // While the finger is down, layout passes leave the pages where the finger has them.
    auto finger = fingers.down(CGPointMake(300, 400));
    fingers.move(finger, CGPointMake(250, 400));
    fingers.move(finger, CGPointMake(200, 400));
    ASSERT_TRUE(container->isDragging());
    const CGFloat dragged = offsetOf(container);
    // The finger has moved 100 points left from page 1, so the offset must lie beyond 375.
    EXPECT_GT(dragged, 375);
    // Forces viewDidLayoutSubviews, which would scroll back to 375 if it ignored the drag.
    container->view()->setNeedsLayout();
    container->view()->layoutIfNeeded();
    EXPECT_EQ(offsetOf(container), dragged);
    fingers.up(finger);
    ui.settle();
    // The expected index comes from the resting offset, so the test holds whether the released
    // pages fall back to 1 or go on to 2.
    EXPECT_EQ(container->selectedIndex(), static_cast<long>(offsetOf(container) / 375));
    EXPECT_EQ(container->segementControl()->selectedIndex(), container->selectedIndex());
}

TEST_F(KLSegementControllerTest, TheSelectedIndexBeforeTheViewAndOutsideTheList) {
    auto container = alloc<KLSegementController>();
    container->initWithControlles(pages);
    container->setSelectedIndex(2);
    // Choosing an index must not load the view as a side effect.
    EXPECT_FALSE(container->isViewLoaded());
    show(container);
    EXPECT_EQ(container->segementControl()->selectedIndex(), 2);
    // Page 2 times 375. No collection view existed when the index was set, so this scroll comes
    // from the layout pass.
    EXPECT_EQ(offsetOf(container), 750);
    EXPECT_EQ(pages[2]->parentViewController(), container);

    // -1 and 3 are the nearest values outside the valid range of 0 to 2.
    container->setSelectedIndex(-1);
    EXPECT_EQ(container->displayController(), nullptr);
    container->setSelectedIndex(3);
    EXPECT_EQ(container->displayController(), nullptr);
    EXPECT_EQ(offsetOf(container), 750);  // nothing to scroll to
}

// Goes from three pages to one while the last is showing, so both the selected index and the
// leaving cell's index lie past the new list.
TEST_F(KLSegementControllerTest, AShorterListReloadsThePages) {
    auto container = alloc<KLSegementController>();
    container->initWithControlles(pages);
    container->setSelectedIndex(2);
    show(container);
    ASSERT_EQ(pages[2]->parentViewController(), container);
    auto fresh = segementTestPage("新");
    container->setControllers({fresh});
    ui.settle();
    EXPECT_EQ(container->segementControl()->titles(), std::vector<std::string>{"新"});
    EXPECT_EQ(container->controllerCollection()->numberOfItemsInSection(0), 1);
    // The page that left had an index past the new list: that child is left alone.
    EXPECT_EQ(pages[2]->parentViewController(), container);
    // Needed because setControllers kept the index 2, which names no page in a list of one.
    container->setSelectedIndex(0);
    ui.settle();
    EXPECT_EQ(fresh->parentViewController(), container);
    EXPECT_TRUE(shows("新页"));
}

}  // namespace
