// A session's chat fetches end with it: at a logout, a forced logout or another user's login the
// fetch still under way is cancelled, its reply's file and place go, and the next session's
// replies are stored at once, not behind it; a reply whose end was under way keeps its turn.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "chat/ChatTest_test.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/ChatReceivedJournal.h"
#include "chat/store/ChatReceivedReplies.h"
#include "core/api/HttpManager.h"
#include "core/api/ServerReply.h"
#include "platform/foundation/net/NetworkActivity.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/values/NSData.h"

namespace {

// The next fetch of the chat gets its response and its first 20 KiB, then nothing more, as a
// long reply that trickles in; a cancel is recorded and lets the load's client go (unless the
// load's end is already under way on the transport's thread: `lateEnd`).
class TricklingTransport : public platform::URLTransport {
public:
    class Load : public platform::URLLoad {
    public:
        void cancel() override {
            cancelled = true;
            if (onCancel) onCancel();
            if (!lateEnd) client.reset();
        }
        std::function<void()> onCancel;
        std::shared_ptr<platform::URLLoadClient> client;
        bool cancelled = false;
        bool lateEnd = false;
    };

    bool canHandleRequest(const NSURLRequest& request) override {
        return !load && request.URL() && request.URL()->absoluteString().find(kReceiveChatMsgPath) != std::string::npos;
    }
    std::shared_ptr<platform::URLLoad> startLoad(const NSURLRequestPtr& request,
                                                 std::shared_ptr<platform::URLLoadClient> client) override {
        load = std::make_shared<Load>();
        load->client = client;
        client->loadDidReceiveResponse(std::make_shared<NSHTTPURLResponse>(
            request->URL(), 200, platform::HTTPHeaderFields{{"Content-Type", "text/html"}}));
        std::string first = R"({"code":0,"msg_list":[)";
        for (int i = 1; first.size() < 20 * 1024; ++i)
            first += R"({"message":"第)" + std::to_string(i) + R"(条","msg_type":1,"timestamp":"20160727100000"},)";
        client->loadDidReceiveData(NSData(first.data(), first.size()));
        load->lateEnd = lateEnd;
        return load;
    }

    // The rest of the body: its last message, then its end.
    void finish() {
        const std::string rest = R"({"message":"最后一条","msg_type":1,"timestamp":"20160727100001"}]})";
        load->client->loadDidReceiveData(NSData(rest.data(), rest.size()));
        load->client->loadDidFinish();
    }

    std::shared_ptr<Load> load;
    bool lateEnd = false;
};

class ChatFetchSessionEndTest : public chattest::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        logIn();
        platform::registerURLTransport(transport);
    }
    void TearDown() override {
        platform::unregisterURLTransport(transport);
        ChatTest::TearDown();
    }

    // The current user's session of the chat with u1; `heard` turns true when a handler runs.
    static KLChatFriendSessionRef fetch(bool& heard) {
        auto s = alloc<KLChatFriendSession>();
        s->setSenderCID(KLAuth::userCid().value_or(""));
        s->setReceiverCID("u1");
        s->setReceiverGender(1);
        s->loadChatMessageSuccessFailure(
            [&heard](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>&, const ErrorEntityPtr&) { heard = true; },
            [&heard](const HTTPRequestOperationPtr&, const NSErrorPtr&) { heard = true; });
        s->stopPollingMessage();
        return s;
    }
    static std::size_t journalFiles() {
        auto names = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(ChatReceivedJournal::folder());
        return names ? names->size() : 0;
    }

    std::shared_ptr<TricklingTransport> transport = std::make_shared<TricklingTransport>();
};

TEST_F(ChatFetchSessionEndTest, TheEndedSessionsFetchGoesAndTheNextSessionsReplyIsStoredAtOnce) {
    enum class End { Logout, ForcedLogout, AnotherUsersLogin };
    struct Case {
        End end;
        const char* nextUser;
    } cases[] = {{End::Logout, "me"}, {End::ForcedLogout, "me"}, {End::AnotherUsersLogin, "you"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.end));
        logIn();
        transport->load.reset();
        bool oldHeard = false;
        auto old = fetch(oldHeard);
        ASSERT_TRUE(transport->load);
        ui.settle();
        ASSERT_EQ(journalFiles(), 1u) << "the trickling reply's part";
        ASSERT_EQ(platform::NetworkActivity::count(), 1);

        switch (c.end) {
            case End::Logout:
                KLAuth::logoutCompletion(nullptr);
                break;
            case End::ForcedLogout: {
                answer("V3/User/ping", {{"code", 205}, {"message", "您的账号已在别处登录"}}).times(1);
                HttpManager::sharedHttpManager()->httpRequestWithURL(
                    "V3/User/ping", ValueDictionary{},
                    [](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>&, const ErrorEntityPtr&) {},
                    [](const HTTPRequestOperationPtr&, const NSErrorPtr&) {});
                ui.settle();
                advance(kHttpManagerRoad.sessionEnd.delaySeconds);
                ui.settle();
                ASSERT_FALSE(KLAuth::isLoggedIn());
                break;
            }
            case End::AnotherUsersLogin: break;
        }
        logIn(c.nextUser);
        ui.settle();
        EXPECT_TRUE(transport->load->cancelled);
        EXPECT_EQ(journalFiles(), 0u) << "the part goes with the load";
        EXPECT_EQ(platform::NetworkActivity::count(), 0);

        // The next session's reply of the chat goes in at once.
        const std::string key = std::string(c.nextUser) + "_u1";
        answer(kReceiveChatMsgPath, {{"msg_list",
                                      {{{"message", "新的"}, {"msg_type", 1}, {"timestamp", "20160727103000"}}}}})
            .times(1);
        bool heard = false;
        auto next = fetch(heard);
        ASSERT_TRUE(runUntil([&] { return heard && ChatReceivedReplies::shared()->idle(); }));
        const auto rows = storedRows(key);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]->content(), "新的");
        EXPECT_FALSE(oldHeard) << "no handler of the ended session runs";
        EXPECT_EQ(journalFiles(), 0u);
        CoreDataManager_Chat::deleteLocalMsgWithSessionKey(key, nullptr, nullptr);
        ui.settle();
    }
}

}  // namespace

namespace {

// The session ends while its fetch's reply is ending on the transport's thread (its file being
// flushed): the cancel comes too late to stop it. What the server handed out is stored whole,
// without a handler, in its turn: before the reply the next session's fetch of the chat brings.
TEST_F(ChatFetchSessionEndTest, AReplyEndingAsTheSessionEndsIsStoredInItsTurnWithoutAHandler) {
    transport->lateEnd = true;
    bool heard = false;
    auto old = fetch(heard);
    ASSERT_TRUE(transport->load);
    ui.settle();

    // The reply's end holds on its file's flush until the cancel has been asked for.
    std::promise<void> ending;
    std::promise<void> cancelAsked;
    auto asked = cancelAsked.get_future().share();
    std::atomic<bool> held{false};
    const std::string journal = ChatReceivedJournal::folder();
    platform::setDiskFlushHookForTesting([&](platform::DiskFlush kind, const std::string& path) {
        if (kind == platform::DiskFlush::File && path.starts_with(journal) && !held.exchange(true)) {
            ending.set_value();
            asked.wait_for(std::chrono::seconds(20));
        }
        return true;
    });
    transport->load->onCancel = [&cancelAsked] { cancelAsked.set_value(); };
    std::thread end([this] { transport->finish(); });
    ASSERT_EQ(ending.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    KLAuth::logoutCompletion(nullptr);
    ui.settle();
    end.join();
    platform::setDiskFlushHookForTesting(nullptr);
    EXPECT_TRUE(transport->load->cancelled);

    logIn();
    answer(kReceiveChatMsgPath, {{"msg_list", {{{"message", "新的"}, {"msg_type", 1}, {"timestamp", "20160727103000"}}}}}).times(1);
    bool nextHeard = false;
    auto next = fetch(nextHeard);
    ASSERT_TRUE(runUntil([&] { return nextHeard && ChatReceivedReplies::shared()->idle() && journalFiles() == 0; }));
    const auto rows = storedRows("me_u1");
    ASSERT_GT(rows.size(), 100u);
    EXPECT_EQ(rows.front()->content(), "第1条");
    EXPECT_EQ(rows[rows.size() - 2]->content(), "最后一条");
    EXPECT_EQ(rows.back()->content(), "新的");
    for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i]->messageId(), static_cast<std::int64_t>(i + 1));
    EXPECT_FALSE(heard);
    EXPECT_EQ(platform::NetworkActivity::count(), 0);
}

}  // namespace

namespace {

// A fetch holds its session and its handlers until its load ends; once the load's end came, it
// was cancelled, or the fetches' owner itself went, nothing the fetch holds keeps it, or the
// session, alive (a chat screen's handlers hold the screen).
TEST_F(ChatFetchSessionEndTest, AFetchThatEndedOrLostItsOwnerHoldsNothing) {
    enum class Road { ReplyLanded, Cancelled, OwnerGone };
    for (const Road road : {Road::ReplyLanded, Road::Cancelled, Road::OwnerGone}) {
        SCOPED_TRACE(static_cast<int>(road));
        logIn();
        transport->load.reset();
        bool heard = false;
        std::weak_ptr<KLChatFriendSession> weak;
        {
            auto session = fetch(heard);
            weak = session;
            ASSERT_TRUE(transport->load);
            ui.settle();
            switch (road) {
                case Road::ReplyLanded:
                    transport->finish();
                    ASSERT_TRUE(runUntil([&] { return heard && ChatReceivedReplies::shared()->idle(); }));
                    break;
                case Road::Cancelled:
                    KLAuth::logoutCompletion(nullptr);
                    ui.settle();
                    ASSERT_TRUE(transport->load->cancelled);
                    break;
                case Road::OwnerGone:
                    // The fetch is still out when the fetches' owner goes (a process ending, a
                    // test's reset): the transport drops its load without an end.
                    platform::resetAllSingletons();
                    logIn();
                    break;
            }
        }
        transport->load.reset();
        ui.settle();
        EXPECT_TRUE(weak.expired()) << "the fetch and its session are freed";
    }
}

}  // namespace
