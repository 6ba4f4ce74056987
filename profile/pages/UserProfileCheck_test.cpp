// Another user's page against a scripted peer: the sections by role, certification, tags and
// reviews; nothing asked for an empty cid; the list waits for the industries; the bottom
// button, the menu and their server calls by state; the token of another user's record; the
// phone handed to the friend form.

#include "shell/session/AccountTestFixture_test.h"

#include <nlohmann/json.hpp>

#include "chat/screen/SPrivateChatViewController.h"
#include "core/api/KLBundleSettings.h"
#include "core/api/KLPhpClient.h"
#include "core/model/SimpleUserEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/table/UITableView.h"
#include "profile/pages/KLUserHomePageBottomView.h"
#include "profile/pages/KLUserProfileCheckController.h"
#include "ratings/KLUserMoreCommentsViewController.h"
#include "shell/links/LinkRecorder_test.h"
#include "shell/links/KLScreenNames.h"
#include "tests/support/StandIns.h"
#include "ui/KLAlertManager.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/overlays/KLActionSheetController.h"
#include "ui/screens/KLBaseController.h"

namespace {

using Section = KLUserProfileCheckController::Section;

// The tags stand in descending order of approvals, as the page asks for them with approve_desc.
// The empty list below is a successful answer too, and it makes the Tags section disappear rather
// than show an empty row.
constexpr const char* kTwoTags = R"({"code":0,"tags":[{"name":"车技好","approve_count":4},{"name":"热情","approve_count":2}]})";
constexpr const char* kNoTags = R"({"code":0,"tags":[]})";

// The last review is in the record whatever the two counts say, so a case without a Reviews
// section shows that the counts decide. It is a review received as a driver; a passenger's page
// still gets two review rows from a passenger count of 5. A null driver stands for a user with no
// car record.
Json shownUser(int friendState, int blackState, Json driver, int driverReviews, int passengerReviews) {
    return {{"cid", "D970"},
            {"name", "车主老李"},
            {"gender", 1},
            {"phone", "13800000070"},
            {"logourl", "http://img.kelo.example/d970.png"},
            {"friend_state", friendState},
            {"black_state", blackState},
            {"driverinfo", std::move(driver)},
            {"stat_info", {{"as_driver_reviews_num", driverReviews}, {"as_passenger_reviews_num", passengerReviews}}},
            {"as_driver_last_review", {{"_id", 5}, {"score", 4}, {"content", "车很干净，司机很准时"}, {"create_time", "20161001120000"},
                                       {"passenger_info", {{"cid", "P1"}, {"name", "乘客甲"}}}}},
            {"personality", {{"homeTown", "北京|北京"}, {"company_name", "可洛"}}}};
}

// A user's posts are the social folder's list, made by its class name; this program does not
// link social, so a stand-in of that name keeps the keys the page sets.
class UserPostsStandIn : public KLBaseController {
public:
    // The page fills both fields through their string keys and knows nothing of this type. The
    // defaults differ from the values expected after a tap on the posts row, so a key that was not
    // set shows up in the test.
    std::string post_user_cid;
    bool isFromMyDynamic = false;
};

// The page finds the posts screen by class name, so the name and both keys have to match what it
// uses. The registration must be in place before a posts row is tapped, which is why SetUp does
// it.
void registerUserPostsStandIn() {
    kelotest::registerStandIn<UserPostsStandIn>(KLScreenNames::kUserPosts, [](auto& cls) {
        cls.property("post_user_cid", &UserPostsStandIn::post_user_cid);
        cls.property("isFromMyDynamic", &UserPostsStandIn::isFromMyDynamic);
    });
}

// An allVerified of 3 goes with a page that treats the user as a driver. The uncertified record in
// the section cases has 1 there, and with the role ignored its page falls back to the passenger
// role.
Json certified() { return {{"cid", "D970"}, {"allVerified", 3}, {"cartypename", "大众 朗逸"}, {"carcolor", "1"}, {"carplate", "京A12345"}}; }

// C960 is signed in and looks at the page of D970. SetUp() scripts answers that suit most tests,
// and a test that needs another one scripts the same path again before the page opens, since the
// later answer replaces the earlier. open() pushes the page and returns once its record, tags and
// thumbnails are in; a test in which one of these requests does not go out has to build the page
// itself. The menu helpers act on a page that is already showing.
class UserProfileCheckTest : public kelotest::AccountTest {
protected:
    void SetUp() override {
        kelotest::AccountTest::SetUp();
        registerUserPostsStandIn();
        // The session, the current user and the global user record all get the same cid, so the
        // requests are expected to carry C960 whichever of them the page reads.
        KLAuth::saveSession("C960", "tk-960");
        KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"cid", "C960"}, {"phone", "13800000060"}});
        GlobalObj::setUserInfoEntity(UserInfoEntity::fromDictionary(Json{{"cid", "C960"}, {"name", "乘客小王"}}));
        answer("/User/getIndustries", R"({"code":0,"message":"","industries":[{"id":3,"name":"互联网"}]})");
        answer("/User/userInfoGet", R"({"code":0,"message":"","userinfo":{"cid":"D970","post_thumbs_list":["http://img.kelo.example/p1.png"]}})");
    }

    // Opens the page for D970 with the record and tags answered, and waits for the replies.
    std::shared_ptr<KLUserProfileCheckController> open(const Json& user, const char* tags,
                                                       const std::function<void(KLUserProfileCheckController&)>& set) {
        answer("/User/getUserSimpleInfo", Json{{"code", 0}, {"message", ""}, {"userinfo", user}}.dump());
        answer("/User/getUserTags", tags);
        // One test may open several pages, and the peer keeps the requests of the earlier ones.
        // With one already recorded, the wait below is for the second, which belongs to this page.
        // The peer is asked with the /V3 prefix, while waitForRequests takes the path without it.
        const std::size_t before = peer.requestsTo("/V3/User/userInfoGet").size();
        auto page = alloc<KLUserProfileCheckController>();
        page->init();
        // The cid and whatever the callback sets have to be in place before the push, because
        // showing the page starts its requests.
        page->setCheckid("D970");
        set(*page);
        nav->pushViewController(page, false);
        ui.settle();
        // The thumbnails are asked for after the record has come, so this wait also covers the
        // record's answer.
        EXPECT_TRUE(waitForRequests("/User/userInfoGet", before + 1));
        EXPECT_TRUE(waitForRequests("/User/getUserTags", 1));
        settleReplies();
        return page;
    }

    // The counts come from the table and not from the page's section list, so they show what the
    // table has really loaded. A list that is still held back gives an empty vector.
    static std::vector<NSInteger> rows(const std::shared_ptr<KLUserProfileCheckController>& page) {
        std::vector<NSInteger> counts;
        auto table = page->tableView();
        for (NSInteger s = 0; s < table->numberOfSections(); ++s) counts.push_back(table->numberOfRowsInSection(s));
        return counts;
    }

    // The sheet stays up afterwards, so the caller has to dismiss it before going on. Without a
    // sheet the result is empty, which fails the caller's comparison instead of reading through a
    // null pointer.
    std::vector<std::string> menuTitles(const std::shared_ptr<KLUserProfileCheckController>& page) {
        page->menuListShow();
        ui.settle();
        auto sheet = std::dynamic_pointer_cast<KLActionSheetController>(UIViewController_ModalPresent::modalPresentedController(page));
        std::vector<std::string> titles;
        if (!sheet) return titles;
        for (const auto& action : sheet->actions()) titles.push_back(action->title());
        return titles;
    }

    // Runs the menu's action of that title.
    void chooseInMenu(const std::shared_ptr<KLUserProfileCheckController>& page, const std::string& title) {
        // The helper opens the menu itself, so a sheet left by menuTitles() has to be gone by now.
        page->menuListShow();
        ui.settle();
        auto sheet = std::dynamic_pointer_cast<KLActionSheetController>(UIViewController_ModalPresent::modalPresentedController(page));
        // ASSERT_TRUE returns from this void helper alone; the test that called it carries on
        // after the failure.
        ASSERT_TRUE(sheet);
        for (const auto& action : sheet->actions()) {
            if (action->title() == title) {
                action->invoke();
                ui.settle();
                return;
            }
        }
        // Reached when no title matched. Without this failure a renamed item would look like an
        // action that had no effect.
        ADD_FAILURE() << "no menu item " << title;
    }

    // The button view is missing until a record has been accepted, so a null view or button gives
    // an empty title.
    static std::string bottomTitle(const std::shared_ptr<KLUserProfileCheckController>& page) {
        auto bar = page->userHomePageBottomView();
        return bar && bar->sendMsgBtn() ? bar->sendMsgBtn()->titleForState(UIControlStateNormal) : std::string();
    }
};

TEST_F(UserProfileCheckTest, SectionsFollowRoleCertificationTagsAndReviews) {
    struct Case {
        const char* what;
        std::int64_t role;        // 0: the role ignored through the router's flag
        Json driver;
        const char* tags;
        int driverReviews, passengerReviews;
        std::vector<Section> sections;
        std::vector<NSInteger> rows;
        const char* title;
        // The role the page reports in the end. An explicit role is kept as it is, even for a
        // certified driver opened as a passenger; with the role ignored it follows the
        // certification, 2 for the certified record and 1 for the other.
        std::int64_t effectiveRole;
    };
    const Json uncertified = {{"cid", "D970"}, {"allVerified", 1}};
    // Entry i of the rows belongs to entry i of the sections. Car needs an explicit driver role,
    // and Reviews needs an explicit role with a count above 0 for that same role: 4 reviews as a
    // driver and 0 as a passenger give a passenger's page none. With the role ignored both are
    // left out, although the certified user counts as a driver and has reviews. Tags depends on
    // the tag answer alone.
    const std::vector<Case> cases = {
        {"passenger with tags and reviews", 1, Json(), kTwoTags, 0, 5,
         {Section::Header, Section::Posts, Section::Details, Section::Signature, Section::Tags, Section::Reviews},
         {1, 1, 5, 2, 1, 2}, "乘客详情", 1},
        {"driver with tags and reviews", 2, certified(), kTwoTags, 2, 0,
         {Section::Header, Section::Posts, Section::Car, Section::Details, Section::Signature, Section::Tags, Section::Reviews},
         {1, 1, 1, 5, 2, 1, 2}, "车主详情", 2},
        {"driver without tags: the reviews move up", 2, certified(), kNoTags, 2, 0,
         {Section::Header, Section::Posts, Section::Car, Section::Details, Section::Signature, Section::Reviews},
         {1, 1, 1, 5, 2, 2}, "车主详情", 2},
        {"certified driver, role ignored: no car, no reviews", 0, certified(), kTwoTags, 2, 3,
         {Section::Header, Section::Posts, Section::Details, Section::Signature, Section::Tags}, {1, 1, 5, 2, 1}, "用户详情", 2},
        {"uncertified driver, role ignored", 0, uncertified, kNoTags, 2, 3,
         {Section::Header, Section::Posts, Section::Details, Section::Signature}, {1, 1, 5, 2}, "用户详情", 1},
        {"passenger reviewed only as a driver", 1, certified(), kNoTags, 4, 0,
         {Section::Header, Section::Posts, Section::Details, Section::Signature}, {1, 1, 5, 2}, "乘客详情", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = open(shownUser(0, 0, c.driver, c.driverReviews, c.passengerReviews), c.tags, [&c](KLUserProfileCheckController& p) {
            // A 0 must not go through setCheckrole(), which would turn it into 1 and make this an
            // ordinary passenger page. The router's flag is passed as text.
            if (c.role) p.setCheckrole(c.role);
            else p.setIgnoreRole("1");
        });
        EXPECT_EQ(page->sections(), c.sections);
        EXPECT_EQ(rows(page), c.rows);
        EXPECT_EQ(page->title(), c.title);
        EXPECT_EQ(page->checkrole(), c.effectiveRole);
        EXPECT_EQ(page->ignoreCheckRole(), c.role == 0);
        auto table = page->tableView();
        // Sections 0 to 2 exist in all the cases, as the shortest list has four. The gap of 10
        // above index 2 goes with the position: that section is Car on a driver's page and Details
        // elsewhere.
        EXPECT_EQ(page->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 0)), 270);
        EXPECT_EQ(page->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 1)), 80);
        EXPECT_EQ(page->tableViewHeightForHeaderInSection(table, 1), 0);
        EXPECT_EQ(page->tableViewHeightForHeaderInSection(table, 2), 10);
        if (c.sections.back() == Section::Reviews) {
            // Reviews comes last when it is there, so its index follows from the length: 6 for the
            // driver with tags, 5 for the same driver without them.
            const NSInteger reviews = static_cast<NSInteger>(c.sections.size()) - 1;
            EXPECT_EQ(page->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, reviews)), 44);
            // The height may come back empty; counting that as 0 makes the check fail instead of
            // throwing.
            EXPECT_GE(page->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(1, reviews)).value_or(0), 100)
                << "the latest review's row is at least 100 high";
        }
        // Each case starts again from the root, so the page of the case before is off the stack
        // when the next one is pushed.
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
    EXPECT_TRUE(toasts().empty());
}

TEST_F(UserProfileCheckTest, AnEmptyCidAsksOnlyForTheIndustries) {
    // The page is built by hand without a cid, since open() would wait for requests that are not
    // sent here.
    auto page = alloc<KLUserProfileCheckController>();
    page->init();
    page->setCheckrole(0);
    nav->pushViewController(page, false);
    ui.settle();
    EXPECT_TRUE(waitForRequests("/User/getIndustries", 1));
    settleReplies();
    // These checks come after the industries have been answered and settled, so a request that was
    // merely late would have had time to show up.
    for (const char* path : {"/User/getUserSimpleInfo", "/User/userInfoGet", "/User/getUserTags"}) EXPECT_TRUE(sent(path).empty()) << path;
    EXPECT_EQ(page->tableView()->numberOfSections(), 0);
    EXPECT_EQ(page->storedCheckrole(), 1) << "a role of 0 becomes 1";
    EXPECT_EQ(page->checkrole(), 1);
}

TEST_F(UserProfileCheckTest, TheListWaitsForTheIndustriesAndAsksWithTheRightKeys) {
    // This replaces the good answer from SetUp and has to be scripted before the page opens.
    answer("/User/getIndustries", R"({"code":500,"message":"服务器繁忙"})");
    auto page = open(shownUser(0, 0, certified(), 2, 0), kTwoTags, [](KLUserProfileCheckController& p) { p.setCheckrole(2); });
    // The record is in, so the empty table below is due to the missing industries and not to a
    // user that failed to load.
    ASSERT_TRUE(page->userInfo());
    EXPECT_EQ(page->tableView()->numberOfSections(), 0) << "no industries, no list";
    EXPECT_TRUE(toasts().empty()) << "the industries fail silently";

    // The three calls name the same two users differently: the one who asks is user_cid in the
    // first and cid in the second, the one shown is queried_user_cid, usercid or query_cid. A
    // mix-up would fetch the signed-in user's own data.
    auto record = sent("/User/getUserSimpleInfo").at(0);
    EXPECT_EQ(record["user_cid"].stringValue(), "C960");
    EXPECT_EQ(record["queried_user_cid"].stringValue(), "D970");
    auto thumbs = sent("/User/userInfoGet").at(0);
    EXPECT_EQ(thumbs["cid"].stringValue(), "C960");
    EXPECT_EQ(thumbs["usercid"].stringValue(), "D970");
    auto tags = sent("/User/getUserTags").at(0);
    EXPECT_EQ(tags["query_cid"].stringValue(), "D970");
    EXPECT_EQ(tags["sort_by"].stringValue(), "approve_desc");
    ASSERT_EQ(page->tagModels()->size(), 2u);
    // The tags are for reading on this page, so their models come with approving switched off.
    EXPECT_FALSE(page->tagModels()->front()->agreeEnabled());
    EXPECT_EQ(page->postThumbsList(), std::vector<std::string>{"http://img.kelo.example/p1.png"});

    // Industries at hand (from another page's answer) before the record: the list shows.
    answer("/User/getIndustries", R"({"code":0,"message":"","industries":[{"id":3,"name":"互联网"}]})");
    nav->popToRootViewControllerAnimated(false);
    auto second = open(shownUser(0, 0, certified(), 2, 0), kTwoTags, [](KLUserProfileCheckController& p) { p.setCheckrole(2); });
    // Seven is the full set for a certified driver with tags and reviews: header, posts, car,
    // details, signature, tags and reviews.
    EXPECT_EQ(second->tableView()->numberOfSections(), 7);
}

TEST_F(UserProfileCheckTest, AnotherUsersTokenNeverReachesTheCommonParameters) {
    answer("/User/userInfoGet", R"({"code":0,"message":"","userinfo":{"cid":"D970","token":"tk-other","post_thumbs_list":[]}})");
    // The signed-in user's token is put in place first, so that an overwrite by the token in the
    // scripted reply would be seen. Later requests would otherwise go out under another user's
    // token.
    KLPhpClient::setCommonParams(ValueDictionary{{"token", "tk-960"}});
    open(shownUser(0, 0, Json(), 0, 0), kNoTags, [](KLUserProfileCheckController& p) { p.setCheckrole(1); });
    EXPECT_EQ(KLPhpClient::commonParams()["token"].stringValue(), "tk-960");
}

TEST_F(UserProfileCheckTest, RefusalsToastTheirMessages) {
    // Scripted although it should not be asked for: if the page did send the request, it would get
    // a proper answer and the last check of this test would catch it.
    answer("/User/userInfoGet", R"({"code":0,"message":"缩略图暂不可用","userinfo":{"cid":"D970","post_thumbs_list":[]}})");
    answer("/User/getUserSimpleInfo", R"({"code":214,"message":"用户不存在"})");
    answer("/User/getUserTags", R"({"code":500,"message":"标签加载失败"})");
    // open() waits for the thumbnails, which are not requested after a refused record, so the page
    // is put together here.
    auto page = alloc<KLUserProfileCheckController>();
    page->init();
    page->setCheckid("D970");
    nav->pushViewController(page, false);
    ui.settle();
    EXPECT_TRUE(waitForRequests("/User/getUserTags", 1));
    EXPECT_TRUE(waitForRequests("/User/getUserSimpleInfo", 1));
    settleReplies();
    const auto shown = toasts();
    // The record and the tags are answered independently, so the messages are looked up in the
    // list without relying on their order.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "用户不存在"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "标签加载失败"), shown.end());
    EXPECT_FALSE(page->userInfo());
    EXPECT_EQ(page->tableView()->numberOfSections(), 0);
    EXPECT_FALSE(page->bottomView()->isHidden()) << "any answer shows the bar again";
    EXPECT_FALSE(page->userHomePageBottomView()) << "but no button";
    EXPECT_TRUE(sent("/User/userInfoGet").empty()) << "the thumbnails follow the record";
}

TEST_F(UserProfileCheckTest, TheBottomButtonOpensTheChatGoesBackOrAsksForFriendship) {
    // A friend: the chat with the record's details.
    auto page = open(shownUser(1, 0, Json(), 0, 0), kNoTags, [](KLUserProfileCheckController& p) { p.setCheckrole(1); });
    EXPECT_EQ(bottomTitle(page), "发起会话");
    // One handler serves both titles of the button. The friend_state in the record picks the way:
    // 1 leads to the chat, or back to it, and 0 to the request form.
    page->addFriend();
    ui.settle();
    auto chat = std::dynamic_pointer_cast<SPrivateChatViewController>(nav->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->otherCid(), "D970");
    EXPECT_EQ(chat->otherName(), "车主老李");
    EXPECT_EQ(chat->otherPhone(), "13800000070");
    EXPECT_TRUE(chat->fromOtherUserProfile());
    nav->popToRootViewControllerAnimated(false);
    ui.settle();

    // A friend reached from the chat: back to it, no second chat.
    auto fromChat = open(shownUser(1, 0, Json(), 0, 0), kNoTags, [](KLUserProfileCheckController& p) {
        p.setIgnoreCheckRole(true);
        p.setIsProfileCheckFromChat(true);
    });
    fromChat->addFriend();
    ui.settle();
    // The page has popped itself. The root lies beneath it in this test, so finding no chat on top
    // proves that none was pushed.
    EXPECT_NE(nav->topViewController(), fromChat);
    EXPECT_FALSE(std::dynamic_pointer_cast<SPrivateChatViewController>(nav->topViewController()));

    // Not a friend: the request form gets the phone encrypted under the bundle's phone key.
    auto stranger = open(shownUser(0, 0, Json(), 0, 0), kNoTags, [](KLUserProfileCheckController& p) { p.setCheckrole(1); });
    EXPECT_EQ(bottomTitle(stranger), "加为好友");
    kelotest::LinkRecorder links;
    // The recorder has to be installed before the button is pressed, because it supplies the form
    // that gets presented and keeps the user handed to it.
    links.install();
    stranger->addFriend();
    ui.settle();
    ASSERT_TRUE(stranger->friendManger());
    auto presented = nav->presentedViewController();
    // The form is presented inside a navigation controller of its own, so it is looked for as the
    // first screen of that wrapper and not on the page's stack.
    auto wrapper = std::dynamic_pointer_cast<UINavigationController>(presented);
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->viewControllers().front(), links.last());
    ASSERT_EQ(links.friendRequests.size(), 1u);
    const auto& user = links.friendRequests.back().user;
    ASSERT_TRUE(user);
    EXPECT_EQ(user->cid, "D970");
    EXPECT_NE(user->phone, "13800000070");
    EXPECT_EQ(KLBundleSettings::phoneCipherKey(), "vivo_tx_");
    // Decrypting gives the number back, which shows that this key was used; the difference checked
    // above would also hold for a garbled number.
    EXPECT_EQ(NSString_Encoding::DESDecryptWithKey(user->phone, KLBundleSettings::phoneCipherKey()), "13800000070");
    nav->dismissViewControllerAnimated(false, nullptr);
    ui.settle();

    // The form's answers: 2 (sent) changes nothing, 1 (friends already) turns the button.
    stranger->addFriendResult(2);
    EXPECT_EQ(bottomTitle(stranger), "加为好友");
    stranger->addFriendResult(1);
    EXPECT_EQ(bottomTitle(stranger), "发起会话");
    // The record is updated along with the title, and it is what the button and the menu go by.
    EXPECT_EQ(stranger->userInfo()->friend_state, 1);
}

class ProfileDeletionListener : public KLUserProfileCheckControllerDelegate {
public:
    // The indexes are kept in a list, so a call that came too early or came twice would show as
    // well as a wrong index.
    void removePassangerFromListByIndex(std::int32_t index) override { removed.push_back(index); }
    std::vector<std::int32_t> removed;
};

TEST_F(UserProfileCheckTest, TheMenuBlocksUnblocksAndDeletesThroughTheServer) {
    auto page = open(shownUser(1, 0, Json(), 0, 0), kNoTags, [](KLUserProfileCheckController& p) { p.setCheckrole(1); });
    // The titles follow the state in the record: a friend can be deleted, and the second item
    // turns between blocking and unblocking with black_state. The order is part of the check.
    EXPECT_EQ(menuTitles(page), (std::vector<std::string>{"删除好友", "屏蔽对方"}));
    UIViewController_ModalPresent::dismissModalController(page, false);
    ui.settle();

    // Blocking asks first; the U+001D stays in the text; only the server's yes marks it.
    answer("/User/add2BlackList", R"({"code":0,"message":"屏蔽成功"})");
    chooseInMenu(page, "屏蔽对方");
    auto alert = KLAlertManager::defaultManager()->currentAlert();
    ASSERT_TRUE(alert);
    // Both questions of this page come back through alertDissmissedBy, so each alert carries a tag
    // of its own.
    EXPECT_EQ(alert->tag(), KLUserProfileCheckController::kBlockAlertTag);
    // The hex escape takes in as many hex digits as follow it. It ends here because 查 is not one;
    // a digit or a letter from a to f in that place would change the character.
    EXPECT_NE(alert->content().value_or("").find("\x1D查看所有已屏蔽的用户"), std::string::npos);
    // Button 0 cancels and button 1 confirms. The handler is called directly, which leaves the
    // alert up, so the same alert can be answered both ways.
    page->alertDissmissedBy(alert, 0);
    EXPECT_TRUE(sent("/User/add2BlackList").empty()) << "cancel does nothing";
    page->alertDissmissedBy(alert, 1);
    EXPECT_TRUE(waitForRequests("/User/add2BlackList", 1));
    settleReplies();
    EXPECT_EQ(sent("/User/add2BlackList").at(0)["black_user_cids"].stringValue(), "D970");
    // Read after the reply has been handled, since the state changes with the server's answer and
    // not with the tap on the button.
    EXPECT_EQ(page->userInfo()->black_state, 1);
    // No button was really pressed, so the test has to take the alert down itself before it opens
    // the menu again.
    KLAlertManager::defaultManager()->dismissAlert(alert);
    ui.settle();
    EXPECT_EQ(menuTitles(page), (std::vector<std::string>{"删除好友", "解除屏蔽"}));
    UIViewController_ModalPresent::dismissModalController(page, false);
    ui.settle();

    // Unblocking needs no question.
    answer("/User/removeFromBlackList", R"({"code":0,"message":"移除成功"})");
    // The request goes out straight from the menu item, with no alert to answer in between.
    chooseInMenu(page, "解除屏蔽");
    EXPECT_TRUE(waitForRequests("/User/removeFromBlackList", 1));
    settleReplies();
    EXPECT_EQ(page->userInfo()->black_state, 0);
    EXPECT_EQ(lastToast(), "移除成功");
    EXPECT_EQ(menuTitles(page), (std::vector<std::string>{"删除好友", "屏蔽对方"}));
    UIViewController_ModalPresent::dismissModalController(page, false);
    ui.settle();

    // Deleting: a refusal keeps the page, a yes tells the delegate and pops it.
    auto listener = std::make_shared<ProfileDeletionListener>();
    page->setDelegate(listener);
    // The index is the user's place in the list that opened the page. The page hands it back
    // unchanged when the friend is gone, hence the 3 expected below.
    page->setSelectedIndex(3);
    answer("/User/removeFriend", R"({"code":215,"message":"对方不是您的好友"})");
    chooseInMenu(page, "删除好友");
    auto question = KLAlertManager::defaultManager()->currentAlert();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->tag(), KLUserProfileCheckController::kDeleteFriendAlertTag);
    EXPECT_EQ(question->content().value_or(""), "确认删除好友吗？");
    page->alertDissmissedBy(question, 1);
    EXPECT_TRUE(waitForRequests("/User/removeFriend", 1));
    settleReplies();
    EXPECT_EQ(lastToast(), "对方不是您的好友");
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_TRUE(listener->removed.empty());

    answer("/User/removeFriend", R"({"code":0,"message":"删除成功"})");
    // The refusal left the page open, so the same question can be answered again. This is the
    // second request to that path, which is why the wait is for 2 and the form is read at index 1.
    page->alertDissmissedBy(question, 1);
    EXPECT_TRUE(waitForRequests("/User/removeFriend", 2));
    settleReplies();
    auto form = sent("/User/removeFriend").at(1);
    EXPECT_EQ(form["user_cid"].stringValue(), "C960");
    EXPECT_EQ(form["friend_cid"].stringValue(), "D970");
    // On success the page shows its own text and not the server's 删除成功, whereas the refusal above
    // and the unblocking show the server's message.
    EXPECT_EQ(lastToast(), "删除好友成功");
    EXPECT_EQ(listener->removed, std::vector<std::int32_t>{3});
    // The page is off the stack, but the local pointer still keeps it alive to the end of the
    // test.
    EXPECT_NE(nav->topViewController(), page);
}

TEST_F(UserProfileCheckTest, RowsOpenThePostsAndTheReviewsAndFoldingKeepsTheHeight) {
    auto page = open(shownUser(0, 0, certified(), 2, 0), kTwoTags, [](KLUserProfileCheckController& p) { p.setCheckrole(2); });
    auto table = page->tableView();
    // A certified driver with tags and reviews has all seven sections, so index 1 is Posts, 5 is
    // Tags and 6 is Reviews. With another record the last two would move.
    page->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 1));
    ui.settle();
    auto posts = nav->topViewController();
    ASSERT_TRUE(posts);
    EXPECT_EQ(posts->className(), KLScreenNames::kUserPosts);
    EXPECT_EQ(posts->valueForKey("post_user_cid").stringValue(), "D970");
    EXPECT_TRUE(posts->valueForKey("isFromMyDynamic").boolValue());
    nav->popViewControllerAnimated(false);
    ui.settle();

    page->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 6));
    ui.settle();
    auto reviews = std::dynamic_pointer_cast<KLUserMoreCommentsViewController>(nav->topViewController());
    ASSERT_TRUE(reviews);
    // The review screen needs both users: the one who looks and the one whose reviews are listed.
    // The role type 2 comes from the page's role and asks for reviews received as a driver.
    EXPECT_EQ(reviews->user_cid(), "C960");
    EXPECT_EQ(reviews->check_cid(), "D970");
    EXPECT_EQ(reviews->roleType(), 2);
    nav->popViewControllerAnimated(false);
    ui.settle();

    // Minus one means that no height has been reported yet. Folding and unfolding each store the
    // height they are given, and the row then takes it as it is: 300 when open, 120 when closed.
    EXPECT_EQ(page->tagsCellHeight(), -1);
    page->unfoldingTags(300);
    EXPECT_TRUE(page->tagsCellIsOpenUp());
    EXPECT_EQ(page->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 5)), 300);
    page->foldingTags(120);
    EXPECT_FALSE(page->tagsCellIsOpenUp());
    EXPECT_EQ(page->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 5)), 120);
}

}  // namespace

namespace {

TEST_F(UserProfileCheckTest, TheRowsEndAboveTheBottomBarAndTheMenuCopyLiesOnTheBarButton) {
    auto page = open(shownUser(1, 0, Json(), 0, 0), kNoTags, [](KLUserProfileCheckController& p) { p.setCheckrole(1); });
    ui.settle();
    auto root = page->view();
    auto table = page->tableView();
    // A frame is given in its superview's coordinates. The table's is converted to the root view
    // so that its lower edge can be compared with the bar's upper one; an overlap would hide the
    // last rows behind the bar.
    const CGRect tableInRoot = table->superview()->convertRectToView(table->frame(), root);
    const CGRect bar = page->bottomView()->frame();
    EXPECT_EQ(CGRectGetMaxY(tableInRoot), CGRectGetMinY(bar));
    EXPECT_EQ(CGRectGetMaxY(bar), root->bounds().size.height);
    ASSERT_TRUE(page->moreBtn());
    ASSERT_TRUE(page->customMoreBtn());
    // The two buttons sit in different views, so the original's frame is converted to the root's
    // coordinates before it is compared with the copy's.
    const CGRect menu = page->moreBtn()->superview()->convertRectToView(page->moreBtn()->frame(), root);
    EXPECT_EQ(page->customMoreBtn()->frame(), menu);
    // Again after the page is laid out once more.
    page->view()->setNeedsLayout();
    // This runs the layout at once instead of at the next pass. The expected frame is worked out
    // afresh afterwards, as the original button may have moved too.
    page->view()->layoutIfNeeded();
    EXPECT_EQ(page->customMoreBtn()->frame(),
              page->moreBtn()->superview()->convertRectToView(page->moreBtn()->frame(), root));
}

}  // namespace
