// The private chat screen over the scripted server and the real chat store: opening and the
// partner's details, the first page and history pulls, polls that bring many messages, a
// batch the store refuses, sending (return key, empty texts, the input limit), the send
// results the screen handles (5042 tip and its friend link, 1726, resend), the draft, the
// emoji panel and the way back.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "chat/ChatTest_test.h"
#include "chat/cells/ChatMessageTextCell.h"
#include "chat/screen/KLChatForTripQuickSendView.h"
#include "chat/screen/KLChatInputToolbar.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/screen/ZBEmojiView.h"
#include "chat/screen/ZBMoreOperationView.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/ChatReceivedReplies.h"
#include "chat/store/ChatReplyReader.h"
#include "chat/store/KLRecentChat.h"
#include "core/api/SystemUtil.h"
#include "core/location/KLLocation.h"
#include "core/model/RideEntity.h"
#include "core/model/SimpleUserEntity.h"
#include "map/KLMapPoint.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/foundation/runloop/WarmUp.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/NSData.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/FontSystem.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/host/LayoutCheck.h"
#include "platform/host/UIDriver.h"
#include "platform/services/objectdb/RLMResults.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "platform/uikit/extras/GrowingTextView.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/text/UITextView.h"
#include "platform/uikit/view/ViewCommit.h"
#include "shell/app/KLAppNotifications.h"
#include "shell/links/KLLinks.h"
#include "shell/links/LinkRecorder_test.h"
#include "shell/routing/KLURLHandler.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/LeavingRoads.h"
#include "ui/KLHoleGuideManager.h"
#include "ui/KLHoleGuideView.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

constexpr const char* kChatKey = "me_C900";

class ChatScreenTest : public chattest::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        logIn();
        tabs = alloc<UITabBarController>();
        tabs->init();
        std::vector<UIViewControllerRef> pages;
        for (int i = 0; i < 4; ++i) {
            auto page = alloc<KLBaseController>();
            page->init();
            pages.push_back(page);
        }
        tabs->setViewControllers(pages);
        nav = alloc<KLBaseNavigationController>();
        nav->initWithRootViewController(tabs);
        window->setRootViewController(nav);
        ui.settle();
        // Quiet defaults: nothing new from the server, sends succeed, no details.
        answer("V3/Chat/receiveChatMsg", {{"msg_list", nlohmann::json::array()}});
        answer("V3/Chat/sendChatMsg", {{"timestamp", "20160727103630"}});
        answer("V3/User/getUserSimpleInfo", {{"code", 1}});
    }
    void TearDown() override {
        chat.reset();
        nav.reset();
        tabs.reset();
        ChatTest::TearDown();
    }

    // The chat with 司机老张 (C900) as the app makes it, not pushed yet.
    static std::shared_ptr<SPrivateChatViewController> makeChat(const std::string& phone = "13800000900") {
        auto made = std::dynamic_pointer_cast<SPrivateChatViewController>(
            UIStoryboard::storyboardWithName("CoreBusiness", nullptr)->instantiateViewControllerWithIdentifier("SPrivateChatViewController"));
        EXPECT_TRUE(made);
        made->setOtherCid("C900");
        made->setOtherName("司机老张");
        made->setOtherGender(Value("1"));
        made->setOtherPhone(phone);
        return made;
    }
    std::shared_ptr<SPrivateChatViewController> open(const std::string& phone = "13800000900",
                                                     std::shared_ptr<RideEntity> ride = nullptr) {
        chat = makeChat(phone);
        if (ride) chat->setRideEntity(ride);
        nav->pushViewController(chat, false);
        ui.settle();
        return chat;
    }
    // The user leaves the chat; it is let go.
    void leave() {
        nav->popViewControllerAnimated(false);
        chat.reset();
        ui.settle();
    }
    // The chat left and its conversation deleted: the next case of a table starts from none.
    void leaveAndForget() {
        leave();
        CoreDataManager_Chat::deleteLocalMsgWithSessionKey(kChatKey, nullptr, nullptr);
        ui.settle();
    }
    // The router's "chat" opens this screen, as the app installs it.
    static void installChatRoute() {
        KLURLHandler::installScreens({{"chat", {"CoreBusiness.SPrivateChatViewController", [] {
                                           return UIStoryboard::storyboardWithName("CoreBusiness", nullptr)
                                               ->instantiateViewControllerWithIdentifier("SPrivateChatViewController");
                                       }}}});
    }
    // Received messages stored unread, as a fetch would store them.
    static void storeReceived(int count, int first = 1) {
        auto session = alloc<KLChatFriendSession>();
        session->setSenderCID("me");
        session->setReceiverCID("C900");
        auto context = CoreDataManager_Chat::sharedChatContext();
        for (int i = first; i < first + count; ++i) {
            auto item = std::make_shared<ChatMessageEntity>();
            item->message = "消息" + std::to_string(i);
            item->msg_type = 1;
            item->timestamp = "201607271000" + std::string(i < 10 ? "0" : "") + std::to_string(i % 60);
            ASSERT_TRUE(item->getMessageInfoEntityWithContextSession(context, *session));
        }
    }
    // A long conversation stored as a fetch would store it: "第i条", a message every 20 s from
    // 08:00 (so a time tag every third row), messageIds 1..count.
    static void storeLongChat(int count) {
        auto session = alloc<KLChatFriendSession>();
        session->setSenderCID("me");
        session->setReceiverCID("C900");
        auto context = CoreDataManager_Chat::sharedChatContext();
        for (int i = 1; i <= count; ++i) {
            const int seconds = 8 * 3600 + i * 20;
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "20160727%02d%02d%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
            auto item = std::make_shared<ChatMessageEntity>();
            item->message = "第" + std::to_string(i) + "条";
            item->msg_type = 1;
            item->timestamp = stamp;
            ASSERT_TRUE(item->getMessageInfoEntityWithContextSession(context, *session));
        }
    }
    void pullAtTheTop() {
        auto table = chat->chatContentTableView();
        table->setContentOffset(CGPointMake(0, -31));
        chat->scrollViewDidEndDraggingWillDecelerate(table, false);
        ui.settle();
    }
    // The messageIds shown: one run without a gap, first to last.
    void expectOneRun(std::int64_t first, std::int64_t last) {
        ASSERT_FALSE(chat->messages().empty());
        EXPECT_EQ(chat->messages().front()->messageId, first);
        EXPECT_EQ(chat->messages().back()->messageId, last);
        for (std::size_t i = 1; i < chat->messages().size(); ++i)
            ASSERT_EQ(chat->messages()[i]->messageId, chat->messages()[i - 1]->messageId + 1) << "row " << i;
    }
    // The list at its end, resting on its last row: the row's bottom on the bottom of what
    // shows (within it, when the rows do not fill the screen), its top on screen unless it is
    // taller than the screen; the last row shown.
    void expectRestingOnTheLastRow() {
        auto table = chat->chatContentTableView();
        ASSERT_FALSE(chat->messages().empty());
        const auto last = NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(chat->messages().size()) - 1, 0);
        const CGRect rect = table->rectForRowAtIndexPath(last);
        const CGFloat top = table->contentOffset().y + table->contentInset().top;
        const CGFloat bottom = table->contentOffset().y + table->bounds().size.height - table->contentInset().bottom;
        EXPECT_EQ(table->contentOffset().y, table->maximumContentOffset().y);
        if (table->maximumContentOffset().y > table->minimumContentOffset().y) {
            EXPECT_EQ(CGRectGetMaxY(rect), bottom);
        } else {
            EXPECT_LE(CGRectGetMaxY(rect), bottom);
        }
        if (rect.size.height <= bottom - top) {
            EXPECT_GE(rect.origin.y, top);
        }
        const auto visible = table->indexPathsForVisibleRows();
        ASSERT_FALSE(visible.empty());
        EXPECT_EQ(visible.back(), last);
    }
    // Counts the table's full reloads and its row updates.
    struct TableChanges {
        int reloads = 0;
        int updates = 0;
    };
    std::shared_ptr<TableChanges> watchTable() {
        auto changes = std::make_shared<TableChanges>();
        chat->chatContentTableView()->addDataChangeObserver("test", [changes](UITableView&, const platform::ListMapping* mapping) {
            ++(mapping ? changes->updates : changes->reloads);
        });
        return changes;
    }
    static nlohmann::json fetched(int count, int first = 1) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = first; i < first + count; ++i)
            list.push_back({{"message", "新" + std::to_string(i)}, {"msg_type", 1}, {"timestamp", "20160727103500"}});
        return {{"msg_list", list}};
    }
    std::vector<std::string> contents() const {
        std::vector<std::string> out;
        for (const auto& m : chat->messages()) out.push_back(m->content);
        return out;
    }
    static std::vector<std::string> numbered(const std::string& prefix, int first, int last) {
        std::vector<std::string> out;
        for (int i = first; i <= last; ++i) out.push_back(prefix + std::to_string(i));
        return out;
    }
    static std::vector<std::string> toasts() { return KLNotifyViewManager::defaultManager()->shownMessages(); }
    // Fetched messages of the chat the store has not taken yet.
    static std::size_t pendingInStore() { return ChatReceivedReplies::shared()->pendingCount(kChatKey); }
    static platform::KeyboardController& keyboard() { return *platform::KeyboardController::shared(); }
    void focusInput() {
        ASSERT_TRUE(chat->inputToolBarView()->chatTextView()->becomeFirstResponder());
        ui.settle();
    }

    std::shared_ptr<UITabBarController> tabs;
    std::shared_ptr<KLBaseNavigationController> nav;
    std::shared_ptr<SPrivateChatViewController> chat;
};

TEST_F(ChatScreenTest, OpeningTitlesAndDetails) {
    // A given phone: nothing is looked up; a non-friend is a temporary chat.
    open();
    EXPECT_EQ(chat->title(), "司机老张（临时会话）");
    EXPECT_TRUE(sent("V3/User/getUserSimpleInfo").empty());
    EXPECT_EQ(chat->chatSession()->receiverCID(), "C900");
    EXPECT_EQ(chat->chatSession()->senderCID(), "me");
    EXPECT_TRUE(chat->chatSession()->pollingTimer());
    EXPECT_TRUE(chat->tripSendView()->isHidden());
    nav->popViewControllerAnimated(false);
    ui.settle();

    // Only the cid (a push): the server gives the details and the title follows.
    answer("V3/User/getUserSimpleInfo",
           {{"userinfo", {{"cid", "C900"}, {"name", "老张"}, {"gender", 2}, {"phone", "139"}, {"logourl", "http://a/z.png"}}}});
    chat = std::dynamic_pointer_cast<SPrivateChatViewController>(
        UIStoryboard::storyboardWithName("CoreBusiness", nullptr)->instantiateViewControllerWithIdentifier("SPrivateChatViewController"));
    chat->setOtherCid("C900");
    nav->pushViewController(chat, false);
    ui.settle();
    ASSERT_EQ(sent("V3/User/getUserSimpleInfo").size(), 1u);
    EXPECT_EQ(sent("V3/User/getUserSimpleInfo")[0].at("queried_user_cid"), "C900");
    EXPECT_EQ(chat->title(), "老张（临时会话）");
    EXPECT_EQ(chat->otherPhone(), "139");
    EXPECT_EQ(chat->chatSession()->receiverGender(), 2);
}

// A link names the partner and the ride as the order pages give them: messages go about the
// ride like the order page's chat. The order page's partner is the server's as that page read
// it (nothing is looked up); a link's is only claimed, so its details are asked for (here the
// server has none, and the claim stays on show).
TEST_F(ChatScreenTest, ALinksChatTakesThePartnerAndTheRideAsTheOrderPagesChatDoes) {
    installChatRoute();
    struct Opener {
        const char* label;
        std::function<void()> open;
        std::size_t lookups;
        const char* keptName;  // in the recent-chat row once the chat is left
        const char* keptPhone;
    };
    const Opener openers[] = {
        {"link",
         [] {
             EXPECT_TRUE(KLURLHandler::sharedHandler()->handlerUrl(NSURL::URLWithString(
                 "kelorusomi://chat?otherCid=C900&otherName=%E5%8F%B8%E6%9C%BA%E8%80%81%E5%BC%A0&otherPhone=13800000900"
                 "&otherGender=2&tripId=8812")));
         },
         1, "", ""},
        {"order page",
         [this] {
             nav->pushViewController(KLLinks::chatScreen({.otherCid = "C900",
                                                          .otherName = "司机老张",
                                                          .otherGender = Value("2"),
                                                          .otherPhone = "13800000900",
                                                          .tripId = "8812"}),
                                     false);
         },
         0, "司机老张", "13800000900"},
    };
    for (const Opener& opener : openers) {
        SCOPED_TRACE(opener.label);
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        net().clearLog();
        const std::size_t sends = sent("V3/Chat/sendChatMsg").size();
        opener.open();
        ui.settle();
        chat = std::dynamic_pointer_cast<SPrivateChatViewController>(nav->topViewController());
        ASSERT_TRUE(chat);
        EXPECT_EQ(sent("V3/User/getUserSimpleInfo").size(), opener.lookups);
        EXPECT_EQ(chat->title(), "司机老张（临时会话）");
        EXPECT_EQ(chat->otherPhone(), "13800000900");
        EXPECT_EQ(chat->chatSession()->receiverGender(), 2);

        focusInput();
        keyboard().typeText("我在北门等你");
        keyboard().pressReturn();
        ui.settle();
        const auto forms = sent("V3/Chat/sendChatMsg");
        ASSERT_EQ(forms.size(), sends + 1);
        EXPECT_EQ(forms.back().at("friend_cid"), "C900");
        EXPECT_EQ(forms.back().at("ride_id"), "8812");
        EXPECT_EQ(forms.back().at("id_type"), "ride");

        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        auto row = KLRecentChatManager::recentChatWithFriend("C900");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->friendNickName(), opener.keptName);
        EXPECT_EQ(row->friendPhone(), opener.keptPhone);
        EXPECT_EQ(row->lastReadMsg(), "我在北门等你");
    }
}

// Whoever a link names, the chat is with the user of otherCid as the server knows them: the
// link's name, phone and gender show only until the user's details arrive (asked for whatever
// the link gave), are cleaned as received texts are, and never reach the recent-chat row, so
// the messages tab never lists a stranger under a name a link chose, also after a relaunch.
TEST_F(ChatScreenTest, ALinkNamesNoPartnerTheServerDoesNot) {
    installChatRoute();
    struct Row {
        const char* what;
        const char* cid;
        std::string query;    // after "otherCid=<cid>"
        std::string claimed;  // the title until the details arrive
    };
    const Row rows[] = {
        {"the operator's name and number for a real user", "C901",
         "&otherName=%E5%8F%AF%E6%B4%9B%E5%AE%A2%E6%9C%8D&otherPhone=10086&otherGender=1", "可洛客服（临时会话）"},
        // Closed where the name ends, the override cannot turn the stranger's mark around.
        {"an unclosed right-to-left override", "C902", "&otherName=LINK%E2%80%AEgnp.exe",
         "LINK\u202Egnp.exe\u202C（临时会话）"},
        {"a name refused for a control character, with a phone", "C903", "&otherName=%E5%AE%A2%07%E6%9C%8D&otherPhone=10086",
         "（临时会话）"},
    };
    std::map<std::string, platform::ScriptedRule*> details;
    for (const Row& row : rows) {
        details[row.cid] = &answer("V3/User/getUserSimpleInfo",
                                   {{"userinfo",
                                     {{"cid", row.cid}, {"name", "老张"}, {"gender", 2}, {"phone", "13900000900"}, {"logourl", "http://a/z.png"}}}})
                                .whenBodyContains(std::string("queried_user_cid=") + row.cid)
                                .hold();
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        net().clearLog();
        ASSERT_TRUE(KLURLHandler::sharedHandler()->handlerUrl(
            NSURL::URLWithString(std::string("kelorusomi://chat?otherCid=") + row.cid + row.query)));
        ui.settle();
        chat = std::dynamic_pointer_cast<SPrivateChatViewController>(nav->topViewController());
        ASSERT_TRUE(chat);
        ASSERT_EQ(sent("V3/User/getUserSimpleInfo").size(), 1u);
        EXPECT_EQ(sent("V3/User/getUserSimpleInfo")[0].at("queried_user_cid"), row.cid);
        EXPECT_EQ(chat->title(), row.claimed);

        // A message sent, and the chat covered, while the details are on their way: the row
        // keeps no claim.
        focusInput();
        keyboard().typeText("你好");
        keyboard().pressReturn();
        ui.settle();
        auto above = alloc<KLBaseController>();
        above->init();
        nav->pushViewController(above, false);
        ui.settle();
        auto row0 = KLRecentChatManager::recentChatWithFriend(row.cid);
        ASSERT_TRUE(row0);
        EXPECT_EQ(row0->friendNickName(), "");
        EXPECT_EQ(row0->friendPhone(), "");
        EXPECT_EQ(row0->lastReadMsg(), "你好");
        nav->popViewControllerAnimated(false);
        ui.settle();

        // The details replace every claim.
        details[row.cid]->release();
        ui.settle();
        EXPECT_EQ(chat->title(), "老张（临时会话）");
        EXPECT_EQ(chat->otherName(), "老张");
        EXPECT_EQ(chat->otherPhone(), "13900000900");
        EXPECT_EQ(chat->otherAvatar(), "http://a/z.png");
        EXPECT_EQ(chat->chatSession()->receiverGender(), 2);
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        auto kept = KLRecentChatManager::recentChatWithFriend(row.cid);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->friendNickName(), "老张");
        EXPECT_EQ(kept->friendPhone(), "13900000900");
        EXPECT_EQ(kept->friendGender(), 2);
        chat.reset();
    }

    // The next run's messages tab lists each conversation under the user's own name.
    platform::resetAllSingletons();
    logIn();
    std::map<std::string, std::string> listed;
    for (const auto& object : KLRecentChatManager::recentVisibleChatsOfFriends()->objects()) {
        auto row = std::dynamic_pointer_cast<KLRecentChat>(object);
        listed[row->friendCid()] = row->friendNickName();
    }
    EXPECT_EQ(listed, (std::map<std::string, std::string>{{"C901", "老张"}, {"C902", "老张"}, {"C903", "老张"}}));
}

TEST_F(ChatScreenTest, FirstPageThenHistoryPullsBoundedById) {
    storeReceived(30);
    open();
    // The newest 25, oldest first, read; the five before them not yet.
    EXPECT_EQ(contents(), numbered("消息", 6, 30));
    for (const auto& row : storedRows(kChatKey)) EXPECT_EQ(row->unread(), row->messageId() <= 5 ? 1 : 0) << row->content();
    // A pull beyond 30 points shows the five before them at the top.
    auto table = chat->chatContentTableView();
    auto pull = [&] {
        table->setContentOffset(CGPointMake(0, -31));
        chat->scrollViewDidEndDraggingWillDecelerate(table, false);
        ui.settle();
    };
    pull();
    EXPECT_EQ(contents(), numbered("消息", 1, 30));
    EXPECT_FALSE(chat->isLoadingHistory());
    EXPECT_EQ(chat->chatSession()->precedMsgID(), std::optional<std::string>("6"));
    for (const auto& row : storedRows(kChatKey)) EXPECT_EQ(row->unread(), 0) << row->content();
    // Nothing older: the header goes and further pulls ask nothing.
    pull();
    EXPECT_EQ(contents().size(), 30u);
    EXPECT_TRUE(chat->isLoadingHistory());
    EXPECT_FALSE(table->tableHeaderView());
    pull();
    EXPECT_EQ(contents().size(), 30u);
}

TEST_F(ChatScreenTest, PullOfThirtyPointsIsNoPull) {
    storeReceived(30);
    open();
    auto table = chat->chatContentTableView();
    table->setContentOffset(CGPointMake(0, -30));
    chat->scrollViewDidEndDraggingWillDecelerate(table, false);
    ui.settle();
    EXPECT_EQ(contents().size(), 25u);
    EXPECT_FALSE(chat->isLoadingHistory());
}

TEST_F(ChatScreenTest, PollAtThreeSecondsBringsFortyInOrder) {
    open();
    EXPECT_TRUE(chat->messages().empty());
    // The opening asks once (nothing new), the poll three seconds later again.
    ASSERT_EQ(sent("V3/Chat/receiveChatMsg").size(), 1u);
    answer("V3/Chat/receiveChatMsg", fetched(40)).times(1);
    advance(2.9);
    ui.settle();
    EXPECT_EQ(sent("V3/Chat/receiveChatMsg").size(), 1u);
    advance(0.1);
    ui.settle();
    ASSERT_EQ(sent("V3/Chat/receiveChatMsg").size(), 2u);
    EXPECT_EQ(sent("V3/Chat/receiveChatMsg")[1].at("friend_cid"), "C900");
    // All forty, in order, stored and read.
    EXPECT_EQ(contents(), numbered("新", 1, 40));
    EXPECT_TRUE(chat->gotMessages());
    const auto rows = storedRows(kChatKey);
    ASSERT_EQ(rows.size(), 40u);
    for (const auto& row : rows) EXPECT_EQ(row->unread(), 0);
}

// A new chat (nothing stored with the partner) asks the server as it opens: a message waiting
// there shows at the opening, not at the first poll.
TEST_F(ChatScreenTest, ANewChatShowsItsFirstMessageAtItsOpening) {
    answer("V3/Chat/receiveChatMsg", fetched(1)).times(1);
    open();
    EXPECT_EQ(contents(), numbered("新", 1, 1));
    ASSERT_EQ(storedRows(kChatKey).size(), 1u);
    EXPECT_EQ(storedRows(kChatKey)[0]->unread(), 0);
}

// The server hands a message out once, so a reply is stored whoever is there when it lands: a
// chat closed while its fetch was out, and a chat opened again meanwhile, whose own fetch waits
// for the first one's reply and follows it (its newer message goes in after the older ones).
// The open chat shows every message stored while it is open.
TEST_F(ChatScreenTest, AFetchReplyIsStoredAndShownThoughItsChatClosedBeforeItLanded) {
    struct Case {
        const char* name;
        bool openedAgainBeforeTheReply;
    };
    for (const Case& c : {Case{"closed, opened after the reply", false}, Case{"opened again, fetches crossing", true}}) {
        SCOPED_TRACE(c.name);
        const std::size_t asked = sent("V3/Chat/receiveChatMsg").size();
        auto& first = answer("V3/Chat/receiveChatMsg", fetched(2)).hold().times(1);
        open();
        ASSERT_EQ(sent("V3/Chat/receiveChatMsg").size(), asked + 1);
        std::weak_ptr<SPrivateChatViewController> firstChat = chat;
        leave();
        ASSERT_TRUE(firstChat.expired());
        if (c.openedAgainBeforeTheReply) {
            // Its own fetch, for a newer message, leaves only once the first one's reply landed.
            answer("V3/Chat/receiveChatMsg", fetched(1, 3)).times(1);
            open();
            advance(3.0);
            ui.settle();
            ASSERT_EQ(sent("V3/Chat/receiveChatMsg").size(), asked + 1) << "nothing leaves while the chat's fetch is out";
            EXPECT_TRUE(contents().empty());
        }
        first.release();
        ui.settle();
        if (c.openedAgainBeforeTheReply) {
            EXPECT_EQ(sent("V3/Chat/receiveChatMsg").size(), asked + 2) << "one fetch after it";
        }
        auto rows = storedRows(kChatKey);
        ASSERT_EQ(rows.size(), c.openedAgainBeforeTheReply ? 3u : 2u);
        if (c.openedAgainBeforeTheReply) {
            EXPECT_EQ(contents(), numbered("新", 1, 3));
            for (const auto& row : rows) EXPECT_EQ(row->unread(), 0);
        } else {
            for (const auto& row : rows) EXPECT_EQ(row->unread(), 1) << "kept unread for the next opening";
            open();
            EXPECT_EQ(contents(), numbered("新", 1, 2));
        }
        leaveAndForget();
    }
}

// While the open chat's fetch of a backlog is out, a poll tick, a push or a reopening of the chat
// sends nothing; once the backlog lands one fetch follows, and the text it brings (the pushed
// one) is stored after the whole backlog, in the server's order, and shown at the bottom.
TEST_F(ChatScreenTest, APollAPushOrAReopeningWhileTheBacklogIsOutWaitsForIt) {
    enum class Ask { Poll, Push, Reopen };
    for (const Ask ask : {Ask::Poll, Ask::Push, Ask::Reopen}) {
        SCOPED_TRACE(static_cast<int>(ask));
        const std::size_t asked = sent("V3/Chat/receiveChatMsg").size();
        auto& backlog = answer("V3/Chat/receiveChatMsg", fetched(300)).hold().times(1);
        open();
        ASSERT_EQ(sent("V3/Chat/receiveChatMsg").size(), asked + 1);
        answer("V3/Chat/receiveChatMsg", fetched(1, 301)).times(1);
        switch (ask) {
            case Ask::Poll: advance(3.0); break;
            case Ask::Push: NSNotificationCenter::defaultCenter()->postNotificationName(kDataMessageReceiveNotification, nullptr); break;
            case Ask::Reopen:
                leave();
                open();
                break;
        }
        ui.settle();
        EXPECT_EQ(sent("V3/Chat/receiveChatMsg").size(), asked + 1) << "nothing leaves while the chat's fetch is out";
        backlog.release();
        ui.settle();
        EXPECT_EQ(sent("V3/Chat/receiveChatMsg").size(), asked + 2) << "one fetch after it";
        const auto rows = storedRows(kChatKey);
        ASSERT_EQ(rows.size(), 301u);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i]->messageId(), static_cast<std::int64_t>(i + 1));
            ASSERT_EQ(rows[i]->content(), "新" + std::to_string(i + 1));
        }
        ASSERT_FALSE(chat->messages().empty());
        EXPECT_EQ(chat->messages().back()->content, "新301");
        leaveAndForget();
    }
}

// A backlog longer than the list's window: every message stored and marked read, the newest
// page shown first (at the bottom), the older ones a pull away, in order.
TEST_F(ChatScreenTest, ALongBacklogShowsItsNewestPageFirst) {
    storeReceived(3);  // read before: 消息1..3, ids 1..3
    open();
    EXPECT_EQ(contents(), numbered("消息", 1, 3));
    answer("V3/Chat/receiveChatMsg", fetched(300)).times(1);
    advance(3.0);
    ui.settle();
    EXPECT_EQ(contents(), numbered("新", 276, 300));
    const auto rows = storedRows(kChatKey);
    ASSERT_EQ(rows.size(), 303u);
    EXPECT_EQ(rows.back()->messageId(), 303);
    for (const auto& row : rows) EXPECT_EQ(row->unread(), 0);
    pullAtTheTop();
    EXPECT_EQ(contents(), numbered("新", 251, 300));
}

// A backlog of long texts lands in batches while the chat is open: the newest batch first, its
// newest page shown and resting on the newest message; only rows that came on screen were laid
// out; each batch is marked read by its own ids (rows of the chat it did not bring stay as
// they were).
TEST_F(ChatScreenTest, ABacklogOfLongTextsLandsWithoutMeasuringRowsOffScreen) {
    constexpr int kCount = static_cast<int>(ChatReplyReader::kBatchMessages) + 100;
    storeReceived(30);  // ids 1..30; the first page marks 6..30 read, 1..5 stay unread
    open();
    ASSERT_EQ(chat->messages().size(), 25u);
    const std::string phrases[] = {"我在北门等你，", "好的，五分钟到。", "路上有点堵，", "车牌京A12345，白色大众。"};
    auto longText = [&](int i) {
        std::string text = "第" + std::to_string(i) + "条 ";
        for (int p = i; text.size() + phrases[p % 4].size() <= 4000; ++p) text += phrases[p % 4];
        return text;
    };
    nlohmann::json list = nlohmann::json::array();
    for (int i = 1; i <= kCount; ++i) list.push_back({{"message", longText(i)}, {"msg_type", 1}, {"timestamp", "20160727103500"}});
    // The batches in the order they land, each by its lowest and highest id (where a batch ends
    // is the reader's, by count and bytes held).
    std::vector<std::pair<std::int64_t, std::int64_t>> landed;
    auto observer = NSNotificationCenter::defaultCenter()->addObserverForName(
        kChatMessagesStoredNotification, nullptr, nullptr, [&](const std::shared_ptr<NSNotification>& n) {
            landed.emplace_back(n->userInfo()[kChatStoredFirstIdKey].integerValue(), n->userInfo()[kChatStoredLastIdKey].integerValue());
        });
    const std::size_t measuredBefore = chat->rowHeights().measurements();
    answer("V3/Chat/receiveChatMsg", {{"msg_list", list}}).times(1);
    advance(3.0);
    ASSERT_TRUE(runUntil([this] { return pendingInStore() == 0; }));
    ui.settle();
    NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
    ASSERT_EQ(landed.size(), 2u);
    EXPECT_EQ(landed[0].second, 30 + kCount) << "the newest batch first";
    EXPECT_EQ(landed[1].second, landed[0].first - 1);
    EXPECT_EQ(landed[1].first, 31);

    // The newest page, resting on the newest message.
    ASSERT_EQ(chat->messages().size(), 25u);
    EXPECT_EQ(chat->messages().back()->content, longText(kCount));
    auto table = chat->chatContentTableView();
    const auto last = NSIndexPath::indexPathForRowInSection(24, 0);
    const CGRect lastRect = table->rectForRowAtIndexPath(last);
    EXPECT_GT(lastRect.size.height, table->bounds().size.height) << "a row taller than the screen";
    EXPECT_EQ(CGRectGetMaxY(lastRect), table->contentOffset().y + table->bounds().size.height - table->contentInset().bottom);
    const auto visible = table->indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible.back().row(), 24);
    // Laid out: the rows on screen, none of the others.
    EXPECT_EQ(chat->rowHeights().measurements() - measuredBefore, visible.size());

    // Every row of the backlog read; the rows it did not bring untouched.
    const auto rows = storedRows(kChatKey);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(30 + kCount));
    for (const auto& row : rows) {
        ASSERT_EQ(row->unread(), row->messageId() <= 5 ? 1 : 0) << row->messageId();
        if (row->messageId() > 30) {
            ASSERT_EQ(row->content(), longText(static_cast<int>(row->messageId()) - 30));
        }
    }
    // The older rows a pull away, in order.
    pullAtTheTop();
    EXPECT_EQ(chat->messages().front()->content, longText(kCount - 49));
}

// A backlog's batch is written whole or not at all. Refused, it waits with the ids it took, so
// the chat's order holds when it is written at the next tick, and its newest page shows.
TEST_F(ChatScreenTest, ARefusedBacklogWaitsWithItsIdsAndIsWrittenInOrderAtTheNextTick) {
    storeReceived(3);
    open();
    auto db = platform::SQLiteDatabase::open(
        NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), "ZizIzuzudeMessages.sqlite"));
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TRIGGER refuse BEFORE INSERT ON MessageInfo WHEN NEW.content = '新50' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    {
        kelotest::ExpectProblem refused("访问数据库错误");
        kelotest::ExpectProblem saving("saving failed");
        answer("V3/Chat/receiveChatMsg", fetched(300)).times(1);
        advance(3.0);
        ui.settle();
        // Nothing of the batch is in; all of it waits.
        EXPECT_EQ(contents(), numbered("消息", 1, 3));
        EXPECT_EQ(pendingInStore(), 300u);
        EXPECT_EQ(storedRows(kChatKey).size(), 3u);
    }
    ASSERT_TRUE(db->exec("DROP TRIGGER refuse"));
    db.reset();
    advance(3.0);
    ui.settle();
    EXPECT_EQ(pendingInStore(), 0u);
    EXPECT_EQ(contents(), numbered("新", 276, 300));
    const auto rows = storedRows(kChatKey);
    ASSERT_EQ(rows.size(), 303u);
    for (const auto& row : rows) {
        if (row->messageId() > 3) {
            EXPECT_EQ(row->content(), "新" + std::to_string(row->messageId() - 3));
        }
        EXPECT_EQ(row->unread(), 0) << row->content();
    }
    pullAtTheTop();
    EXPECT_EQ(contents(), numbered("新", 251, 300));
}

// A reply of 32,000 messages is over the bound of any other API reply: it is read whole, every
// message stored in order and the newest page shown.
TEST_F(ChatScreenTest, AReplyOfThirtyTwoThousandMessagesIsStoredWholeAndItsNewestShown) {
    constexpr int kCount = 32000;
    open();
    const std::string padding(260, '.');
    nlohmann::json list = nlohmann::json::array();
    for (int i = 1; i <= kCount; ++i)
        list.push_back({{"message", "新" + std::to_string(i) + padding}, {"msg_type", 1}, {"timestamp", "20160727103500"}});
    const nlohmann::json reply{{"code", 0}, {"msg_list", list}};
    ASSERT_GT(reply.dump().size(), platform::kAPIReplyMaximumLength);
    answer("V3/Chat/receiveChatMsg", reply).times(1);
    advance(3.0);
    ASSERT_TRUE(runUntil([this] { return !chat->messages().empty() && pendingInStore() == 0; }));
    ui.settle();
    std::vector<std::string> shown;
    for (const auto& text : contents()) shown.push_back(text.substr(0, text.size() - padding.size()));
    EXPECT_EQ(shown, numbered("新", kCount - 24, kCount));
    const auto rows = storedRows(kChatKey);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(rows[i]->messageId(), i + 1);
        ASSERT_EQ(rows[i]->content(), "新" + std::to_string(i + 1) + padding);
    }
}

TEST_F(ChatScreenTest, PushedMessageFetchesAtOnceAndClearsTheRow) {
    open();
    KLRecentChatManager::setLastUnreadMsg("新1", "C900", "司机老张", "");
    ASSERT_EQ(KLRecentChatManager::unreadChatMessages(), 1);
    answer("V3/Chat/receiveChatMsg", fetched(1)).times(1);
    NSNotificationCenter::defaultCenter()->postNotificationName(kDataMessageReceiveNotification, nullptr);
    ui.settle();
    EXPECT_EQ(contents(), numbered("新", 1, 1));
    EXPECT_EQ(KLRecentChatManager::unreadChatMessages(), 0);
}

// A chat opened on a long backlog waiting on the server, then one more message announced by a
// push: the chat rests on the pushed text, its row whole on screen.
TEST_F(ChatScreenTest, AChatOpenedOnTwoThousandUnreadRestsOnTheTextAPushAnnounced) {
    answer("V3/Chat/receiveChatMsg", fetched(2000)).times(1);
    open();
    ASSERT_TRUE(runUntil([this] { return !chat->messages().empty() && pendingInStore() == 0; }));
    ui.settle();
    ASSERT_EQ(contents().back(), "新2000");
    nlohmann::json pushed{{"msg_list", {{{"message", "我到北门了，白色大众。"}, {"msg_type", 1}, {"timestamp", "20160727103600"}}}}};
    answer("V3/Chat/receiveChatMsg", pushed).times(1);
    NSNotificationCenter::defaultCenter()->postNotificationName(kDataMessageReceiveNotification, nullptr);
    ASSERT_TRUE(runUntil([this] { return contents().back() == "我到北门了，白色大众。" && pendingInStore() == 0; }));
    ui.settle();
    expectRestingOnTheLastRow();
}

// Backlogs around every bound of a batch (1,000 messages, 4 MiB of text). A long reply's
// newest batch is stored first and may bring a single row while older ones are still to come.
// Whether the chat is open while the backlog lands or opened after it landed: every message is
// stored once, in order; the chat rests on the newest row with a run of the newest rows (what
// the newest batch brought, when older rows were still to come); the older rows a pull away.
TEST_F(ChatScreenTest, ABacklogRestsOnItsNewestRowWhereverItsBatchesEnd) {
    // "新i", or made up to `bytes` bytes.
    auto text = [](int i, std::size_t bytes) {
        const std::string phrase = "路上有点堵，";
        std::string out = "新" + std::to_string(i);
        if (bytes == 0) return out;
        out += "：";
        while (out.size() + phrase.size() <= bytes) out += phrase;
        out.append(bytes - out.size(), '.');
        return out;
    };
    struct Case {
        int count;
        std::size_t bytes;        // of each text; 0: short texts
        std::size_t newestBatch;  // the rows of the batch stored first; 0: cut by bytes, fewer than a page
        std::size_t shownOpen;    // the rows the open chat shows; 0: those of the newest batch
    };
    const Case cases[] = {
        {1, 0, 1, 4},         // appended below the three
        {999, 0, 999, 25},    // one batch beyond the window: its newest page
        {1000, 0, 1000, 25},  // one full batch
        {1001, 0, 1, 1},      // a full batch, then the newest of one
        {1024, 0, 24, 24},    // the newest batch a row short of a page
        {1025, 0, 25, 25},    // the newest batch a page
        {2001, 0, 1, 1},      // two full batches before it
        {20001, 0, 1, 1},     // twenty
        {2000, 4000, 0, 0},   // batches cut by bytes, the newest a short tail
    };
    struct Landing {
        std::int64_t first = 0;
        std::int64_t last = 0;
        bool olderToCome = false;
    };
    std::vector<Landing> landed;
    std::size_t landedRows = 0;
    auto observer = NSNotificationCenter::defaultCenter()->addObserverForName(
        kChatMessagesStoredNotification, nullptr, nullptr, [&](const std::shared_ptr<NSNotification>& n) {
            const auto& info = n->userInfo();
            landed.push_back({info[kChatStoredFirstIdKey].integerValue(), info[kChatStoredLastIdKey].integerValue(),
                              info[kChatStoredOlderToComeKey].boolValue()});
            landedRows += static_cast<std::size_t>(landed.back().last - landed.back().first + 1);
        });
    for (const Case& c : cases) {
        for (const bool openWhileLanding : {true, false}) {
            SCOPED_TRACE(std::to_string(c.count) + " texts of " + (c.bytes ? std::to_string(c.bytes) + " bytes" : "a few bytes") +
                         (openWhileLanding ? ", landing in the open chat" : ", the chat opened after they landed"));
            landed.clear();
            landedRows = 0;
            storeReceived(3);
            nlohmann::json list = nlohmann::json::array();
            for (int i = 1; i <= c.count; ++i)
                list.push_back({{"message", text(i, c.bytes)}, {"msg_type", 1}, {"timestamp", "20160727103500"}});
            auto& reply = answer("V3/Chat/receiveChatMsg", {{"msg_list", std::move(list)}}).times(1);
            const auto landedWhole = [&] { return landedRows == static_cast<std::size_t>(c.count); };
            if (openWhileLanding) {
                open();
                ASSERT_TRUE(runUntil([&] { return landedWhole() && pendingInStore() == 0; }, 60));
            } else {
                // The user leaves before the reply comes; it is stored all the same.
                reply.hold();
                open();
                leave();
                reply.release();
                ASSERT_TRUE(runUntil(landedWhole, 60));
                open();
            }
            ui.settle();

            // Stored once each, in order, after the three read before.
            const auto rows = storedRows(kChatKey);
            ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.count) + 3);
            const std::int64_t base = rows.front()->messageId();
            const std::int64_t newest = base + c.count + 2;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                ASSERT_EQ(rows[i]->messageId(), base + static_cast<std::int64_t>(i));
                if (i >= 3) {
                    ASSERT_EQ(rows[i]->content(), text(static_cast<int>(i) - 2, c.bytes));
                }
            }
            // The newest batch first: the bound this case is about.
            ASSERT_FALSE(landed.empty());
            const auto newestBatch = static_cast<std::size_t>(landed.front().last - landed.front().first + 1);
            EXPECT_EQ(landed.front().last, newest);
            EXPECT_EQ(landed.front().olderToCome, newestBatch < static_cast<std::size_t>(c.count));
            if (c.newestBatch) {
                EXPECT_EQ(newestBatch, c.newestBatch);
            } else {
                EXPECT_LT(newestBatch, CoreDataManager_Chat::kChatPageSize) << "a tail cut by bytes";
            }

            // A run of the newest rows, resting on the newest.
            const std::size_t shown = !openWhileLanding ? std::min<std::size_t>(25, rows.size())
                                      : c.shownOpen ? c.shownOpen
                                                    : newestBatch;
            EXPECT_EQ(chat->messages().size(), shown);
            expectOneRun(newest - static_cast<std::int64_t>(shown) + 1, newest);
            ASSERT_EQ(chat->messages().back()->content, text(c.count, c.bytes));
            expectRestingOnTheLastRow();
            // The older rows a pull away.
            pullAtTheTop();
            const std::size_t pulled = std::min(shown + 25, rows.size());
            EXPECT_EQ(chat->messages().size(), pulled);
            expectOneRun(newest - static_cast<std::int64_t>(pulled) + 1, newest);

            leaveAndForget();
        }
    }
    NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
}

// The chat opened again while a long backlog is landing, after its newest batch is stored and
// before the older ones: the rows that land later fall between the rows it read and must not
// leave a gap in the list (nor be lost to pulls, which go only before the first row).
TEST_F(ChatScreenTest, AChatOpenedWhileItsBacklogLandsShowsNoGap) {
    struct Case {
        int count;
        std::size_t bytes;  // of each text; 0: short texts
    };
    const Case cases[] = {{1001, 0}, {1024, 0}, {2001, 0}, {3001, 0}, {2000, 4000}};
    std::size_t notices = 0;
    std::size_t landedRows = 0;
    std::function<void()> atFirstLanding;
    auto observer = NSNotificationCenter::defaultCenter()->addObserverForName(
        kChatMessagesStoredNotification, nullptr, nullptr, [&](const std::shared_ptr<NSNotification>& n) {
            const auto& info = n->userInfo();
            landedRows += static_cast<std::size_t>(info[kChatStoredLastIdKey].integerValue() - info[kChatStoredFirstIdKey].integerValue() + 1);
            if (++notices == 1 && atFirstLanding) atFirstLanding();
        });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " texts of " + (c.bytes ? std::to_string(c.bytes) + " bytes" : "a few bytes"));
        notices = 0;
        landedRows = 0;
        storeReceived(3);
        nlohmann::json list = nlohmann::json::array();
        for (int i = 1; i <= c.count; ++i) {
            std::string text = "新" + std::to_string(i) + "：";
            text.resize(std::max(text.size(), c.bytes), '.');
            list.push_back({{"message", text}, {"msg_type", 1}, {"timestamp", "20160727103500"}});
        }
        auto& reply = answer("V3/Chat/receiveChatMsg", {{"msg_list", std::move(list)}}).times(1);
        // The chat asks, the user leaves before the reply comes, and comes back as its newest
        // batch is in: the new screen reads its first page before the older batches are stored.
        reply.hold();
        open();
        leave();
        atFirstLanding = [&] {
            chat = makeChat();
            chat->view();
            nav->pushViewController(chat, false);
        };
        reply.release();
        ASSERT_TRUE(runUntil([&] { return landedRows == static_cast<std::size_t>(c.count); }, 60));
        atFirstLanding = nullptr;
        ui.settle();
        ASSERT_TRUE(chat);

        const auto rows = storedRows(kChatKey);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.count) + 3);
        const std::int64_t newest = rows.back()->messageId();
        // A run of the newest rows resting on the newest; a pull brings the ones before them.
        const std::size_t shown = chat->messages().size();
        ASSERT_GT(shown, 0u);
        expectOneRun(newest - static_cast<std::int64_t>(shown) + 1, newest);
        expectRestingOnTheLastRow();
        pullAtTheTop();
        EXPECT_GT(chat->messages().size(), shown);
        expectOneRun(newest - static_cast<std::int64_t>(chat->messages().size()) + 1, newest);

        leaveAndForget();
    }
    NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
}

TEST_F(ChatScreenTest, ReturnKeySendsAndNeverBreaksALine) {
    open();
    focusInput();
    // Nothing typed: the keyboard goes.
    keyboard().pressReturn();
    ui.settle();
    EXPECT_FALSE(chat->inputToolBarView()->isInputFirstResponder());
    EXPECT_TRUE(chat->messages().empty());
    // Spaces only: refused, and the text view is emptied.
    focusInput();
    keyboard().typeText("   ");
    keyboard().pressReturn();
    ui.settle();
    EXPECT_EQ(toasts().back(), "不能发送空信息!");
    EXPECT_EQ(chat->inputToolBarView()->textInput(), "");
    EXPECT_TRUE(chat->messages().empty());
    // A text: queued, shown, sent by its cell once, stored as sent.
    keyboard().typeText("我在北门等你");
    EXPECT_TRUE(chat->inputToolBarView()->isInSendState());
    keyboard().pressReturn();
    ui.settle();
    EXPECT_EQ(chat->inputToolBarView()->textInput(), "");
    EXPECT_FALSE(chat->inputToolBarView()->isInSendState());
    ASSERT_EQ(contents(), std::vector<std::string>{"我在北门等你"});
    ASSERT_EQ(sent("V3/Chat/sendChatMsg").size(), 1u);
    EXPECT_EQ(sent("V3/Chat/sendChatMsg")[0].at("message"), "我在北门等你");
    const auto rows = storedRows(kChatKey);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->sendStatus(), KLChatSendStatusSent);
    EXPECT_EQ(rows[0]->content(), "我在北门等你");
    EXPECT_EQ(chat->messages()[0]->senderId, "me");
}

TEST_F(ChatScreenTest, InputLimitOfTwoThousandBytes) {
    open();
    focusInput();
    auto input = chat->inputToolBarView()->chatTextView();
    // 1000 Chinese characters are 2000 bytes: kept.
    std::string full;
    for (int i = 0; i < 1000; ++i) full += "好";
    keyboard().typeText(full);
    EXPECT_EQ(input->text(), full);
    // One more byte (2001): the last character goes.
    keyboard().typeText("a");
    EXPECT_EQ(input->text(), full);
    // A paste past the limit leaves the previous text.
    input->setText("ab");
    keyboard().paste(full);
    EXPECT_EQ(input->text(), "ab");
    // While composing nothing is cut.
    keyboard().setMarkedText("hao");
    EXPECT_TRUE(input->hasMarkedText());
}

TEST_F(ChatScreenTest, AChatOpenedAgainKeepsPolling) {
    open();
    advance(3);
    ui.settle();
    ASSERT_EQ(sent("V3/Chat/receiveChatMsg").size(), 2u) << "the opening's and the first poll's";
    nav->popViewControllerAnimated(false);
    ui.settle();
    chat.reset();
    ui.settle();
    open();
    const std::size_t before = sent("V3/Chat/receiveChatMsg").size();
    for (int i = 0; i < 4; ++i) {
        advance(3);
        ui.settle();
    }
    EXPECT_EQ(sent("V3/Chat/receiveChatMsg").size(), before + 4) << "every 3 s while the chat shows";
}

TEST_F(ChatScreenTest, APlaceIsSentWithItsBodyFromTheFirstSend) {
    open();
    auto place = KLLocation::initWithCoordinate(CLLocationCoordinate2DMake(39.9087, 116.4605));
    place->setShort_address("国贸大厦");
    place->setAddress("北京市朝阳区建国门外大街1号");
    chat->searchDidFinished(nullptr, place);
    ui.settle();
    ASSERT_EQ(chat->messages().size(), 1u);
    const auto& message = chat->messages()[0];
    EXPECT_EQ(message->content, "发送了一个位置");
    EXPECT_EQ(message->receiverName, "司机老张");
    auto body = chat->chatSession()->poiPointFromJson(message->mediaInfo);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->short_address(), "国贸大厦");
    const auto forms = sent("V3/Chat/sendChatMsg");
    ASSERT_EQ(forms.size(), 1u) << "one send, with the body";
    EXPECT_EQ(forms[0].at("msg_type"), "4");
    EXPECT_EQ(forms[0].at("message"), message->mediaInfo);
    EXPECT_EQ(message->sendStatus, KLChatSendStatusSent);
}

TEST_F(ChatScreenTest, NotFriendsAddsTheTipWhoseLinkAsksForThisPartner) {
    kelotest::LinkRecorder links;
    links.install();
    answer("V3/Chat/sendChatMsg", {{"code", 5042}, {"message", "对方不是你的好友"}});
    open();
    ASSERT_TRUE(chat->sendTextMsgMessageStyle("你好", KLChatMessageStyleText));
    ui.settle();
    ASSERT_EQ(chat->messages().size(), 2u);
    EXPECT_EQ(chat->messages()[0]->sendStatus, KLChatSendStatusFailed);
    const auto& tip = chat->messages()[1];
    EXPECT_EQ(tip->messageStyle, KLChatMessageStyleLink);
    EXPECT_EQ(tip->senderId, "C900");
    auto body = chat->chatSession()->linkMsgFromJson(tip->content);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["url"], "kelorusomi://requestFriend");
    EXPECT_EQ((*body)["content"], "对方不是你的好友");
    // No toast for 5042.
    for (const auto& text : toasts()) EXPECT_NE(text, "对方不是你的好友");
    // The link asks for this chat's partner.
    chat->messageCellResponse(tip);
    ui.settle();
    auto presented = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    ASSERT_TRUE(presented) << screenTexts();
    EXPECT_EQ(presented->topViewController(), links.last());
    ASSERT_EQ(links.friendRequests.size(), 1u);
    ASSERT_TRUE(links.friendRequests.back().user);
    EXPECT_EQ(links.friendRequests.back().user->cid, "C900");
}

TEST_F(ChatScreenTest, ResendAsksThenSendsOnce) {
    answer("V3/Chat/sendChatMsg", {{"code", 215}, {"message", "发送失败"}}).times(1);
    open();
    chat->sendTextMsgMessageStyle("再试一次", KLChatMessageStyleText);
    ui.settle();
    ASSERT_EQ(chat->messages().size(), 1u);
    auto message = chat->messages()[0];
    EXPECT_EQ(message->sendStatus, KLChatSendStatusFailed);
    ASSERT_EQ(storedRows(kChatKey).size(), 1u);
    // The server's text shows as a toast, which goes after its time.
    EXPECT_EQ(toasts().back(), "发送失败");
    advance(3.0);
    ui.settle();
    // Cancel does nothing.
    chat->messageCellTouchFaileResponseIndex(message, 0);
    ui.settle();
    EXPECT_TRUE(shows("消息发送失败，是否重发？"));
    tap("取消");
    ui.settle();
    EXPECT_FALSE(shows("消息发送失败，是否重发？"));
    EXPECT_EQ(sent("V3/Chat/sendChatMsg").size(), 1u);
    // "重发": the stored copy goes, the message is sent again once and stored as sent.
    chat->messageCellTouchFaileResponseIndex(message, 0);
    ui.settle();
    ASSERT_TRUE(shows("消息发送失败，是否重发？"));
    tap("重发");
    ui.settle();
    EXPECT_EQ(sent("V3/Chat/sendChatMsg").size(), 2u);
    ASSERT_EQ(chat->messages().size(), 1u);
    EXPECT_EQ(chat->messages()[0]->sendStatus, KLChatSendStatusSent);
    const auto rows = storedRows(kChatKey);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->sendStatus(), KLChatSendStatusSent);
}

TEST_F(ChatScreenTest, BlacklistedRemovesTheRowAndStoresNothing) {
    answer("V3/Chat/sendChatMsg", {{"code", 1726}, {"message", "对方已拒收"}});
    storeReceived(2);
    open();
    chat->sendTextMsgMessageStyle("在吗", KLChatMessageStyleText);
    ui.settle();
    EXPECT_EQ(contents(), numbered("消息", 1, 2));
    EXPECT_EQ(storedRows(kChatKey).size(), 2u);
}

TEST_F(ChatScreenTest, DraftIsKeptTrimmedAndComesBack) {
    open();
    chat->inputToolBarView()->setTextInput("  明天见  ");
    nav->popViewControllerAnimated(false);
    ui.settle();
    auto row = KLRecentChatManager::recentChatWithFriend("C900");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->draft(), "明天见");
    EXPECT_EQ(row->keyPath(), kChatKey);
    EXPECT_EQ(row->friendNickName(), "司机老张");
    EXPECT_EQ(row->unreadMsgsCount(), 0);
    open();
    EXPECT_EQ(chat->inputToolBarView()->textInput(), "明天见");
    EXPECT_TRUE(chat->inputToolBarView()->isInSendState());
    // Leaving with an empty bar stores the empty draft; the last message is the newest stored.
    chat->inputToolBarView()->clearText();
    storeReceived(1);
    nav->popViewControllerAnimated(false);
    ui.settle();
    row = KLRecentChatManager::recentChatWithFriend("C900");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->draft(), "");
    EXPECT_EQ(row->lastReadMsg(), "消息1");
}

// A text is in the store, sending, before its request leaves: a process ended while it is on
// its way keeps it. Its reply then finishes that row, with the server's time.
TEST_F(ChatScreenTest, ASentTextIsStoredBeforeItLeavesAndItsReplyFinishesTheRow) {
    auto& held = answer("V3/Chat/sendChatMsg", {{"timestamp", "20160727103630"}}).hold();
    open();
    chat->sendTextMsgMessageStyle("我在北门等你", KLChatMessageStyleText);
    ui.settle();
    ASSERT_EQ(sent("V3/Chat/sendChatMsg").size(), 1u) << "on its way, its reply held";
    auto rows = storedRows(kChatKey);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->content(), "我在北门等你");
    EXPECT_EQ(rows[0]->sendStatus(), KLChatSendStatusSending);
    EXPECT_EQ(rows[0]->messageId(), chat->messages()[0]->messageId);

    held.release();
    ui.settle();
    rows = storedRows(kChatKey);
    ASSERT_EQ(rows.size(), 1u) << "the reply finishes the row stored before, it adds none";
    EXPECT_EQ(rows[0]->sendStatus(), KLChatSendStatusSent);
    EXPECT_EQ(rows[0]->createTime(), *CoreDataManager_Chat::millisecondsFromServerTime("20160727103630"));
    EXPECT_EQ(chat->messages()[0]->sendStatus, KLChatSendStatusSent);
}

// The last run ended while a text was on its way: the chat shows it failed, with its resend,
// which sends it once (the request has no id the server could tell a repeat by, so nothing is
// sent again by itself).
TEST_F(ChatScreenTest, ATextTheLastRunLeftOnItsWayShowsFailedWithItsResend) {
    leftByLastRun(kChatKey, {{"我在北门等你", KLChatSendStatusSending}});
    open();
    ASSERT_EQ(contents(), std::vector<std::string>{"我在北门等你"});
    auto message = chat->messages()[0];
    EXPECT_EQ(message->sendStatus, KLChatSendStatusFailed);
    EXPECT_TRUE(sent("V3/Chat/sendChatMsg").empty());
    EXPECT_TRUE(ui.find(platform::ViewQuery::any("发送失败"))) << "the failure mark";

    chat->messageCellTouchFaileResponseIndex(message, 0);
    ui.settle();
    ASSERT_TRUE(shows("消息发送失败，是否重发？"));
    tap("重发");
    ui.settle();
    ASSERT_EQ(sent("V3/Chat/sendChatMsg").size(), 1u);
    EXPECT_EQ(sent("V3/Chat/sendChatMsg")[0].at("message"), "我在北门等你");
    const auto rows = storedRows(kChatKey);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->sendStatus(), KLChatSendStatusSent);
}

// The system may end the app in the background without the chat screen ever going away: the
// typed text is the chat's draft as soon as the app resigns active or enters the background.
TEST_F(ChatScreenTest, TheDraftIsKeptWhenTheAppLeavesTheForeground) {
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"resigns active",
         [] {
             UIApplication::sharedApplication()->becomeActive();
             UIApplication::sharedApplication()->resignActive();
         }},
        {"enters the background", [this] { ui.background(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        chat->inputToolBarView()->setTextInput(std::string("  明天见 ") + c.name);
        c.leave();
        ui.settle();
        auto row = KLRecentChatManager::recentChatWithFriend("C900");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->draft(), std::string("明天见 ") + c.name);
        EXPECT_EQ(row->keyPath(), kChatKey);
        ui.foreground();
        UIApplication::sharedApplication()->becomeActive();
        EXPECT_EQ(chat->inputToolBarView()->textInput(), std::string("  明天见 ") + c.name) << "the screen keeps its text";
        nav->popViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(ChatScreenTest, EmojiPanelMovesTheBarAndTypes) {
    open();
    auto bar = chat->inputToolBarView();
    const CGFloat height = chat->contentView()->bounds().size.height;
    EXPECT_EQ(bar->frame().origin.y, height - bar->frame().size.height);
    bar->emojiBtnPressed(bar->emojiBtn());
    ui.settle();
    ASSERT_TRUE(chat->emojiView());
    EXPECT_EQ(bar->frame().origin.y, height - (bar->frame().size.height + 180));
    EXPECT_EQ(chat->emojiView()->frame().origin.y, height - 180);
    chat->emojiViewDidSelectedEmoji(chat->emojiView(), "😄");
    EXPECT_EQ(bar->textInput(), "😄");
    EXPECT_TRUE(bar->isInSendState());
    chat->deleteEmojiInEmojiView(chat->emojiView());
    EXPECT_EQ(bar->textInput(), "");
    EXPECT_FALSE(bar->isInSendState());
    // A tap on the list puts the panel away.
    chat->tapOnTable();
    ui.settle();
    EXPECT_FALSE(chat->emojiView());
    EXPECT_EQ(bar->frame().origin.y, height - bar->frame().size.height);
}

TEST_F(ChatScreenTest, BackGoesToTheMessagesTabWithoutRideElsePopsOne) {
    open();
    chat->goBack();
    ui.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(tabs->selectedIndex(), 3);

    tabs->setSelectedIndex(0);
    auto first = alloc<KLBaseController>();
    first->init();
    nav->pushViewController(first, false);
    auto ride = std::make_shared<RideEntity>();
    ride->_id = 8812;
    ride->plan_start_time = "20160727120000";
    open("139", ride);
    EXPECT_FALSE(chat->tripSendView()->isHidden());
    chat->goBack();
    ui.settle();
    EXPECT_EQ(nav->topViewController(), first);
    EXPECT_EQ(tabs->selectedIndex(), 0);
}

// The one-time guides float over the window, not the chat: whatever road leaves the chat takes
// them along at once, and the screen that comes gets the next tap, and a chat left before the
// location tip is due never shows it.
TEST_F(ChatScreenTest, TheOneTimeGuidesGoWithTheChatByEveryRoad) {
    const std::string tip = "点击可以发送位置哦";
    auto tipShown = [&] {
        const auto texts = ui.visibleTexts();
        return std::find(texts.begin(), texts.end(), tip) != texts.end();
    };
    struct Guide {
        const char* name;
        const char* key;  // remembers that it was shown
        bool withRide;    // the order guide points at the bar that sends the ride
        std::function<bool()> shown;
    };
    const std::vector<Guide> guides = {
        {"the location tip", kChatAppVersionKey, false, tipShown},
        {"the order guide", "com.kelorusomi.holeguide2", true, [] {
             auto guide = KLHoleGuideManager::defaultManager()->guideView();
             return guide && guide->window() && platform::UIDriver::isVisible(*guide);
         }},
    };
    const auto roads = kelotest::leavingRoads([&] { chat->goBack(); }, ui, [&](const UIViewControllerRef& next) { nav->pushViewController(next, false); });
    auto ride = std::make_shared<RideEntity>();
    ride->_id = 8812;
    ride->plan_start_time = "20160727120000";
    for (const auto& guide : guides) {
        for (const auto& road : roads) {
            SCOPED_TRACE(std::string(guide.name) + ", " + road.name);
            NSUserDefaults::standardUserDefaults()->setObject(Value(SystemUtil::getCurrentVersion()), kChatAppVersionKey);
            NSUserDefaults::standardUserDefaults()->setBool(true, "com.kelorusomi.holeguide2");
            NSUserDefaults::standardUserDefaults()->removeObjectForKey(guide.key);
            nav->popToRootViewControllerAnimated(false);
            ui.settle();
            // An order page under the chat, as when the chat is opened from one.
            auto page = alloc<KLBaseController>();
            page->init();
            nav->pushViewController(page, false);
            open("13800000900", guide.withRide ? ride : nullptr);
            ui.advance(1);
            ASSERT_TRUE(guide.shown());
            road.leave();
            ui.settle();
            auto top = nav->topViewController();
            ASSERT_NE(top, chat);
            const CGRect screen = window->bounds();
            auto hit = window->hitTest(CGPointMake(CGRectGetMidX(screen), CGRectGetMidY(screen)), nullptr);
            EXPECT_TRUE(hit && hit->isDescendantOfView(top->view()))
                << "the next tap is the next screen's, not " << (hit ? hit->className() : "nothing's");
            EXPECT_FALSE(guide.shown());
        }
    }

    // Left within the tip's half second: it never comes.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(kChatAppVersionKey);
    nav->popToRootViewControllerAnimated(false);
    ui.settle();
    chat = std::dynamic_pointer_cast<SPrivateChatViewController>(
        UIStoryboard::storyboardWithName("CoreBusiness", nullptr)->instantiateViewControllerWithIdentifier("SPrivateChatViewController"));
    chat->setOtherCid("C900");
    chat->setOtherName("司机老张");
    chat->setOtherPhone("13800000900");
    nav->pushViewController(chat, false);
    ui.advance(0.1);
    EXPECT_TRUE(ui.back());
    ui.advance(1);
    EXPECT_FALSE(tipShown());
}

TEST_F(ChatScreenTest, AvatarTapsOpenTheProfileButNeverOnesOwn) {
    kelotest::LinkRecorder links;
    links.install();
    open();
    chat->messageCellDidTapAvatar("me");
    ui.settle();
    EXPECT_EQ(nav->topViewController(), chat);
    chat->messageCellDidTapAvatar("C900");
    ui.settle();
    ASSERT_EQ(links.profiles.size(), 1u);
    EXPECT_EQ(nav->topViewController(), links.last());
    EXPECT_EQ(links.profiles.back().cid, "C900");
    EXPECT_TRUE(links.profiles.back().ignoreRole);
    EXPECT_TRUE(links.profiles.back().fromChat);
}

// A damaged message store is set aside before the chat reads it: the messages the server hands
// out (once only) are shown and kept in a fresh store, not lost.
TEST_F(ChatScreenTest, ADamagedStoreIsSetAsideAndFetchedMessagesAreShownAndKept) {
    const std::string file = NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName);
    const std::string garbage(6000, '\x11');
    ASSERT_TRUE(NSData::fromString(garbage).writeToFile(file, true));
    answer("V3/Chat/receiveChatMsg", fetched(2)).times(1);
    open();
    advance(3.0);
    ui.settle();
    EXPECT_EQ(contents(), numbered("新", 1, 2));
    EXPECT_EQ(storedRows(kChatKey).size(), 2u);
    EXPECT_EQ(NSData::dataWithContentsOfFile(file + ".corrupt")->string(), garbage);
}

TEST_F(ChatScreenTest, ARefusedBatchIsKeptAndWrittenAtTheNextTick) {
    open();
    auto item = std::make_shared<ChatMessageEntity>();
    item->message = "丢不了";
    item->msg_type = 1;
    item->timestamp = "20160727103500";
    auto reply = std::make_shared<ChatMessageEntityInfo>();
    reply->msg_list.push_back(item);
    // The store refuses the row while a trigger of another connection stops it.
    auto db = platform::SQLiteDatabase::open(
        NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), "ZizIzuzudeMessages.sqlite"));
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TRIGGER refuse BEFORE INSERT ON MessageInfo WHEN NEW.content = '丢不了' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    {
        kelotest::ExpectProblem refused("访问数据库错误");
        kelotest::ExpectProblem saving("saving failed");
        chat->updateTableViewLastMsgIdIsHistory(reply, std::nullopt, false);
        ui.settle();
        EXPECT_EQ(pendingInStore(), 1u);
        EXPECT_TRUE(chat->messages().empty());
        // Still refused at the next tick: kept again, in order, with a newer one behind it.
        answer("V3/Chat/receiveChatMsg", fetched(1)).times(1);
        advance(3.0);
        ui.settle();
        EXPECT_EQ(pendingInStore(), 2u);
    }
    ASSERT_TRUE(db->exec("DROP TRIGGER refuse"));
    db.reset();
    advance(3.0);
    ui.settle();
    EXPECT_EQ(pendingInStore(), 0u);
    EXPECT_EQ(contents(), (std::vector<std::string>{"丢不了", "新1"}));
}

// A fetched message takes its id as it arrives; when the store takes it only after the user
// sent one of her own (which took the next id), it still comes into the open chat.
TEST_F(ChatScreenTest, AFetchedMessageStoredAfterTheUsersOwnStillShows) {
    open();
    auto db = platform::SQLiteDatabase::open(
        NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), "ZizIzuzudeMessages.sqlite"));
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TRIGGER refuse BEFORE INSERT ON MessageInfo WHEN NEW.content = '新1' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    {
        kelotest::ExpectProblem refused("访问数据库错误");
        kelotest::ExpectProblem saving("saving failed");
        answer("V3/Chat/receiveChatMsg", fetched(1)).times(1);
        advance(3.0);
        ui.settle();
        ASSERT_EQ(pendingInStore(), 1u);
    }
    ASSERT_TRUE(chat->sendTextMsgMessageStyle("我到了", 1));
    ui.settle();
    ASSERT_EQ(contents(), std::vector<std::string>{"我到了"});
    ASSERT_TRUE(db->exec("DROP TRIGGER refuse"));
    db.reset();
    advance(3.0);
    ui.settle();
    EXPECT_EQ(pendingInStore(), 0u);
    EXPECT_EQ(contents(), (std::vector<std::string>{"我到了", "新1"}));
    const auto rows = storedRows(kChatKey);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->content(), "新1") << "it came first";
    EXPECT_EQ(rows[1]->content(), "我到了");
}

TEST(ChatInputToolbarTest, DeleteKeyRemovesTheLastComposedCharacter) {
    struct Row {
        std::string before;
        std::string after;
    };
    const std::vector<Row> rows = {
        {"好😄", "好"},          // a two-unit emoji of the list
        {"好👍🏽", "好"},          // an emoji with a modifier
        {"ab", "a"},            // a plain character
        {"", ""},               // nothing
        {"\xF0\x9F\x98\x84", ""},  // only the emoji
    };
    for (const auto& row : rows) EXPECT_EQ(KLChatInputToolbar::withoutLastCharacter(row.before), row.after) << row.before;
}

// Rows of the styles the chat does not show (video, image, an unknown type, none) hold
// nothing: no text, bubble or time of theirs is on the screen, over the rows below, and no
// touch lands in them. A message that came without a time shows under the moment it was
// stored, and keeps it when the chat is opened again later.
TEST_F(ChatScreenTest, WhatTheChatDoesNotShowIsNotDrawnAndAMessageWithoutATimeKeepsItsArrival) {
    struct Row {
        const char* text;
        std::optional<std::int64_t> style;  // none: the reply names no type
        const char* timestamp;              // "": the reply names no time
        bool shown;
    };
    const std::vector<Row> rows = {
        {"昨晚的消息", 1, "20160726212800", true},  {"视频内容", 6, "20160726212900", false},
        {"第二条", 1, "20160727103000", true},      {"图片内容", 7, "20160727103100", false},
        {"无类型内容", std::nullopt, "20160727103200", false}, {"未知内容", 42, "20160727103300", false},
        {"第三条", 1, "20160727103400", true},      {"没有时间", 1, "", true},
    };
    nlohmann::json list = nlohmann::json::array();
    for (const auto& row : rows) {
        nlohmann::json item = {{"message", row.text}};
        if (row.style) item["msg_type"] = *row.style;
        if (*row.timestamp) item["timestamp"] = row.timestamp;
        list.push_back(item);
    }
    answer("V3/Chat/receiveChatMsg", {{"msg_list", list}}).times(1);
    open();
    ASSERT_TRUE(runUntil([this] { return chat->messages().size() == 8 && pendingInStore() == 0; }));
    ui.settle();

    auto expectShown = [&](const std::vector<std::string>& tags) {
        const auto texts = ui.visibleTexts();
        auto count = [&](const std::string& text) { return std::count(texts.begin(), texts.end(), text); };
        for (const auto& row : rows) EXPECT_EQ(count(row.text), row.shown ? 1 : 0) << row.text;
        for (const auto& tag : tags) EXPECT_EQ(count(tag), 1) << tag;
        for (const auto& text : texts) EXPECT_EQ(text.find("1970"), std::string::npos) << text;

        auto table = chat->chatContentTableView();
        std::vector<UITableViewCellRef> hidden;
        for (std::size_t i = 0; i < chat->messages().size(); ++i) {
            const auto style = chat->messages()[i]->messageStyle;
            if (style == KLChatMessageStyleText) continue;
            auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(i), 0));
            if (!cell) continue;
            EXPECT_FALSE(platform::UIDriver::isVisible(*cell)) << chat->messages()[i]->content;
            for (const auto& sub : cell->contentView()->subviews())
                EXPECT_FALSE(platform::UIDriver::isVisible(*sub)) << chat->messages()[i]->content;
            hidden.push_back(cell);
        }
        // Touches over the whole list, every 7 points: none reaches a hidden row.
        const CGRect area = platform::UIDriver::visibleScreenRect(*table);
        for (CGFloat y = area.origin.y + 1; y < CGRectGetMaxY(area); y += 7) {
            for (CGFloat x = area.origin.x + 1; x < CGRectGetMaxX(area); x += 7) {
                auto hit = window->hitTest(CGPointMake(x, y), nullptr);
                for (const auto& cell : hidden) ASSERT_FALSE(hit && hit->isDescendantOfView(cell)) << x << ", " << y;
            }
        }
    };
    expectShown({"昨天 21:28", "10:30", "10:34", "10:36"});
    ASSERT_EQ(contents().back(), "没有时间");
    const std::string arrived = chat->messages().back()->createTime;
    EXPECT_EQ(arrived, CoreDataManager_Chat::millisecondsText(kelotest::wallClock(2016, 7, 27, 10, 36).timeIntervalSince1970()));

    // Two hours and seven minutes on, the chat opened again: the same time, read from the store.
    nav->popViewControllerAnimated(false);
    ui.settle();
    advance(2 * 3600 + 7 * 60);
    open();
    ASSERT_EQ(chat->messages().size(), 8u);
    EXPECT_EQ(chat->messages().back()->createTime, arrived);
    expectShown({"昨天 21:28", "10:30", "10:34", "10:36"});
}

// A text up to the reader's cut of 4,000 bytes is drawn whole: its bubble and label grow with
// it, however many lines it takes. 1,333 Chinese characters are 3,999 bytes.
TEST_F(ChatScreenTest, ATextUpToTheReadersCutIsDrawnWhole) {
    const std::vector<int> lengths = {999, 1000, 1001, 1279, 1333};
    auto textOf = [](int characters) {
        std::string text;
        for (int i = 0; i < characters; ++i) text += (i % 10 == 9) ? "。" : "好";
        return text;
    };
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < lengths.size(); ++i)
        list.push_back({{"message", textOf(lengths[i])}, {"msg_type", 1}, {"timestamp", "2016072710300" + std::to_string(i)}});
    answer("V3/Chat/receiveChatMsg", {{"msg_list", list}}).times(1);
    open();
    ASSERT_TRUE(runUntil([this] { return chat->messages().size() == 5 && pendingInStore() == 0; }));
    ui.settle();
    auto table = chat->chatContentTableView();
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        SCOPED_TRACE(std::to_string(lengths[i]) + " characters");
        ASSERT_EQ(chat->messages()[i]->content, textOf(lengths[i]));
        const auto path = NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(i), 0);
        // Rows taller than the screen: their top brought to the list's top.
        table->scrollToRowAtIndexPath(path, UITableViewScrollPositionTop, false);
        ui.settle();
        auto cell = std::dynamic_pointer_cast<ChatMessageTextCell>(table->cellForRowAtIndexPath(path));
        ASSERT_TRUE(cell);
        const auto label = cell->chatContentLabel();
        const CGSize whole = label->sizeThatFits(CGSizeMake(label->bounds().size.width, 1e6));
        EXPECT_GE(label->bounds().size.height, whole.height);
        EXPECT_GE(table->rectForRowAtIndexPath(path).size.height, whole.height);
        for (const auto& finding : platform::checkLayout())
            EXPECT_NE(finding.kind, platform::LayoutFinding::Kind::TextCut) << finding.path << ": " << finding.detail;
    }
}

}  // namespace

namespace {

class EmojiRecorder : public NSObject, public ZBEmojiViewDelegate {
public:
    void emojiViewDidSelectedEmoji(const std::shared_ptr<ZBEmojiView>&, const std::string& emoji) override {
        heard.push_back(emoji);
    }
    void deleteEmojiInEmojiView(const std::shared_ptr<ZBEmojiView>&) override { heard.push_back("delete"); }
    std::vector<std::string> heard;
};

TEST_F(ChatScreenTest, EmojiKeyboardPagesOfTwentyWithTheDeleteKeyLast) {
    auto emoji = alloc<ZBEmojiView>();
    emoji->initWithFrame(CGRectMake(0, 400, 375, 180));
    std::vector<std::string> list;
    for (int i = 0; i < 41; ++i) list.push_back("e" + std::to_string(i));
    emoji->setEmojiList(list);
    auto recorder = alloc<EmojiRecorder>();
    emoji->setDelegate(recorder);
    window->addSubview(emoji);
    ui.settle();
    EXPECT_EQ(emoji->pages(), 3);
    EXPECT_EQ(emoji->pageControl()->numberOfPages(), 3);
    ASSERT_EQ(emoji->buttonsOfPage(0).size(), 21u);
    // The other pages come 0.5 s later.
    EXPECT_TRUE(emoji->buttonsOfPage(1).empty());
    advance(0.5);
    ui.settle();
    ASSERT_EQ(emoji->buttonsOfPage(1).size(), 21u);
    const auto last = emoji->buttonsOfPage(2);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0]->tag(), 40);
    EXPECT_EQ(last[1]->tag(), ZBEmojiView::kDeleteTag);
    // The delete key sits in the last cell of the grid (row 2, column 6).
    const CGFloat cellWidth = 375.0 / 7;
    EXPECT_NEAR(last[1]->frame().origin.x, 2 * 375 + 6 * cellWidth, 0.01);
    EXPECT_NEAR(last[1]->frame().origin.y, 2 * (180 - 37) / 3.0, 0.01);
    emoji->selectedAction(last[0]);
    emoji->selectedAction(last[1]);
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"e40", "delete"}));
    EXPECT_TRUE(emoji->stringIsEmoji("e7"));
    EXPECT_FALSE(emoji->stringIsEmoji("x"));
    // A new list once the pages are built starts again from the first page.
    emoji->setEmojiList({"a", "b"});
    ui.settle();
    EXPECT_EQ(emoji->pages(), 1);
    EXPECT_EQ(emoji->buttonsOfPage(0).size(), 3u);
}

class MoreOperationRecorder : public NSObject, public ZBMoreOperationViewDelegate {
public:
    void moreOperationSelected(bool shareLocation) override { heard.push_back(shareLocation); }
    std::vector<bool> heard;
};

TEST_F(ChatScreenTest, MorePanelLaysOutTwoButtonsAndTellsWhichWasTapped) {
    auto more = alloc<ZBMoreOperationView>();
    more->initWithFrame(CGRectMake(0, 400, 375, 180));
    window->addSubview(more);
    ui.settle();
    EXPECT_TRUE(more->backgroundColor()->isEqual(UIColor::colorWithRed(253 / 255.0, 253 / 255.0, 253 / 255.0, 1).get()));
    EXPECT_EQ(more->pages(), 1);
    auto scroll = more->operationScrollView();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->frame(), CGRectMake(0, 0, 375, 180));
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(375, 180 - 37));
    EXPECT_TRUE(scroll->isPagingEnabled());
    struct Row {
        CGRect frame;
        const char* title;
        const char* image;
        const char* pressed;
    } rows[] = {{CGRectMake(20, 20, 55, 75), "分享位置", "icon_plus_position", "icon_plus_position_press"},
                {CGRectMake(95, 20, 55, 75), "常用语", "icon_plus_language", "icon_plus_language_press"}};
    ASSERT_EQ(scroll->subviews().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(rows[i].title);
        auto button = std::dynamic_pointer_cast<UIButton>(scroll->subviews()[i]);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->frame(), rows[i].frame);
        EXPECT_EQ(button->tag(), static_cast<long>(i));
        EXPECT_EQ(button->titleForState(UIControlStateNormal), rows[i].title);
        EXPECT_EQ(button->titleLabel()->font()->pointSize(), 12);
        EXPECT_TRUE(button->titleColorForState(UIControlStateNormal)->isEqual(UIColor::colorWithWhite(0.4, 1).get()));
        EXPECT_EQ(button->imageForState(UIControlStateNormal), UIImage::imageNamed(rows[i].image));
        EXPECT_EQ(button->imageForState(UIControlStateHighlighted), UIImage::imageNamed(rows[i].pressed));
        EXPECT_EQ(button->imageEdgeInsets(), UIEdgeInsetsMake(0, 0, 20, 0));
        EXPECT_EQ(button->titleEdgeInsets(), UIEdgeInsetsMake(60, -55, 0, 0));
    }
    // Another pass rebuilds the line and keeps the one scroll view.
    more->setNeedsLayout();
    more->layoutIfNeeded();
    ASSERT_EQ(more->subviews().size(), 2u);
    EXPECT_EQ(more->subviews()[1], scroll);
    // Without a delegate a tap goes nowhere; with one it says which button.
    auto first = std::dynamic_pointer_cast<UIButton>(scroll->subviews()[0]);
    auto second = std::dynamic_pointer_cast<UIButton>(scroll->subviews()[1]);
    first->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto recorder = alloc<MoreOperationRecorder>();
    more->setDelegate(recorder);
    second->sendActionsForControlEvents(UIControlEventTouchUpInside);
    first->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(recorder->heard, (std::vector<bool>{false, true}));
}

TEST_F(ChatScreenTest, TheInputBarShowsWhatIsWarmedAhead) {
    for (const char* name : KLChatInputToolbar::kImages) {
        const UIImageRef image = UIImage::imageNamed(name);
        ASSERT_TRUE(image) << name;
        EXPECT_GT(image->size().width, 0) << name;
    }
    auto bar = KLChatInputToolbar::loadFromNib();
    ASSERT_TRUE(bar);
    const auto warmed = [](const UIImageRef& shown) {
        for (const char* name : KLChatInputToolbar::kImages)
            if (shown && shown == UIImage::imageNamed(name)) return true;
        return false;
    };
    EXPECT_TRUE(warmed(bar->emojiBtn()->imageForState(UIControlStateNormal)));
    EXPECT_TRUE(warmed(bar->locationBtn()->imageForState(UIControlStateNormal)));
}

// The screen's bar shows pictures decoded ahead, and the input bar draws in faces loaded ahead:
// its text view's, the ones it is made and grown in before, and its send button's.
TEST_F(ChatScreenTest, TheBarsShowWhatIsWarmedAhead) {
    open();
    const auto names = SPrivateChatViewController::barImages();
    const auto warmed = [&names](const UIImageRef& shown) {
        for (const char* name : names)
            if (shown && shown == UIImage::imageNamed(name)) return true;
        return false;
    };
    const auto button = [](const std::vector<std::shared_ptr<UIBarButtonItem>>& items) -> std::shared_ptr<UIButton> {
        for (const auto& item : items) {
            const auto& view = item->customView();
            if (!view) continue;
            if (auto found = std::dynamic_pointer_cast<UIButton>(view)) return found;
            for (const auto& inside : view->subviews())
                if (auto found = std::dynamic_pointer_cast<UIButton>(inside)) return found;
        }
        return nullptr;
    };
    auto back = button(chat->navigationItem()->leftBarButtonItems());
    auto profile = button(chat->navigationItem()->rightBarButtonItems());
    ASSERT_TRUE(back && profile);
    for (const auto& shown : {back->imageForState(UIControlStateNormal), back->imageForState(UIControlStateHighlighted),
                              profile->backgroundImageForState(UIControlStateNormal),
                              profile->backgroundImageForState(UIControlStateHighlighted)})
        EXPECT_TRUE(warmed(shown));

    const auto common = [](const UIFontRef& font) {
        for (const platform::CommonFace& face : platform::commonFaces())
            if (font && face.face == font->face() && face.pointSize == font->pointSize()) return true;
        return false;
    };
    const auto& bar = chat->inputToolBarView();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(common(bar->chatTextView()->font()));
    EXPECT_TRUE(common(bar->sendBtn()->titleLabel()->font()));
    auto fresh = alloc<UITextView>();
    fresh->initWithFrame(CGRectMake(0, 0, 100, 30));
    EXPECT_TRUE(common(fresh->font())) << "a text view as it is made";
    auto growing = alloc<GrowingTextView>();
    growing->initWithFrame(CGRectMake(0, 0, 100, 30));
    EXPECT_TRUE(common(growing->font())) << "a growing text view as it is made";
}

TEST_F(ChatScreenTest, InputBarStatesFollowTheText) {
    auto bar = KLChatInputToolbar::loadFromNib();
    ASSERT_TRUE(bar);
    window->addSubview(bar);
    EXPECT_FALSE(bar->isInSendState());
    EXPECT_FALSE(bar->locationBtn()->isHidden());
    EXPECT_EQ(bar->chatTextView()->placeholder(), "说点什么呢");
    EXPECT_EQ(bar->chatTextView()->returnKeyType(), UIReturnKeySend);
    EXPECT_EQ(bar->chatTextView()->maxNumberOfLines(), 3);
    EXPECT_EQ(bar->sendBtn()->titleForState(UIControlStateNormal), "发送");
    bar->triggerEmojiSelected("😄");
    EXPECT_TRUE(bar->isInSendState());
    EXPECT_TRUE(bar->locationBtn()->isHidden());
    bar->triggerEmojiDeletedByEmojiView(nullptr);
    EXPECT_FALSE(bar->isInSendState());
    // Delete on an empty text leaves the location state.
    bar->triggerEmojiDeletedByEmojiView(nullptr);
    EXPECT_EQ(bar->textInput(), "");
    EXPECT_FALSE(bar->isInSendState());
    bar->setTextInput("好");
    bar->clearText();
    EXPECT_EQ(bar->textInput(), "");
    EXPECT_FALSE(bar->isInSendState());
}


TEST_F(ChatScreenTest, ASendInsertsItsRowAndMeasuresOnlyIt) {
    storeLongChat(60);
    open();
    ASSERT_EQ(chat->messages().size(), 25u);
    auto table = chat->chatContentTableView();
    auto changes = watchTable();
    const std::size_t measured = chat->rowHeights().measurements();
    const auto lastRow = NSIndexPath::indexPathForRowInSection(24, 0);
    auto lastCell = table->cellForRowAtIndexPath(lastRow);
    ASSERT_TRUE(lastCell);
    ASSERT_TRUE(chat->sendTextMsgMessageStyle("我到北门了", KLChatMessageStyleText));
    // In the same turn, before the run loop: its row is in, the others untouched.
    platform::commitViewTree();
    EXPECT_EQ(changes->reloads, 0);
    EXPECT_EQ(changes->updates, 1);
    EXPECT_EQ(chat->rowHeights().measurements(), measured + 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 26);
    EXPECT_EQ(chat->messages().back()->content, "我到北门了");
    // The row that was last keeps its cell.
    EXPECT_EQ(table->cellForRowAtIndexPath(lastRow), lastCell);
    // The list scrolls to it; its cell sends it.
    ui.settle();
    const auto rows = table->indexPathsForVisibleRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().row(), 25);
    EXPECT_EQ(sent("V3/Chat/sendChatMsg").size(), 1u);
}

// Rows are measured as they come into view, each once; a row never shown is never measured.
TEST_F(ChatScreenTest, EachMessageIsMeasuredOnceThoughTheTableAsksAgain) {
    storeLongChat(60);
    open();
    auto table = chat->chatContentTableView();
    // The rows that have been on screen so far, by message.
    std::set<const MessageInfoEntity*> shown;
    auto look = [&] {
        for (const auto& ip : table->indexPathsForVisibleRows()) shown.insert(chat->messages()[std::size_t(ip.row())].get());
    };
    look();
    EXPECT_EQ(chat->rowHeights().measurements(), shown.size()) << shown.size();
    EXPECT_LT(shown.size(), 25u);
    // A page above, scrolled to at its newest row: only the rows shown on the way are measured.
    auto formerFirst = chat->messages().front();
    pullAtTheTop();
    look();
    ASSERT_EQ(chat->messages().size(), 50u);
    EXPECT_EQ(chat->messages()[25], formerFirst);
    const bool tagWent = !chat->timestampAtRow(25).has_value();
    EXPECT_LE(chat->rowHeights().measurements(), shown.size() + (tagWent ? 1 : 0));
    // Down the whole list from the top: every row shown, each measured once in all.
    for (CGFloat y = 0; y < table->maximumContentOffset().y + 100; y += 100) {
        table->setContentOffset(CGPointMake(0, std::min(y, table->maximumContentOffset().y)));
        ui.settle();
        look();
    }
    EXPECT_EQ(shown.size(), 50u);
    const std::size_t measured = chat->rowHeights().measurements();
    EXPECT_LE(measured, 50u + (tagWent ? 1 : 0));
    // A reload asks every height again; none is measured again.
    table->reloadData();
    ui.settle();
    table->setContentOffset(CGPointMake(0, 0));
    ui.settle();
    EXPECT_EQ(chat->rowHeights().measurements(), measured);
    // The heights the table holds are the ones the cells need with their tags.
    for (std::size_t row : {std::size_t(0), std::size_t(1), std::size_t(24), std::size_t(25), std::size_t(49)}) {
        const auto& m = chat->messages()[row];
        EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0)).size.height,
                  ChatMessageTextCell::neededHeightForTextTimestamp(m->content, chat->timestampAtRow(row).has_value()))
            << "row " << row;
    }
}

TEST_F(ChatScreenTest, OlderPagesOfALongChatComeAtTheTopWithinTheWindow) {
    constexpr int kLong = 330;
    storeLongChat(kLong);
    open();
    expectOneRun(kLong - 24, kLong);
    auto table = chat->chatContentTableView();
    auto changes = watchTable();
    int pulls = 0;
    while (chat->messages().front()->messageId > 1 && pulls < 20) {
        const auto formerFirst = chat->messages().front();
        pullAtTheTop();
        ++pulls;
        ASSERT_LE(chat->messages().size(), SPrivateChatViewController::kWindowMessages);
        // The page went in above; the row that was first sits just below the top.
        const auto at = std::find(chat->messages().begin(), chat->messages().end(), formerFirst);
        ASSERT_NE(at, chat->messages().end());
        const auto index = static_cast<NSInteger>(at - chat->messages().begin());
        EXPECT_EQ(index, std::min<NSInteger>(25, static_cast<NSInteger>(formerFirst->messageId) - 1));
        EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(index - 1, 0)).origin.y,
                  table->contentOffset().y + table->contentInset().top);
    }
    EXPECT_EQ(pulls, (kLong - 25 + 24) / 25);
    EXPECT_EQ(changes->reloads, 0);
    // At the top of the chat: the window holds its oldest 200; the newest wait in the store.
    expectOneRun(1, static_cast<std::int64_t>(SPrivateChatViewController::kWindowMessages));
    EXPECT_TRUE(chat->hasNewerInStore());
    EXPECT_LE(chat->rowHeights().size(), SPrivateChatViewController::kWindowMessages);

    // Messages fetched meanwhile wait in the store for the way down.
    answer("V3/Chat/receiveChatMsg", fetched(2)).times(1);
    NSNotificationCenter::defaultCenter()->postNotificationName(kDataMessageReceiveNotification, nullptr);
    ui.settle();
    expectOneRun(1, static_cast<std::int64_t>(SPrivateChatViewController::kWindowMessages));

    // Down again: newer pages come back below, the oldest go, what is on screen stays put.
    for (int scrolls = 0; chat->hasNewerInStore() && scrolls < 20; ++scrolls) {
        table->setContentOffset(CGPointMake(0, table->maximumContentOffset().y));
        table->layoutIfNeeded();
        const auto topRow = table->indexPathsForVisibleRows().front().row();
        const auto topMessage = chat->messages()[static_cast<std::size_t>(topRow)];
        const CGFloat topOnScreen = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(topRow, 0)).origin.y -
                                    table->contentOffset().y;
        // What loads on reaching the end was asked by that scroll; let it land.
        ui.settle();
        auto at = std::find(chat->messages().begin(), chat->messages().end(), topMessage);
        if (at == chat->messages().end()) continue;
        const auto row = static_cast<NSInteger>(at - chat->messages().begin());
        // One page landed: the row sits where it sat.
        if (row == topRow - 25) {
            EXPECT_NEAR(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0)).origin.y - table->contentOffset().y,
                        topOnScreen, 0.01);
        }
        ASSERT_LE(chat->messages().size(), SPrivateChatViewController::kWindowMessages);
    }
    EXPECT_FALSE(chat->hasNewerInStore());
    ASSERT_EQ(chat->messages().size(), SPrivateChatViewController::kWindowMessages);
    EXPECT_EQ(chat->messages().back()->content, "新2");
    EXPECT_EQ(chat->messages()[chat->messages().size() - 3]->content, "第" + std::to_string(kLong) + "条");
}

TEST_F(ChatScreenTest, ASendFromTheTopOfALongChatShowsTheNewestPageThenItsRow) {
    storeLongChat(260);
    open();
    while (!chat->hasNewerInStore() && chat->messages().front()->messageId > 1) pullAtTheTop();
    ASSERT_TRUE(chat->hasNewerInStore());
    ASSERT_TRUE(chat->sendTextMsgMessageStyle("还在吗", KLChatMessageStyleText));
    ui.settle();
    EXPECT_FALSE(chat->hasNewerInStore());
    ASSERT_EQ(chat->messages().size(), 26u);
    EXPECT_EQ(chat->messages().front()->messageId, 236);
    EXPECT_EQ(chat->messages()[24]->messageId, 260);
    EXPECT_EQ(chat->messages().back()->content, "还在吗");
    EXPECT_EQ(chat->messages().back()->messageId, 261);
    EXPECT_EQ(chat->chatContentTableView()->indexPathsForVisibleRows().back().row(), 25);
    EXPECT_EQ(sent("V3/Chat/sendChatMsg").size(), 1u);
}

// A failed message of the user, reached at the top of a long chat, sent again: the newest page
// comes back first and the message goes below it, once.
TEST_F(ChatScreenTest, AResendFromTheTopOfALongChatShowsTheNewestPageThenItsRow) {
    storeLongChat(230);
    auto oldest = storedRows(kChatKey).front();
    oldest->setValue("senderId", std::string("me"));
    oldest->setValue("sendStatus", static_cast<std::int64_t>(KLChatSendStatusFailed));
    ASSERT_TRUE(CoreDataManager_Chat::sharedChatContext()->save());
    open();
    for (int pulls = 0; chat->messages().front()->messageId > 1 && pulls < 20; ++pulls) pullAtTheTop();
    ASSERT_TRUE(chat->hasNewerInStore());
    auto message = chat->messages().front();
    ASSERT_EQ(message->messageId, 1);
    ASSERT_EQ(message->sendStatus, KLChatSendStatusFailed);

    chat->messageCellTouchFaileResponseIndex(message, 0);
    ui.settle();
    ASSERT_TRUE(shows("消息发送失败，是否重发？"));
    tap("重发");
    ui.settle();
    EXPECT_FALSE(chat->hasNewerInStore());
    ASSERT_EQ(chat->messages().size(), 26u);
    EXPECT_EQ(chat->messages().front()->messageId, 206);
    EXPECT_EQ(chat->messages()[24]->messageId, 230);
    EXPECT_EQ(chat->messages().back(), message);
    EXPECT_EQ(std::count(chat->messages().begin(), chat->messages().end(), message), 1);
    EXPECT_EQ(message->sendStatus, KLChatSendStatusSent);
    ASSERT_EQ(sent("V3/Chat/sendChatMsg").size(), 1u);
    EXPECT_EQ(sent("V3/Chat/sendChatMsg")[0].at("message"), "第1条");
}

TEST_F(ChatScreenTest, ARowRemovedByTheEndOfTheChatLeavesItsNextRowTaggedRight) {
    storeLongChat(6);
    open();
    ASSERT_EQ(chat->messages().size(), 6u);
    // Messages every 20 s from 08:00:20: tags above 08:00:20, 08:01:00 (row 1 is 08:00:40, untagged).
    ASSERT_TRUE(chat->timestampAtRow(0));
    ASSERT_FALSE(chat->timestampAtRow(1));
    ASSERT_TRUE(chat->timestampAtRow(2));
    chat->messageCellChatOverIndex(chat->messages()[0], 0);
    ui.settle();
    // The former row 1 is first now: it has a tag, and its row the height for one.
    ASSERT_TRUE(chat->timestampAtRow(0));
    EXPECT_EQ(chat->chatContentTableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)).size.height,
              ChatMessageTextCell::neededHeightForTextTimestamp(chat->messages()[0]->content, true));
}


// A script that waits on "api.idle" finds on the screen what a poll brought: the fetch, the
// reply queued for the store, its batches and the screen's read of them are all work under
// way, so the command answers idle only once the rows are shown. Background work goes one
// round at a time here, so the command is asked in every state between the poll and the rows.
TEST_F(ChatScreenTest, ApiIdleAnswersOnlyOnceThePollsRowsAreShown) {
    open();
    auto& held = answer("V3/Chat/receiveChatMsg", fetched(2)).hold().times(1);
    advance(3);
    ui.settle();
    ASSERT_EQ(sent("V3/Chat/receiveChatMsg").size(), 2u);
    const auto waitsFor = [] {
        auto reply = platform::runDriverCommand("api.idle", {});
        return reply.pending && reply.error ? reply.error->localizedDescription() : std::string();
    };
    EXPECT_NE(waitsFor().find("load(s) under way"), std::string::npos) << "the held fetch";

    platform::VirtualClock::setBackgroundExecution(platform::BackgroundExecution::Manual);
    held.release();
    std::string said;
    for (int round = 0; round < 100; ++round) {
        ui.runUntilIdle();
        const std::string now = waitsFor();
        if (now.empty()) break;
        said += now + "\n";
        platform::VirtualClock::runBackground();
    }
    platform::VirtualClock::setBackgroundExecution(platform::BackgroundExecution::Automatic);
    EXPECT_EQ(contents(), numbered("新", 1, 2)) << "api.idle answered idle after:\n" << said;
    EXPECT_NE(said.find("reply(ies) on their way into the chat store"), std::string::npos) << said;
    EXPECT_NE(said.find("chat store operation(s) under way"), std::string::npos) << said;
    ui.settle();
}

// As the session starts, what a first chat opening needs is started on workers at once, except
// the pixel pages, which wait for the launch's first frames to have taken theirs.
TEST_F(ChatScreenTest, TheSessionsStartWarmsAChatsOpeningAheadAndItsPixelsAfterTheLaunchsFrames) {
    platform::resetWarmUpsForTesting();
    SPrivateChatViewController::prepareOpening();
    EXPECT_TRUE(platform::warmUpStarted(platform::WarmUp::ChatRowPictures));
    EXPECT_TRUE(platform::warmUpStarted(platform::WarmUp::SigningTimeStamp));
    EXPECT_FALSE(platform::warmUpStarted(platform::WarmUp::ChatPagePixels));
    advance(SPrivateChatViewController::kLaunchFramesSeconds - 0.03);
    ui.settle();
    EXPECT_FALSE(platform::warmUpStarted(platform::WarmUp::ChatPagePixels)) << "not before the launch's frames";
    advance(0.06);
    ui.settle();
    EXPECT_TRUE(platform::warmUpStarted(platform::WarmUp::ChatPagePixels));
    EXPECT_FALSE(platform::warmUpStarted(platform::WarmUp::ChatTextGlyphs)) << "no conversation in the messages list";
}

// After the launch's frames, the newest conversations of the messages list have their first
// pages read on the store's writer, and then the characters an opening shows drawn on a worker.
TEST_F(ChatScreenTest, AfterTheLaunchsFramesTheNewestChatsArePreparedForTheirOpening) {
    platform::resetWarmUpsForTesting();
    KLRecentChatManager::saveLastMessageOfSession(kChatKey, "", "C900", "", "司机老张", "我在北门", NSDate::date());
    ui.settle();
    SPrivateChatViewController::prepareOpening();
    advance(SPrivateChatViewController::kLaunchFramesSeconds - 0.03);
    ui.settle();
    EXPECT_FALSE(platform::warmUpStarted(platform::WarmUp::ChatTextGlyphs)) << "not before the launch's frames";
    advance(0.06);
    ui.settle();
    EXPECT_TRUE(platform::warmUpStarted(platform::WarmUp::ChatTextGlyphs));
}

}  // namespace
