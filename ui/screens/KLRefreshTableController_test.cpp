// The refreshable table screen, driven by scroll offsets, the ends of drags and the virtual
// clock: when a refresh or a load starts, what the header and the footer show, the insets.

#include <gtest/gtest.h>

#include "platform/uikit/table/UITableView.h"
#include "tests/support/UIKitTest.h"
#include "ui/KLRefreshAnimView.h"
#include "ui/controls/KLLoadAnimView.h"
#include "ui/screens/KLBaseNavigationController.h"
#include "ui/screens/KLRefreshTableController.h"

namespace {

class CountingRefreshScreen : public KLRefreshTableController {
public:
    void startRefreshing() override { ++refreshes; }
    void refreshDone() override { ++refreshDones; }
    void startLoading() override { ++loads; }
    void loadingDone() override { ++loadDones; }
    int refreshes = 0, refreshDones = 0, loads = 0, loadDones = 0;
};

class KLRefreshTableTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        screen = alloc<CountingRefreshScreen>();
        screen->init();
        auto nav = alloc<KLBaseNavigationController>();
        nav->initWithRootViewController(screen);
        window->setRootViewController(nav);
        advance(1);
        table = screen->tableView();
    }
    // Scrolls to y (the table tells its delegate) and, when asked, ends the drag there.
    void scrollTo(CGFloat y, bool release = false) {
        table->setContentOffset(CGPointMake(0, y));
        screen->scrollViewDidScroll(table);
        if (release) screen->scrollViewDidEndDraggingWillDecelerate(table, false);
    }
    long header() const { return screen->refreshAnimView() ? screen->refreshAnimView()->statues() : -1; }
    long footer() const { return screen->loadAnimView() ? screen->loadAnimView()->statues() : -1; }
    void setContentHeight(CGFloat height) { table->setContentSize(CGSizeMake(table->bounds().size.width, height)); }

    std::shared_ptr<CountingRefreshScreen> screen;
    UITableViewRef table;
};

TEST_F(KLRefreshTableTest, PullingPastSixtyStartsARefreshAndStoppingEndsIt) {
    EXPECT_EQ(screen->numberOfSectionsInTableView(table), 1);
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(table, 0), 0);
    EXPECT_FALSE(screen->refreshAnimView());  // made on first need
    scrollTo(-5);
    ASSERT_TRUE(screen->refreshAnimView());
    EXPECT_EQ(screen->refreshAnimView()->superview(), table);
    EXPECT_EQ(screen->refreshAnimView()->center().y, -35);
    // -65: the text has not switched yet, but the release starts a refresh.
    scrollTo(-65, true);
    EXPECT_EQ(header(), 2);
    EXPECT_EQ(table->contentInset().top, 70);
    EXPECT_EQ(table->contentOffset().y, -70);
    EXPECT_EQ(screen->refreshes, 0);
    advance(0.31);
    EXPECT_EQ(screen->refreshes, 1);

    // Pulling again while refreshing changes nothing.
    scrollTo(-90, true);
    advance(0.31);
    EXPECT_EQ(header(), 2);
    EXPECT_EQ(screen->refreshes, 1);

    screen->stopRefreshing();
    EXPECT_EQ(header(), 3);  // "刷新完成" while the inset goes back
    advance(0.5);
    EXPECT_EQ(screen->refreshDones, 0);
    advance(0.11);
    EXPECT_EQ(header(), 0);
    EXPECT_EQ(table->contentInset().top, 0);
    EXPECT_EQ(screen->refreshDones, 1);
    // Stopping with nothing running only calls the hook.
    screen->stopRefreshing();
    EXPECT_EQ(screen->refreshDones, 2);
    EXPECT_EQ(header(), 0);
}

TEST_F(KLRefreshTableTest, GoingBackAboveSixtyBeforeReleasingStartsNothing) {
    scrollTo(-5);
    scrollTo(-80);
    EXPECT_EQ(header(), 1);
    scrollTo(-50, true);
    EXPECT_EQ(header(), 0);
    advance(1);
    EXPECT_EQ(screen->refreshes, 0);
    EXPECT_EQ(table->contentInset().top, 0);
}

TEST_F(KLRefreshTableTest, TheFooterFadesInAndLoadsOnlyWhileMoreExists) {
    const CGFloat height = table->bounds().size.height;
    setContentHeight(height + 200);
    // Without more pages: the end of the list fades in with the overscroll.
    scrollTo(200 + 35);
    ASSERT_TRUE(screen->loadAnimView());
    EXPECT_EQ(footer(), 3);
    EXPECT_DOUBLE_EQ(screen->loadAnimView()->alpha(), 0.5);
    EXPECT_EQ(screen->loadAnimView()->center().y, height + 200 + 30);
    scrollTo(200 + 80, true);
    advance(1);
    EXPECT_EQ(screen->loads, 0);

    // Back to state 0 only when a refresh starts.
    screen->setCanLoadMore(true);
    scrollTo(200 + 80, true);
    EXPECT_EQ(footer(), 3);
    scrollTo(-5);
    scrollTo(-70, true);
    advance(0.31);
    EXPECT_EQ(footer(), 0);
    screen->stopRefreshing();
    advance(0.61);
    scrollTo(0);

    // With more: past h the footer asks for release; a little back still loads.
    scrollTo(200 + 60);
    EXPECT_EQ(footer(), 0);
    scrollTo(200 + 75);
    EXPECT_EQ(footer(), 1);
    scrollTo(200 + 40, true);
    EXPECT_EQ(footer(), 2);
    EXPECT_EQ(table->contentInset().bottom, 70);
    advance(0.31);
    EXPECT_EQ(screen->loads, 1);
    screen->stopLoading();
    EXPECT_EQ(footer(), 3);
    advance(0.61);
    EXPECT_EQ(footer(), 0);
    EXPECT_EQ(screen->loadDones, 1);
    EXPECT_EQ(table->contentInset().bottom, 0);
    EXPECT_DOUBLE_EQ(screen->loadAnimView()->alpha(), 0);
    // Stopping with no load running: the hook at once, the state unchanged.
    screen->stopLoading();
    EXPECT_EQ(screen->loadDones, 2);
    EXPECT_EQ(footer(), 0);
}

TEST_F(KLRefreshTableTest, WithShortContentTheFooterSitsBelowTheTable) {
    const CGFloat height = table->bounds().size.height;
    setContentHeight(100);
    scrollTo(20);
    ASSERT_TRUE(screen->loadAnimView());
    EXPECT_EQ(screen->loadAnimView()->center().y, height + 30);
    // Another scroll view's events are not the screen's.
    auto other = alloc<UIScrollView>();
    other->initWithFrame(CGRectMake(0, 0, 100, 100));
    other->setContentOffset(CGPointMake(0, -100));
    screen->scrollViewDidScroll(other);
    EXPECT_FALSE(screen->refreshAnimView());
}

}  // namespace
