// What a fetch hands over outlives the process: a reply's messages are on disk before the store
// takes them, and a run ended before (or between the two steps of a long backlog's write) leaves
// them for the next run, which stores each exactly once, in order. A reply far over a general
// API reply's bound (a long backlog) is read whole.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>

#include "chat/ChatTest_test.h"
#include "chat/session/ChatInbox.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/ChatReceivedJournal.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "tests/support/ExpectProblem.h"

namespace {

constexpr const char* kKey = "me_u1";

class ChatInboxTest : public chattest::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        logIn();
    }

    KLChatFriendSessionRef session() {
        auto s = alloc<KLChatFriendSession>();
        s->setSenderCID("me");
        s->setReceiverCID("u1");
        s->setReceiverGender(1);
        return s;
    }
    // "第first条" .. "第last条", a second apart from 10:00:00.
    static nlohmann::json reply(int first, int last) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = first; i <= last; ++i) {
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "20160727%02d%02d%02d", 10 + i / 3600, i / 60 % 60, i % 60);
            list.push_back({{"message", "第" + std::to_string(i) + "条"}, {"msg_type", 1}, {"timestamp", stamp}});
        }
        return {{"msg_list", list}};
    }
    // One fetch of the session, answered with the reply; true once its handler ran.
    bool fetch(const nlohmann::json& answered) {
        answer(kReceiveChatMsgPath, answered).times(1);
        auto s = session();
        bool heard = false;
        s->loadChatMessageSuccessFailure(
            [&heard](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>&, const ErrorEntityPtr&) { heard = true; },
            [&heard](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
                ADD_FAILURE() << (error ? error->description() : "failed");
                heard = true;
            });
        const bool landed = runUntil([&heard] { return heard; });
        s->stopPollingMessage();
        ui.settle();
        return landed;
    }
    static std::shared_ptr<platform::SQLiteDatabase> storeFile() {
        return platform::SQLiteDatabase::open(NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName));
    }
    // The process ends: nothing it held in memory is left. The next use of the store is a new run's.
    static void endRun() {
        platform::resetAllSingletons();
        platform::resetURLLoading();
        net().reset();
        net().install();
        KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
        logIn();
    }
    static std::size_t journalFiles() {
        auto names = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(ChatReceivedJournal::folder());
        return names ? names->size() : 0;
    }
    // Every stored row of the conversation is "第i条" with messageId i, for i in 1..count.
    static void expectStoredOnceInOrder(int count) {
        const auto rows = storedRows(kKey);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(rows[i]->messageId(), i + 1);
            ASSERT_EQ(rows[i]->content(), "第" + std::to_string(i + 1) + "条") << "row " << i;
            ASSERT_EQ(rows[i]->senderId(), "u1");
        }
    }
};

// The run ends after a reply was read and before the store took a row of it (the store
// refuses here, so the batch waits in memory, as a write still under way would): the next run
// stores the whole reply, once, in order, after what was stored before.
TEST_F(ChatInboxTest, AReplyTheStoreHadNotTakenWhenTheRunEndedIsStoredByTheNextRun) {
    ASSERT_TRUE(fetch(reply(1, 3)));
    expectStoredOnceInOrder(3);
    EXPECT_EQ(journalFiles(), 0u) << "a stored reply leaves no journal";

    auto db = storeFile();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TRIGGER refuse BEFORE INSERT ON MessageInfo BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    {
        kelotest::ExpectProblem refused("访问数据库错误");
        kelotest::ExpectProblem saving("saving failed");
        ASSERT_TRUE(fetch(reply(4, 40)));
    }
    EXPECT_EQ(storedRows(kKey).size(), 3u);
    EXPECT_EQ(ChatInbox::shared()->pendingCount(kKey), 37u);
    ASSERT_TRUE(db->exec("DROP TRIGGER refuse"));
    db.reset();

    endRun();
    expectStoredOnceInOrder(40);
    EXPECT_EQ(journalFiles(), 0u);
    for (const auto& row : storedRows(kKey)) EXPECT_EQ(row->unread(), 1);
    // A later run has nothing more to store.
    endRun();
    expectStoredOnceInOrder(40);
    // And the next reply follows it.
    ASSERT_TRUE(fetch(reply(41, 41)));
    expectStoredOnceInOrder(41);
}

// A backlog is written in two steps, its newest rows first. The run ends after the first step
// was committed and before the second: the next run adds the older rows under the ids they
// took, and none of the newest a second time.
TEST_F(ChatInboxTest, ABacklogCutBetweenItsTwoStepsIsCompletedOnceByTheNextRun) {
    constexpr int kBacklog = 2000;
    constexpr int kOlder = kBacklog - static_cast<int>(CoreDataManager_Chat::kReceivedNewestFirst);
    ASSERT_TRUE(storedRows(kKey).empty());
    auto db = storeFile();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TRIGGER refuse BEFORE INSERT ON MessageInfo WHEN NEW.messageId <= " + std::to_string(kOlder) +
                         " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    {
        kelotest::ExpectProblem refused("访问数据库错误");
        kelotest::ExpectProblem saving("saving failed");
        ASSERT_TRUE(fetch(reply(1, kBacklog)));
    }
    const auto newest = storedRows(kKey);
    ASSERT_EQ(newest.size(), CoreDataManager_Chat::kReceivedNewestFirst);
    EXPECT_EQ(newest.front()->messageId(), kOlder + 1);
    EXPECT_EQ(newest.front()->content(), "第" + std::to_string(kOlder + 1) + "条");
    ASSERT_TRUE(db->exec("DROP TRIGGER refuse"));
    db.reset();

    endRun();
    expectStoredOnceInOrder(kBacklog);
    EXPECT_EQ(journalFiles(), 0u);
}

// A journal that does not read is set aside, and the store opens all the same.
TEST_F(ChatInboxTest, AJournalThatDoesNotReadIsSetAside) {
    std::error_code error;
    ASSERT_TRUE(platform::createFolders(ChatReceivedJournal::folder(), error));
    const std::string path = NSPath::stringByAppendingPathComponent(ChatReceivedJournal::folder(), "00000000000000000001.json");
    for (const char* text : {"{\"messages\":[[\"me_u1\"]]}", "not json"}) {
        ASSERT_TRUE(platform::writeFile(path, text, std::strlen(text), true));
        endRun();
        EXPECT_TRUE(storedRows(kKey).empty());
        EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(path));
        EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(path + ".corrupt"));
    }
    ASSERT_TRUE(fetch(reply(1, 2)));
    expectStoredOnceInOrder(2);
}

}  // namespace
