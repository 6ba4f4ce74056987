// The post detail screen: nothing asked while logged out, the section table, first, later and
// failed loads, what leaving tells the opener, the keyboard's insets under both status bars,
// and the feed's callbacks finding their post by id.

#include <gtest/gtest.h>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/KeyboardController.h"
#include "social/detail/KLPostDetailController.h"
#include "social/detail/KLPostReplyListAdapter.h"
#include "social/detail/PostDetailTest_test.h"
#include "social/feed/KLPostListController.h"
#include "social/feed/KLRecommendCell.h"
#include "social/feed/PostEntity.h"
#include "ui/KLBarButtonItem.h"

namespace {

using socialtest::postItem;
using socialtest::postPage;
using socialtest::replyItem;
using socialtest::replyPage;

// Adds nothing to the shared fixture; the name groups these tests in a suite of their own.
class PostDetailScreenTest : public socialtest::PostDetailTest {};

// There is no login() here. The post is answered all the same, so the empty request list shows
// that the screen did not ask, not that an answer was lacking.
TEST_F(PostDetailScreenTest, LoggedOutNothingIsAskedAndAPullEndsAtOnce) {
    answerPost(postItem(600001));
    auto detail = open("600001");
    EXPECT_TRUE(sent("/Post/getPost").empty());
    EXPECT_EQ(detail->title(), "结伴详情");
    EXPECT_FALSE(detail->postView());
    EXPECT_FALSE(detail->messageView());
    // Neither a post nor a header view exists, which is the one case where the table has no
    // section at all.
    EXPECT_EQ(detail->tableView()->numberOfSections(), 0);
    detail->startRefreshing();
    settle();
    EXPECT_TRUE(sent("/Post/getPost").empty());
}

TEST_F(PostDetailScreenTest, SectionsFollowRecommendationsAndReplies) {
    struct Case {
        int recommended;
        int replies;
        NSInteger sections;
        // Two whenever something is recommended, since section 0 is then the block; otherwise the
        // number of replies.
        NSInteger rowsInFirst;
        CGFloat headerHeight;
    } cases[] = {
        {0, 0, 1, 0, 0},
        {0, 3, 1, 3, 10},
        {1, 0, 1, 2, 10},
        {2, 0, 1, 2, 10},
        {2, 3, 2, 2, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recommended << " recommended, " << c.replies << " replies");
        // Clears the rules and the recorded requests of the case before, so that the count of
        // searches below belongs to this case alone.
        freshNet();
        login();
        answerPost(postItem(600001, {{"user_cid", "u-9"}}));
        answerReplies(replyPage(c.replies));
        answer("/Post/searchPosts", postPage(c.recommended, 600101));
        auto detail = open("600001");
        auto table = detail->tableView();
        EXPECT_EQ(table->numberOfSections(), c.sections);
        EXPECT_EQ(table->numberOfRowsInSection(0), c.rowsInFirst);
        // The fallback of -1 keeps a missing height from passing as the 0 expected in the first
        // case. The row heights below can fall back to 0 because 44 and 80 are expected there.
        EXPECT_EQ(detail->tableViewHeightForHeaderInSection(table, 0).value_or(-1), c.headerHeight);
        if (c.recommended > 0) {
            EXPECT_EQ(detail->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 0)).value_or(0), 44);
            EXPECT_EQ(detail->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(1, 0)).value_or(0), 80);
            EXPECT_TRUE(shows("大家也想去"));
            EXPECT_TRUE(shows("查看更多"));
            // The pair row: one post alone leaves the right half empty.
            auto pair = std::dynamic_pointer_cast<KLRecommendCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(1, 0)));
            ASSERT_TRUE(pair);
            EXPECT_EQ(pair->rightImageView.lock()->isHidden(), c.recommended == 1);
        }
        // Section 1 exists only when both the block and replies are there; in the other cases
        // there is nothing to ask about.
        if (c.sections == 2) {
            EXPECT_EQ(table->numberOfRowsInSection(1), c.replies);
        }
        // The recommendations: once, near the post's destination, the post itself left out.
        const auto asked = sent("/Post/searchPosts");
        // Stops the test on a wrong count, because asked[0] is read next.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(text(asked[0]["filter_by"]), "nearDest");
        EXPECT_EQ(text(asked[0]["from_post_id"]), "600001");
        EXPECT_EQ(text(asked[0]["center_lat"]), "39.909574");
        EXPECT_EQ(text(asked[0]["center_lon"]), "116.366521");
        EXPECT_EQ(text(asked[0]["page_size"]), "2");
        // Drops the navigation stack as well, so the next open() builds a new one instead of
        // pushing onto this one.
        close();
    }
}

TEST_F(PostDetailScreenTest, APostWithoutDestinationAsksNoRecommendationsAndTheFirstReplyMakesItsSection) {
    login();
    // The destination is what the search for recommendations is centred on; with null there is no
    // centre, and no search may go out.
    answerPost(postItem(600001, {{"dest_location", nullptr}}));
    answerReplies(replyPage(0));
    auto detail = open("600001");
    EXPECT_TRUE(sent("/Post/searchPosts").empty());
    EXPECT_EQ(detail->tableView()->numberOfSections(), 1);
    EXPECT_EQ(detail->tableView()->numberOfRowsInSection(0), 0);

    // With the block shown and no replies, the first reply posted opens section 1.
    freshNet();
    // freshNet replaced only the network rules, so the login from the start of the test still
    // counts for this second post.
    answerPost(postItem(600002, {{"user_cid", "u-9"}}));
    answerReplies(replyPage(0));
    answer("/Post/searchPosts", postPage(2, 600101));
    answer("/Post/replyPost", Json{{"code", 0}, {"info", replyItem(9001, "u-7", "我")}});
    close();
    detail = open("600002");
    // The one section is the block; the empty reply list adds none.
    EXPECT_EQ(detail->tableView()->numberOfSections(), 1);
    // The text goes straight into the bar and the request is made directly, without the keyboard
    // or a tap on a send button.
    detail->messageView()->setTextInput("同去");
    detail->replyPostRequest();
    settle();
    // The posted reply makes the list non-empty, so the count goes from 1 to 2 and the reply is
    // the only row of the new section.
    EXPECT_EQ(detail->tableView()->numberOfSections(), 2);
    EXPECT_EQ(detail->tableView()->numberOfRowsInSection(1), 1);
}

TEST_F(PostDetailScreenTest, LaterLoadsRefreshCountsAndRepliesAndAFailedLoadForgetsThePost) {
    login();
    answerPost(postItem(600001, {{"likes_num", 2}, {"replies_num", 3}, {"user_cid", "u-9"}}));
    answerReplies(replyPage(3));
    answer("/Post/searchPosts", postPage(0));
    auto detail = open("600001");
    // Held so that the checks after each reload can tell whether it is still the very same view,
    // not just an equal one.
    auto header = detail->postView();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->zanBtn->titleForState(UIControlStateNormal), "2");
    EXPECT_EQ(header->commentBtn->titleForState(UIControlStateNormal), "3");
    EXPECT_EQ(detail->postList().size(), 3u);
    ASSERT_TRUE(detail->navigationItem()->rightBarButtonItem());

    // A pull-down: the counts follow, the header stays the same view, the replies come again.
    answerPost(postItem(600001, {{"likes_num", 0}, {"replies_num", 0}, {"liked", 0}, {"user_cid", "u-9"}, {"content", "改过的"}}));
    answerReplies(replyPage(1));
    detail->startRefreshing();
    settle();
    EXPECT_EQ(detail->postView(), header);
    // A count of zero is shown as the button's word instead of the figure.
    EXPECT_EQ(header->zanBtn->titleForState(UIControlStateNormal), "赞");
    EXPECT_EQ(header->commentBtn->titleForState(UIControlStateNormal), "留言");
    EXPECT_EQ(detail->postList().size(), 1u);
    EXPECT_EQ(sent("/Post/searchPosts").size(), 1u) << "recommendations come with the first load only";
    // One request from opening and one from the pull.
    EXPECT_EQ(sent("/Post/getPostRepliesList").size(), 2u);

    // Deleted meanwhile: the message, no post, no menu; the old header stays on screen.
    answer("/Post/getPost", Json{{"code", 215}, {"message", "该动态已被删除"}});
    detail->startRefreshing();
    settle();
    EXPECT_EQ(toasts().back(), "该动态已被删除");
    EXPECT_FALSE(detail->postEntity());
    EXPECT_FALSE(detail->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(detail->tableView()->tableHeaderView(), header);
}

TEST_F(PostDetailScreenTest, LeavingTellsTheOpenerTheLikeAndReplyCountsOnlyWithAPostHeld) {
    struct Seen {
        // No real count or flag is negative, so -1 left at the end means that the callback was
        // never called.
        int likes = -1, liked = -1, replies = -1;
    };
    for (bool failed : {false, true}) {
        SCOPED_TRACE(failed ? "failed load" : "loaded");
        freshNet();
        login();
        if (failed) {
            answer("/Post/getPost", Json{{"code", 215}, {"message", "该动态已被删除"}});
        } else {
            answerPost(postItem(600001, {{"likes_num", 4}, {"liked", 1}, {"replies_num", 2}}));
        }
        // Replies are answered in both cases, so the post is the only difference between them.
        answerReplies(replyPage(2));
        answer("/Post/searchPosts", postPage(0));
        // Shared with the callbacks, which the screen owns and which may outlive this pass of the
        // loop.
        auto seen = std::make_shared<Seen>();
        // The callbacks are set through the prepare step, which runs after init and before the
        // push, so they are in place before the screen loads anything.
        auto detail = open("600001", false, [seen](KLPostDetailController& screen) {
            screen.zanBtnBlock = [seen](std::int32_t liked, std::int32_t likes) {
                seen->liked = liked;
                seen->likes = likes;
            };
            screen.updateReplyInfo = [seen](std::int32_t replies) { seen->replies = replies; };
        });
        detail->goBack();
        ui.settle();
        EXPECT_NE(nav->topViewController(), detail);
        // Loaded, the opener hears the post's own values: liked 1, 4 likes, 2 replies. After the
        // failed load all three stay at -1, although the screen was left in the same way.
        EXPECT_EQ(seen->liked, failed ? -1 : 1);
        EXPECT_EQ(seen->likes, failed ? -1 : 4);
        EXPECT_EQ(seen->replies, failed ? -1 : 2);
    }
}

TEST_F(PostDetailScreenTest, KeyboardMovesTheBarAndInsetsUnderBothStatusBars) {
    for (double statusBar : {20.0, 40.0}) {
        SCOPED_TRACE(statusBar);
        // Set before the screen is opened, so that its first layout already sees this status bar.
        platform::settings().statusBarHeight = statusBar;
        freshNet();
        login();
        answerPost(postItem(600001));
        answerReplies(replyPage(5));
        answer("/Post/searchPosts", postPage(0));
        auto detail = open("600001");
        auto bar = detail->messageView();
        ASSERT_TRUE(bar);
        const CGFloat height = detail->view()->bounds().size.height;
        // The part of the 40 point status bar beyond the usual 20, which the bar has to make up
        // for.
        const CGFloat extra = statusBar == 40 ? 20 : 0;
        const CGFloat keyboard = platform::KeyboardController::shared()->frame().size.height;
        // At rest the bar, 55 points high, sits on the bottom edge, with no shift for the taller
        // status bar yet.
        EXPECT_DOUBLE_EQ(bar->frame().origin.y, height - 55);

        detail->popKeyboard();
        ui.settle();
        const CGFloat keyboardHeight = platform::KeyboardController::shared()->frame().size.height;
        // With a keyboard of no height the shown position would hardly differ from the resting
        // one, and the checks below would prove little.
        EXPECT_GT(keyboardHeight, 0);
        (void)keyboard;
        // The bar is lifted by the keyboard and the extra. With a keyboard of 300 and an extra of
        // 20 it stands at height - 375, and the bottom inset expected below is 375 - 55 - 210 =
        // 110.
        const CGFloat shownY = height - 55 - keyboardHeight - extra;
        EXPECT_DOUBLE_EQ(bar->frame().origin.y, shownY);
        EXPECT_DOUBLE_EQ(detail->tableView()->contentInset().bottom, height - shownY - 55 - 210);
        EXPECT_EQ(detail->tableView()->contentInset().top, detail->savedInset().top);

        // Typed, then a tap on the table: the keyboard goes and the text with it.
        type("我也想去");
        detail->hideBottomOperationView();
        ui.settle();
        EXPECT_FALSE(bar->isInputFirstResponder());
        EXPECT_EQ(bar->textInput(), "");
        // Once the keyboard has been up, the bar comes to rest higher by the extra: under the 40
        // point status bar that is 20 points above where it began.
        EXPECT_DOUBLE_EQ(bar->frame().origin.y, height - 55 - extra);
        // 210 in all, the same under both status bars.
        EXPECT_DOUBLE_EQ(detail->tableView()->contentInset().bottom, 55 + 155);
        close();
    }
    // The setting is global and would otherwise reach the tests that run after this one.
    platform::settings().statusBarHeight = 20;
}

TEST_F(PostDetailScreenTest, AReplyButtonOpeningRaisesTheKeyboardOnceTheBarExists) {
    login();
    answerPost(postItem(600001));
    answerReplies(replyPage(0));
    answer("/Post/searchPosts", postPage(0));
    // This later rule takes over from the answer above and keeps the post back until release(),
    // which gives the test a moment with the screen open and its load unfinished.
    auto hold = &net().on("POST", "*/Post/getPost").replyJson(200, Json{{"code", 0}, {"data", postItem(600001)}}).hold();
    auto detail = open("600001", true);
    // The bar comes with the loaded post, so the wish for the keyboard has to wait until there is
    // an input to focus.
    EXPECT_FALSE(detail->messageView());
    hold->release();
    // Lets the released answer arrive; the bar must then take the focus with no further call from
    // the test.
    settle();
    ui.settle();
    ASSERT_TRUE(detail->messageView());
    EXPECT_TRUE(detail->messageView()->isInputFirstResponder());
}

TEST_F(PostDetailScreenTest, TheFeedsCallbacksFindTheirPostByIdAfterARefresh) {
    login();
    answer("/Post/searchPosts", postPage(3));
    answer("/Menu/getSysEventList", Json{{"code", 0}, {"list", Json::array()}});
    nav = showNavigation();
    auto feed = alloc<KLPostListController>();
    feed->init();
    nav->pushViewController(feed, false);
    ui.settle();
    settle();
    ui.settle();
    ASSERT_EQ(feed->dataAdapter()->getPostsArray().size(), 3u);

    answerPost(postItem(600002));
    answerReplies(replyPage(0));
    // Index 1 is the second post of the page, 600002; true asks for the keyboard, as a reply
    // button would.
    feed->openPostDetail(feed->dataAdapter()->postAtIndex(1), true);
    ui.settle();
    settle();
    auto detail = std::dynamic_pointer_cast<KLPostDetailController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->post_id(), "600002");
    EXPECT_TRUE(detail->isPopKeyboard());

    // The feed was refreshed meanwhile: 600002 now stands first, 600001 is gone.
    Json list = Json::array({postItem(600002), postItem(600003)});
    answer("/Post/searchPosts", Json{{"code", 0}, {"list", list}});
    feed->startRefreshing();
    settle();
    ASSERT_EQ(feed->dataAdapter()->getPostsArray().size(), 2u);
    // Called directly, in place of leaving the detail screen: liked 1 with 7 likes, then 5
    // replies.
    detail->zanBtnBlock(1, 7);
    detail->updateReplyInfo(5);
    // Refers into the feed's own list, so it must not be read after the deletion below.
    const Json& kept = *feed->dataAdapter()->getPostsArray()[0];
    // The callbacks store the counts as strings, while the untouched post still has its number 0.
    EXPECT_EQ(kept["likes_num"], "7");
    EXPECT_EQ(kept["liked"], "1");
    EXPECT_EQ(kept["replies_num"], "5");
    EXPECT_EQ((*feed->dataAdapter()->getPostsArray()[1])["likes_num"], 0) << "the other post is untouched";
    detail->deletePostBlock();
    ui.settle();
    // Checked before index 0 is read; the post left over must be the one the callbacks never
    // named.
    ASSERT_EQ(feed->dataAdapter()->getPostsArray().size(), 1u);
    EXPECT_EQ((*feed->dataAdapter()->getPostsArray()[0])["post_cid"], "600003");
    // A post no longer listed changes nothing.
    detail->deletePostBlock();
    detail->zanBtnBlock(0, 0);
    EXPECT_EQ(feed->dataAdapter()->getPostsArray().size(), 1u);
}

}  // namespace
