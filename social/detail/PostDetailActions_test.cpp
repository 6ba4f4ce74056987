// What a user does to a post in its detail: the menu by ownership, deleting the post, the
// report, likes, the reply limit in GB18030 bytes, reply targets, deleting replies by the
// record asked about, and the failure toasts.

#include <gtest/gtest.h>

#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/extras/GrowingTextView.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/KeyboardController.h"
#include "social/detail/KLComplainResonController.h"
#include "social/detail/KLPostDetailController.h"
#include "social/detail/PostDetailTest_test.h"
#include "social/feed/PostEntity.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/KLPopDownMenuView.h"

namespace {

using socialtest::postItem;
using socialtest::postPage;
using socialtest::replyItem;
using socialtest::replyPage;

// Shared ground for the cases below: the user is u-7 throughout, so a post or reply by u-7 counts
// as one's own and any other id as someone else's.
class PostDetailActionsTest : public socialtest::PostDetailTest {
protected:
    // Logged in as u-7; the post by `author`, with these replies.
    std::shared_ptr<KLPostDetailController> openPost(const std::string& author, const Json& replies, Json extra = Json::object()) {
        login();
        // Set after the caller's extras and so wins over a user_cid among them. The other extras,
        // such as likes_num and replies_num, go into the post as given.
        extra["user_cid"] = author;
        answerPost(postItem(600001, extra));
        answerReplies(replies);
        // The detail's other requests get their answers too, before open() is called, so a case
        // only has to set up the endpoints it is about.
        answer("/Post/searchPosts", postPage(0));
        return open("600001");
    }
    static std::shared_ptr<GrowingTextView> field(const std::shared_ptr<KLPostDetailController>& detail) {
        return detail->messageView()->textField.lock();
    }
};

TEST_F(PostDetailActionsTest, TheMenuFollowsOwnership) {
    struct Case {
        const char* author;
        const char* title;
    } cases[] = {{"u-7", "删除动态"}, {"u-9", "匿名举报"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.author);
        // Each round starts with a fresh net and ends with close(), as the exact request counts
        // below must not include an earlier round's.
        freshNet();
        auto detail = openPost(c.author, replyPage(0));
        detail->showPopMenu();
        ui.settle();
        EXPECT_TRUE(shows(c.title));
        // The other title must be absent, so a menu that offered both entries would fail here.
        EXPECT_FALSE(shows(std::string(c.title) == "删除动态" ? "匿名举报" : "删除动态"));
        tap(c.title);
        ui.settle();
        settle();
        if (std::string(c.author) == "u-7") {
            // The sheet's confirming button has the same title as the menu entry, so the title is
            // still on screen after the tap. The request list must stay empty until that second
            // tap, and cancelling here leaves it so.
            EXPECT_TRUE(shows("删除动态")) << "the sheet asks first";
            EXPECT_TRUE(sent("/Post/deletePost").empty());
            tap("取消");
            ui.settle();
        } else {
            // Reporting has no question in between: the tap on the menu entry at once asks for the
            // list of reasons, exactly once.
            const auto asked = sent("/Common/getBaseStringList");
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(text(asked[0]["type"]), "PostComplainReasons");
        }
        close();
    }
}

TEST_F(PostDetailActionsTest, TheReportOpensWithTheReasonsAndNeedsAPost) {
    auto detail = openPost("u-9", replyPage(0));
    answer("/Common/getBaseStringList", Json{{"code", 0}, {"list", {"广告", "欺诈"}}});
    detail->requestComplainPost();
    settle();
    ui.settle();
    auto report = std::dynamic_pointer_cast<KLComplainResonController>(nav->topViewController());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->reasonList(), (std::vector<std::string>{"广告", "欺诈"}));
    // The very same entity object, not one with equal fields.
    EXPECT_EQ(report->postEntity(), detail->postEntity());
    nav->popViewControllerAnimated(false);
    ui.settle();

    // A reply without a list does nothing; with no post held the menu button goes instead.
    answer("/Common/getBaseStringList", Json{{"code", 0}});
    // The answer has code 0 but no list, and the detail stays on top: success alone does not open
    // the report.
    detail->requestComplainPost();
    settle();
    EXPECT_EQ(nav->topViewController(), detail);
    answer("/Post/getPost", Json{{"code", 215}, {"message", "该动态已被删除"}});
    // The refresh fails with code 215 and leaves the detail without a post. The reasons are then
    // handed over directly, which shows that the missing post is what stops the report, not a
    // missing list.
    detail->startRefreshing();
    settle();
    detail->popComplainController({"广告"});
    EXPECT_EQ(nav->topViewController(), detail);
    EXPECT_FALSE(detail->navigationItem()->rightBarButtonItem());
}

TEST_F(PostDetailActionsTest, DeletingThePostPopsThenTellsTheOpenerAndAFailureStays) {
    bool told = false;
    auto detail = openPost("u-7", replyPage(0));
    detail->deletePostBlock = [&told] { told = true; };
    answer("/Post/deletePost", Json{{"code", 216}, {"message", "无权删除他人的动态"}});
    // Calls the request itself and so passes by the sheet; the refusal must show the server's
    // message, leave the block alone and keep the detail on top.
    detail->requestDeletePost();
    settle();
    EXPECT_EQ(toasts().back(), "无权删除他人的动态");
    EXPECT_FALSE(told);
    EXPECT_EQ(nav->topViewController(), detail);

    answer("/Post/deletePost", Json{{"code", 0}});
    letToastsGo();
    // This time the whole way through the sheet, where the tap on its title confirms.
    detail->deletePost();
    ui.settle();
    tap("删除动态");
    ui.settle();
    settle();
    ui.settle();
    const auto asked = sent("/Post/deletePost");
    // The refused request counts too, so the confirmed one is the second, at index 1.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(text(asked[1]["post_id"]), "600001");
    EXPECT_TRUE(told);
    EXPECT_NE(nav->topViewController(), detail);
}

// A count below zero is taken as zero before adding: -3 becomes 1, not -2. The button is tapped
// twice before anything settles, and only the first tap may reach the server.
TEST_F(PostDetailActionsTest, LikesCountFromZeroAndFromBelowZeroOneRequestAtATime) {
    struct Case {
        int likes;
        const char* afterLike;
    } cases[] = {{0, "1"}, {-3, "1"}, {4, "5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.likes);
        freshNet();
        auto detail = openPost("u-9", replyPage(0), {{"likes_num", c.likes}});
        auto like = detail->postView()->zanBtn;
        answer("/Post/touchPosts", Json{{"code", 0}});
        detail->tapZanBtn(like);
        detail->tapZanBtn(like);
        settle();
        const auto asked = sent("/Post/touchPosts");
        ASSERT_EQ(asked.size(), 1u) << "a second tap while the first is out sends nothing";
        EXPECT_EQ(text(asked[0]["action"]), "like");
        EXPECT_EQ(text(asked[0]["post_id_list"]), "600001");
        EXPECT_TRUE(like->isSelected());
        EXPECT_EQ(like->titleForState(UIControlStateSelected), c.afterLike);
        EXPECT_EQ(detail->postEntity()->liked, 1);

        detail->tapZanBtn(like);
        settle();
        // The same button takes the like back. A count of 4 goes to 5 and returns to 4, while 0
        // and -3 go to 1 and end at 0, which shows as the word \"赞\" and not as a number.
        EXPECT_EQ(text(sent("/Post/touchPosts").back()["action"]), "undolike");
        EXPECT_FALSE(like->isSelected());
        EXPECT_EQ(like->titleForState(UIControlStateNormal), c.likes > 0 ? std::to_string(c.likes) : std::string("赞"));

        // A failure shows nothing and keeps the state.
        const auto shown = toasts().size();
        // The like was just taken back, so the state to keep is unselected. The request flag must
        // be cleared on failure as well, or the button would ignore later taps.
        answer("/Post/touchPosts", Json{{"code", 215}, {"message", "不行"}});
        detail->tapZanBtn(like);
        settle();
        EXPECT_FALSE(like->isSelected());
        EXPECT_FALSE(detail->isRequestingZan());
        EXPECT_EQ(toasts().size(), shown);
        close();
    }
}

// The limit is 500 bytes, where an ASCII letter takes one and the Chinese characters used here
// take two. At 501 the last character goes, even if that leaves only 499; the paste that makes 503
// is undone as a whole.
TEST_F(PostDetailActionsTest, TheReplyLimitCountsGb18030Bytes) {
    auto detail = openPost("u-9", replyPage(0));
    auto input = field(detail);
    detail->popKeyboard();
    ui.settle();
    const std::string a500(500, 'a');
    struct Case {
        std::string typed;
        std::string kept;
    } cases[] = {
        {a500, a500},
        {a500 + "b", a500},                                 // 501: the last character goes again
        {std::string(499, 'a'), std::string(499, 'a')},
        {std::string(499, 'a') + "中", std::string(499, 'a')},  // a Chinese character at 499 makes 501
        {std::string(499, 'a') + "ab", a500},                 // 501 by ASCII: cut by one
        {std::string(499, 'a') + "中中", a500},                // 503, a paste: undone to the last accepted text
    };
    // The order of the cases matters, because the field and its accepted text carry over from one
    // to the next. The last case falls back to 500 letters only because the case before it left
    // them accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.size());
        input->setText(c.typed);
        EXPECT_EQ(input->text(), c.kept);
        EXPECT_EQ(detail->acceptedText(), c.kept);
    }
    // Marked text waits for its commit.
    input->setText(std::string(499, 'a'));
    platform::KeyboardController::shared()->setMarkedText("zhong");
    // 499 letters and 5 marked ones make 504, over the limit, yet nothing is cut while the text is
    // marked, and the accepted text stays as it was.
    EXPECT_EQ(input->text(), std::string(499, 'a') + "zhong");
    EXPECT_EQ(detail->acceptedText(), std::string(499, 'a'));
    platform::KeyboardController::shared()->commitMarkedText("中");
    // The commit turns the marked letters into one character of two bytes: 499 + 2 = 501, so it is
    // checked now and dropped.
    EXPECT_EQ(input->text(), std::string(499, 'a'));
    // The send button's colour follows the text.
    input->setText("好");
    EXPECT_TRUE(detail->messageView()->sendBtn()->titleColorForState(UIControlStateNormal)->isEqual(KLPalette::rgb(255, 139, 15).get()));
    input->setText("");
    EXPECT_TRUE(detail->messageView()->sendBtn()->titleColorForState(UIControlStateNormal)->isEqual(KLPalette::rgb(132, 132, 132).get()));
}

TEST_F(PostDetailActionsTest, RepliesGoToTheTappedReplyOfAnotherUserThenToThePost) {
    Json replies = replyPage(0);
    replies["list"] = Json::array({replyItem(9101, "u-5", "车主小陈"), replyItem(9102, "u-7", "我自己")});
    auto detail = openPost("u-9", replies, {{"replies_num", 2}});
    int told = -1;
    detail->updateReplyInfo = [&told](std::int32_t count) { told = count; };
    const NSInteger section = detail->replySection();

    // My own reply never becomes the target.
    detail->tableViewDidSelectRowAtIndexPath(detail->tableView(), NSIndexPath::indexPathForRowInSection(1, section));
    EXPECT_EQ(detail->selectedIndex(), -1);
    EXPECT_FALSE(detail->messageView()->isInputFirstResponder());

    detail->tableViewDidSelectRowAtIndexPath(detail->tableView(), NSIndexPath::indexPathForRowInSection(0, section));
    ui.settle();
    EXPECT_EQ(detail->selectedIndex(), 0);
    EXPECT_EQ(field(detail)->placeholder(), "回复 车主小陈");
    EXPECT_TRUE(detail->messageView()->isInputFirstResponder());

    // Refused: the text stays, the button is enabled again.
    answer("/Post/replyPost", Json{{"code", 215}, {"message", "留言不能为空"}});
    type("周六几点？");
    // After a refusal the target is kept along with the text, which is why the second attempt
    // below still carries u-5.
    detail->replyPostRequest();
    settle();
    EXPECT_EQ(toasts().back(), "留言不能为空");
    EXPECT_EQ(detail->messageView()->textInput(), "周六几点？");
    EXPECT_TRUE(detail->messageView()->sendBtn()->isEnabled());

    Json info = replyItem(9103, "u-7", "我自己", {{"re_user_name", "车主小陈"}, {"content", "周六几点？"}});
    answer("/Post/replyPost", Json{{"code", 0}, {"info", info}});
    detail->replyPostRequest();
    settle();
    ui.settle();
    auto asked = sent("/Post/replyPost");
    // One refused and one accepted request; the accepted one is at index 1.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(text(asked[1]["re_user_cid"]), "u-5");
    EXPECT_EQ(text(asked[1]["reply_post_id"]), "600001");
    EXPECT_EQ(text(asked[1]["content"]), "周六几点？");
    ASSERT_EQ(detail->postList().size(), 3u);
    // The new reply comes from the answer's info and goes to the front of the list. The count
    // rises from 2 to 3 in the entity, on the button and in the block, and the target and the text
    // are cleared.
    EXPECT_EQ(detail->postList()[0]["reply_id"], "9103");
    EXPECT_TRUE(shows("回复车主小陈：周六几点？"));
    EXPECT_EQ(detail->postEntity()->replies_num, 3);
    EXPECT_EQ(detail->postView()->commentBtn->titleForState(UIControlStateNormal), "3");
    EXPECT_EQ(told, 3);
    EXPECT_EQ(detail->selectedIndex(), -1);
    EXPECT_EQ(detail->messageView()->textInput(), "");

    // The next reply answers the post.
    answer("/Post/replyPost", Json{{"code", 0}, {"info", replyItem(9104, "u-7", "我自己")}});
    detail->popKeyboard();
    type("好的");
    detail->replyPostRequest();
    settle();
    asked = sent("/Post/replyPost");
    // The key must be missing altogether, not sent empty: the earlier target was used up by the
    // reply before.
    EXPECT_FALSE(asked.back().contains("re_user_cid"));
}

TEST_F(PostDetailActionsTest, WithNoPostHeldSendingSendsNothingAndKeepsTheText) {
    auto detail = openPost("u-9", replyPage(0));
    answer("/Post/getPost", Json{{"code", 215}, {"message", "该动态已被删除"}});
    // The failed refresh takes the held post away, while the bar can still be opened and typed in.
    detail->startRefreshing();
    settle();
    detail->popKeyboard();
    ui.settle();
    type("还在吗");
    detail->replyPostRequest();
    settle();
    EXPECT_TRUE(sent("/Post/replyPost").empty());
    EXPECT_EQ(detail->messageView()->textInput(), "还在吗");
    // The like does nothing either.
    detail->tapZanBtn(detail->postView()->zanBtn);
    settle();
    EXPECT_TRUE(sent("/Post/touchPosts").empty());
}

// One's own reply gets the first question whoever wrote the post, the post's author gets the
// second for other people's replies, and anyone else gets none.
TEST_F(PostDetailActionsTest, ALongPressAsksByOwnershipAndDeletesTheReplyAskedAbout) {
    struct Case {
        const char* author;
        const char* replier;
        const char* question;  // nullptr: nothing
    } cases[] = {
        {"u-9", "u-7", "确定删除留言吗？"},
        {"u-7", "u-7", "确定删除留言吗？"},
        {"u-7", "u-5", "确认删除此条结伴留言？"},
        {"u-9", "u-5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.author << " / " << c.replier);
        freshNet();
        Json replies = replyPage(0);
        replies["list"] = Json::array({replyItem(9101, c.replier, "甲"), replyItem(9102, "u-8", "乙")});
        auto detail = openPost(c.author, replies, {{"replies_num", 2}});
        int told = -1;
        detail->updateReplyInfo = [&told](std::int32_t count) { told = count; };
        letToastsGo();
        // On the name: a press on the text is the label's own (copying).
        check(ui.longPress(platform::ViewQuery::text("甲")));
        ui.settle();
        if (!c.question) {
            EXPECT_FALSE(shows("确定删除留言吗？"));
            EXPECT_FALSE(shows("确认删除此条结伴留言？"));
            close();
            continue;
        }
        EXPECT_TRUE(shows(c.question));
        // A reply arrives first meanwhile: the record asked about is still the one deleted.
        answer("/Post/replyPost", Json{{"code", 0}, {"info", replyItem(9103, "u-7", "我")}});
        detail->messageView()->setTextInput("先到");
        // The new reply goes in at index 0 and pushes 9101 to index 1 while the question is open.
        // Deleting by the remembered position would remove 9103; the checks below want 9101 gone
        // and 9103 and 9102 left in that order.
        detail->replyPostRequest();
        settle();
        ASSERT_EQ(detail->postList().size(), 3u);
        answer("/Post/deleteReply", Json{{"code", 0}});
        tap("删除");
        ui.settle();
        settle();
        const auto asked = sent("/Post/deleteReply");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(text(asked[0]["reply_id"]), "9101");
        ASSERT_EQ(detail->postList().size(), 2u);
        EXPECT_EQ(detail->postList()[0]["reply_id"], "9103");
        EXPECT_EQ(detail->postList()[1]["reply_id"], "9102");
        EXPECT_EQ(toasts().back(), "留言已删除");
        // The count went from 2 to 3 with the new reply and back to 2 with the deletion.
        EXPECT_EQ(told, 2);
        EXPECT_EQ(detail->selectedIndex(), -1);
        close();
    }
}

TEST_F(PostDetailActionsTest, DeletingTheOnlyReplyShowsTheWordAndAFailureKeepsTheList) {
    Json replies = replyPage(0);
    replies["list"] = Json::array({replyItem(9101, "u-7", "我自己")});
    auto detail = openPost("u-9", replies, {{"replies_num", 1}});
    answer("/Post/deleteReply", Json{{"code", 216}, {"message", "无权删除"}});
    check(ui.longPress(platform::ViewQuery::text("我自己")));
    ui.settle();
    tap("删除");
    ui.settle();
    settle();
    // The refusal shows the server's message and leaves the reply in the list, so the same row can
    // be pressed again below.
    EXPECT_EQ(toasts().back(), "无权删除");
    EXPECT_EQ(detail->postList().size(), 1u);
    letToastsGo();

    answer("/Post/deleteReply", Json{{"code", 0}});
    check(ui.longPress(platform::ViewQuery::text("我自己")));
    ui.settle();
    tap("删除");
    ui.settle();
    settle();
    EXPECT_TRUE(detail->postList().empty());
    // With the count down from 1 to 0, the button shows its word instead of a \"0\".
    EXPECT_EQ(detail->postView()->commentBtn->titleForState(UIControlStateNormal), "留言");
}

// The comment button opens the bar with the plain placeholder and no target, although the post
// already has replies that could be one.
TEST_F(PostDetailActionsTest, TheCommentButtonAsksForAReplyToThePost) {
    auto detail = openPost("u-9", replyPage(2));
    detail->tapCommentBtn(detail->postView()->commentBtn);
    ui.settle();
    EXPECT_EQ(field(detail)->placeholder(), "发布留言");
    EXPECT_TRUE(detail->messageView()->isInputFirstResponder());
    EXPECT_EQ(detail->selectedIndex(), -1);
}

}  // namespace
