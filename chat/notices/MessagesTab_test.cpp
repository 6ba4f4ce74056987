// The messages tab: the count rows (hidden at 0 with the arrow, the number to 99, "···" from
// 100), the rows and footers logged in and out, a pushed notice raising its row at once, a
// recent chat opening its chat, and a swipe deleting the chat with its stored messages.

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>

#include "chat/ChatTest_test.h"
#include "chat/notices/KLMessageController.h"
#include "chat/screen/ChatPartnerLookup.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/store/KLRecentChat.h"
#include "core/api/RepeatedRequests.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/services/objectdb/RLMResults.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/links/KLScreenNames.h"
#include "shell/session/KLReddotInfo.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/ReplyGate.h"
#include "tests/support/StandIns.h"
#include "ui/screens/KLBaseController.h"

namespace {

// The friends' list is the social folder's, made by its class name; this program does not link
// social, so a stand-in of that name answers.
class FriendsListStandIn : public KLBaseController {};

void registerFriendsListStandIn() {
    kelotest::registerStandIn<FriendsListStandIn>(KLScreenNames::kFriendsList);
}

class MessagesTabTest : public chattest::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        registerFriendsListStandIn();
        nav = kelotest::makePlainNavigation();
        window->setRootViewController(nav);
        ui.settle();
    }
    void TearDown() override {
        tab.reset();
        nav.reset();
        ChatTest::TearDown();
    }
    void open() {
        tab = std::dynamic_pointer_cast<KLMessageController>(
            UIStoryboard::storyboardWithName(KLMessageController::kStoryboardName, nullptr)->instantiateInitialViewController());
        ASSERT_TRUE(tab);
        nav->pushViewController(tab, false);
        ui.settle();
    }
    std::shared_ptr<KLMessageCell> countRow(NSInteger section, NSInteger row) {
        return std::dynamic_pointer_cast<KLMessageCell>(
            tab->tableViewCellForRowAtIndexPath(tab->tableView(), NSIndexPath::indexPathForRowInSection(row, section)));
    }
    static void broadcasts(int n) {
        for (int i = 0; i < n; ++i) {
            ValueDictionary payload;
            payload.set("title", "广播" + std::to_string(i));
            KLReddotInfo::shareInfo()->setSystemMessage(payload);
        }
    }

    std::shared_ptr<KLBaseNavigationController> nav;
    std::shared_ptr<KLMessageController> tab;
};

TEST_F(MessagesTabTest, CountRowsHideAtZeroAndCapAtNinetyNine) {
    logIn();
    open();
    struct Case {
        int count;
        bool shown;
        const char* text;
    } cases[] = {{0, false, "0"}, {1, true, "1"}, {99, true, "99"}, {100, true, "···"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        while (static_cast<int>(KLReddotInfo::shareInfo()->systemMessage().size()) < c.count) broadcasts(1);
        ui.settle();
        EXPECT_EQ(tab->messageCountAry()[0], c.count);
        auto cell = countRow(1, 0);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->titleLab()->text(), "广播");
        EXPECT_EQ(cell->MsgCount()->isHidden(), !c.shown);
        if (c.shown) {
            EXPECT_EQ(cell->MsgCount()->text(), c.text);
        }
        EXPECT_EQ(cell->accessoryType(), c.shown ? UITableViewCellAccessoryNone : UITableViewCellAccessoryDisclosureIndicator);
    }
    // The rows' titles in order.
    EXPECT_EQ(countRow(0, 0)->titleLab()->text(), "好友");
    EXPECT_EQ(countRow(1, 1)->titleLab()->text(), "活动");
    EXPECT_EQ(countRow(1, 2)->titleLab()->text(), "通知");
    EXPECT_EQ(KLMessageController::countText(100), "···");
}

TEST_F(MessagesTabTest, LoggedOutShowsThePromptAndNoRows) {
    open();
    EXPECT_TRUE(tab->loginView());
    EXPECT_EQ(tab->numberOfSectionsInTableView(tab->tableView()), 0);
    logIn();
    NSNotificationCenter::defaultCenter()->postNotificationName(kAuthStateChangedNotification, nullptr);
    ui.settle();
    EXPECT_FALSE(tab->loginView());
    EXPECT_EQ(tab->numberOfSectionsInTableView(tab->tableView()), 3);
    // No recent chats: section 1 has no footer, section 2 no rows.
    EXPECT_EQ(tab->tableViewHeightForFooterInSection(tab->tableView(), 0), 10);
    EXPECT_EQ(tab->tableViewHeightForFooterInSection(tab->tableView(), 1), 0);
    EXPECT_EQ(tab->tableViewNumberOfRowsInSection(tab->tableView(), 2), 0);
}

TEST_F(MessagesTabTest, ARecentChatOpensItsChatAndASwipeDeletesItWithItsMessages) {
    logIn();
    open();
    KLRecentChatManager::setLastUnreadMsg("我在北门等你", "C900", "司机老张", "");
    ui.settle();
    ASSERT_EQ(tab->tableViewNumberOfRowsInSection(tab->tableView(), 2), 1);
    EXPECT_EQ(tab->tableViewHeightForFooterInSection(tab->tableView(), 1), 10);
    auto cell = std::dynamic_pointer_cast<KLFriendChatCell>(
        tab->tableViewCellForRowAtIndexPath(tab->tableView(), NSIndexPath::indexPathForRowInSection(0, 2)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nickNameLabel()->text(), "司机老张");
    EXPECT_EQ(cell->messageLabel()->text(), "我在北门等你");
    EXPECT_EQ(cell->messageCountLabel()->text(), "1");
    EXPECT_FALSE(cell->messageCountLabel()->isHidden());

    tab->tableViewDidSelectRowAtIndexPath(tab->tableView(), NSIndexPath::indexPathForRowInSection(0, 2));
    ui.settle();
    auto chat = std::dynamic_pointer_cast<SPrivateChatViewController>(nav->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->otherCid(), "C900");
    EXPECT_EQ(chat->otherName(), "司机老张");
    EXPECT_EQ(chat->otherGender().stringValue(), std::optional<std::string>("1"));
    nav->popViewControllerAnimated(false);
    ui.settle();

    // A stored message of that chat goes with the row.
    auto message = std::make_shared<MessageInfoEntity>();
    message->msgKey = "me_C900";
    message->content = "留下的";
    message->messageStyle = 1;
    CoreDataManager_Chat::insertMessageCreateTime(message, "1469587000000");
    ui.settle();
    ASSERT_EQ(storedRows("me_C900").size(), 1u);
    EXPECT_EQ(tab->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(tab->tableView(),
                                                                              NSIndexPath::indexPathForRowInSection(0, 2)),
              std::optional<std::string>("删除"));
    EXPECT_EQ(tab->tableViewCanEditRowAtIndexPath(tab->tableView(), NSIndexPath::indexPathForRowInSection(0, 1)),
              std::optional<bool>(false));
    tab->tableViewCommitEditingStyleForRowAtIndexPath(tab->tableView(), UITableViewCellEditingStyleDelete,
                                                      NSIndexPath::indexPathForRowInSection(0, 2));
    ui.settle();
    EXPECT_EQ(tab->tableViewNumberOfRowsInSection(tab->tableView(), 2), 0);
    EXPECT_EQ(tab->tableViewHeightForFooterInSection(tab->tableView(), 1), 0);
    EXPECT_TRUE(storedRows("me_C900").empty());
}

TEST_F(MessagesTabTest, RowsOpenTheirLists) {
    logIn();
    KLReddotInfo::shareInfo()->setFriendAddCount(2);
    open();
    EXPECT_EQ(countRow(0, 0)->MsgCount()->text(), "2");
    tab->tableViewDidSelectRowAtIndexPath(tab->tableView(), NSIndexPath::indexPathForRowInSection(0, 0));
    ui.settle();
    // The friends' list (its header empties the count: the friends' own tests).
    ASSERT_TRUE(nav->topViewController());
    EXPECT_EQ(nav->topViewController()->className(), KLScreenNames::kFriendsList);
    nav->popToViewController(tab, false);
    ui.settle();
    const char* screens[] = {"KLSystemMessageController", "KLSystemActivitiesController", "KLPrivateSysMessageController"};
    for (NSInteger row = 0; row < 3; ++row) {
        tab->tableViewDidSelectRowAtIndexPath(tab->tableView(), NSIndexPath::indexPathForRowInSection(row, 1));
        ui.settle();
        EXPECT_EQ(nav->topViewController()->className(), screens[row]);
        nav->popToViewController(tab, false);
        ui.settle();
    }
}

// A chat row whose user's details never came (a link's chat, the request refused) is listed
// under the checked phone, else the user's id, never blank; each time the tab shows it asks for
// the details again once the pause after a refusal has passed, and once they come the row keeps
// them, also for the next run.
TEST_F(MessagesTabTest, ARowWithoutANameShowsTheIdAndAsksForTheDetailsAgain) {
    logIn();
    KLRecentChatManager::setLastUnreadMsg("你好", "C901", "", "");
    answer("V3/User/getUserSimpleInfo", {{"code", 1}}).times(2);
    open();
    ASSERT_EQ(sent("V3/User/getUserSimpleInfo").size(), 1u);
    EXPECT_EQ(sent("V3/User/getUserSimpleInfo")[0].at("queried_user_cid"), "C901");
    auto row = [&] {
        return std::dynamic_pointer_cast<KLFriendChatCell>(
            tab->tableViewCellForRowAtIndexPath(tab->tableView(), NSIndexPath::indexPathForRowInSection(0, 2)));
    };
    ASSERT_TRUE(row());
    EXPECT_EQ(row()->nickNameLabel()->text(), "C901");
    EXPECT_TRUE(row()->avatarImageView()->image());
    // A reload while shown asks no second time.
    NSNotificationCenter::defaultCenter()->postNotificationName(kRecentChatDidSaveNotification, nullptr);
    ui.settle();
    EXPECT_EQ(sent("V3/User/getUserSimpleInfo").size(), 1u);

    // Shown again at once: the refusal's pause holds it back; past the pause asked again,
    // refused again.
    auto above = alloc<KLBaseController>();
    above->init();
    auto showAgain = [&] {
        nav->pushViewController(above, false);
        ui.settle();
        nav->popViewControllerAnimated(false);
        ui.settle();
    };
    showAgain();
    EXPECT_EQ(sent("V3/User/getUserSimpleInfo").size(), 1u);
    advance(ChatPartnerLookup::pauseAfter(1));
    showAgain();
    ASSERT_EQ(sent("V3/User/getUserSimpleInfo").size(), 2u);
    EXPECT_EQ(row()->nickNameLabel()->text(), "C901");

    // Then answered: the row takes the user's own details.
    answer("V3/User/getUserSimpleInfo",
           {{"userinfo", {{"cid", "C901"}, {"name", "老张"}, {"gender", 2}, {"phone", "13900000900"}, {"logourl", ""}}}});
    advance(ChatPartnerLookup::pauseAfter(2));
    showAgain();
    ASSERT_EQ(sent("V3/User/getUserSimpleInfo").size(), 3u);
    EXPECT_EQ(row()->nickNameLabel()->text(), "老张");
    auto kept = KLRecentChatManager::recentChatWithFriend("C901");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->friendPhone(), "13900000900");
    EXPECT_EQ(kept->friendGender(), 2);
    // Named now: no more asking.
    showAgain();
    EXPECT_EQ(sent("V3/User/getUserSimpleInfo").size(), 3u);
}

// A server that never answers a partner's details, over the transport's own connections (at
// most six to a host): the tab shown 40 times keeps one request for them out, and the user's
// own record request reaches the server at once.
TEST_F(MessagesTabTest, FortyShowingsAgainstAHangingServerLeaveRoomForTheUsersOwnRequests) {
    auto hang = std::make_shared<kelotest::ReplyGate>();
    kelotest::HttpPeer peer;
    peer.route("POST", ".*/User/getUserSimpleInfo", [hang](const httplib::Request&, httplib::Response& res) {
        hang->wait();
        res.status = 503;
    });
    peer.route("*", ".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"code":0,"message":""})", "text/html");
    });
    peer.start();
    // Let go before the peer stops, whatever ends the test.
    struct Release {
        std::shared_ptr<kelotest::ReplyGate> hang;
        ~Release() {
            hang->open();
            platform::resetURLLoading();
        }
    } release{hang};
    net().reset();
    KLHttpClient::setHostRecord("127.0.0.1:" + std::to_string(peer.port()), platform::Clock::wallTime() + 1e8);
    auto count = [&](const std::string& path) {
        std::size_t n = 0;
        for (const auto& r : peer.requests()) n += r.path == path;
        return n;
    };

    logIn();
    KLRecentChatManager::setLastUnreadMsg("你好", "C901", "", "");
    tab = std::dynamic_pointer_cast<KLMessageController>(
        UIStoryboard::storyboardWithName(KLMessageController::kStoryboardName, nullptr)->instantiateInitialViewController());
    ASSERT_TRUE(tab);
    nav->pushViewController(tab, false);
    ui.runUntilIdle();
    auto above = alloc<KLBaseController>();
    above->init();
    for (int showing = 1; showing < 40; ++showing) {
        nav->pushViewController(above, false);
        ui.runUntilIdle();
        nav->popViewControllerAnimated(false);
        ui.runUntilIdle();
    }
    ASSERT_TRUE(runUntil([&] { return count("/V3/User/getUserSimpleInfo") >= 1; }));

    const std::size_t before = count("/V3/User/userInfoGet");
    const auto asked = std::chrono::steady_clock::now();
    KLUser::currentUser()->sync();
    EXPECT_TRUE(runUntil([&] { return count("/V3/User/userInfoGet") > before; }, 1.0));
    const double delay = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    RecordProperty("record_request_delay_ms", static_cast<int>(delay * 1000));
    RecordProperty("details_requests_at_server", static_cast<int>(count("/V3/User/getUserSimpleInfo")));
    EXPECT_EQ(count("/V3/User/getUserSimpleInfo"), 1u);
    EXPECT_LE(RepeatedRequests::running(), 1u);
}

// The name a row shows: the user's name, else the phone, else the id.
TEST(MessagesTabRowName, NameThenPhoneThenId) {
    struct Case {
        const char* name;
        const char* phone;
        const char* shown;
    } cases[] = {{"老张", "13900000900", "老张"}, {"", "13900000900", "13900000900"}, {"", "", "C901"}};
    for (const auto& c : cases) {
        auto chat = alloc<KLRecentChat>();
        chat->setValue("friendCid", std::string("C901"));
        chat->setValue("friendNickName", std::string(c.name));
        chat->setValue("friendPhone", std::string(c.phone));
        EXPECT_EQ(KLMessageController::rowName(*chat), c.shown);
    }
}

}  // namespace
