// The recent chats: pushes into rows, the text a row shows, the unread sum, the listed rows,
// the writes of a visit and of a session's send, deletion, and the test rows.

#include <gtest/gtest.h>

#include "chat/ChatTest_test.h"
#include "chat/store/KLRecentChat.h"
#include "core/store/CoreDataManager.h"
#include "core/store/KLRealmService.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/services/objectdb/RLMRealm.h"
#include "platform/services/objectdb/RLMResults.h"
#include "shell/session/KLReddotInfo.h"

namespace {

// Listens for the badge event in the deletion test and counts how often it comes.
class UpdateCounter : public NSObject {
public:
    void updated() { ++count; }
    int count = 0;
};

// Runs each test with a logged-in user and counts the saved notifications in `saves`, so that a
// test can also prove that a write posts nothing.
class RecentChatTest : public chattest::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        logIn();
        observer_ = NSNotificationCenter::defaultCenter()->addObserverForName(
            kRecentChatDidSaveNotification, nullptr, nullptr, [this](const std::shared_ptr<NSNotification>&) { ++saves; });
    }
    void TearDown() override {
        // The observer's block captures this fixture, so it must be removed before the fixture is
        // destroyed.
        NSNotificationCenter::defaultCenter()->removeObserver(observer_.get());
        ChatTest::TearDown();
    }
    static std::shared_ptr<RLMRealm> realm() { return KLRealmService::userService()->realm(); }
    // A row written as given.
    static KLRecentChatRef put(const std::string& cid, ValueDictionary fields) {
        auto row = alloc<KLRecentChat>();
        row->setValue("friendCid", cid);
        // The tests' logged-in user is "me", so this is the same key a push from that friend would
        // build, and pushes, visits and prepared rows meet in one row.
        row->setValue("keyPath", "me_" + cid);
        // Applied last, so a test can override even the friend or the key. Fields that aren't
        // given keep the schema's defaults.
        for (const auto& [key, value] : fields) row->setValue(key, value);
        realm()->transactionWithBlock([&] { realm()->addOrUpdateObject(row); });
        return row;
    }
    static std::vector<std::string> listed() {
        std::vector<std::string> out;
        auto results = KLRecentChatManager::recentVisibleChatsOfFriends();
        for (const auto& row : results->objects()) out.push_back(row->get<std::string>("friendCid"));
        return out;
    }
    int saves = 0;

private:
    std::shared_ptr<NSObject> observer_;
};

TEST_F(RecentChatTest, APushMakesOrUpdatesTheRowOfItsSender) {
    KLRecentChatManager::setLastUnreadMsg("我在北门等你", "u1", "乘客小王", "http://img.test/u1.png");
    // Fetched once and read again after the second push: a stored row shows later writes without a
    // new query.
    auto row = KLRecentChatManager::recentChatWithFriend("u1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->keyPath(), "me_u1");
    EXPECT_EQ(row->friendNickName(), "乘客小王");
    EXPECT_EQ(row->unreadMsgsCount(), 1);
    EXPECT_EQ(row->lastUnreadMsg(), "我在北门等你");
    EXPECT_EQ(row->friendGender(), 1);
    EXPECT_EQ(listed(), std::vector<std::string>{"u1"}) << "listed at once";

    // Moves the clock on, so that the date check below can tell the second push from the first.
    advance(60);
    KLRecentChatManager::setLastUnreadMsg("", "u1", "别的名字", "");
    EXPECT_EQ(row->unreadMsgsCount(), 1) << "an empty text leaves the count";
    EXPECT_EQ(row->lastUnreadMsg(), "我在北门等你");
    EXPECT_EQ(row->friendAvatarUrl(), "") << "a push without an avatar empties it";
    EXPECT_EQ(row->friendNickName(), "乘客小王") << "the name is set only on a new row";
    EXPECT_DOUBLE_EQ(row->lastChattingDate().timeIntervalSince1970(), NSDate::date().timeIntervalSince1970());

    KLRecentChatManager::setLastUnreadMsg("还在吗", "", "x", "");  // no sender: dropped
    EXPECT_EQ(KLRecentChatManager::recentChatsOfFriends().size(), 1u);
    KLAuth::saveSession("", "");
    KLRecentChatManager::setLastUnreadMsg("还在吗", "u2", "x", "");  // nobody logged in: dropped
    // Logging in again is needed before counting, since without a user's database the list would
    // be empty whatever the push had done.
    logIn();
    EXPECT_EQ(KLRecentChatManager::recentChatsOfFriends().size(), 1u);
    EXPECT_EQ(saves, 0) << "pushes post nothing";
}

TEST_F(RecentChatTest, TheTextARowShows) {
    // Each case empties one more text, from the first in precedence to the last, so each step of
    // the fallback is seen once.
    struct Case {
        const char* unread;
        const char* read;
        const char* draft;
        const char* shown;
    } cases[] = {{"未读", "已读", "草稿", "未读"},
                 {"", "已读", "草稿", "已读"},
                 {"", "", "草稿", "[草稿] 草稿"},
                 {"", "", "", ""}};
    int n = 0;
    for (const auto& c : cases) {
        // A new friend id for each case gives each its own key; with a shared one the cases would
        // write to the same row.
        auto row = put("c" + std::to_string(++n), {{"lastUnreadMsg", c.unread}, {"lastReadMsg", c.read}, {"draft", c.draft}});
        EXPECT_EQ(row->messageForReading(), c.shown);
    }
}

TEST_F(RecentChatTest, TheUnreadSumAndTheListedRows) {
    // The dates 100, 300 and 200 are out of order on purpose, so the order in which rows were
    // added can't pass for the sorted one.
    put("a", {{"unreadMsgsCount", 3}, {"lastUnreadMsg", "x"}, {"lastChattingDate", Value(NSDate::dateWithTimeIntervalSince1970(100))}});
    put("b", {{"unreadMsgsCount", 0}, {"lastReadMsg", "y"}, {"lastChattingDate", Value(NSDate::dateWithTimeIntervalSince1970(300))}});
    put("c", {{"unreadMsgsCount", -2}, {"lastReadMsg", "z"}, {"lastChattingDate", Value(NSDate::dateWithTimeIntervalSince1970(200))}});
    put("d", {{"unreadMsgsCount", 5}, {"visible", 0}, {"lastReadMsg", "w"}});
    // Has no read or unread text, so it isn't listed, yet its count is part of the sum, which
    // looks only at visible.
    put("e", {{"draft", "只有草稿"}, {"unreadMsgsCount", 1}});
    // 3 from a and 1 from e. The 0 of b and the -2 of c add nothing, and the 5 of d is hidden.
    EXPECT_EQ(KLRecentChatManager::unreadChatMessages(), 4) << "zero, negative and hidden rows count nothing";
    EXPECT_TRUE(KLRecentChatManager::hasUnreadChatMsgs());
    EXPECT_EQ(listed(), (std::vector<std::string>{"b", "c", "a"})) << "newest first; a draft-only row is not listed";
    // Taken before f is written; its count then goes from 3 to 4 without a new query.
    auto live = KLRecentChatManager::recentVisibleChatsOfFriends();
    put("f", {{"lastReadMsg", "新"}, {"lastChattingDate", Value(NSDate::dateWithTimeIntervalSince1970(400))}});
    EXPECT_EQ(live->count(), 4u) << "the result follows later writes";

    KLRecentChatManager::clearUnreadMsgsWithFriend("a");
    EXPECT_EQ(KLRecentChatManager::recentChatWithFriend("a")->unreadMsgsCount(), 0);
    EXPECT_EQ(KLRecentChatManager::recentChatWithFriend("a")->lastUnreadMsg(), "");
    // Only e's 1 is left once a is cleared.
    EXPECT_EQ(KLRecentChatManager::unreadChatMessages(), 1);
    KLRecentChatManager::clearAllUnreadMsgs();
    EXPECT_FALSE(KLRecentChatManager::hasUnreadChatMsgs());
}

TEST_F(RecentChatTest, LeavingTheChatWritesTheVisit) {
    put("u1", {{"lastUnreadMsg", "推送的"}, {"unreadMsgsCount", 2}, {"draft", "旧草稿"}});
    KLRecentChatVisit visit;
    visit.keyPath = "me_u1";
    visit.friendCid = "u1";
    visit.rideId = "8812";
    visit.friendNickName = "车主老李";
    visit.friendPhone = "13800000002";
    visit.friendGender = 2;
    // Only spaces: trimming leaves nothing, so the old draft is replaced by an empty one.
    visit.inputText = "  ";
    KLRecentChatManager::saveLeavingChat(visit);
    auto row = KLRecentChatManager::recentChatWithFriend("u1");
    EXPECT_EQ(row->draft(), "") << "an empty input clears the draft";
    EXPECT_EQ(row->unreadMsgsCount(), 0);
    EXPECT_EQ(row->lastUnreadMsg(), "推送的") << "kept";
    EXPECT_EQ(row->friendPhone(), "13800000002");
    EXPECT_EQ(row->friendGender(), 2);
    EXPECT_EQ(row->rideId(), "") << "the ride id is only for a new row";
    EXPECT_EQ(saves, 1);

    visit.inputText = "  等我一下 ";
    visit.lastReadMsg = "好的";
    visit.lastCreateTime = "1469587020000";
    KLRecentChatManager::saveLeavingChat(visit);
    // The spaces at both ends are gone. `row` is still the object fetched after the first visit.
    EXPECT_EQ(row->draft(), "等我一下");
    EXPECT_EQ(row->lastReadMsg(), "好的");
    EXPECT_DOUBLE_EQ(row->lastChattingDate().timeIntervalSince1970(), 1469587020.0);
    visit.inputText.clear();
    // Goes through the same draft code as leaving but posts nothing, which the final count of
    // saves relies on.
    EXPECT_TRUE(KLRecentChatManager::saveDraftOfChat(visit));
    EXPECT_EQ(row->draft(), "") << "nothing typed clears it as well";

    // No row has this key yet, so now the ride id, ignored for u1 above, is taken over.
    visit.keyPath = "me_u9";
    visit.friendCid = "u9";
    visit.lastReadMsg.reset();
    visit.lastCreateTime.reset();
    KLRecentChatManager::saveLeavingChat(visit);
    EXPECT_EQ(KLRecentChatManager::recentChatWithFriend("u9")->rideId(), "8812");
    // One for each of the three calls of saveLeavingChat and none for saveDraftOfChat.
    EXPECT_EQ(saves, 3);
}

// Leaving the chat reads what it holds: the messages stored so far are read, as the count set to
// 0 says, so a later count of what is unread finds only what was stored after.
TEST_F(RecentChatTest, LeavingTheChatReadsTheMessagesStoredSoFar) {
    const auto store = [](const char* text) {
        CoreDataManager_Chat::storeReceivedMessages(
            std::vector<CoreDataManager_Chat::ReceivedChatMessage>{{"me_u1", "u1", 1, text, 1, "20160727103000", 0}}, nullptr);
    };
    store("一");
    store("二");
    // A second conversation shows that the update is limited to the key of the chat being left.
    CoreDataManager_Chat::storeReceivedMessages(
        std::vector<CoreDataManager_Chat::ReceivedChatMessage>{{"me_u2", "u2", 1, "别的", 1, "20160727103000", 0}}, nullptr);
    // The first messages must be stored before the visit is saved, as saveLeavingChat reads the
    // highest message id at once.
    ui.settle();
    KLRecentChatVisit visit;
    visit.keyPath = "me_u1";
    visit.friendCid = "u1";
    KLRecentChatManager::saveLeavingChat(visit);
    // Stored without waiting for the update queued by the visit, so only the bound on the id and
    // the order of the operations keep this message unread.
    store("三");
    // Waits for both the update and the last store; reading earlier could find either one
    // unfinished.
    ASSERT_TRUE(runUntil([] { return CoreDataManager::operationsUnderWay() == 0; }));
    std::vector<std::pair<std::string, std::int64_t>> unread;
    for (const auto* key : {"me_u1", "me_u2"})
        for (const auto& row : storedRows(key)) unread.emplace_back(row->content(), row->unread());
    // The two messages from before the visit are read, the later one isn't, and the other
    // conversation is untouched.
    EXPECT_EQ(unread, (std::vector<std::pair<std::string, std::int64_t>>{{"一", 0}, {"二", 0}, {"三", 1}, {"别的", 1}}));
}

// Details a link only claimed: the row keeps the ones it has (a new row has none), leaving
// and going to the background alike; the rest of the visit is written.
TEST_F(RecentChatTest, AVisitWithoutTheUsersOwnDetailsKeepsTheRows) {
    put("u1", {{"friendNickName", "车主老李"}, {"friendPhone", "13800000002"}, {"friendGender", 2},
               {"friendAvatarUrl", "http://a/l.png"}});
    KLRecentChatVisit visit;
    visit.keyPath = "me_u1";
    visit.friendCid = "u1";
    // The values below differ from those of the row, so any that slipped through would show in the
    // checks.
    visit.withDetails = false;
    visit.friendNickName = "可洛客服";
    visit.friendPhone = "10086";
    visit.friendGender = 1;
    visit.inputText = "草稿";
    // Both ways of saving work on the same row in turn, and each must leave its details alone
    // while writing the draft.
    for (const bool leaving : {false, true}) {
        SCOPED_TRACE(leaving ? "leaving" : "to the background");
        if (leaving) {
            KLRecentChatManager::saveLeavingChat(visit);
        } else {
            ASSERT_TRUE(KLRecentChatManager::saveDraftOfChat(visit));
        }
        auto row = KLRecentChatManager::recentChatWithFriend("u1");
        EXPECT_EQ(row->friendNickName(), "车主老李");
        EXPECT_EQ(row->friendPhone(), "13800000002");
        EXPECT_EQ(row->friendGender(), 2);
        EXPECT_EQ(row->friendAvatarUrl(), "http://a/l.png");
        EXPECT_EQ(row->draft(), "草稿");
    }
    // The same visit under a new key: the claimed name and phone must not reach a new row either.
    // It has empty ones and gender 1, the schema's defaults.
    visit.keyPath = "me_u9";
    visit.friendCid = "u9";
    KLRecentChatManager::saveLeavingChat(visit);
    auto fresh = KLRecentChatManager::recentChatWithFriend("u9");
    EXPECT_EQ(fresh->friendNickName(), "");
    EXPECT_EQ(fresh->friendPhone(), "");
    EXPECT_EQ(fresh->friendGender(), 1);
}

TEST_F(RecentChatTest, DeletingARowEmitsOneUpdateAndTakesItsMessages) {
    auto counter = alloc<UpdateCounter>();
    KLReddotInfo::shareInfo()->on(kReddotUpdateEvent, counter, SEL("updated", &UpdateCounter::updated));
    put("u1", {{"lastReadMsg", "x"}});
    auto message = std::make_shared<MessageInfoEntity>();
    // The message is tied to the row only by this key, which is how the deletion finds it.
    message->msgKey = "me_u1";
    CoreDataManager_Chat::insertMessageCreateTime(message, "1");
    // The insertion runs later, so the check that there is something to delete has to wait for it.
    runUntilIdle();
    ASSERT_EQ(storedRows("me_u1").size(), 1u);
    KLRecentChatManager::deleteRecentChatAndMessages(KLRecentChatManager::recentChatWithFriend("u1"));
    EXPECT_FALSE(KLRecentChatManager::recentChatWithFriend("u1")) << "the row goes at once";
    // Deleting row and messages together ends in deleteRecentChat, which emits the event; a second
    // emission on the way would make this 2.
    EXPECT_EQ(counter->count, 1);
    runUntilIdle();
    EXPECT_TRUE(storedRows("me_u1").empty()) << "the messages go later";
}

TEST_F(RecentChatTest, TestRowsOutsideTheOnlineEnvironment) {
    // Counts by the same prefix as createRobotRecentChatting, so both see the same rows.
    auto robots = [] { return realm()->objectsWhere<KLRecentChat>("friendCid BEGINSWITH 'robot'")->count(); };
    platform::settings().infoOverrides.emplace_back("com.kelorusomi.Env", "online");
    KLRecentChatManager::createRobotRecentChatting();
    EXPECT_EQ(robots(), 0u);
    // Added after the "online" entry, and the five rows expected below depend on this later one
    // taking effect.
    platform::settings().infoOverrides.emplace_back("com.kelorusomi.Env", "test");
    KLRecentChatManager::createRobotRecentChatting();
    ASSERT_EQ(robots(), 5u);
    auto one = KLRecentChatManager::recentChatsOfFriends().front();
    EXPECT_EQ(one->keyPath(), "me_" + one->friendCid());
    // "robot" has five letters, so substr(5) leaves the number: "robot123" gives "123", which must
    // also end the name.
    EXPECT_EQ(one->friendNickName(), "我是机器人" + one->friendCid().substr(5));
    EXPECT_TRUE(listed().empty()) << "not listed until they get a message";
    KLRecentChatManager::createRobotRecentChatting();
    EXPECT_EQ(robots(), 5u);
    // These two have no number but share the prefix, so they count: 7 is already at least 5 and
    // the next call adds nothing.
    put("robotx", {});
    put("roboty", {});
    KLRecentChatManager::createRobotRecentChatting();
    EXPECT_EQ(robots(), 7u) << "none added or removed";
}

}  // namespace
