// The conversation's row in the messages tab survives any end of the app: a conversation with
// stored messages is listed with its newest text at the next launch, whether the run ended
// between a backlog's batches, before anything of a whole reply was stored, or with the chat
// open; the partner's details the open chat had are on the row.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>

#include "chat/ChatTest_test.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/ChatReceivedJournal.h"
#include "chat/store/ChatReceivedReplies.h"
#include "chat/store/ChatReplyReader.h"
#include "chat/store/KLRecentChat.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/FileLoadClient.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/values/NSData.h"
#include "platform/services/objectdb/RLMResults.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "tests/support/ExpectProblem.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

class RecentRowAtNextLaunchTest : public chattest::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        logIn();
    }

    // "第first条" .. "第last条", a second apart from 10:00:00.
    static nlohmann::json reply(int first, int last) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = first; i <= last; ++i) {
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "20160727%02d%02d%02d", 10 + i / 3600 % 14, i / 60 % 60, i % 60);
            list.push_back({{"message", "第" + std::to_string(i) + "条"}, {"msg_type", 1}, {"timestamp", stamp}});
        }
        return {{"msg_list", list}};
    }
    static bool settled() {
        return runUntil([] { return ChatReceivedReplies::shared()->idle() || ChatReceivedReplies::shared()->stopped(); });
    }
    // What the messages tab lists: each row's key and text.
    static std::map<std::string, std::string> listed() {
        std::map<std::string, std::string> rows;
        for (const auto& object : KLRecentChatManager::recentVisibleChatsOfFriends()->objects()) {
            auto row = std::dynamic_pointer_cast<KLRecentChat>(object);
            rows[row->keyPath()] = row->messageForReading();
        }
        return rows;
    }
    static std::shared_ptr<platform::SQLiteDatabase> storeFile() {
        return platform::SQLiteDatabase::open(NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName));
    }
    // A whole reply of the conversation in the journal, as the fetch's own client leaves it.
    static void landedWhole(const std::string& key, const nlohmann::json& body) {
        auto file = ChatReceivedJournal::newReply(key, "u1", 1);
        bool whole = false;
        platform::FileLoadClient client(file.path, file.head, kReceiveChatMsgReplyMaximumLength,
                                        [&whole](NSHTTPURLResponsePtr, bool w, std::uint64_t, NSErrorPtr) { whole = w; });
        const std::string text = body.dump();
        client.loadDidReceiveData(NSData(text.data(), text.size()));
        client.loadDidFinish();
        ASSERT_TRUE(whole);
    }
};

// A backlog of 2,500 is stored newest batch first; the run ends after that batch, with the
// older ones still to be written (here the store refuses them, which leaves the same state
// without work under way). The next launch lists the chat with its newest text before its store
// opens, and still after the rest is stored.
TEST_F(RecentRowAtNextLaunchTest, AnEndAfterABacklogsFirstStoredBatchKeepsTheRow) {
    constexpr int kBacklog = 2500;
    // The reply's batches are 1,000, 1,000 and its newest 500.
    const int batch = static_cast<int>(ChatReplyReader::kBatchMessages);
    const int olderThanTheFirstBatch = (kBacklog - 1) / batch * batch;
    CoreDataManager_Chat::sharedChatContext();
    auto db = storeFile();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TRIGGER refuse BEFORE INSERT ON MessageInfo WHEN NEW.messageId <= " +
                         std::to_string(olderThanTheFirstBatch) + " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    answer(kReceiveChatMsgPath, reply(1, kBacklog)).times(1);
    auto session = alloc<KLChatFriendSession>();
    session->setSenderCID("me");
    session->setReceiverCID("u1");
    session->loadChatMessageSuccessFailure(nullptr, nullptr);
    session->stopPollingMessage();
    {
        kelotest::ExpectProblem refused("访问数据库错误");
        kelotest::ExpectProblem saving("saving failed");
        ASSERT_TRUE(runUntil([] { return ChatReceivedReplies::shared()->stopped(); }));
        ui.settle();
    }
    ASSERT_EQ(storedRows("me_u1").size(), static_cast<std::size_t>(kBacklog - olderThanTheFirstBatch));
    ASSERT_TRUE(db->exec("DROP TRIGGER refuse"));
    db.reset();
    session.reset();

    endRun();
    EXPECT_EQ(listed(), (std::map<std::string, std::string>{{"me_u1", "第2500条"}}));
    CoreDataManager_Chat::sharedChatContext();
    ASSERT_TRUE(settled());
    ASSERT_EQ(storedRows("me_u1").size(), static_cast<std::size_t>(kBacklog));
    EXPECT_EQ(listed(), (std::map<std::string, std::string>{{"me_u1", "第2500条"}})) << "older batches leave the newest text";
}

// The run ends with whole replies on disk and nothing of them stored (a crash as they landed):
// the next launch stores them and lists the user's conversation with its newest text and its
// unread count; another user's conversation, stored too, gets no row among this user's: it gets
// one among his own.
TEST_F(RecentRowAtNextLaunchTest, RepliesTheLastRunLeftAreListedWhenTheNextStoresThem) {
    landedWhole("me_u1", reply(1, 7));
    landedWhole("you_u1", reply(1, 3));
    landedWhole("me_u1", reply(8, 9));
    endRun();
    EXPECT_TRUE(listed().empty());
    CoreDataManager_Chat::sharedChatContext();
    ASSERT_TRUE(settled());
    ASSERT_EQ(storedRows("me_u1").size(), 9u);
    ASSERT_EQ(storedRows("you_u1").size(), 3u);
    EXPECT_EQ(listed(), (std::map<std::string, std::string>{{"me_u1", "第9条"}}));
    auto row = KLRecentChatManager::recentChatWithFriend("u1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->unreadMsgsCount(), 9);
    EXPECT_EQ(row->lastChattingDate().timeIntervalSince1970(), kelotest::wallClock(2016, 7, 27, 10, 0, 9).timeIntervalSince1970());
    logIn("you");
    EXPECT_EQ(listed(), (std::map<std::string, std::string>{{"you_u1", "第3条"}}));
    EXPECT_EQ(KLRecentChatManager::recentChatWithFriend("u1")->unreadMsgsCount(), 3);
}

// The chat is open when ten texts land; the app ends without the screen ever going. The next
// launch lists the chat with its newest text and the partner the screen had: the opener's, or
// the server's when the opener gave only the cid (a push, a link).
TEST_F(RecentRowAtNextLaunchTest, AnEndWithTheChatOpenKeepsTheRowAndThePartner) {
    struct Case {
        const char* cid;
        bool openerGivesPartner;
        const char* name;
        const char* phone;
        std::int32_t gender;
        const char* avatar;
    } cases[] = {{"u1", true, "司机老张", "13800000900", 2, "http://img.test/z.png"},
                 {"u2", false, "老李", "13900000901", 1, "http://img.test/l.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cid);
        auto nav = alloc<KLBaseNavigationController>();
        auto root = alloc<KLBaseController>();
        root->init();
        nav->initWithRootViewController(root);
        window->setRootViewController(nav);
        answer(kReceiveChatMsgPath, {{"msg_list", nlohmann::json::array()}});
        answer("V3/User/getUserSimpleInfo", {{"userinfo", {{"cid", c.cid}, {"name", "老李"}, {"gender", 1}, {"phone", "13900000901"},
                                                           {"logourl", "http://img.test/l.png"}}}});
        ui.settle();
        auto chat = std::dynamic_pointer_cast<SPrivateChatViewController>(
            UIStoryboard::storyboardWithName("CoreBusiness", nullptr)->instantiateViewControllerWithIdentifier("SPrivateChatViewController"));
        ASSERT_TRUE(chat);
        chat->setOtherCid(c.cid);
        if (c.openerGivesPartner) {
            chat->setOtherName(c.name);
            chat->setOtherGender(Value(std::to_string(c.gender)));
            chat->setOtherPhone(c.phone);
            chat->setOtherAvatar(c.avatar);
        }
        nav->pushViewController(chat, false);
        ui.settle();
        ASSERT_EQ(chat->otherName(), c.name);

        answer(kReceiveChatMsgPath, reply(1, 10)).times(1);
        advance(KLChatSession::kFirstPollInterval);
        ui.settle();
        ASSERT_TRUE(runUntil([&] { return chat->messages().size() == 10; }));

        endRun();
        const std::string key = std::string("me_") + c.cid;
        EXPECT_EQ(listed()[key], "第10条");
        auto row = KLRecentChatManager::recentChatWithFriend(c.cid);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->friendNickName(), c.name);
        EXPECT_EQ(row->friendPhone(), c.phone);
        EXPECT_EQ(row->friendGender(), c.gender);
        EXPECT_EQ(row->friendAvatarUrl(), c.avatar);
        EXPECT_EQ(row->unreadMsgsCount(), 0);
    }
}

}  // namespace
