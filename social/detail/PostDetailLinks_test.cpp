// The post detail's ways out: my own and other people's pages, greeting the author (a friend's
// chat, the request form for anyone else, the form's answer), topics and links, the
// recommendations, and the photo preview saving the page it shows.

#include <gtest/gtest.h>

#include "chat/screen/SPrivateChatViewController.h"
#include "core/model/SimpleUserEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/services/photos/PhotoLibrary.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/table/UITableView.h"
#include "profile/pages/KLPersonalHomePageController.h"
#include "profile/pages/KLUserProfileCheckController.h"
#include "shell/session/KLFriendManger.h"
#include "social/detail/KLPostDetailController.h"
#include "social/detail/KLPostReplyCell.h"
#include "social/detail/KLSendMessageView.h"
#include "social/detail/PostDetailTest_test.h"
#include "social/feed/KLCompanionMapController.h"
#include "social/feed/KLPostListController.h"
#include "social/feed/KLRecommendListController.h"
#include "social/friends/KLRequestFriendController.h"
#include "tests/support/TestImages.h"
#include "ui/UIView+Loading.h"
#include "ui/media/KLPhotoPreviewController.h"
#include "ui/text/KLTextInputView.h"

namespace {

using socialtest::postItem;
using socialtest::postPage;
using socialtest::replyItem;
using socialtest::replyPage;

// Drives the post detail inside a navigation controller and checks where each tap leads, against
// canned server answers. openPost sets the answers for the post, its replies and the
// recommendations before it opens the screen, as loading starts from there. Each test then acts on
// the screen or its bar, lets pending work settle and looks at the top controller, the presented
// form or the addresses opened. Those three are shared by the steps within a test, so a test that
// goes on goes back first.
Json detailPhotos(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back({{"image_id", std::to_string(i)}, {"thumb_url", "http://img/t" + std::to_string(i) + ".jpg"},
                        {"url", "http://img/" + std::to_string(i) + ".jpg"}});
    }
    return list;
}

class PostDetailLinksTest : public socialtest::PostDetailTest {
protected:
    std::shared_ptr<KLPostDetailController> openPost(const Json& post, const Json& replies = replyPage(0),
                                                     const Json& recommended = postPage(0)) {
        answerPost(post);
        answerReplies(replies);
        answer("/Post/searchPosts", recommended);
        // The id is taken from the post itself, so the screen asks for the same post that was put
        // in the answer.
        return open(post["post_cid"].get<std::string>());
    }
    std::string topClass() const { return nav->topViewController()->className(); }
    // Popped without animation and then settled, so the next step starts with the detail on top.
    void back() {
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
    // The form is presented inside its own navigation controller, so it is looked for one level
    // down. Null means that nothing is presented or that it is some other screen.
    std::shared_ptr<KLRequestFriendController> form() const {
        auto presented = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
        return presented ? std::dynamic_pointer_cast<KLRequestFriendController>(presented->topViewController()) : nullptr;
    }
};

TEST_F(PostDetailLinksTest, MyOwnAvatarOpensMyPageAndOtherPeoplesTheirProfile) {
    login("u-7");
    // The header's author: mine, or another user's through the app's own link (its cid
    // encoded, so it cannot add keys to the link).
    auto mine = openPost(postItem(600001, {{"user_cid", "u-7"}}));
    // The logged-in user is "u-7", the same as the post's author, which selects the page of one's
    // own.
    mine->userProfile();
    ui.settle();
    EXPECT_EQ(topClass(), "KLPersonalHomePageController");
    close();
    // The author's cid holds "&" and "=" on purpose. Unencoded it would add a second key,
    // checkrole, to the link; encoded as %26 and %3D it stays within checkid. The two replies put
    // the user's own in row 0 and another user's in row 1.
    auto other = openPost(postItem(600002, {{"user_cid", "u-9&checkrole=2"}}),
                          Json{{"code", 0}, {"list", Json::array({replyItem(9101, "u-7", "我"), replyItem(9102, "u-8", "别人")})}});
    other->userProfile();
    ui.settle();
    const auto opened = platform::systemOpenedURLs();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "kelorusomi://user?ignoreRole=1&checkid=u-9%26checkrole%3D2");

    // A reply's avatar: the row under the tap.
    const std::pair<NSInteger, const char*> rows[] = {{0, "KLPersonalHomePageController"}, {1, "KLUserProfileCheckController"}};
    // Both rows use the same handler, so the differing result must come from the reply found under
    // the tap.
    for (const auto& [row, screen] : rows) {
        SCOPED_TRACE(screen);
        auto cell = std::dynamic_pointer_cast<KLPostReplyCell>(
            other->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, other->replySection())));
        ASSERT_TRUE(cell);
        // The recognizer needs no target, as the handler is called directly; it serves to carry
        // the tapped view.
        auto tap = alloc<UITapGestureRecognizer>();
        tap->initWithTarget(nullptr, SEL());
        // Adding the recognizer to the avatar gives it a view, from which the handler can find the
        // row.
        cell->avatarView.lock()->addGestureRecognizer(tap);
        other->handleImageTaped(tap);
        ui.settle();
        EXPECT_EQ(topClass(), screen);
        // Holds for row 1 alone; the user's own page has no checkid to compare.
        if (auto profile = std::dynamic_pointer_cast<KLUserProfileCheckController>(nav->topViewController())) {
            EXPECT_EQ(profile->checkid(), "u-8");
            EXPECT_TRUE(profile->ignoreCheckRole());
        }
        back();
    }
}

TEST_F(PostDetailLinksTest, GreetingAStrangerAsksForFriendshipWithTheCidAlone) {
    login("u-7");
    auto detail = openPost(postItem(600001, {{"user_cid", "u-9"}}));
    ASSERT_TRUE(detail->messageView());
    // No stored friend exists for "u-9", so the bar was built with the author as a stranger, which
    // leads to the form.
    EXPECT_FALSE(detail->messageView()->isMyFriend);
    detail->messageView()->contactAction();  // the bar's "打招呼"
    ui.settle();
    auto request = form();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->title(), "打招呼并加好友");
    EXPECT_EQ(request->textInput()->text(), "看到你的结伴动态，很感兴趣，加个好友私聊吧！");
    ASSERT_TRUE(request->userInfo());
    EXPECT_EQ(request->userInfo()->cid, "u-9");
    // The name, phone and ride time stay empty although the post is loaded: the request identifies
    // the person by cid alone.
    EXPECT_EQ(request->userInfo()->name, "");
    EXPECT_EQ(request->userInfo()->phone, "");
    EXPECT_EQ(request->last_ride_time(), "");

    // Sent: nothing changes on the screen's record of the author.
    answer("/User/requestFriend", Json{{"code", 0}}).times(1);
    request->clickSendBtn();
    settle();
    advance(1);
    ui.settle();
    EXPECT_FALSE(nav->presentedViewController());
    // A sent request is not yet a friendship, so the state remains 0 and greeting again must bring
    // up the form again.
    EXPECT_EQ(detail->friendEntity()->friend_state, 0);
    // Friends already (212): the author counts as a friend on this screen.
    detail->contactFriend();
    ui.settle();
    ASSERT_TRUE(form());
    answer("/User/requestFriend", Json{{"code", 212}, {"message", "你们已经是好友了"}}).times(1);
    // The friend list is answered as well, empty, so the state of 1 below cannot have come from
    // the list.
    answer("/User/getFriends", Json{{"code", 0}, {"timestamp", "1"}, {"friends", Json::array()}});
    form()->clickSendBtn();
    settle();
    advance(1);
    ui.settle();
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_EQ(detail->friendEntity()->friend_state, 1);
    // One request for each form sent; opening the form sends none.
    EXPECT_EQ(sent("/User/requestFriend").size(), 2u);
}

TEST_F(PostDetailLinksTest, GreetingAFriendOpensTheChatWithTheStoredPerson) {
    login("u-7");
    // Stored before the post is opened, because the bar takes over the friend flag when it is
    // built.
    KLFriendManger::createOrUpdateWithValue({{"ID", std::int64_t(1)},
                                             {"cid", "u-9"},
                                             {"name", "结伴小周"},
                                             {"logourl", "http://img/u9.png"},
                                             {"gender", std::int64_t(2)},
                                             {"phone", "13800000021"},
                                             {"isMyFriend", std::int64_t(1)}});
    auto detail = openPost(postItem(600001, {{"user_cid", "u-9"}}));
    EXPECT_TRUE(detail->messageView()->isMyFriend);
    detail->messageView()->contactAction();
    ui.settle();
    // The chat is pushed and not presented, so a form here would mean the friend was treated as a
    // stranger.
    EXPECT_FALSE(nav->presentedViewController());
    auto chat = std::dynamic_pointer_cast<SPrivateChatViewController>(nav->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->otherCid(), "u-9");
    EXPECT_EQ(chat->otherName(), "结伴小周");
    EXPECT_EQ(chat->otherAvatar(), "http://img/u9.png");
    // Stored as the number 2 and compared as text, since the gender is passed on as a value
    // object.
    EXPECT_EQ(chat->otherGender().stringValue(), "2");
    EXPECT_EQ(chat->otherPhone(), "13800000021");
}

TEST_F(PostDetailLinksTest, TopicsLinksAndRecommendations) {
    login("u-7");
    // The second recommended post gets a topic of its own, with its id as the string "7"; the
    // topic screen must receive the number 7.
    Json recommended = postPage(2, 600101);
    recommended["list"][1]["category"] = "通勤";
    recommended["list"][1]["category_id"] = "7";
    auto detail = openPost(postItem(600001, {{"user_cid", "u-9"}, {"category", "周末出游"}, {"category_id", 1}}), replyPage(0), recommended);
    ASSERT_TRUE(detail->isShowRecommendCell());
    // The flag in recommendTextSelected decides whose topic is meant: false gives the held post's,
    // with id 1, true the recommended post's, with id 7. Text without "#" on both sides opens
    // nothing there.
    struct Case {
        std::function<void()> select;
        const char* topic;  // "" nothing opens
        std::int32_t id;
    } const cases[] = {
        {[&] { detail->textSelected("#周末出游#"); }, "周末出游", 1},
        {[&] { detail->recommendTextSelected(false, "#周末出游#"); }, "周末出游", 1},
        {[&] { detail->recommendTextSelected(true, "#通勤#"); }, "通勤", 7},
        {[&] { detail->recommendTextSelected(true, "北京西站"); }, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        c.select();
        ui.settle();
        auto topic = std::dynamic_pointer_cast<KLTopicListController>(nav->topViewController());
        // Compared with the detail itself, which proves that nothing was pushed; going back here
        // would remove the detail.
        if (!*c.topic) {
            EXPECT_EQ(nav->topViewController(), detail);
            continue;
        }
        ASSERT_TRUE(topic);
        EXPECT_EQ(topic->topicString(), c.topic);
        EXPECT_EQ(topic->category_id(), c.id);
        back();
    }
    // Other text of the post is a link.
    detail->textSelected("https://www.kelo.test/a");
    ui.settle();
    ASSERT_FALSE(platform::systemOpenedURLs().empty());
    EXPECT_EQ(platform::systemOpenedURLs().back(), "https://www.kelo.test/a");
    EXPECT_EQ(nav->topViewController(), detail);

    // Either row of the block opens the recommendations near the destination.
    for (NSInteger row : {0, 1}) {
        // Section 0 holds the recommendations here. The coordinates expected below are those of
        // the held post's destination, not of a recommended post.
        detail->tableViewDidSelectRowAtIndexPath(detail->tableView(), NSIndexPath::indexPathForRowInSection(row, 0));
        ui.settle();
        auto list = std::dynamic_pointer_cast<KLRecommendListController>(nav->topViewController());
        ASSERT_TRUE(list);
        EXPECT_EQ(list->post_cid(), "600001");
        EXPECT_EQ(list->latitude(), "39.909574");
        EXPECT_EQ(list->longitude(), "116.366521");
        back();
    }
}

TEST_F(PostDetailLinksTest, WithNoPostHeldTheHeadersButtonsDoNothing) {
    login("u-7");
    auto detail = openPost(postItem(600001, {{"user_cid", "u-9"}}));
    // Replaces the first answer, so the refresh fails with code 215 and the screen lets go of the
    // post it had loaded.
    answer("/Post/getPost", Json{{"code", 215}, {"message", "该动态已被删除"}});
    detail->startRefreshing();
    settle();
    // The rest of the test means nothing unless the post is really gone, so it stops here
    // otherwise.
    ASSERT_FALSE(detail->postEntity());
    // Emptied so that the final check covers just the taps that follow.
    platform::resetSystemOpenedURLs();
    // The header is still there with its button, which was enabled while the post had a
    // destination, so its action has to cope with the missing post.
    detail->postView()->destLocation->sendActionsForControlEvents(UIControlEventTouchUpInside);
    detail->userProfile();
    detail->contactFriend();
    ui.settle();
    EXPECT_EQ(nav->topViewController(), detail);
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_TRUE(platform::systemOpenedURLs().empty());
}

TEST_F(PostDetailLinksTest, ThePreviewSavesThePageItShowsAndFliesBack) {
    login("u-7");
    auto detail = openPost(postItem(600001, {{"user_cid", "u-9"}, {"images", detailPhotos(2)}}));
    auto header = detail->postView();
    ASSERT_EQ(header->groupImgArr.size(), 2u);
    // The touched view is the first photo, which is why the preview starts at index 0.
    detail->imageViewTouched(header->groupImgArr[0]);
    ui.settle();
    advance(1);
    ui.settle();
    auto preview = std::dynamic_pointer_cast<KLPhotoPreviewController>(nav->topViewController());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->type(), 1);
    EXPECT_EQ(preview->currentIndex(), 0);
    EXPECT_EQ(preview->urls(), header->bigImgArray);
    // One placeholder for each of the header's two photos, so the preview has something to show
    // before the large ones load.
    EXPECT_EQ(preview->placeHolderPhotos().size(), 2u);

    // Opened on the first photo, moved on to the second: the second is saved.
    auto shown = std::make_shared<std::vector<UIImageRef>>(std::vector<UIImageRef>{
        kelotest::filledImage(CGSizeMake(40, 40), UIColor::redColor()), kelotest::filledImage(CGSizeMake(40, 40), UIColor::blueColor())});
    // Supplies the two pictures directly, so saving does not depend on a download.
    preview->reloadWithPhotos(shown);
    // Moved away from the opening index, so that saving the opening photo and saving the shown one
    // are different things.
    preview->setCurrentIndex(1);
    ui.settle();
    // An image must be in place at the shown index, or the save would have nothing to work with.
    ASSERT_TRUE(preview->imageAtIndex(1));
    ASSERT_EQ(platform::runDriverCommand("photos.save", {"ok"}).error, nullptr);
    // The library is compared with its earlier count, as it may already hold photos.
    const std::size_t before = platform::photos::savedPhotoCount();
    preview->actionButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Checked before settling, while the save is still pending; afterwards the overlay must be
    // gone.
    EXPECT_TRUE(UIView_Loading::loadingView(preview->view())) << "the overlay while the album works";
    settle();
    EXPECT_FALSE(UIView_Loading::loadingView(preview->view()));
    EXPECT_EQ(platform::photos::savedPhotoCount(), before + 1);
    EXPECT_EQ(toasts().back(), "已保存");
    // The same tap with a library that refuses: the overlay must go on this path too, and the
    // toast tells of the failure.
    ASSERT_EQ(platform::runDriverCommand("photos.save", {"fail"}).error, nullptr);
    preview->actionButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    EXPECT_FALSE(UIView_Loading::loadingView(preview->view()));
    EXPECT_EQ(toasts().back(), "保存失败");
    // Set back to success, so the failure does not carry over into later saves.
    ASSERT_EQ(platform::runDriverCommand("photos.save", {"ok"}).error, nullptr);

    // Back: the page flies to its thumbnail, then the preview goes.
    preview->backButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ui.settle();
    // Time is moved on between two settles, so that the flight can end and the pop that follows it
    // can run.
    advance(1);
    ui.settle();
    EXPECT_EQ(nav->topViewController(), detail);
}

}  // namespace
