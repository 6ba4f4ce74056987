// The message and notice push handler: the badge model and the banner per type, the landings,
// the chat already open, the points page and the pushed URLs it may open.

#include "app/push/KLMessageHandler.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat/notices/KLPrivateSysMessageController.h"
#include "chat/notices/KLSystemActivitiesController.h"
#include "chat/notices/KLSystemMessageController.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "core/api/KLServerConfig.h"
#include "matching/KLRouteSearchingListController.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "app/push/KLNotificationManager.h"
#include "shell/push/PushTest_test.h"
#include "shell/routing/KLWebViewController.h"
#include "shell/session/KLReddotInfo.h"
#include "social/friends/KLFriendsAddListController.h"
#include "tests/support/HeldReplies.h"
#include "tests/support/NotificationRecorder.h"
#include "trip/KLOrderInfoGKController.h"

namespace {

// Drives message and notice pushes through the shared notification manager and checks what they
// leave in the badge model, the banner, the navigation stack and the open chat. receive() stands
// for a push that arrives while the app runs, which files a message and may show a banner; open()
// stands for a tapped one, which navigates. Tapping a banner joins the two paths, since it lands
// like a tapped push using the extras that came with the message. The handler and the badge model
// are shared instances, so the tests compare differences or set the counts they rely on.
class MessageHandlerTest : public pushtest::PushTest {
protected:
    void SetUp() override {
        PushTest::SetUp();
        // The pushes go in through the manager, but the banner is read from this shared handler,
        // so both must work with the same instance.
        handler = KLMessageHandler::standarHandler();
    }
    void receive(const std::string& json) { KLNotificationManager::defaultManager()->handleRemote(pushtest::payload(json)); }
    void open(const std::string& json) {
        KLNotificationManager::defaultManager()->opneRemote(pushtest::payload(json));
        ui.settle();
    }
    // Opens a chat as the user would have it on screen, and returns it so that a test can tell
    // this very screen from another of its class.
    std::shared_ptr<SPrivateChatViewController> pushChat(const std::string& cid) {
        auto chat = std::dynamic_pointer_cast<SPrivateChatViewController>(
            UIStoryboard::storyboardWithName("CoreBusiness", nullptr)->instantiateViewControllerWithIdentifier(
                "SPrivateChatViewController"));
        // The partner is set before the push, so the screen already knows it when it loads and
        // first fetches messages.
        chat->setOtherCid(cid);
        nav->pushViewController(chat, false);
        ui.settle();
        return chat;
    }
    std::shared_ptr<KLMessageHandler> handler;
};

TEST_F(MessageHandlerTest, WhatEachTypeFilesAndShows) {
    struct Row {
        int type;
        // How much each count must grow, not its total: 601 and 603 both add to the private
        // messages, so a total would depend on the row order.
        int system, activity, privates, friends, chats;
        bool banner;
    };
    const Row rows[] = {
        {121, 1, 0, 0, 0, 0, false}, {126, 0, 1, 0, 0, 0, false}, {601, 0, 0, 1, 0, 0, true},
        {603, 0, 0, 1, 0, 0, true},  {701, 0, 0, 0, 1, 0, true},  {702, 0, 0, 0, 0, 1, true},
        {703, 0, 0, 0, 0, 1, true},  {602, 0, 0, 0, 0, 0, false},
    };
    auto badges = KLReddotInfo::shareInfo();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        // A banner left from the row before would upset the check: 602 follows 703, which shows
        // one, and must itself show none.
        handler->notification()->dismiss(false);
        // Counts taken before the push, from the shared model that keeps growing across the rows.
        const auto system = badges->systemMessage().size();
        const auto activity = badges->activityMessage().size();
        const auto privates = badges->privateMessage().size();
        const auto friends = badges->getFriendAddCount();
        const auto chats = badges->unreadChatMessagesCount();
        // The type goes into the text and the sender as well, so 702 arrives as "李四：新消息702" from
        // C702 and its banner cannot be mistaken for that of 703.
        receive(R"({"content":"李四：新消息)" + std::to_string(row.type) + R"(","extras":{"pushInfoType":)" +
                std::to_string(row.type) + R"(,"sender":"C)" + std::to_string(row.type) + R"("}})");
        EXPECT_EQ(badges->systemMessage().size(), system + row.system);
        EXPECT_EQ(badges->activityMessage().size(), activity + row.activity);
        EXPECT_EQ(badges->privateMessage().size(), privates + row.privates);
        EXPECT_EQ(badges->getFriendAddCount(), friends + row.friends);
        EXPECT_EQ(badges->unreadChatMessagesCount(), chats + row.chats);
        EXPECT_EQ(handler->notification()->isShowing(), row.banner);
        if (row.banner) {
            EXPECT_EQ(handler->notification()->message(), "李四：新消息" + std::to_string(row.type));
        }
    }
    // The banner's message stays 2.5 s.
    receive(R"({"content":"x","extras":{"pushInfoType":703,"sender":"C1"}})");
    // Just short of the 2.5 s. The next step reaches 2.51 s, then allows the slide out and 0.01 s
    // to spare before the banner must be gone.
    advance(2.49);
    EXPECT_TRUE(handler->notification()->isShowing());
    advance(0.02 + StatusBarBanner::kSlideDuration + 0.01);
    EXPECT_FALSE(handler->notification()->isShowing());
    // Without a text there is nothing to show, but the message is still filed.
    receive(R"({"extras":{"pushInfoType":601}})");
    EXPECT_FALSE(handler->notification()->isShowing());
}

TEST_F(MessageHandlerTest, Landings) {
    struct Case {
        const char* payload;
        const char* screen;
    };
    const Case cases[] = {
        {R"({"e":"0;121"})", "KLSystemMessageController"},
        {R"({"e":"0;126"})", "KLSystemActivitiesController"},
        {R"({"e":"0;601"})", "KLPrivateSysMessageController"},
        {R"({"e":"0;701"})", "KLFriendsAddListController"},
        {R"({"e":"0;702","sender":"C200"})", "SPrivateChatViewController"},
        {R"({"e":"0;703","sender":"C201"})", "SPrivateChatViewController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        // Starting from 3 makes the zero after the 701 landing mean that opening the friends page
        // cleared the count.
        KLReddotInfo::shareInfo()->setFriendAddCount(3);
        // An extra screen for the landing to remove: the expected stack holds only the root and
        // the new screen, so whatever was open before must go, including the landing of the
        // previous row.
        auto extra = alloc<KLBaseController>();
        extra->init();
        nav->pushViewController(extra, false);
        ui.settle();
        open(c.payload);
        EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController", c.screen}));
        if (std::string(c.screen) == "KLFriendsAddListController") {
            EXPECT_EQ(KLReddotInfo::shareInfo()->getFriendAddCount(), 0);
        }
    }
    // A push that landed elsewhere fails here, without ending the program.
    auto landed = top<SPrivateChatViewController>();
    ASSERT_NE(nullptr, landed);
    // The last row is still on top, so the partner must be its sender, C201, and not C200 from the
    // row before.
    EXPECT_EQ(landed->otherCid(), "C201");

    // A chat without a sender clears the navigation and opens nothing.
    pushChat("C9");
    open(R"({"e":"0;703"})");
    EXPECT_EQ(stack(), std::vector<std::string>{"KLBaseController"});
}

// A tapped push for the partner already on screen is handed to that chat by a notification,
// without navigating. One for another partner replaces the chat and posts nothing.
TEST_F(MessageHandlerTest, TheOpenChat) {
    auto chat = pushChat("C200");
    // Set up after the chat has opened, so that only what the taps cause is counted.
    kelotest::NotificationRecorder received(kDataMessageReceiveNotification);
    open(R"({"e":"0;703","sender":"C200"})");
    EXPECT_EQ(received.count(), 1u);
    // Compared by pointer, because a fresh chat with C200 would give the same stack of names.
    EXPECT_EQ(nav->topViewController(), chat);
    EXPECT_EQ(stack().size(), 2u);

    open(R"({"e":"0;702","sender":"C300"})");
    // Still 1 from the first tap. The stack also stays two deep, so the chat with C300 took the
    // place of the one with C200 and was not put on top of it.
    EXPECT_EQ(received.count(), 1u);
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "SPrivateChatViewController"}));
    EXPECT_NE(nav->topViewController(), chat);
    auto other = top<SPrivateChatViewController>();
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(other->otherCid(), "C300");
}

// A push of the open chat's partner shows its banner at once; the message its fetch brings
// shows once the chat's earlier fetch, still under way, has landed (messages in the order
// their fetches were sent).
TEST_F(MessageHandlerTest, APushOfTheOpenChatsPartnerShowsItsMessageAfterTheFetchUnderWay) {
    kelotest::HeldReplies held(peer.baseURL());
    // The newest rule answers first: the opening's fetch is held, the next one brings the message.
    const nlohmann::json pushed{{"code", 0},
                                {"message", ""},
                                {"msg_list", {{{"message", "探针10号"}, {"msg_type", 1}, {"timestamp", "20160727103630"}}}}};
    // Good for a single reply, so the message cannot be served a second time by this rule.
    platform::ScriptedTransport::shared()
        ->on("POST", "*/V3/Chat/receiveChatMsg*")
        .reply(200, pushed.dump())
        .header("Content-Type", "text/html")
        .times(1);
    const nlohmann::json nothing{{"code", 0}, {"message", ""}, {"msg_list", nlohmann::json::array()}};
    // The hold must be in place before pushChat(), whose opening sends the fetch it is meant to
    // catch. The reference is kept to release that reply later.
    auto& opening = held.hold("/V3/Chat/receiveChatMsg", nothing.dump());
    auto chat = pushChat("C200");
    // Reads the chat's messages afresh on each call, so it can be polled while replies land.
    auto texts = [&chat] {
        std::vector<std::string> out;
        for (const auto& m : chat->messages()) out.push_back(m->content);
        return out;
    };
    // Nothing may be listed yet, or the later checks could not tell when the pushed message
    // arrived.
    ASSERT_TRUE(texts().empty());

    receive(R"({"content":"车主老李：探针10号","extras":{"pushInfoType":703,"sender":"C200"}})");
    // The UI is settled on each poll, so that the banner gets its chance to appear while the
    // opening's reply is still held.
    EXPECT_TRUE(runUntil([&] {
        ui.settle();
        return handler->notification()->isShowing();
    }));
    // Its fetch was sent after the opening's, whose messages go in first: it waits for that reply.
    EXPECT_TRUE(texts().empty());

    // The opening's reply lands, with nothing: the message follows, once.
    opening.release();
    // Asserted, so that a reply that never lands stops the test here and not in the wait for the
    // message.
    ASSERT_TRUE(kelotest::HeldReplies::land());
    EXPECT_TRUE(runUntil([&] {
        ui.settle();
        return !texts().empty();
    }));
    // The whole list is compared, so a message added twice would fail as well.
    EXPECT_EQ(texts(), std::vector<std::string>{"探针10号"});
}

// The tap has only what the received push carried: the type and sender under extras must be enough
// to choose the screen and the chat partner.
TEST_F(MessageHandlerTest, BannerTapsLandWithTheExtras) {
    receive(R"({"content":"王五：在吗","extras":{"pushInfoType":703,"sender":"C777"}})");
    tapBanner(handler->notification());
    auto chat = top<SPrivateChatViewController>();
    ASSERT_NE(nullptr, chat);
    EXPECT_EQ(chat->otherCid(), "C777");
    // The tap takes the banner away too, without waiting for its 2.5 s.
    EXPECT_FALSE(handler->notification()->isShowing());

    receive(R"({"content":"新的好友请求","extras":{"pushInfoType":701}})");
    EXPECT_EQ(KLReddotInfo::shareInfo()->getFriendAddCount(), 1);
    tapBanner(handler->notification());
    // The chat with C777 was on top when this banner was tapped, and it is gone: a banner landing
    // clears the stack just as a tapped notification does. The friend count goes from 1 back to 0
    // on the way.
    EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLFriendsAddListController"}));
    EXPECT_EQ(KLReddotInfo::shareInfo()->getFriendAddCount(), 0);
}

TEST_F(MessageHandlerTest, ThePointsPage) {
    // The address carries the user's cid and a signature made from that cid and the session token,
    // so it can be built only while someone is logged in.
    const std::string expected = KLServerConfig::WebHost() + "/app/jifen?cid=1001&key_sign=" +
                                 KLWebViewController::keySign("1001", "token-1") + "&page=/history";
    EXPECT_EQ(KLMessageHandler::pointsPageAddress(), expected);
    EXPECT_EQ(KLWebViewController::keySign("1001", "token-1").size(), 32u);
    receive(R"({"content":"积分","extras":{"pushInfoType":602}})");
    // Receiving 602 must not navigate by itself; the page opens only with the tap below.
    EXPECT_EQ(stack().size(), 1u);
    open(R"({"e":"0;602"})");
    auto page = top<KLWebViewController>();
    ASSERT_TRUE(page);
    // Finding the text at position 0 is a prefix test, so the page may add to the end of the
    // address but not change its start.
    EXPECT_EQ(page->webUrl().rfind(expected, 0), 0u) << page->webUrl();

    nav->popToRootViewControllerAnimated(false);
    ui.settle();
    KLAuth::logoutCompletion(nullptr);
    // With no session there is no address, and the same tap that opened the page above leaves only
    // the root.
    EXPECT_FALSE(KLMessageHandler::pointsPageAddress());
    open(R"({"e":"0;602"})");
    EXPECT_EQ(stack().size(), 1u);
}

TEST_F(MessageHandlerTest, PushedAddresses) {
    struct Case {
        const char* address;
        const char* screen;  // "" nothing opens
    };
    // A subdomain of the known host opens a page, over http as well as https. A host that only
    // begins with the known name, or ends in the same letters without a dot before them, opens
    // nothing. Neither does an address with no host, another scheme or no text.
    const Case cases[] = {
        {"kelorusomi://order?rid=8812&role=1&evil=1", "KLOrderInfoGKController"},
        {"https://m.kelo.example/activity/1", "KLWebViewController"},
        {"http://pay.m.kelo.example/p", "KLWebViewController"},
        {"https://m.kelo.example.evil.com/x", ""},
        {"https://evilkelo.example/x", ""},
        {"javascript:alert(1)", ""},
        {"tel:10086", ""},
        {"http:///nohost", ""},
        {"ftp://m.kelo.example/f", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        ValueDictionary p = pushtest::payload(R"({"e":"0;603"})");
        // The address is set as a value and not spliced into the JSON text, so no row needs
        // escaping. Type 603 takes its landing from this "p" entry.
        p.set("p", Value(std::string(c.address)));
        KLNotificationManager::defaultManager()->opneRemote(p);
        ui.settle();
        const auto screens = stack();
        // Calling back() on an empty vector is undefined, so an empty stack must end the test
        // first.
        ASSERT_FALSE(screens.empty());
        // An empty name means that only the root may remain.
        if (c.screen[0] == 0) {
            EXPECT_EQ(screens.size(), 1u);
        } else {
            EXPECT_EQ(screens.back(), c.screen);
        }
    }
    // The own scheme's route took only the keys it knows.
    nav->popToRootViewControllerAnimated(false);
    ui.settle();
    // The role is 2 here and was 1 in the table, so the value must come from the address. It is
    // read back as a number, while rid stays text.
    open(R"({"e":"0;603","p":"kelorusomi://order?rid=8812&role=2"})");
    auto order = top<KLOrderInfoGKController>();
    ASSERT_NE(nullptr, order);
    EXPECT_EQ(order->rid(), "8812");
    EXPECT_EQ(order->role(), 2);

    // Logged out: nothing.
    nav->popToRootViewControllerAnimated(false);
    ui.settle();
    KLAuth::logoutCompletion(nullptr);
    open(R"({"e":"0;603","p":"https://m.kelo.example/activity/1"})");
    // The same address opened a page in the table above, so the lone root is down to the logout.
    EXPECT_EQ(stack().size(), 1u);
}

}  // namespace
