// The feed screens: nothing sent while logged out, the empty views with their tips, the banner,
// the top inset while scrolling, the floating publish button's window and the key window, the
// status-bar jump, a deleted post found by its id, and the pushed lists' titles.

#include "social/feed/KLPostListController.h"

#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/app/KLAppNotifications.h"
#include "shell/routing/KLAdView.h"
#include "social/feed/KLPostListCell.h"
#include "social/feed/KLPostListChooseController.h"
#include "social/feed/KLPostListView.h"
#include "social/feed/SocialFeedTest_test.h"
#include "ui/text/NQSelectableLabel.h"

namespace {

using socialtest::postPage;

class PostListControllerTest : public socialtest::SocialFeedTest {
protected:
    std::shared_ptr<KLPostListController> showFeed(std::int64_t type = 0) {
        nav = showNavigation();
        auto feed = alloc<KLPostListController>();
        feed->init();
        feed->setType(type);
        nav->pushViewController(feed, false);
        ui.settle();
        settle();
        ui.settle();
        return feed;
    }
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(PostListControllerTest, LoggedOutTheFeedSendsNothingAndShowsNoButton) {
    answer("/Post/searchPosts", postPage(3));
    auto feed = showFeed();
    EXPECT_TRUE(sent("/Post/searchPosts").empty());
    EXPECT_FALSE(feed->window());
    EXPECT_EQ(feed->tableView()->numberOfSections(), 0);
}

TEST_F(PostListControllerTest, EmptyListsShowTheirTipAndHideTheBanner) {
    login();
    answer("/Post/searchPosts", postPage(0));
    answer("/Post/getUserPosts", postPage(0));
    answer("/Menu/getSysEventList", Json{{"code", 0}, {"list", {{{"id", 1}, {"title", "同城结伴"}, {"image_url", ""}}}}});
    auto feed = showFeed();
    ASSERT_TRUE(feed->emptyView());
    EXPECT_FALSE(feed->emptyView()->isHidden());
    EXPECT_TRUE(shows("发现一块处女地，马上发布结伴动态"));
    EXPECT_TRUE(feed->adView()->isHidden());
    EXPECT_EQ(feed->adView()->frame().size.height, feed->adView()->frame().size.width * 2 / 3);

    auto mine = alloc<KLMyPostListController>();
    mine->init();
    nav->pushViewController(mine, false);
    ui.settle();
    settle();
    ui.settle();
    EXPECT_EQ(mine->title(), "我的动态");
    EXPECT_TRUE(shows("还未发布结伴动态，马上去发布吧"));
    EXPECT_TRUE(sent("/Menu/getSysEventList").size() == 1u) << "the own posts ask for no banner";

    // A pushed list leaves by its back arrow.
    tap(platform::ViewQuery::label("返回"));
    ui.settle();
    EXPECT_EQ(nav->topViewController(), feed);
}

// Counts the ends of the load-more state the list signals.
class LoadEndCountingPostList : public KLPostListController {
public:
    void loadingDone() override {
        ++loadEnds;
        KLPostListController::loadingDone();
    }
    int loadEnds = 0;
};

TEST_F(PostListControllerTest, AReloadDuringANextPageEndsTheLoadMoreStateAndTheAbandonedPageChangesNothing) {
    login();
    answer("/Post/searchPosts", postPage(20)).times(1);
    nav = showNavigation();
    auto feed = alloc<LoadEndCountingPostList>();
    feed->init();
    nav->pushViewController(feed, false);
    ui.settle();
    settle();
    ui.settle();
    ASSERT_EQ(feed->dataAdapter()->postCount(), 20u);
    ASSERT_TRUE(feed->canLoadMore());
    // Turns of the run loop only: running until idle would let the held request time out.
    auto pump = [] { kelotest::pumpMainLoop(0.025); };
    const int endsBefore = feed->loadEnds;  // the first page's end
    auto& nextPage = answer("/Post/searchPosts", postPage(20, 700001)).hold().times(1);
    feed->startLoading();
    pump();
    ASSERT_EQ(sent("/Post/searchPosts").size(), 2u);
    EXPECT_EQ(feed->loadEnds, endsBefore);
    // The pull-down while the next page is out: the reload goes, and its answer ends both states.
    answer("/Post/searchPosts", postPage(5, 800001));
    feed->startRefreshing();
    pump();
    EXPECT_EQ(sent("/Post/searchPosts").size(), 3u);
    EXPECT_EQ(feed->loadEnds, endsBefore + 1);
    EXPECT_EQ(feed->dataAdapter()->postCount(), 5u);
    // The abandoned page arrives late: no posts added, no second end.
    nextPage.release();
    pump();
    settle();
    EXPECT_EQ(feed->dataAdapter()->postCount(), 5u);
    EXPECT_EQ(feed->loadEnds, endsBefore + 1);
}

TEST_F(PostListControllerTest, TheTopInsetFollowsTheOffsetUpToTen) {
    login();
    answer("/Post/searchPosts", postPage(20));
    auto feed = showFeed();
    auto table = feed->tableView();
    struct Case {
        CGFloat offset;
        CGFloat inset;
    } cases[] = {{5, -5}, {100, -10}, {10, -10}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        table->setContentOffset(CGPointMake(0, c.offset));
        EXPECT_EQ(table->contentInset().top, c.inset);
    }
    // Pulling leaves the inset alone.
    table->setContentOffset(CGPointMake(0, 5));
    table->setContentOffset(CGPointMake(0, -20));
    EXPECT_EQ(table->contentInset().top, -5);
}

TEST_F(PostListControllerTest, ThePublishButtonLivesInItsOwnWindowWhileTheListShows) {
    login();
    answer("/Post/searchPosts", postPage(3));
    auto feed = showFeed();
    auto button = feed->window();
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isHidden());
    const CGRect screen = UIScreen::mainScreen()->bounds();
    EXPECT_TRUE(CGRectEqualToRect(button->frame(), CGRectMake(screen.size.width - 59, screen.size.height - 105, 40, 40)));
    EXPECT_NE(UIWindow::keyWindow(), button) << "the main window keeps the keyboard focus";

    // Leaving for a pushed screen removes it; coming back shows a new one.
    auto other = alloc<UIViewController>();
    other->init();
    nav->pushViewController(other, false);
    ui.settle();
    EXPECT_FALSE(feed->window());
    EXPECT_TRUE(button->isHidden());
    nav->popViewControllerAnimated(false);
    ui.settle();
    ASSERT_TRUE(feed->window());
    EXPECT_NE(feed->window(), button);

    // One user's posts show none.
    auto user = alloc<KLUsePostListController>();
    user->init();
    user->setPost_user_cid("a-5");
    answer("/Post/getUserPosts", postPage(2));
    nav->pushViewController(user, false);
    ui.settle();
    EXPECT_FALSE(user->window());
    EXPECT_EQ(user->title(), "个人动态");
}

// Scrolled to its end, a list shows its last card's reply count clear of the floating publish
// button: the city feed and the pushed lists, whose list reaches further under the button.
TEST_F(PostListControllerTest, TheEndOfEachListScrollsClearOfThePublishButton) {
    login();
    // Enough cards to fill more than a screen, so that the list's end lies under the button.
    answer("/Post/searchPosts", postPage(8));
    answer("/Post/getUserPosts", postPage(8));
    auto feed = showFeed();
    auto topic = alloc<KLTopicListController>();
    topic->init();
    topic->setTopicString("周末出游");
    topic->setCategory_id(1);
    auto mine = alloc<KLMyPostListController>();
    mine->init();
    const std::pair<const char*, std::shared_ptr<KLPostListController>> lists[] = {{"city feed", feed}, {"topic", topic}, {"mine", mine}};
    for (const auto& [name, list] : lists) {
        SCOPED_TRACE(name);
        if (list != feed) {
            nav->pushViewController(list, false);
            ui.settle();
            settle();
            ui.settle();
        }
        ASSERT_TRUE(list->window());
        auto table = list->tableView();
        ASSERT_EQ(table->numberOfSections(), 8);
        table->setContentOffset(table->maximumContentOffset());
        ui.settle();
        auto last = std::dynamic_pointer_cast<KLPostListCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 7)));
        ASSERT_TRUE(last);
        const auto& count = last->postListView()->commentBtn;
        ASSERT_TRUE(count);
        const CGRect onScreen = count->convertRectToView(count->bounds(), nullptr);
        // Its row of counts ends above the button's top, wherever along the row the counts sit.
        EXPECT_LE(CGRectGetMaxY(onScreen), CGRectGetMinY(list->window()->frame()))
            << "the count ends at " << CGRectGetMaxY(onScreen) << ", the button starts at " << list->window()->frame().origin.y;
    }
}

// On both phone sizes, wherever the feed is scrolled (the first screen included), no card's like
// or reply button lies under the floating publish button; a list without the button keeps them
// at the card's right margin.
TEST_F(PostListControllerTest, NoCardsButtonsPassUnderThePublishButton) {
    login();
    answer("/Post/searchPosts", postPage(6));
    answer("/Post/getUserPosts", postPage(2));
    for (const CGSize size : {CGSizeMake(375, 667), CGSizeMake(320, 568)}) {
        SCOPED_TRACE(size.width);
        usePhoneScreen(size);
        auto feed = showFeed();
        ASSERT_TRUE(feed->window());
        const CGRect publish = feed->window()->frame();
        auto table = feed->tableView();
        ASSERT_EQ(table->numberOfSections(), 6);
        const CGFloat end = table->maximumContentOffset().y;
        for (CGFloat y = table->contentOffset().y; y <= end + 1; y += 20) {
            table->setContentOffset(CGPointMake(0, std::min(y, end)));
            ui.settle();
            for (const auto& row : table->visibleCells()) {
                auto cell = std::dynamic_pointer_cast<KLPostListCell>(row);
                ASSERT_TRUE(cell);
                for (const auto& button : {cell->postListView()->zanBtn, cell->postListView()->commentBtn}) {
                    const CGRect onScreen = button->convertRectToView(button->bounds(), nullptr);
                    EXPECT_FALSE(CGRectIntersectsRect(onScreen, publish)) << "at offset " << y << ": " << CGRectGetMaxX(onScreen);
                }
            }
        }
        auto user = alloc<KLUsePostListController>();
        user->init();
        user->setPost_user_cid("C22");
        nav->pushViewController(user, false);
        ui.settle();
        settle();
        ui.settle();
        EXPECT_FALSE(user->window());
        auto card = std::dynamic_pointer_cast<KLPostListCell>(user->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
        ASSERT_TRUE(card);
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(card->postListView()->commentBtn->frame()), size.width - KLPostListView::kRightMargin);
    }
}

TEST_F(PostListControllerTest, AStatusBarTouchJumpsToTheTopWhileTheListShows) {
    login();
    answer("/Post/searchPosts", postPage(20));
    auto feed = showFeed();
    auto table = feed->tableView();
    table->setContentOffset(CGPointMake(0, 800));
    NSNotificationCenter::defaultCenter()->postNotificationName(kStatusBarTouchBeginNotification, nullptr);
    ui.settle();
    kelotest::VirtualClockTest::advance(1);
    ui.settle();
    EXPECT_EQ(table->contentOffset().y, -table->contentInset().top);

    // Hidden behind a pushed screen, the list does not move.
    auto other = alloc<UIViewController>();
    other->init();
    nav->pushViewController(other, false);
    ui.settle();
    table->setContentOffset(CGPointMake(0, 800));
    NSNotificationCenter::defaultCenter()->postNotificationName(kStatusBarTouchBeginNotification, nullptr);
    ui.settle();
    kelotest::VirtualClockTest::advance(1);
    ui.settle();
    EXPECT_EQ(table->contentOffset().y, 800);
}

TEST_F(PostListControllerTest, TheChooserMakesTheListOfItsKey) {
    login();
    answer("/Post/searchPosts", postPage(2));
    nav = showNavigation();
    struct Case {
        const char* type;
        const char* title;
        const char* filter;  // nullptr: no list
        std::int64_t listType;
    } cases[] = {
        {"cat", "周末出游", "category", 2},
        {"city", "同城", "sameCity", 0},
        {"nearby", "附近", "nearby", 1},
        {"friends", "", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::size_t before = sent("/Post/searchPosts").size();
        auto chooser = alloc<KLPostListChooseController>();
        chooser->init();
        chooser->setValueForKey(Value(std::string(c.type)), "type");
        chooser->setValueForKey(Value(std::int64_t{1}), "cat_id");
        chooser->setValueForKey(Value(std::string("周末出游")), "cat_name");
        nav->pushViewController(chooser, false);
        ui.settle();
        settle();
        EXPECT_EQ(chooser->title(), c.title);
        if (!c.filter) {
            EXPECT_FALSE(chooser->list());
            EXPECT_EQ(sent("/Post/searchPosts").size(), before);
        } else {
            ASSERT_TRUE(chooser->list());
            EXPECT_EQ(chooser->list()->type(), c.listType);
            EXPECT_EQ(chooser->list()->parentViewController(), chooser);
            const auto forms = sent("/Post/searchPosts");
            ASSERT_GT(forms.size(), before);
            EXPECT_EQ(text(forms.back()["filter_by"]), c.filter);
            if (std::string(c.type) == "cat") {
                EXPECT_EQ(text(forms.back()["category_id"]), "1");
            }
        }
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(PostListControllerTest, ADeletedPostIsFoundByItsIdWhenTheReportComes) {
    login();
    answer("/Post/searchPosts", postPage(5));
    auto feed = showFeed();
    ASSERT_EQ(feed->tableView()->numberOfSections(), 5);
    feed->updatePostAfterDelete("600003");
    ui.settle();
    ASSERT_EQ(feed->dataAdapter()->postCount(), 4u);
    std::vector<std::string> left;
    for (const auto& post : feed->dataAdapter()->getPostsArray()) left.push_back(post->value("post_cid", ""));
    EXPECT_EQ(left, (std::vector<std::string>{"600001", "600002", "600004", "600005"}));
    EXPECT_EQ(feed->tableView()->numberOfSections(), 4);
    // A post no longer listed changes nothing.
    feed->updatePostAfterDelete("600003");
    EXPECT_EQ(feed->dataAdapter()->postCount(), 4u);
}

TEST_F(PostListControllerTest, ATopicListCarriesItsTitleAndId) {
    login();
    answer("/Post/searchPosts", postPage(2));
    auto feed = showFeed();
    feed->openTopicList("周末出游", 1);
    ui.settle();
    settle();
    auto topic = std::dynamic_pointer_cast<KLTopicListController>(nav->topViewController());
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->title(), "#周末出游#");
    const auto forms = sent("/Post/searchPosts");
    ASSERT_FALSE(forms.empty());
    EXPECT_EQ(text(forms.back()["filter_by"]), "category");
    EXPECT_EQ(text(forms.back()["category_id"]), "1");
}

}  // namespace
