// The friends list and the add-friend screen: rows for no friend and one, newest first, the
// request badge, the log-in prompt; the requests, accepted and recommended lists with their
// rows and heights, marks that stay with their person, accepting and the three deletions, the
// empty footer and the header rows.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/KLRealmUserInfo.h"
#include "core/model/SimpleUserEntity.h"
#include "core/session/KLUser.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "profile/pages/KLUserProfileCheckController.h"
#include "shell/session/KLFriendManger.h"
#include "shell/session/KLLoginView.h"
#include "shell/session/KLReddotInfo.h"
#include "social/feed/SocialFeedTest_test.h"
#include "social/friends/KLFriendInfoViewCell.h"
#include "social/friends/KLFriendsAddListController.h"
#include "social/friends/KLFriendsHeaderView.h"
#include "social/friends/KLFriendsListTableController.h"
#include "social/friends/KLRequestFriendController.h"
#include "ui/UIView+Loading.h"
#include "ui/controls/KLBookOrderWatermarkView.h"
#include "ui/screens/KLTypedTextKeeper.h"
#include "ui/text/KLTextInputView.h"

namespace {

// `extra` is laid beside user_info and not inside it, which is where last_ride_time belongs. To
// change the person's own fields, a test has to pass a whole user_info.
Json partnerOf(const std::string& cid, const std::string& name, Json extra = Json::object()) {
    Json info = {{"cid", cid}, {"name", name}, {"gender", 1}, {"logourl", ""}, {"driver_state", 0},
                 {"stats", {{"booking_pay_num", 0}, {"booking_serve_num", 0}}}};
    Json partner = {{"user_info", info}};
    for (const auto& [key, value] : extra.items()) partner[key] = value;
    return partner;
}

// The person sits two levels down: a request's user_info holds a whole partner, whose own
// user_info carries the cid and name. A recommended person, by contrast, is a bare partner.
Json requestOf(const std::string& cid, const std::string& name, const std::string& comment) {
    return Json{{"user_info", partnerOf(cid, name)}, {"comment", comment}};
}

// Shared ground for the friends list, the add-friend screen and the request form. It answers the
// friend sync with an empty list, so a test that wants friends either stores them locally or
// registers a newer answer.
class FriendScreensTest : public socialtest::SocialFeedTest {
protected:
    void SetUp() override {
        SocialFeedTest::SetUp();
        answer("/User/getFriends", Json{{"code", 0}, {"timestamp", "1"}, {"friends", Json::array()}});
    }
    void TearDown() override {
        // A test that showed a stack has its screens popped and the root controller removed while
        // the scripted network and virtual clock still exist. The base TearDown takes those away,
        // so it comes last.
        if (nav) {
            nav->popToRootViewControllerAnimated(false);
            ui.settle();
            settle();
            window->setRootViewController(nullptr);
            ui.settle();
        }
        SocialFeedTest::TearDown();
    }
    // reset() drops the rules along with the log, so the standing answers from both SetUp methods
    // are registered again here. A standing answer added to either SetUp must be added here too.
    void freshNet() {
        net().reset();
        net().install();
        net().on("POST", "*User/userInfoGet*").reply(200, R"({"code":1,"message":"no"})");
        answer("/User/getFriends", Json{{"code", 0}, {"timestamp", "1"}, {"friends", Json::array()}});
    }
    // The run loop turned for the scripted replies, without moving the clock to a held reply's
    // time-out.
    void land() {
        kelotest::pumpMainLoop(0.025);
        ui.settle();
    }
    // Without isMyFriend in `extra` the record is a known person but not a friend. The ID also
    // sets the order of the friends list, where the higher one comes first.
    static void store(std::int64_t id, const std::string& cid, const std::string& name, ValueDictionary extra = {}) {
        ValueDictionary value{{"ID", id}, {"cid", cid}, {"name", name}};
        for (const auto& [key, v] : extra) value.set(key, v);
        KLFriendManger::createOrUpdateWithValue(value);
    }
    template <class T>
    std::shared_ptr<T> push() {
        // The stack is made at the first push and reused by later ones. The screen gets land() and
        // not settle(), so a reply that a test holds does not run into its time-out.
        if (!nav) nav = showNavigation();
        auto screen = alloc<T>();
        screen->init();
        nav->pushViewController(screen, false);
        ui.settle();
        land();
        return screen;
    }
    std::string topClass() const { return nav->topViewController()->className(); }
    std::shared_ptr<KLFriendInfoViewCell> row(const std::shared_ptr<UITableViewController>& screen, NSInteger r, NSInteger s = 0) {
        // Asks the screen's own data source for the cell. The result is null for any other cell
        // class, which is how the tests recognise the spacer row.
        return std::dynamic_pointer_cast<KLFriendInfoViewCell>(
            screen->tableViewCellForRowAtIndexPath(screen->tableView(), NSIndexPath::indexPathForRowInSection(r, s)));
    }

    // Null until the first push or form. TearDown uses that to tell whether there are screens to
    // take down.
    std::shared_ptr<UINavigationController> nav;
};

// ---- The friends list ----

class FriendsListTest : public FriendScreensTest {};

TEST_F(FriendsListTest, NoFriendOneFriendAndNewestFirst) {
    login("u-7");
    auto list = push<KLFriendsListTableController>();
    EXPECT_EQ(list->title(), "我的好友");
    ASSERT_EQ(sent("/User/getFriends").size(), 1u);
    EXPECT_EQ(text(sent("/User/getFriends")[0]["timestamp"]), "1") << "no friend held";
    // No friend: no row at all, the footer with its link.
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
    ASSERT_TRUE(list->watermarkView());
    EXPECT_EQ(list->tableView()->tableFooterView(), list->watermarkView());
    EXPECT_EQ(list->watermarkView()->tipLabel()->text(), "暂时还没有好友哦");
    EXPECT_FALSE(list->watermarkView()->linkBtn()->isHidden());
    EXPECT_EQ(list->watermarkView()->linkBtn()->titleForState(UIControlStateNormal), "可能感兴趣的人");

    // One friend: the spacer and the friend.
    store(1, "f-1", "老李", {{"isMyFriend", std::int64_t(1)}, {"times", std::int64_t(4)}});
    // Stored without isMyFriend, so this person must not appear: the table has two rows, the
    // spacer and 老李, and not three.
    store(2, "n-2", "不是好友");
    list->reloadFriendsDataList();
    auto table = list->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    // The spacer exists only when there is a friend: no friends give 0 rows, one gives 2 and two
    // give 3. A friend's row is therefore its index in the list plus one.
    EXPECT_EQ(list->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 0)), 10);
    EXPECT_EQ(list->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(1, 0)), 70);
    EXPECT_FALSE(row(list, 0)) << "the spacer is a plain cell";
    auto friendRow = row(list, 1);
    ASSERT_TRUE(friendRow);
    EXPECT_EQ(friendRow->nameLabel()->text(), "老李");
    EXPECT_EQ(friendRow->descLabel1()->text(), "拼车4次");
    EXPECT_EQ(friendRow->descLabel2()->text(), "");
    EXPECT_TRUE(friendRow->operationBtn()->isHidden());
    EXPECT_FALSE(list->watermarkView());
    EXPECT_FALSE(table->tableFooterView());

    // Newest record first, not by name.
    store(3, "f-3", "阿三", {{"isMyFriend", std::int64_t(1)}});
    // The record with ID 3 goes above the one with ID 1, so 阿三 takes row 1 and 老李 moves to row 2.
    list->reloadFriendsDataList();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(row(list, 1)->nameLabel()->text(), "阿三");
    EXPECT_EQ(row(list, 2)->nameLabel()->text(), "老李");

    // The spacer does nothing; a friend opens the profile without a role.
    list->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 0));
    ui.settle();
    EXPECT_EQ(nav->topViewController(), list);
    // Row 2 less the spacer is index 1, 老李, whose cid f-1 the profile must receive.
    list->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(2, 0));
    ui.settle();
    auto profile = std::dynamic_pointer_cast<KLUserProfileCheckController>(nav->topViewController());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->checkid(), "f-1");
    EXPECT_TRUE(profile->ignoreCheckRole());
}

TEST_F(FriendsListTest, ANewListFromTheServerShowsWhileTheScreenIsUp) {
    login("u-7");
    auto list = push<KLFriendsListTableController>();
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
    answer("/User/getFriends", Json{{"code", 0}, {"timestamp", "T2"}, {"friends", Json::array({partnerOf("f-9", "小周")})}});
    // The rule above was registered after the fixture's empty list and is the one that answers
    // this pull.
    list->startRefreshing();
    settle();
    ASSERT_EQ(list->friendList().size(), 1u);
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(row(list, 1)->nameLabel()->text(), "小周");
    // Hidden behind another screen, it no longer listens.
    auto other = alloc<KLBaseController>();
    // The covering screen makes the list stop listening. The store then holds two friends and the
    // change is announced, yet the list keeps the one it had.
    other->init();
    nav->pushViewController(other, false);
    ui.settle();
    store(5, "f-5", "后来的", {{"isMyFriend", std::int64_t(1)}});
    NSNotificationCenter::defaultCenter()->postNotificationName(kLocalFriendListChangeNotification, nullptr);
    EXPECT_EQ(list->friendList().size(), 1u);
}

TEST_F(FriendsListTest, TheBadgeFollowsTheRequestCountAndTheHeaderEmptiesIt) {
    login("u-7");
    // The count is set before the push, so the badge has to read it when the screen opens; the
    // later changes to 4 and 0 reach it while it shows.
    KLReddotInfo::shareInfo()->setFriendAddCount(3);
    auto list = push<KLFriendsListTableController>();
    auto header = list->headerView();
    ASSERT_TRUE(header);
    EXPECT_EQ(list->tableViewViewForHeaderInSection(list->tableView(), 0).value_or(nullptr), UIViewRef(header));
    EXPECT_EQ(list->tableViewHeightForHeaderInSection(list->tableView(), 0), header->bounds().size.height);
    auto badge = header->friendAddCountLabel();
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->text(), "3");
    // A request arriving while the list shows.
    KLReddotInfo::shareInfo()->setFriendAddCount(4);
    EXPECT_EQ(badge->text(), "4");
    KLReddotInfo::shareInfo()->setFriendAddCount(0);
    EXPECT_TRUE(badge->isHidden());
    EXPECT_EQ(badge->text(), "");

    KLReddotInfo::shareInfo()->setFriendAddCount(2);
    answer("/User/getFriendAddedRequest", Json{{"code", 0}, {"requests", Json::array()}});
    answer("/User/getRecommendedFriends", Json{{"code", 0}, {"friends", Json::array()}});
    // Both lists have their answers before the tap, because the tap opens the add-friend screen,
    // which asks for them at once. The tap also clears the count of 2, so the badge hides.
    header->headerViewClickBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ui.settle();
    EXPECT_EQ(KLReddotInfo::shareInfo()->getFriendAddCount(), 0);
    EXPECT_TRUE(badge->isHidden());
    EXPECT_EQ(topClass(), "KLFriendsAddListController");
}

TEST_F(FriendsListTest, LoggedOutTheLoginPromptCoversTheListUntilALogin) {
    auto list = push<KLFriendsListTableController>();
    ASSERT_TRUE(list->loginView());
    EXPECT_EQ(list->loginView()->superview(), list->view());
    // The prompt starts 65 points down and reaches the bottom edge, leaving the top of the screen
    // uncovered.
    EXPECT_EQ(list->loginView()->frame().origin.y, 65);
    EXPECT_EQ(CGRectGetMaxY(list->loginView()->frame()), CGRectGetMaxY(list->view()->bounds()));
    EXPECT_TRUE(sent("/User/getFriends").empty());

    // The login happens while another screen covers the list, so it is the return to the list that
    // has to remove the prompt and fetch the friends.
    auto other = alloc<KLBaseController>();
    other->init();
    nav->pushViewController(other, false);
    ui.settle();
    login("u-7");
    answer("/User/getFriends", Json{{"code", 0}, {"timestamp", "T1"}, {"friends", Json::array({partnerOf("f-1", "老李")})}});
    nav->popViewControllerAnimated(false);
    ui.settle();
    settle();
    EXPECT_FALSE(list->loginView());
    EXPECT_FALSE(sent("/User/getFriends").empty());
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
}

TEST_F(FriendsListTest, TheFooterLinkOpensTheRecommendedPeopleWhenThatScreenExists) {
    login("u-7");
    auto list = push<KLFriendsListTableController>();
    ASSERT_TRUE(list->watermarkView());
    list->watermarkView()->linkBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ui.settle();
    // The screen is looked up by class name at run time. With the class registered the link opens
    // it; without it the tap must leave the list on top.
    if (NSClassFromString("KLRecommendedFriendsListController")) {
        EXPECT_EQ(topClass(), "KLRecommendedFriendsListController");
    } else {
        EXPECT_EQ(nav->topViewController(), list) << "nothing to open";
    }
}

// ---- The add-friend screen ----

class FriendsAddListTest : public FriendScreensTest {
protected:
    // Registers a pair of answers that stay in force until a newer pair replaces them, which is
    // how refresh() changes what the server says.
    static void answerLists(const Json& requests, const Json& recommended) {
        answer("/User/getFriendAddedRequest", Json{{"code", 0}, {"requests", requests}});
        answer("/User/getRecommendedFriends", Json{{"code", 0}, {"friends", recommended}});
    }
    // The answers go in before the push, as the screen asks for both lists when it opens. settle()
    // is fine here because no reply is held yet.
    std::shared_ptr<KLFriendsAddListController> open(const Json& requests, const Json& recommended) {
        answerLists(requests, recommended);
        auto screen = push<KLFriendsAddListController>();
        settle();
        return screen;
    }
    // Ends with land() and not settle(): some tests call this while an accept or a decline is
    // held, and running the clock to idle could time that request out.
    void refresh(const std::shared_ptr<KLFriendsAddListController>& screen, const Json& requests, const Json& recommended) {
        answerLists(requests, recommended);
        screen->startRefreshing();
        land();
    }
    // The texts of a row copied out, so they can be compared after the cell is reused. A hidden
    // button reads as an empty title, and a row without a friend cell gives empty texts and a
    // disabled button.
    struct Shown {
        std::string name, line1, line2, button;
        bool enabled;
    };
    Shown shown(const std::shared_ptr<KLFriendsAddListController>& screen, NSInteger r, NSInteger s) {
        auto cell = row(screen, r, s);
        if (!cell) return {};
        auto button = cell->operationBtn();
        return {cell->nameLabel()->text(), cell->descLabel1()->text(), cell->descLabel2()->text(),
                button->isHidden() ? "" : button->currentTitle(), button->isEnabled()};
    }
    void tapButton(const std::shared_ptr<KLFriendsAddListController>& screen, NSInteger r, NSInteger s) {
        // The ASSERT in this helper leaves only the helper, not the test that called it; a missing
        // row is still recorded as a failure.
        auto cell = row(screen, r, s);
        ASSERT_TRUE(cell);
        cell->operationBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        ui.settle();
    }
    // The request form the screen's friend manager presented.
    std::shared_ptr<KLRequestFriendController> form() {
        auto presented = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
        return presented ? std::dynamic_pointer_cast<KLRequestFriendController>(presented->topViewController()) : nullptr;
    }
    // Answers one request, taps send and then lets a virtual second pass, so the form has closed
    // and its result has reached the screen when this returns. A refusal would leave the form
    // open.
    void sendForm(const Json& reply) {
        auto open = form();
        ASSERT_TRUE(open);
        answer("/User/requestFriend", reply).times(1);
        open->clickSendBtn();
        land();
        advance(1);
        ui.settle();
    }
};

TEST_F(FriendsAddListTest, TheThreeListsTheirRowsAndHeights) {
    login("u-7");
    std::string longComment;
    // Forty characters do not fit on one line at the label's width, which gives this request the
    // 114-point row in place of the 94-point one.
    for (int i = 0; i < 40; ++i) longComment += "很";
    store(7, "a-7", "早先接受的", {{"isMyFriend", std::int64_t(1)}, {"isAcceptAddFriend", std::int64_t(1)}, {"requestComment", "以前的话"}});
    auto screen = open(Json::array({requestOf("r-1", "甲", "你好"), requestOf("r-2", "乙", longComment)}),
                       Json::array({partnerOf("p-1", "丙", {{"last_ride_time", "20160720081500"}}), partnerOf("p-2", "丁")}));
    EXPECT_EQ(screen->title(), "添加好友");
    EXPECT_FALSE(UIView_Loading::loadingView(screen->view())) << "the overlay went with both answers";
    EXPECT_EQ(text(sent("/User/getFriendAddedRequest")[0]["page_size"]), "20");
    EXPECT_EQ(text(sent("/User/getRecommendedFriends")[0]["page"]), "1");
    EXPECT_EQ(text(sent("/User/getRecommendedFriends")[0]["page_size"]), "15");

    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 2);
    // Two requests from the server and the one accepted earlier on this phone share section 0; the
    // stored record comes last, as row 2.
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    ASSERT_EQ(table->numberOfRowsInSection(1), 2);
    auto title = [&](NSInteger s) {
        auto label = std::dynamic_pointer_cast<UILabel>(screen->tableViewViewForHeaderInSection(table, s).value_or(nullptr));
        return label ? label->text() : std::string("<none>");
    };
    EXPECT_EQ(title(0), "    好友申请");
    EXPECT_EQ(title(1), "    好友推荐");
    EXPECT_EQ(screen->tableViewHeightForHeaderInSection(table, 0), 30);

    // One expected row each. Requests are 94 points, or 114 with a tall comment, and recommended
    // people 70. The ride line is built from the timestamp, 20160720081500 giving 7月20日, and is
    // empty for 丁, who has none. The record accepted earlier shows a disabled "已添加".
    struct Row {
        NSInteger section, row;
        CGFloat height;
        const char* name;
        const char* line1;
        std::string line2;
        const char* button;
        bool enabled;
    } const rows[] = {
        {0, 0, 94, "甲", "想添加您为好友", "你好", "接受", true},
        {0, 1, 114, "乙", "想添加您为好友", longComment, "接受", true},
        {0, 2, 94, "早先接受的", "想添加您为好友", "以前的话", "已添加", false},
        {1, 0, 70, "丙", "最近拼车:7月20日", "", "加好友", true},
        {1, 1, 70, "丁", "", "", "加好友", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "section " << r.section << " row " << r.row);
        EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(r.row, r.section)), r.height);
        const Shown s = shown(screen, r.row, r.section);
        EXPECT_EQ(s.name, r.name);
        EXPECT_EQ(s.line1, r.line1);
        EXPECT_EQ(s.line2, r.line2);
        EXPECT_EQ(s.button, r.button);
        EXPECT_EQ(s.enabled, r.enabled);
    }
    // Only the requests can be swiped away.
    EXPECT_EQ(screen->tableViewCanEditRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(2, 0)), true);
    // Row 0 of section 1 is a recommended person, who cannot be deleted, while the accepted record
    // in section 0 can.
    EXPECT_EQ(screen->tableViewCanEditRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 1)), false);
    EXPECT_EQ(screen->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 0)),
              std::string("删除"));

    // A row opens its person's profile, whichever list it is in.
    const std::pair<NSIndexPath, const char*> taps[] = {{NSIndexPath::indexPathForRowInSection(1, 0), "r-2"},
                                                        {NSIndexPath::indexPathForRowInSection(2, 0), "a-7"},
                                                        {NSIndexPath::indexPathForRowInSection(1, 1), "p-2"}};
    // The three taps cover a server request, a record accepted earlier and a recommended person,
    // since the cid comes from a different list each time.
    for (const auto& [path, cid] : taps) {
        screen->tableViewDidSelectRowAtIndexPath(table, path);
        ui.settle();
        auto profile = std::dynamic_pointer_cast<KLUserProfileCheckController>(nav->topViewController());
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->checkid(), cid);
        EXPECT_TRUE(profile->ignoreCheckRole());
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(FriendsAddListTest, ANameAndACommentFromOthersReachTheRowCleanedAndBounded) {
    login("u-7");
    using namespace std::string_literals;
    // Controls go, an open override is closed at the end of its own field, a name keeps to one
    // line, and a comment longer than the server takes is cut to its 200 characters.
    const std::string spoof = "乘客\u202egnp.exe\x07"s;
    // The `s` suffix keeps the zero byte and what follows it; a plain literal would end the string
    // there. The escape and zero bytes must go, while "[31m" stays, being ordinary characters.
    const std::string comment = "你好\x1B[31m\0吗\u202e"s;
    std::string endless;
    for (int i = 0; i < 5000; ++i) endless += "很";
    auto screen = open(Json::array({requestOf("r-1", spoof, comment), requestOf("r-2", "第一行\n第二行", endless)}), Json::array());
    const Shown first = shown(screen, 0, 0);
    // The bell character is gone, and the override U+202E is followed by U+202C at the end of the
    // name, so it cannot turn round the text that comes after the field.
    EXPECT_EQ(first.name, "乘客\u202egnp.exe\u202c");
    EXPECT_EQ(first.line2, "你好[31m吗\u202e\u202c");
    const Shown second = shown(screen, 1, 0);
    EXPECT_EQ(second.name, "第一行 第二行");
    // substr counts bytes and 很 takes three in UTF-8, so 200 characters are 600 bytes.
    EXPECT_EQ(second.line2, endless.substr(0, 200 * 3));
}

TEST_F(FriendsAddListTest, ARequestTallerThanEighteenPointsGetsTheTallRow) {
    login("u-7");
    // The longest comment that stays within 18 points at the row label's width and size, and
    // the same with one character more: measured, not assumed from a font.
    auto probe = open(Json::array({requestOf("r-0", "甲", "你好")}), Json::array());
    // The width and font size come from a real row, so the measurement follows the nib if either
    // changes.
    auto label = row(probe, 0, 0)->descLabel2();
    const auto height = [&](const std::string& text) {
        return ApplicationUtils::CGSizeWithSize(CGSizeMake(label->frame().size.width, 0), text,
                                                static_cast<int>(label->font()->pointSize()))
            .height;
    };
    std::string fits;
    while (height(fits + "很") <= 18) fits += "很";
    // The loop above stops at the last text that still fits. An empty one would mean that even a
    // single character is over 18 points, and the comparison below would prove nothing.
    ASSERT_FALSE(fits.empty());
    const std::string over = fits + "很";
    ASSERT_GT(height(over), 18);
    nav->popToRootViewControllerAnimated(false);
    ui.settle();

    auto screen = open(Json::array({requestOf("r-1", "甲", fits), requestOf("r-2", "乙", over)}), Json::array());
    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    // The two comments differ by one character only, so the step from 94 to 114 points is pinned
    // to the 18-point limit.
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 0)), 94);
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(1, 0)), 114);
}

TEST_F(FriendsAddListTest, AnAcceptActsOnTheRequesterTakenAtTheTap) {
    login("u-7");
    auto screen = open(Json::array({requestOf("r-1", "甲", "你好"), requestOf("r-2", "乙", "一起走")}), Json::array());
    // A failure: its message, the row as it was.
    answer("/User/handleFriendAddedRequest", Json{{"code", 215}, {"message", "没有这条好友申请"}}).times(1);
    tapButton(screen, 1, 0);
    // After a refusal the row must still offer "接受", and the loading overlay must have gone so
    // that the request can be tried again.
    settle();
    EXPECT_EQ(toasts().back(), "没有这条好友申请");
    EXPECT_EQ(shown(screen, 1, 0).button, "接受");
    EXPECT_FALSE(UIView_Loading::loadingView(screen->view()));

    // The answer is held while a newer request moves the rows down.
    auto held = &answer("/User/handleFriendAddedRequest", Json{{"code", 0}, {"message", ""}}).hold();
    // 乙 is at row 1 when tapped and at row 2 once the refreshed list has 新来的 on top. An accept
    // that remembered the row number would mark 甲. `held` points at a rule while refresh()
    // registers more, so the transport has to keep its rules in place.
    tapButton(screen, 1, 0);
    refresh(screen, Json::array({requestOf("r-0", "新来的", "嗨"), requestOf("r-1", "甲", "你好"), requestOf("r-2", "乙", "一起走")}), Json::array());
    held->release();
    land();
    const auto asked = sent("/User/handleFriendAddedRequest").back();
    EXPECT_EQ(text(asked["friend_cid"]), "r-2");
    // The same path serves both answers to a request: op 1 accepts, and op 2, seen in the deletion
    // test, declines.
    EXPECT_EQ(text(asked["op"]), "1");
    EXPECT_EQ(shown(screen, 0, 0).button, "接受");
    EXPECT_EQ(shown(screen, 1, 0).button, "接受");
    EXPECT_EQ(shown(screen, 2, 0).button, "已添加");
    EXPECT_FALSE(shown(screen, 2, 0).enabled);
    // The requester is a friend now, accepted here with the request's text.
    auto stored = KLFriendManger::friendInfoWithCid(std::string("r-2"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->isMyFriend(), 1);
    EXPECT_EQ(stored->isAcceptAddFriend(), 1);
    EXPECT_EQ(stored->requestComment(), "一起走");
    EXPECT_EQ(stored->name(), "乙");
    // No record was written for 甲, whose row had moved to the tapped position.
    EXPECT_FALSE(KLFriendManger::friendInfoWithCid(std::string("r-1")));
}

TEST_F(FriendsAddListTest, TheThreeDeletions) {
    login("u-7");
    store(7, "a-7", "早先接受的", {{"isMyFriend", std::int64_t(1)}, {"isAcceptAddFriend", std::int64_t(1)}});
    auto screen = open(Json::array({requestOf("r-1", "甲", "你好"), requestOf("r-2", "乙", "一起走")}), Json::array({partnerOf("p-1", "丙")}));
    auto table = screen->tableView();
    // Commits the deletion as the table would after a swipe. The row is always taken in section 0,
    // where the requests and accepted records are.
    auto swipe = [&](NSInteger r) {
        screen->tableViewCommitEditingStyleForRowAtIndexPath(table, UITableViewCellEditingStyleDelete, NSIndexPath::indexPathForRowInSection(r, 0));
        ui.settle();
    };
    // A request not accepted: declined on the server, for the person swiped even when the list
    // changes before the answer.
    answer("/User/handleFriendAddedRequest", Json{{"code", 500}, {"message", "服务器繁忙"}}).times(1);
    swipe(0);
    settle();
    EXPECT_EQ(toasts().back(), "服务器繁忙");
    // A refused decline removes nothing: both requests stay, and the same row can be swiped again.
    EXPECT_EQ(screen->requests().size(), 2u);
    auto held = &answer("/User/handleFriendAddedRequest", Json{{"code", 0}, {"message", "已拒绝"}}).hold();
    // 甲 is at row 0 when swiped, and 新来的 is there when the answer comes. The removal has to go by
    // cid, leaving 新来的 and 乙.
    swipe(0);
    refresh(screen, Json::array({requestOf("r-0", "新来的", "嗨"), requestOf("r-1", "甲", "你好"), requestOf("r-2", "乙", "一起走")}),
            Json::array({partnerOf("p-1", "丙")}));
    held->release();
    land();
    EXPECT_EQ(text(sent("/User/handleFriendAddedRequest").back()["op"]), "2");
    EXPECT_EQ(text(sent("/User/handleFriendAddedRequest").back()["friend_cid"]), "r-1");
    ASSERT_EQ(screen->requests().size(), 2u);
    EXPECT_EQ(shown(screen, 0, 0).name, "新来的");
    EXPECT_EQ(shown(screen, 1, 0).name, "乙");
    EXPECT_EQ(toasts().back(), "已拒绝");

    // A request accepted here: nothing asked, the accepted mark goes.
    answer("/User/handleFriendAddedRequest", Json{{"code", 0}}).times(1);
    // Row 1 is now 乙. Accepting first makes this a request already answered, whose deletion is a
    // local matter.
    tapButton(screen, 1, 0);
    settle();
    ASSERT_EQ(shown(screen, 1, 0).button, "已添加");
    // Counted after the accept has been sent, so an unchanged count shows that the swipe asked the
    // server nothing.
    const auto before = sent("/User/handleFriendAddedRequest").size();
    swipe(1);
    EXPECT_EQ(sent("/User/handleFriendAddedRequest").size(), before);
    EXPECT_EQ(KLFriendManger::friendInfoWithCid(std::string("r-2"))->isAcceptAddFriend(), 0);
    // Only the accepted mark is cleared; deleting the row does not end the friendship.
    EXPECT_EQ(KLFriendManger::friendInfoWithCid(std::string("r-2"))->isMyFriend(), 1);
    ASSERT_EQ(screen->requests().size(), 1u);

    // Accepted-here records: nothing asked; the last row of the section takes the section with
    // it, and the recommended people become section 0.
    refresh(screen, Json::array(), Json::array({partnerOf("p-1", "丙")}));
    // Only a-7 is left, because the previous deletion took the mark from 乙. With no requests, its
    // single row is all that section 0 holds.
    ASSERT_EQ(screen->acceptedHere().size(), 1u);
    ASSERT_EQ(table->numberOfSections(), 2);
    swipe(0);
    EXPECT_EQ(sent("/User/handleFriendAddedRequest").size(), before);
    EXPECT_EQ(KLFriendManger::friendInfoWithCid(std::string("a-7"))->isAcceptAddFriend(), 0);
    EXPECT_TRUE(screen->acceptedHere().empty());
    // A table view demands that its counts agree with the change it was told of, so the last row
    // and its section have to go together. The recommended people then move from section 1 to 0.
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(screen->recommendedSection(), 0);
    EXPECT_EQ(shown(screen, 0, 0).name, "丙");
}

TEST_F(FriendsAddListTest, FormResultsMarkTheirPersonWhereverTheRowGoes) {
    login("u-7");
    const Json three = Json::array({partnerOf("p-1", "甲"), partnerOf("p-2", "乙", {{"last_ride_time", "20160701090000"}}), partnerOf("p-3", "丙")});
    auto screen = open(Json::array(), three);
    // Without requests the recommended people are section 0, the section that the taps below use.
    ASSERT_EQ(screen->recommendedSection(), 0);

    // Cancelled: nothing.
    tapButton(screen, 1, 0);
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->userInfo()->cid, "p-2");
    EXPECT_EQ(form()->last_ride_time(), "20160701090000");
    form()->clickCancelBtn();
    advance(1);
    ui.settle();
    // Marks are kept by cid. A cancelled form reports 0, which must add none.
    EXPECT_TRUE(screen->addedMarks().empty());
    EXPECT_EQ(shown(screen, 1, 0).button, "加好友");

    // Sent while the list lost its first person: the mark goes to 乙, now row 0.
    tapButton(screen, 1, 0);
    // The list is replaced while the form for 乙 is open, moving that person from row 1 to row 0. A
    // mark placed by row would land on 丙.
    refresh(screen, Json::array(), Json::array({partnerOf("p-2", "乙"), partnerOf("p-3", "丙")}));
    sendForm(Json{{"code", 0}});
    EXPECT_EQ(shown(screen, 0, 0).button, "待验证");
    EXPECT_FALSE(shown(screen, 0, 0).enabled);
    EXPECT_EQ(shown(screen, 1, 0).button, "加好友");
    // It stays with 乙 when the list comes again in another order.
    refresh(screen, Json::array(), Json::array({partnerOf("p-3", "丙"), partnerOf("p-1", "甲"), partnerOf("p-2", "乙")}));
    // The third order puts 乙 last: the mark must follow from row 0 to row 2 and leave nothing
    // behind on 丙.
    EXPECT_EQ(shown(screen, 0, 0).button, "加好友");
    EXPECT_EQ(shown(screen, 1, 0).button, "加好友");
    EXPECT_EQ(shown(screen, 2, 0).button, "待验证");

    // Friends already (212): "已添加".
    tapButton(screen, 0, 0);
    // Code 212 closes the form like a success but reports 1, which marks 丙 "已添加", where a sent
    // request gives "待验证".
    sendForm(Json{{"code", 212}, {"message", "你们已经是好友了"}});
    EXPECT_EQ(shown(screen, 0, 0).button, "已添加");

    // A person gone from the list when the answer comes: nobody listed is marked.
    tapButton(screen, 1, 0);
    // Row 1 was 甲 when tapped, and the refresh drops that person before the form is sent. The
    // result has no row to go to, and 乙, now at row 1, keeps its own earlier mark.
    refresh(screen, Json::array(), Json::array({partnerOf("p-3", "丙"), partnerOf("p-2", "乙")}));
    sendForm(Json{{"code", 0}});
    EXPECT_EQ(shown(screen, 0, 0).button, "已添加");
    EXPECT_EQ(shown(screen, 1, 0).button, "待验证");
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    // Nothing is kept for p-1 either, so 甲 shows a plain "加好友" after returning to the list.
    EXPECT_FALSE(screen->addedMarks().count("p-1"));
    refresh(screen, Json::array(), three);
    EXPECT_EQ(shown(screen, 0, 0).button, "加好友") << "甲, back in the list";
}

// The app may be ended while it is in the background or while the request is on its way: the
// next form for the same person opens with the text. An answer or "取消" drops it.
TEST_F(FriendsAddListTest, TheRequestTextOutlivesTheAppsEndUntilItIsAnswered) {
    login("u-7");
    auto screen = open(Json::array(), Json::array({partnerOf("p-1", "甲"), partnerOf("p-2", "乙")}));
    // Uses EXPECT because a fatal ASSERT cannot stand in a function that returns a value; callers
    // assert on the returned form themselves.
    auto formFor = [&](NSInteger row) {
        tapButton(screen, row, 0);
        auto shownForm = form();
        EXPECT_TRUE(shownForm);
        return shownForm;
    };
    auto closeForm = [&](const std::shared_ptr<KLRequestFriendController>& shownForm) {
        shownForm->clickCancelBtn();
        advance(1);
        ui.settle();
    };
    auto first = formFor(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->textInput()->text(), "我们很顺路，加个好友一起拼车吧！");
    first->textInput()->setText("上周一起拼过车的小王");
    // The text is typed but not sent, and going to the background is what has to keep it.
    ui.background();
    ui.foreground();
    // The app ended there: its presented form is gone without a cancel.
    nav->dismissViewControllerAnimated(false, nullptr);
    ui.settle();
    // The test's own reference is dropped, so the next form cannot get its text from the old
    // object and must read what was kept.
    first.reset();
    auto again = formFor(0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->textInput()->text(), "上周一起拼过车的小王");
    closeForm(again);
    again = formFor(0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->textInput()->text(), "我们很顺路，加个好友一起拼车吧！") << "cancelled: dropped";

    // Refused on its way: kept for this person only; answered: dropped.
    again->textInput()->setText("一起拼车吧");
    answer("/User/requestFriend", Json{{"code", 215}, {"message", "稍后再试"}}).times(1);
    again->clickSendBtn();
    land();
    // Dismissed directly and not through the cancel button, which would drop the text. The refusal
    // with code 215 must leave it kept.
    nav->dismissViewControllerAnimated(false, nullptr);
    ui.settle();
    again.reset();
    // 乙 gets the usual greeting, since kept text belongs to one cid. Cancelling this form must not
    // touch the text kept for 甲, which the next form shows.
    auto other = formFor(1);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->textInput()->text(), "我们很顺路，加个好友一起拼车吧！");
    closeForm(other);
    again = formFor(0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->textInput()->text(), "一起拼车吧");
    sendForm(Json{{"code", 0}});
    // Read straight from the keeper under the form's own key: nullopt means nothing is kept,
    // whereas a new form's greeting would only suggest it.
    EXPECT_EQ(KLTypedTextKeeper::keeperWithKey(KLRequestFriendController::draftKey("p-1"), nullptr)->keptText(),
              std::nullopt)
        << "sent: dropped";
}

TEST_F(FriendsAddListTest, TheEmptyFooterAndItsLink) {
    login("u-7");
    auto screen = open(Json::array(), Json::array());
    ASSERT_TRUE(screen->watermarkView());
    // With both lists empty the table has no section at all, and the footer stands in for the
    // rows.
    EXPECT_EQ(screen->tableView()->numberOfSections(), 0);
    EXPECT_EQ(screen->watermarkView()->tipLabel()->text(), "此处空无一人");
    EXPECT_EQ(screen->watermarkView()->linkBtn()->titleForState(UIControlStateNormal), "摇一摇发现顺路小伙伴");
    EXPECT_TRUE(screen->watermarkView()->linkBtn()->isHidden()) << "no home and work address";
    // Requests after a pull: the footer goes.
    refresh(screen, Json::array({requestOf("r-1", "甲", "你好")}), Json::array());
    EXPECT_FALSE(screen->watermarkView());
    EXPECT_FALSE(screen->tableView()->tableFooterView());

    // With both addresses the link shows.
    KLUser::currentUser()->refreshWithEntities(ValueDictionary{
        {"cid", "u-7"},
        {"user_profile_info", ValueDictionary{{"living_point", ValueDictionary{{"short_address", "家"}}},
                                              {"working_point", ValueDictionary{{"short_address", "公司"}}}}}});
    // The user now has a home and a work point, and the empty lists bring the footer back, this
    // time with its link to show.
    refresh(screen, Json::array(), Json::array());
    ASSERT_TRUE(screen->watermarkView());
    EXPECT_FALSE(screen->watermarkView()->linkBtn()->isHidden());
    screen->watermarkView()->linkBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ui.settle();
    EXPECT_EQ(topClass(), "KLShakeDriverViewController");
}

TEST_F(FriendsAddListTest, AFailedLoadKeepsTheListsAndAPullAsksAgain) {
    login("u-7");
    auto screen = open(Json::array({requestOf("r-1", "甲", "你好")}), Json::array({partnerOf("p-1", "乙")}));
    answer("/User/getFriendAddedRequest", Json{{"code", 500}, {"message", "服务器繁忙"}});
    answer("/User/getRecommendedFriends", Json{{"code", 500}, {"message", "请稍后再试"}});
    screen->startRefreshing();
    settle();
    const auto shownToasts = toasts();
    // Guards the iterator arithmetic below, which steps back two from the end. The last two toasts
    // are expected in the order requests, then recommended people.
    ASSERT_GE(shownToasts.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(shownToasts.end() - 2, shownToasts.end()),
              (std::vector<std::string>{"服务器繁忙", "请稍后再试"}));
    ASSERT_EQ(screen->requests().size(), 1u);
    ASSERT_EQ(screen->recommended().size(), 1u);
    EXPECT_EQ(shown(screen, 0, 0).name, "甲");
    EXPECT_FALSE(screen->watermarkView());
    // A failed load must not leave the table ready to ask for a further page.
    EXPECT_FALSE(screen->canLoadMore());
    // Pulled again: asked again, the new lists shown.
    const auto before = sent("/User/getFriendAddedRequest").size();
    refresh(screen, Json::array({requestOf("r-2", "丙", "在吗")}), Json::array());
    settle();
    // The log keeps the earlier requests, so the new pull shows as one more and not as a total of
    // one.
    EXPECT_EQ(sent("/User/getFriendAddedRequest").size(), before + 1);
    ASSERT_EQ(screen->requests().size(), 1u);
    EXPECT_EQ(shown(screen, 0, 0).name, "丙");
    EXPECT_EQ(screen->tableView()->numberOfSections(), 1);
}

TEST_F(FriendsAddListTest, TheHeaderRowsOpenTheirScreensWhenTheyExist) {
    login("u-7");
    auto screen = open(Json::array(), Json::array({partnerOf("p-1", "甲")}));
    ASSERT_TRUE(screen->phoneListHeader());
    ASSERT_TRUE(screen->interestingPeopleHeader());
    EXPECT_EQ(screen->phoneListHeader()->desLabel()->text(), "添加通讯录好友");
    EXPECT_TRUE(screen->phoneListHeader()->friendAddCountLabel()->isHidden());
    EXPECT_EQ(screen->interestingPeopleHeader()->desLabel()->text(), "可能感兴趣的人");
    // The second header must begin at or below the end of the first, so that neither covers the
    // other's button.
    EXPECT_GE(screen->interestingPeopleHeader()->frame().origin.y, CGRectGetMaxY(screen->phoneListHeader()->frame()));
    const std::pair<std::shared_ptr<KLFriendsHeaderView>, const char*> rows[] = {
        {screen->phoneListHeader(), "KLContactListController"},
        {screen->interestingPeopleHeader(), "KLRecommendedFriendsListController"}};
    for (const auto& [header, className] : rows) {
        SCOPED_TRACE(className);
        header->headerViewClickBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        ui.settle();
        if (NSClassFromString(className)) {
            EXPECT_EQ(topClass(), className);
            // Returns to the add-friend screen, so that the second header is tapped from the same
            // place.
            nav->popToViewController(screen, false);
            ui.settle();
        } else {
            EXPECT_EQ(nav->topViewController(), screen) << "nothing to open";
        }
    }
    // The two-button header carries both entries.
    auto both = KLFriendAddHeaderView::loadFromNib();
    ASSERT_TRUE(both);
    EXPECT_EQ(both->phoneListBtn()->titleForState(UIControlStateNormal), "添加通讯录好友");
    EXPECT_EQ(both->interestingPeopleBtn()->titleForState(UIControlStateNormal), "可能感兴趣的人");
}

// ---- The request form ----

class RequestFormTest : public FriendScreensTest {
protected:
    // Each result, and whether a form was still on screen when it came.
    class Results : public NSObject, public KLAddFriendOperationDelegate {
    public:
        // The form's presence is tested at the moment the result is told. Looking afterwards could
        // not tell a result sent too early from one sent in time.
        void addFriendResult(long result) override {
            heard.push_back(result);
            if (formShown && formShown()) toldWhileShown = true;
        }
        std::vector<long> heard;
        // Empty until a test supplies the check; addFriendResult skips it then.
        std::function<bool()> formShown;
        // Once set it stays set, so a single early result fails the check of its case and of the
        // ones after it.
        bool toldWhileShown = false;
    };
    // Opens the form through the real manager and returns null when none is presented. The name
    // and ride time given here are the ones expected later in the stored record.
    std::shared_ptr<KLRequestFriendController> openForm(const std::string& cid = "p-5") {
        if (!nav) nav = showNavigation();
        auto user = alloc<SimpleUserEntity>();
        user->cid = cid;
        user->name = "小周";
        user->phone = "ENCRYPTED";
        manager->setAddFriendOperationDelegate(results);
        manager->addFriendOperation(user, "20160720080000", std::nullopt, std::nullopt);
        ui.settle();
        auto presented = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
        return presented ? std::dynamic_pointer_cast<KLRequestFriendController>(presented->topViewController()) : nullptr;
    }
    // Setting the text from code is followed by the change callback, which is what updates the
    // send button.
    void type(const std::shared_ptr<KLRequestFriendController>& form, const std::string& text) {
        form->textInput()->setText(text);
        form->textViewDidChange(form->textInput()->textInputView());
    }
    // Members and not locals, so the manager and its delegate outlive the form's request and
    // closing. The test framework builds a new fixture for each test, so no result carries over to
    // another.
    std::shared_ptr<KLFriendManger> manager = alloc<KLFriendManger>();
    std::shared_ptr<Results> results = alloc<Results>();
};

TEST_F(RequestFormTest, TheTextLimitAndTheLineEnd) {
    login("u-7");
    auto form = openForm();
    ASSERT_TRUE(form);
    // The last two cases use 好, three bytes each in UTF-8: 200 of them are 600 bytes and allowed,
    // 201 are 603 and refused. The limit thus counts characters, just as the 200 and 201 x's show
    // for one-byte text.
    struct Case {
        std::string text;
        bool enabled;
    } const cases[] = {
        {"", false}, {"好", true}, {std::string(200, 'x'), true}, {std::string(201, 'x'), false},
        {[] { std::string s; for (int i = 0; i < 200; ++i) s += "好"; return s; }(), true},
        {[] { std::string s; for (int i = 0; i < 201; ++i) s += "好"; return s; }(), false},
    };
    for (const Case& c : cases) {
        type(form, c.text);
        EXPECT_EQ(form->sendButton()->isEnabled(), c.enabled) << c.text.size() << " bytes";
    }
    type(form, "你好");
    form->textInput()->becomeFirstResponder();
    ASSERT_TRUE(form->textInput()->isFirstResponder());
    // Location 2 is the end of "你好". The line end is turned down and closes the keyboard, leaving
    // the text alone, while the ordinary character tried below is let through.
    EXPECT_EQ(form->textViewShouldChangeTextInRangeReplacementText(form->textInput()->textInputView(), NSMakeRange(2, 0), "\n"), false);
    EXPECT_FALSE(form->textInput()->isFirstResponder()) << "the line end ends editing";
    EXPECT_EQ(form->textInput()->text(), "你好");
    EXPECT_EQ(form->textViewShouldChangeTextInRangeReplacementText(form->textInput()->textInputView(), NSMakeRange(2, 0), "啊"), true);
}

TEST_F(RequestFormTest, EachAnswerAndTheResultToldAfterTheFormHasGone) {
    login("u-7");
    // `closes` says whether the answer ends the form. `result` is what the delegate hears: 2 for
    // sent, 1 for friends already, and 0 for the answers that leave the form open, which end only
    // with the cancel below.
    struct Case {
        Json reply;
        bool closes;
        long result;
        const char* toast;  // "" none
    } const cases[] = {
        {Json{{"code", 0}, {"message", "成功"}}, true, 2, "好友申请已发送"},
        {Json{{"code", 212}, {"message", "你们已经是好友了"}}, true, 1, ""},
        {Json{{"code", 215}, {"message", "验证信息不能超过200字"}}, false, 0, "验证信息不能超过200字"},
        {Json{{"code", 500}}, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        // Starts each case with an empty log and without earlier replies, so the request read
        // below and the check for a friend sync cannot be met by a previous case.
        freshNet();
        results->heard.clear();
        // Toasts add up over the cases; the count taken here marks where this case's messages
        // begin.
        const std::size_t toastsBefore = toasts().size();
        auto form = openForm();
        ASSERT_TRUE(form);
        type(form, "一起拼车吧");
        answer("/User/requestFriend", c.reply).times(1);
        form->clickSendBtn();
        EXPECT_FALSE(form->sendButton()->isEnabled()) << "one request at a time";
        // Installed before land(), because the answer and the result come after it. The send
        // button's disabled state is checked earlier still, while the request is on its way.
        results->formShown = [this] { return nav->presentedViewController() != nullptr; };
        land();
        advance(1);
        ui.settle();
        land();
        EXPECT_EQ(!nav->presentedViewController(), c.closes);
        const auto sentForm = sent("/User/requestFriend").back();
        EXPECT_EQ(text(sentForm["friend_cid"]), "p-5");
        EXPECT_EQ(text(sentForm["comment"]), "一起拼车吧");
        const std::vector<std::string> all = toasts();
        const std::vector<std::string> shownNow(all.begin() + static_cast<std::ptrdiff_t>(toastsBefore), all.end());
        if (*c.toast) {
            EXPECT_EQ(shownNow, std::vector<std::string>{c.toast});
        } else if (c.result == 1) {
            EXPECT_TRUE(shownNow.empty()) << "no toast for friends already";
        }
        EXPECT_FALSE(results->toldWhileShown) << "told once the form has gone";
        // An answer that closes the form must give exactly one result. Otherwise nothing is told,
        // the text and button are ready for another try, and the cancel then reports 0 and clears
        // the screen for the next case.
        if (c.closes) {
            EXPECT_EQ(results->heard, std::vector<long>{c.result});
        } else {
            EXPECT_TRUE(results->heard.empty());
            EXPECT_TRUE(form->sendButton()->isEnabled());
            EXPECT_EQ(form->textInput()->text(), "一起拼车吧");
            form->clickCancelBtn();
            advance(1);
            ui.settle();
            EXPECT_EQ(results->heard, std::vector<long>{0});
        }
        if (c.result == 1) {
            // Being told that they are friends already means the local list is behind, so the
            // answer has to set off a sync.
            EXPECT_FALSE(sent("/User/getFriends").empty()) << "the friend list synced";
        }
        if (c.result == 2) {
            // A sent request leaves a local record marked as requested, with the name and last
            // ride time the form was opened with.
            auto stored = KLFriendManger::friendInfoWithCid(std::string("p-5"));
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->isRequestAddFriend(), 1);
            EXPECT_EQ(stored->name(), "小周");
            EXPECT_EQ(stored->last_ride_time(), "20160720080000");
        }
    }
}

}  // namespace
