// What the matching lists need of their neighbours: the friend test and the friend request
// form and the followed passengers' screen by name. (The order's reload on
// "Notification_setNeedsUpdate" is the order screen's, tested with it.)

#include "core/model/SimpleUserEntity.h"
#include "matching/MatchingTest_test.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "shell/session/KLFriendManger.h"
#include "social/friends/KLMyAttentionController.h"
#include "social/friends/KLRequestFriendController.h"
#include "ui/KLBarButtonItem.h"
#include "ui/text/KLTextInputView.h"

namespace {

// Keeps each result in the order it was told, so a test can see both that a result came and that
// none came in between.
class Results : public NSObject, public KLAddFriendOperationDelegate {
public:
    void addFriendResult(long result) override { results.push_back(result); }
    std::vector<long> results;
};

class MatchingNeighboursTest : public matchingtest::MatchingTest {
protected:
    // Asks the manager for the operation and returns the form it presented, or null when something
    // else is on top. `nav` must be on screen already, since the form is looked for as its
    // presented controller.
    std::shared_ptr<KLRequestFriendController> openForm(const std::shared_ptr<KLFriendManger>& manager) {
        auto user = alloc<SimpleUserEntity>();
        user->cid = "d-1";
        user->name = "王师傅";
        manager->addFriendOperation(user, "20160720080000", std::nullopt);
        ui.settle();
        auto formNav = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
        EXPECT_TRUE(formNav);
        return formNav ? std::dynamic_pointer_cast<KLRequestFriendController>(formNav->topViewController()) : nullptr;
    }
    // Empty until a test assigns showNavigation() to it; openForm dereferences it.
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(MatchingNeighboursTest, TheFriendTestReadsTheLoggedInUsersLocalFriends) {
    // Asked before login() on purpose: once the session is saved, the logged-out answer can no
    // longer be seen in this test.
    EXPECT_FALSE(KLFriendManger::isMyFriend(std::string("d-1"))) << "logged out";
    login("u-7", "tok");
    KLFriendManger::createOrUpdateWithValue({{"ID", std::int64_t(1)}, {"cid", "d-1"}, {"isMyFriend", std::int64_t(1)}});
    KLFriendManger::createOrUpdateWithValue({{"ID", std::int64_t(2)}, {"cid", "d-2"}, {"isMyFriend", std::int64_t(0)}});
    // This record is a friend but has no cid. It is there for the last two checks: neither an
    // empty nor an absent cid may match it.
    KLFriendManger::createOrUpdateWithValue({{"ID", std::int64_t(3)}, {"name", "无号"}, {"isMyFriend", std::int64_t(1)}});
    EXPECT_TRUE(KLFriendManger::isMyFriend(std::string("d-1")));
    EXPECT_FALSE(KLFriendManger::isMyFriend(std::string("d-2")));
    EXPECT_FALSE(KLFriendManger::isMyFriend(std::string("")));
    EXPECT_FALSE(KLFriendManger::isMyFriend(std::nullopt));
}

TEST_F(MatchingNeighboursTest, TheRequestFormSendsOnceAndReportsWhatBecameOfIt) {
    login("u-7", "tok");
    nav = showNavigation();
    auto manager = alloc<KLFriendManger>();
    auto results = alloc<Results>();
    manager->setAddFriendOperationDelegate(results);
    auto form = openForm(manager);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->title(), "好友申请");
    EXPECT_EQ(form->textInput()->text(), "我们很顺路，加个好友一起拼车吧！");
    EXPECT_EQ(form->last_ride_time(), "20160720080000");
    // 1 to 200 characters.
    form->textInput()->setText(std::string(201, 'x'));
    // The test changes the text from code and then calls the delegate method itself, since the
    // button's state is worked out from that call.
    form->textViewDidChange(form->textInput()->textInputView());
    EXPECT_FALSE(form->sendButton()->isEnabled());
    form->textInput()->setText("");
    form->textViewDidChange(form->textInput()->textInputView());
    EXPECT_FALSE(form->sendButton()->isEnabled());
    form->textInput()->setText(std::string(200, 'x'));
    form->textViewDidChange(form->textInput()->textInputView());
    EXPECT_TRUE(form->sendButton()->isEnabled());
    // A line end is refused as text, so it never reaches the comment.
    EXPECT_EQ(form->textViewShouldChangeTextInRangeReplacementText(form->textInput()->textInputView(), NSMakeRange(0, 0), "\n"), false);

    // Another failure: its message, the form stays with its text.
    answer("/User/requestFriend", R"({"code":215,"message":"请稍后再试"})").times(1);
    form->clickSendBtn();
    // This has to be read before settle(), which delivers the refusal and enables the button
    // again.
    EXPECT_FALSE(form->sendButton()->isEnabled()) << "one request at a time";
    settle();
    EXPECT_EQ(toasts().back(), "请稍后再试");
    EXPECT_TRUE(nav->presentedViewController());
    EXPECT_TRUE(form->sendButton()->isEnabled());
    // Sent: the toast, closed, result 2.
    answer("/User/requestFriend", R"({"code":0,"message":"成功"})").times(1);
    form->clickSendBtn();
    settle();
    // One virtual second lets the dismissal finish; the presented controller and the delegate's
    // result are checked only afterwards.
    advance(1);
    ui.settle();
    EXPECT_EQ(toasts().back(), "好友申请已发送");
    EXPECT_FALSE(nav->presentedViewController());
    // The list holds 2 alone, so the earlier refusal with code 215 told the delegate nothing: a
    // form that stays open has no result yet.
    EXPECT_EQ(results->results, (std::vector<long>{2}));
    // The log also holds the refused request, so the last entry is the one that succeeded.
    const auto sentForm = sent("/User/requestFriend").back();
    EXPECT_EQ(text(sentForm["friend_cid"]), "d-1");
    EXPECT_EQ(text(sentForm["user_cid"]), "u-7");
    EXPECT_EQ(text(sentForm["comment"]), std::string(200, 'x'));

    // Cancelled: result 0; the title given.
    auto user = alloc<SimpleUserEntity>();
    // This person has no name and an empty last ride time, and the third argument takes the place
    // of the usual title "好友申请".
    user->cid = "d-3";
    manager->addFriendOperation(user, "", std::string("打招呼并加为好友"));
    ui.settle();
    auto titled = std::dynamic_pointer_cast<KLRequestFriendController>(
        std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController())->topViewController());
    ASSERT_TRUE(titled);
    EXPECT_EQ(titled->title(), "打招呼并加为好友");
    titled->clickCancelBtn();
    advance(1);
    ui.settle();
    // The recorder is not cleared between the two operations, so the cancel's 0 follows the
    // earlier 2.
    EXPECT_EQ(results->results, (std::vector<long>{2, 0}));
}

TEST_F(MatchingNeighboursTest, TheFollowedPassengersScreenIsInItsStoryboard) {
    auto board = UIStoryboard::storyboardWithName("BookDriver", nullptr);
    ASSERT_TRUE(board);
    auto attention = board->instantiateViewControllerWithIdentifier("KLMyAttention");
    // The cast fails when the storyboard identifier yields a controller of any other class, which
    // a plain null check would miss.
    ASSERT_TRUE(std::dynamic_pointer_cast<KLMyAttentionController>(attention));
}

}  // namespace
