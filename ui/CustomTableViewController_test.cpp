// The older refreshable list: pull-to-refresh and load-more by real drags with screenshots,
// the states over pull offsets, the delayed steps on the clock, the defaults a delegate leaves
// to the list, the header and footer styles, and the animated header of the refreshable
// screens with its configured pictures.

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/store/KLCommonConfigsManager.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/uikit/controls/UIActivityIndicatorView.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/CustomTableViewController.h"
#include "ui/KLRefreshAnimView.h"
#include "ui/LoadMoreView.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/RefreshView.h"

namespace {

// Rows are a fixed height so that footer positions can be worked out from the row count: 20 rows
// put the footer at 20 * 44 = 880.
constexpr CGFloat kListRowHeight = 44;
// The list fills this height, so the rows end at the offset contentHeight - 667. For 20 rows that
// is 880 - 667 = 213, and a 50 point footer is in full view at 263.
constexpr CGFloat kListScreenHeight = 667;

// Stands in for the screen that owns the list. It records what the list asks for and answers with
// as many rows as the test has set, while the test itself plays the server by reporting results to
// the list.
class PageSource : public NSObject, public CustomTableViewControllerDelegate {
public:
    // Just notes the request. No reply follows, so the list stays in its loading state until the
    // test reports an outcome.
    void sendRequset(bool isFirstPage) override { requests.push_back(isFirstPage); }
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) override { return rows; }
    CGFloat tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) override { return kListRowHeight; }
    // Builds a new cell on each call. The index path counts from zero, so row 0 reads 订单 1.
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) override {
        auto cell = alloc<UITableViewCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "row");
        cell->textLabel()->setText("订单 " + std::to_string(indexPath.row() + 1));
        return cell;
    }
    void tableMoveUp() override { ++movedUp; }
    void tableMoveDown() override { ++movedDown; }

    // Set this before the table reloads, since the table reads it through the row count callback.
    NSInteger rows = 0;
    // One entry for each request in the order made, true for a first page and false for a
    // following one.
    std::vector<bool> requests;
    int movedUp = 0, movedDown = 0;
};

class CustomTableViewControllerTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        source = std::make_shared<PageSource>();
    }

    // The list as a child of the window's root screen, filling it.
    void showList(const std::function<void(CustomTableViewController&)>& beforeLoad = nullptr) {
        // Everything is made anew here, so a test may call showList twice and go on with a fresh
        // list, as the test of the parameters does.
        host = alloc<UIViewController>();
        host->init();
        window->setRootViewController(host);
        list = alloc<CustomTableViewController>();
        list->initWithNibName("CustomTableViewController", nullptr);
        list->setCustomTableViewDelegate(source);
        // Runs before view() is first called two lines down. The header is built while the view
        // loads, so style parameters have to be in place by then.
        if (beforeLoad) beforeLoad(*list);
        host->addChildViewController(list);
        list->view()->setFrame(host->view()->bounds());
        host->view()->addSubview(list->view());
        // Completes the child controller sequence that addChildViewController began, after the
        // view is in the hierarchy.
        list->didMoveToParentViewController(host);
        ui.settle();
        table = list->table();
        ASSERT_TRUE(table);
    }
    // The first page arrives: rows, the report, the header taken away.
    void firstPage(NSInteger rows, bool hasMore) {
        // The count has to change before reloadData, which asks the source for it.
        source->rows = rows;
        table->reloadData();
        // The report acts through a step delayed by 0.03 s, so the footer is not there yet when
        // this call returns.
        list->doAfterRequestSuccessAndHavaMore(true, hasMore);
        list->hideLoadingView();
        // Covers all the delays in one go: 0.03 s for the report, and 0.3 s of waiting plus 0.3 s
        // of sliding for the header, 0.6 s in all.
        advance(0.7);
        ui.settle();
    }
    // The placeholder keeps a missing view apart from a view whose text is still empty, which is
    // how a new header starts.
    std::string headerText() const { return list->headView() ? list->headView()->tipLabel()->text() : "(none)"; }
    std::string footerText() const { return list->footView() ? list->footView()->tipLabel()->text() : "(none)"; }
    CGFloat offsetY() const { return table->contentOffset().y; }
    CGFloat contentHeight() const { return table->contentSize().height; }
    void screenshot(const std::string& name) { check(ui.screenshot(kelotest::testOutputPath("ui", name + ".png"))); }

    // A finger pulling the list by dy (down is positive) and holding there.
    platform::TouchInjector::Finger pull(CGFloat dy) {
        // Downward pulls start high and upward ones low, to leave room for the travel: a pull of
        // 200 runs from 150 to 350, one of -400 from 550 to 150.
        const CGPoint start = CGPointMake(187, dy > 0 ? 150 : 550);
        auto finger = ui.fingers().down(start);
        // Ten even steps over 0.3 s, so a pull of 200 moves 20 points at a time. Running to idle
        // after each move lets the list react to the offsets in between, as in a real drag.
        for (int i = 1; i <= 10; ++i) {
            advance(0.03);
            ui.fingers().move(finger, CGPointMake(start.x, start.y + dy * i / 10));
            ui.runUntilIdle();
        }
        advance(0.2);  // held still, so the lift is no fling
        ui.runUntilIdle();
        // The finger is still down here, so the caller can look at the armed state before anything
        // is requested. It must be handed to release to end the touch.
        return finger;
    }
    // Runs to idle without settling, so that the state just after the lift can be checked before
    // the delayed steps are given their time.
    void release(platform::TouchInjector::Finger finger) {
        ui.fingers().up(finger);
        ui.runUntilIdle();
    }

    std::shared_ptr<PageSource> source;
    UIViewControllerRef host;
    std::shared_ptr<CustomTableViewController> list;
    // Taken from the list once its view has loaded, and replaced when showList runs again.
    UITableViewRef table;
};

// Walks one list through a whole life: refresh, first page, next page, last page, and a pull
// beyond the end. Each part starts from the offset, insets and footer the part before has left.
TEST_F(CustomTableViewControllerTest, PullToRefreshThenLoadMoreToTheEnd) {
    showList();
    ASSERT_TRUE(list->headView());
    // The header hangs above the content with its bottom edge at 0, touching the first row. Of its
    // 480 points the lowest 60 are what stays open during a refresh.
    EXPECT_EQ(list->headView()->frame(), CGRectMake(0, -480, 375, 480));
    EXPECT_EQ(headerText(), "") << "empty until the first state change";

    auto finger = pull(200);
    // The pull only has to pass the threshold of 60 points. How far the list follows a finger of
    // 200 points is left open.
    EXPECT_LE(offsetY(), -60);
    EXPECT_EQ(headerText(), "松开立即刷新...");
    // Passing the threshold arms the request type while the finger is down. The request itself
    // goes out at the lift, as the next checks show.
    EXPECT_EQ(list->requestType(), CustomTableViewController::kRequestRefresh);
    screenshot("custom-table-release-to-refresh");
    release(finger);
    EXPECT_EQ(source->requests, std::vector<bool>{true}) << "the first page, on release";
    EXPECT_TRUE(list->refreshing());
    EXPECT_EQ(headerText(), "正在刷新...");
    EXPECT_TRUE(list->headView()->refreshImage()->isAnimating()) << "the frames run";
    // Lets the list spring back from the pulled offset. The top inset of 60 is what stops it at
    // -60 instead of 0.
    ui.settle();
    EXPECT_EQ(offsetY(), -60) << "the header stays open";
    EXPECT_EQ(table->contentInset().top, 60);
    screenshot("custom-table-refreshing");

    // Delivers the rows and closes the header, which has to take the 60 point inset away again.
    firstPage(20, true);
    EXPECT_FALSE(list->refreshing());
    EXPECT_EQ(offsetY(), 0);
    EXPECT_EQ(table->contentInset(), UIEdgeInsetsZero);
    ASSERT_TRUE(list->footView()) << "a first page with more makes the footer";
    EXPECT_EQ(list->footView()->frame(), CGRectMake(0, 20 * kListRowHeight, 375, 480));

    // Starting from 0, the footer arms at offset 263, so a drag of 400 goes well past it.
    finger = pull(-400);
    EXPECT_EQ(footerText(), "松开载入更多...");
    EXPECT_EQ(list->requestType(), CustomTableViewController::kRequestMore);
    release(finger);
    EXPECT_TRUE(list->moreLoading());
    EXPECT_EQ(footerText(), "正在载入更多...");
    EXPECT_TRUE(list->footView()->activityView()->isAnimating());
    EXPECT_EQ(table->contentInset().bottom, 50);
    EXPECT_EQ(source->requests.size(), 1u) << "asked once the footer slid in";
    // The request for the next page waits for the bottom inset to slide in. 0.4 s is enough for
    // that, and the second entry appears only after it.
    advance(0.4);
    ui.settle();
    EXPECT_EQ(source->requests, (std::vector<bool>{true, false}));
    // With 20 rows this is 880 + 50 - 667 = 263: the last row and the footer both rest above the
    // bottom edge.
    EXPECT_EQ(offsetY(), contentHeight() + 50 - kListScreenHeight);
    screenshot("custom-table-loading-more");

    // The last page.
    source->rows = 30;
    // The first flag says this was not a first page, the second that no more follow. The test does
    // not reload the table itself, yet the footer is expected below row 30 afterwards.
    list->doAfterRequestSuccessAndHavaMore(false, false);
    advance(0.03);
    ui.settle();
    EXPECT_FALSE(list->moreLoading());
    EXPECT_EQ(footerText(), "已经到底啦");
    EXPECT_FALSE(list->footView()->activityView()) << "the spinner goes";
    EXPECT_EQ(table->contentInset().bottom, 50) << "kept, so the end text stays in view";
    // 30 rows of 44 points put the footer at 1320, down from 880.
    EXPECT_EQ(list->footView()->frame().origin.y, 30 * kListRowHeight);

    // The list now ends at 1320 + 50 - 667 = 703. From 263 a drag of 600 reaches beyond that, so
    // the whole footer is in view and would arm if a page were left.
    finger = pull(-600);
    EXPECT_EQ(footerText(), "已经到底啦");
    EXPECT_EQ(list->requestType(), CustomTableViewController::kRequestNone);
    release(finger);
    ui.settle();
    EXPECT_EQ(source->requests.size(), 2u) << "no page after the last";
    EXPECT_TRUE(shows("已经到底啦"));
    EXPECT_EQ(offsetY(), contentHeight() + 50 - kListScreenHeight);
    screenshot("custom-table-at-the-end");
    // The number of calls depends on how the drags are cut into steps, so the test asks just for
    // some in each direction.
    EXPECT_GT(source->movedUp, 0);
    EXPECT_GT(source->movedDown, 0);
}

// Sets offsets directly instead of dragging, which allows values a tenth of a point from a
// threshold.
TEST_F(CustomTableViewControllerTest, StatesOverPullOffsets) {
    showList();
    firstPage(20, true);
    const CGFloat end = contentHeight() - kListScreenHeight;  // the largest offset without insets
    struct Case {
        const char* name;
        CGFloat y;
        const char* header;
        const char* footer;
        // 0 is no request, 1 a refresh and 2 the next page, matching the values of the list's
        // request type.
        long requestType;
    };
    // The cases share one list and run in this order, so a row that changes nothing expects what
    // the row before left. Offset 0, for instance, keeps the armed footer and type 2 from the case
    // at end + 50. The footer text is empty until an offset goes past the end.
    const Case cases[] = {
        {"just short of the threshold", -59.9, "下拉可以刷新...", "", 0},
        {"at the threshold", -60, "松开立即刷新...", "", 1},
        {"back up a little", -30, "下拉可以刷新...", "", 0},
        {"rows only", end, "下拉可以刷新...", "", 0},  // at or above the end: nothing changes
        {"footer partly in view", end + 49.9, "下拉可以刷新...", "上拉载入更多...", 0},
        {"footer in full view", end + 50, "下拉可以刷新...", "松开载入更多...", 2},
        {"zero changes nothing", 0, "下拉可以刷新...", "松开载入更多...", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list reacts to the scroll within this call, so the texts can be read right after it.
        table->setContentOffset(CGPointMake(0, c.y));
        EXPECT_EQ(headerText(), c.header);
        EXPECT_EQ(footerText(), c.footer);
        EXPECT_EQ(list->requestType(), c.requestType);
    }

    // The flag alone does not touch the footer. Its text changes at the next scroll past the end,
    // which is why the offset is set again below.
    list->setHavaNextPage(false);
    table->setContentOffset(CGPointMake(0, end + 50));
    EXPECT_EQ(footerText(), "已经到底啦") << "no next page: never armed";
    EXPECT_EQ(list->requestType(), 0);

    // While refreshing nothing is armed.
    list->setHavaNextPage(true);
    // There is a next page again, so without the refresh in progress this offset would arm the
    // footer and show the release text. The old end text staying put shows that scrolling was
    // ignored.
    list->showLoadingView();
    table->setContentOffset(CGPointMake(0, end + 50));
    EXPECT_EQ(footerText(), "已经到底啦");
}

// Switching refresh off stops the pull gesture, not the header itself: it was built at load and
// can still be shown by code, as the second half does.
TEST_F(CustomTableViewControllerTest, WithoutRefreshPullingDownDoesNothing) {
    showList();
    list->setNeedRefresh(false);
    auto finger = pull(200);
    EXPECT_EQ(headerText(), "");
    EXPECT_EQ(list->requestType(), 0);
    release(finger);
    ui.settle();
    EXPECT_TRUE(source->requests.empty());

    list->showLoadingView();
    list->hideLoadingView();
    // 0.3 s of waiting plus 0.3 s of sliding, after which the header is hidden.
    advance(0.6);
    ui.settle();
    EXPECT_TRUE(list->headView()->isHidden()) << "hidden after the hide animation";
}

TEST_F(CustomTableViewControllerTest, TheFooterComesWithTheFirstPageThatHasMore) {
    showList();
    firstPage(3, false);
    EXPECT_FALSE(list->footView()) << "no more pages: no footer";
    firstPage(20, true);
    ASSERT_TRUE(list->footView());
    EXPECT_EQ(list->footView()->frame().origin.y, 20 * kListRowHeight);
    // The existing footer moves from 880 to 25 * 44 = 1100.
    firstPage(25, true);
    EXPECT_EQ(list->footView()->frame().origin.y, 25 * kListRowHeight) << "moved below the new last row";
}

// Checks each delay from both sides, just before and just after it is due. firstPage is not used
// since its 0.7 s would run past all of them.
TEST_F(CustomTableViewControllerTest, TheDelayedStepsRunOnTheClock) {
    showList();
    source->rows = 20;
    list->doAfterRequestSuccessAndHavaMore(true, true);
    // One millisecond short of the 0.03 s step. The next 0.002 s bring the total to 0.031.
    advance(0.029);
    EXPECT_FALSE(list->footView());
    advance(0.002);
    EXPECT_TRUE(list->footView());

    // A failed next page: 0.02 s later the footer goes back to waiting.
    list->setHavaNextPage(true);
    // Asks for a next page without a drag. The 0.4 s that follow let the footer slide in, so that
    // the failure meets a list that is really loading.
    list->requestData(false);
    advance(0.4);
    ASSERT_TRUE(list->moreLoading());
    list->doAfterRequsetFailureAndHavaMore(false, true);
    advance(0.019);
    EXPECT_TRUE(list->moreLoading());
    advance(0.002);
    EXPECT_FALSE(list->moreLoading());
    // Time for the footer's inset to slide away. After a failure it returns to zero, unlike at the
    // end of the list, where 50 points are kept.
    advance(0.3);
    EXPECT_EQ(footerText(), "上拉载入更多...");
    EXPECT_EQ(table->contentInset(), UIEdgeInsetsZero);

    // The flags of a second report replace the first's before its step runs.
    list->doAfterRequestSuccessAndHavaMore(false, true);
    list->doAfterRequestSuccessAndHavaMore(false, false);
    advance(0.03);
    EXPECT_FALSE(list->havaNextPage());
    EXPECT_EQ(footerText(), "已经到底啦");

    // The hide step waits 0.3 s, then slides for 0.3 s.
    list->showLoadingView();
    // Lets the header finish sliding in before the hide is asked for.
    advance(0.3);
    list->hideLoadingView();
    advance(0.29);
    EXPECT_TRUE(list->refreshing());
    // Now 0.31 s after the call, barely into the slide. The inset already reads zero, because an
    // animated property takes its final value when the animation starts.
    advance(0.02);
    EXPECT_FALSE(list->refreshing());
    EXPECT_EQ(table->contentInset(), UIEdgeInsetsZero);
}

TEST_F(CustomTableViewControllerTest, TheHeaderShowsOnceWhileItSlidesIn) {
    showList();
    list->showLoadingView();
    EXPECT_FALSE(list->isShowLoadingViewFinished());
    // State 1 is set by hand as a marker. A show that really ran would put the header into state
    // 2, so the marker surviving proves that the early call did nothing.
    list->headView()->changeRefreshState(1);
    advance(0.1);
    list->showLoadingView();  // within 0.3 s: ignored
    EXPECT_EQ(list->headView()->state(), 1);
    // Makes 0.3 s since the first show, when the slide is over and a new show is accepted.
    advance(0.2);
    EXPECT_TRUE(list->isShowLoadingViewFinished());
    list->showLoadingView();
    EXPECT_EQ(list->headView()->state(), 2);

    // With auto hide the header goes 0.7 s later, and the hide slides for 0.3 s.
    advance(0.3);
    // The 0.3 s before this call matter: while the last show was still sliding in, this one would
    // be ignored too.
    list->showLoadingViewWithAutoHide();
    advance(1.0);
    EXPECT_FALSE(list->refreshing());
    EXPECT_EQ(table->contentInset(), UIEdgeInsetsZero);
}

// Overrides just the four callbacks a delegate has to provide. Its 7 rows and height of 55 differ
// from the list's own 0 and 40, so a test can tell who answered.
class RequiredOnly : public NSObject, public CustomTableViewControllerDelegate {
public:
    void sendRequset(bool) override {}
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) override { return 7; }
    CGFloat tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) override { return 55; }
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) override {
        return nullptr;  // a bad answer: the list makes a plain cell
    }
};

TEST_F(CustomTableViewControllerTest, TheListAnswersWhatItsDelegateLeavesOpen) {
    showList();
    const NSIndexPath row = NSIndexPath::indexPathForRowInSection(0, 0);
    // Run once without a delegate and once with one that implements the bare minimum. Both must
    // give the same answers.
    auto expectDefaultsForTheOptional = [&] {
        EXPECT_EQ(list->numberOfSectionsInTableView(table), 1);
        EXPECT_EQ(list->tableViewHeightForHeaderInSection(table, 0), 0);
        EXPECT_EQ(list->tableViewHeightForFooterInSection(table, 0), 0);
        auto header = list->tableViewViewForHeaderInSection(table, 0);
        // Checks both that there is an answer and that it holds a view. The default is an empty
        // view with a zero frame, not a missing one.
        ASSERT_TRUE(header && *header);
        EXPECT_EQ((*header)->frame(), CGRectZero);
        auto footer = list->tableViewViewForFooterInSection(table, 0);
        ASSERT_TRUE(footer && *footer);
        EXPECT_EQ(list->tableViewCanEditRowAtIndexPath(table, row), false);
        EXPECT_EQ(list->tableViewEditingStyleForRowAtIndexPath(table, row), UITableViewCellEditingStyleNone);
        EXPECT_EQ(list->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(table, row), "删除");
        // Holds in both rounds, even where the delegate hands back a null cell, because the list
        // puts a plain one in its place.
        EXPECT_TRUE(list->tableViewCellForRowAtIndexPath(table, row));
    };
    list->setCustomTableViewDelegate(nullptr);
    EXPECT_EQ(list->tableViewNumberOfRowsInSection(table, 0), 0);
    EXPECT_EQ(list->tableViewHeightForRowAtIndexPath(table, row), 40);
    expectDefaultsForTheOptional();
    list->tableViewDidSelectRowAtIndexPath(table, row);  // nothing, and nothing breaks
    // With no delegate there is nobody to ask. The call just has to return.
    list->requestData(true);

    auto required = std::make_shared<RequiredOnly>();
    list->setCustomTableViewDelegate(required);
    EXPECT_EQ(list->tableViewNumberOfRowsInSection(table, 0), 7);
    EXPECT_EQ(list->tableViewHeightForRowAtIndexPath(table, row), 55);
    expectDefaultsForTheOptional();
    EXPECT_FALSE(list->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));
    EXPECT_TRUE(list->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
}

TEST_F(CustomTableViewControllerTest, TheParametersShapeHeaderAndFooter) {
    // Style 2: no header; footer style 0: 34 points at its top edge.
    showList([](CustomTableViewController& l) {
        l.headViewParam()->setStyle(2);
        l.headViewParam()->setMoreStyle(0);
    });
    EXPECT_FALSE(list->headView());
    // The footer style decides this height: 34 points for style 0 and 50 for style 1. It is also
    // the inset kept open while loading more.
    EXPECT_EQ(list->bottomViewHeight(), 34);
    firstPage(20, true);
    EXPECT_EQ(list->footView()->tipLabel()->frame().origin.y, 0);
    list->showLoadingView();
    EXPECT_TRUE(list->headView()) << "a header is made when one is shown";

    // The defaults: a header of style 0, 50 points of footer, the text 15 points down.
    showList();
    EXPECT_EQ(list->headViewParam()->style(), 0);
    EXPECT_EQ(list->headViewParam()->moreStyle(), 1);
    EXPECT_EQ(list->headViewParam()->indicatorStyle(), 2);
    EXPECT_FALSE(list->headViewParam()->timeKey());
    EXPECT_EQ(list->bottomViewHeight(), 50);
    firstPage(20, true);
    EXPECT_EQ(list->footView()->tipLabel()->frame().origin.y, 15);
}

TEST_F(CustomTableViewControllerTest, AStyleOneHeaderKeepsTheLastRefreshTime) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    // Makes a new header on each call, because the stored time is read when the view is built.
    auto header = [](const std::optional<std::string>& key) {
        auto param = alloc<RefreshViewParam>();
        param->setStyle(1);
        param->setTimeKey(key);
        param->setBgColor(UIColor::redColor());
        auto view = alloc<RefreshView>();
        view->initWithFrameAndParams(CGRectMake(0, -480, 375, 480), param);
        return view;
    };
    // Holds for all the fallback checks below, since the clock stands still until the test
    // advances it.
    const std::string now = NSDate_Stringfied::stringWithFormatter(NSDate::date(), "最新刷新：yyyy-MM-dd HH:mm");
    defaults->setObject(Value("最新刷新：2016-03-07 08:30"), "orders_refresh");
    EXPECT_EQ(header("orders_refresh")->timeLabel()->text(), "最新刷新：2016-03-07 08:30");
    defaults->setObject(Value(""), "orders_refresh");
    // An empty stored text, a key with nothing stored and no key at all all fall back to the
    // current time.
    EXPECT_EQ(header("orders_refresh")->timeLabel()->text(), now);
    EXPECT_EQ(header("nothing stored")->timeLabel()->text(), now);
    EXPECT_EQ(header(std::nullopt)->timeLabel()->text(), now);

    defaults->setObject(Value("最新刷新：2016-03-07 08:30"), "orders_refresh");
    auto view = header("orders_refresh");
    EXPECT_TRUE(view->backgroundColor()->isEqual(UIColor::redColor().get()));
    // Picture, gap and label are centred as one block: 51 + 10 + 90 = 151 wide. It starts at (375
    // - 151) / 2 = 112, which puts the label at 112 + 61 = 173.
    EXPECT_EQ(view->tipLabel()->frame(), CGRectMake((375.0 - 151) / 2 + 61, 440, 90, 20));
    // An hour later the formatted time differs, so the check cannot pass on the old text.
    advance(3600);
    // Entering the refreshing state stamps the time, both in the label and under the key, where
    // the next header will find it.
    view->changeRefreshState(2);
    const std::string later = NSDate_Stringfied::stringWithFormatter(NSDate::date(), "最新刷新：yyyy-MM-dd HH:mm");
    EXPECT_EQ(view->timeLabel()->text(), later);
    EXPECT_EQ(defaults->stringForKey("orders_refresh"), later);
}

TEST_F(CustomTableViewControllerTest, HeaderAndFooterStateTables) {
    auto param = alloc<RefreshViewParam>();
    auto header = alloc<RefreshView>();
    header->initWithFrameAndParams(CGRectMake(0, -480, 375, 480), param);
    EXPECT_FALSE(header->timeLabel());
    EXPECT_EQ(header->refreshImage()->frame(), CGRectMake((375.0 - 151) / 2, 421, 51, 51));
    EXPECT_EQ(header->refreshImage()->animationImages().size(), 5u);
    EXPECT_EQ(header->refreshImage()->animationDuration(), 1.0);
    struct HeaderCase {
        long state;
        const char* text;
        bool animating;
    };
    // State 7 is unknown: it shows the waiting text but is still reported back as 7. State 2 comes
    // again at the end to show that the frames start anew after being stopped.
    const HeaderCase headerCases[] = {{2, "正在刷新...", true}, {0, "松开立即刷新...", true}, {1, "下拉可以刷新...", false},
                                      {7, "下拉可以刷新...", false}, {2, "正在刷新...", true}};
    for (const auto& c : headerCases) {
        SCOPED_TRACE(c.state);
        header->changeRefreshState(c.state);
        EXPECT_EQ(header->tipLabel()->text(), c.text);
        EXPECT_EQ(header->refreshImage()->isAnimating(), c.animating);
        EXPECT_EQ(header->state(), c.state);
    }
    auto bare = alloc<RefreshViewParam>();
    // A style for which no labels are built. Changing its state must cope with the missing label.
    bare->setStyle(5);
    auto noLabels = alloc<RefreshView>();
    noLabels->initWithFrameAndParams(CGRectMake(0, 0, 375, 480), bare);
    noLabels->changeRefreshState(0);
    EXPECT_FALSE(noLabels->tipLabel());

    auto footer = alloc<LoadMoreView>();
    footer->initWithFrameWithLoadMoreViewStyle(CGRectMake(0, 0, 375, 480), 1);
    EXPECT_EQ(footer->tipLabel()->text(), "");
    struct FooterCase {
        long state;
        const char* text;
        bool spinner, turning;
    };
    // State 3 takes the spinner away and the unknown 9 acts the same. The final 2 shows that a
    // removed spinner is made again when loading starts.
    const FooterCase footerCases[] = {{1, "上拉载入更多...", true, false}, {0, "松开载入更多...", true, false},
                                      {2, "正在载入更多...", true, true},  {3, "已经到底啦", false, false},
                                      {9, "已经到底啦", false, false},     {2, "正在载入更多...", true, true}};
    for (const auto& c : footerCases) {
        SCOPED_TRACE(c.state);
        footer->changeLoadMoreState(c.state);
        EXPECT_EQ(footer->tipLabel()->text(), c.text);
        // Stops here on a mismatch, as the checks below reach through the spinner.
        ASSERT_EQ(footer->activityView() != nullptr, c.spinner);
        if (c.spinner) {
            EXPECT_EQ(footer->activityView()->isAnimating(), c.turning);
            EXPECT_EQ(CGRectGetMaxX(footer->activityView()->frame()) + 10, footer->tipLabel()->frame().origin.x);
        }
        // The label is resized to its text and centred alone at 375 / 2 = 187.5. The spinner sits
        // 10 points to its left and does not shift it.
        const CGRect label = footer->tipLabel()->frame();
        EXPECT_NEAR(label.origin.x + label.size.width / 2, 187.5, 1e-9) << "centred at its own width";
        EXPECT_EQ(footer->state(), c.state);
    }
}

// ---- The animated header ----------------------------------------------------------------

class RefreshAnimViewTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        // Scale 1 makes the PNG 40 by 20 pixels, so the downloaded picture measures the same in
        // points. The image must be taken before the context is ended.
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(40, 20), false, 1);
        UIColor::redColor()->setFill();
        UIRectFill(CGRectMake(0, 0, 40, 20));
        png = UIImagePNGRepresentation(UIGraphicsGetImageFromCurrentImageContext()).value_or(NSData());
        UIGraphicsEndImageContext();
        // Answers from the png member, which is filled before the server starts.
        peer.route("GET", "/refresh.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(png.string(), "image/png");
        });
        peer.route("GET", "/gone.png", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        peer.start();
    }
    // Stores the configuration in the archived form and under the key the app uses. Call it before
    // header(), so that the view finds it when it is made. A later call replaces the whole
    // configuration.
    static void configure(const ValueDictionary& config) {
        NSUserDefaults::standardUserDefaults()->setObject(
            Value(NSKeyedArchiver::archivedDataWithRootObject(Value(config))), kCommonConfigKey);
    }
    std::shared_ptr<KLRefreshAnimView> header() {
        auto view = alloc<KLRefreshAnimView>();
        view->init();
        window->addSubview(view);
        return view;
    }
    // Lets a download that was asked for come back.
    void letTheDownloadLand(std::size_t requests) {
        ASSERT_TRUE(runUntil([&] { return peer.requestCount() >= requests; }));
        // A counted request has only reached the server. The picture still has to come back and be
        // applied.
        ASSERT_TRUE(kelotest::runUntilLoadsLanded());
        ui.settle();
    }
    static bool playsTheBuiltInFrames(const KLRefreshAnimView& view) {
        return view.animImage()->animationImages().size() == 5 &&
               view.animImage()->image()->resourceName() == "refresh_image_1";
    }

    // Declared before peer, so it is destroyed after the server whose route reads it.
    NSData png;
    kelotest::HttpPeer peer;
};

TEST_F(RefreshAnimViewTest, StatusTable) {
    auto view = header();
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, 375, 70));
    EXPECT_EQ(view->freshingLabel()->text(), "下拉开始刷新...");
    struct Case {
        long status;
        const char* text;
        bool animating;
    };
    // These numbers differ from those of RefreshView: here 0 waits and 1 is ready to release.
    // Unknown values fall back to the waiting text, yet 4 animates while -1 stops, so text and
    // animation are decided apart.
    const Case cases[] = {{2, "正在刷新...", true},   {3, "刷新完成", true}, {1, "松开立即刷新", false},
                          {0, "下拉开始刷新...", false}, {4, "下拉开始刷新...", true}, {-1, "下拉开始刷新...", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        view->setStatues(c.status);
        EXPECT_EQ(view->statues(), c.status);
        EXPECT_EQ(view->freshingLabel()->text(), c.text);
        EXPECT_EQ(view->animImage()->isAnimating(), c.animating);
    }
    view->setTitle("自定义");
    EXPECT_EQ(view->freshingLabel()->text(), "自定义");
    // The new title changes the label's width, and the frames below hold only after layout has
    // run.
    ui.settle();
    const CGRect label = view->freshingLabel()->frame();
    // The view is 70 high, so the label ends 5 points above the bottom and the picture another 5
    // above the label.
    EXPECT_EQ(CGRectGetMaxY(label), 65);
    EXPECT_NEAR(CGRectGetMidX(label), 187.5, 0.5);
    EXPECT_EQ(CGRectGetMaxY(view->animImage()->frame()), label.origin.y - 5);
    // The last subview is drawn on top, so the label stays readable over the picture.
    EXPECT_EQ(view->subviews().back(), view->freshingLabel());
}

TEST_F(RefreshAnimViewTest, TheConfiguredForegroundReplacesTheFramesOnlyWhenItArrives) {
    struct Case {
        const char* name;
        Value foreground;  // nil: no key
        bool replaced;
        // A running total over all cases, as they share one server: the failing picture is request
        // 1, the arriving one request 2.
        std::size_t requests;
    };
    const Case cases[] = {
        {"no key", Value(), false, 0},
        {"an empty text", Value(""), false, 0},
        {"a picture that fails", Value(peer.url("/gone.png")), false, 1},
        {"a picture that arrives", Value(peer.url("/refresh.png")), true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The version is there in each case, so the case without a foreground still reads a
        // configuration that is not empty.
        ValueDictionary config{{"version", 3}};
        if (!c.foreground.isNil()) config.set("refresh_foreground", c.foreground);
        configure(config);
        auto view = header();
        letTheDownloadLand(c.requests);
        EXPECT_EQ(peer.requestCount(), c.requests);
        if (c.replaced) {
            // With the frames gone there is nothing left to animate, which is why status 2 leaves
            // the picture still.
            EXPECT_TRUE(view->animImage()->animationImages().empty());
            ASSERT_TRUE(view->animImage()->image());
            EXPECT_EQ(view->animImage()->image()->size(), CGSizeMake(40, 20));
            view->setStatues(2);
            EXPECT_FALSE(view->animImage()->isAnimating()) << "a still picture";
            check(ui.screenshot(kelotest::testOutputPath("ui", "refresh-anim-configured.png")));
        } else {
            // The built-in frames stay until a download succeeds, so a failed one leaves the
            // header as it was.
            EXPECT_TRUE(playsTheBuiltInFrames(*view));
            view->setStatues(2);
            EXPECT_TRUE(view->animImage()->isAnimating());
        }
        // Clears the window for the next case's header.
        view->removeFromSuperview();
    }
}

TEST_F(RefreshAnimViewTest, TheConfiguredBackgroundFillsTheBack) {
    configure(ValueDictionary{{"refresh_background", peer.url("/refresh.png")}});
    auto view = header();
    letTheDownloadLand(1);
    ASSERT_TRUE(view->backgroundImage()->image());
    // The picture keeps its own size, centred at (375 - 40) / 2 = 167.5, with its bottom on the
    // view's edge: 50 + 20 = 70.
    EXPECT_EQ(view->backgroundImage()->frame(), CGRectMake((375 - 40) / 2.0, 50, 40, 20));
    EXPECT_TRUE(playsTheBuiltInFrames(*view));
}

}  // namespace
