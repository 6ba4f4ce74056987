// What a fetch hands over outlives the process: a reply is on disk, whole, before anything reads
// it, and a run ended at any point after (or a store that refuses a batch) leaves it for the
// next run, which stores each of its messages exactly once, in order. A reply of any length up
// to the fetch's bound is read as a stream, in batches; one cut off or failed stores nothing.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "chat/ChatTest_test.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/ChatReceivedJournal.h"
#include "chat/store/ChatReceivedReplies.h"
#include "chat/store/KLRecentChat.h"
#include "platform/foundation/base/Singleton.h"
#include "core/api/HttpManager.h"
#include "core/api/ServerReply.h"
#include "platform/foundation/net/FileLoadClient.h"
#include "platform/foundation/net/NetworkActivity.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/DurableFile.h"
#include "platform/foundation/values/NSData.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/ZipFixture.h"

namespace {

constexpr const char* kKey = "me_u1";

class ReceivedRepliesTest : public chattest::ChatTest {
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
    // "第first条" .. "第last条", a second apart from 10:00:00, each padded to `length` bytes
    // with "x" when longer.
    static std::string text(int i, std::size_t length = 0) {
        std::string t = "第" + std::to_string(i) + "条";
        if (t.size() < length) t.append(length - t.size(), 'x');
        return t;
    }
    static nlohmann::json reply(int first, int last, std::size_t length = 0) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = first; i <= last; ++i) {
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "20160727%02d%02d%02d", 10 + i / 3600 % 14, i / 60 % 60, i % 60);
            list.push_back({{"message", text(i, length)}, {"msg_type", 1}, {"timestamp", stamp}});
        }
        return {{"msg_list", list}};
    }
    // One fetch of the session, answered with the reply; true once its handler ran and what it
    // brought is stored (or refused).
    bool fetch(const nlohmann::json& answered) {
        answer(kReceiveChatMsgPath, answered).times(1);
        return fetchAnswered();
    }
    bool fetchAnswered() {
        auto s = session();
        bool heard = false;
        s->loadChatMessageSuccessFailure(
            [&heard](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>&, const ErrorEntityPtr&) { heard = true; },
            [&heard](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
                ADD_FAILURE() << (error ? error->description() : "failed");
                heard = true;
            });
        const bool landed = runUntil([&heard] { return heard; }) && settled();
        s->stopPollingMessage();
        ui.settle();
        return landed;
    }
    // Until the replies taken are stored, or wait for a refused batch.
    bool settled() {
        return runUntil([] { return ChatReceivedReplies::shared()->idle() || ChatReceivedReplies::shared()->stopped(); });
    }
    // A new run opens the store, and stores what the last one left.
    bool relaunch() {
        endRun();
        CoreDataManager_Chat::sharedChatContext();
        return settled();
    }
    static std::shared_ptr<platform::SQLiteDatabase> storeFile() {
        return platform::SQLiteDatabase::open(NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName));
    }
    // The conversation's rows go, in a new run (no id of theirs taken any more).
    static void deleteConversation() {
        CoreDataManager_Chat::sharedChatContext();
        auto db = storeFile();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("DELETE FROM MessageInfo"));
        db.reset();
        endRun();
    }
    static std::size_t journalFiles() {
        auto names = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(ChatReceivedJournal::folder());
        return names ? names->size() : 0;
    }
    // Every stored row of the conversation is "第i条" with messageId i, for i in 1..count.
    static void expectStoredOnceInOrder(int count, std::size_t length = 0) {
        const auto rows = storedRows(kKey);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(rows[i]->messageId(), i + 1);
            ASSERT_EQ(rows[i]->content(), text(i + 1, length)) << "row " << i;
            ASSERT_EQ(rows[i]->senderId(), "u1");
        }
    }
    // The state a run ended right after a reply's body was whole leaves: its file in the
    // journal, written by the load's own client, and nothing read of it.
    static void landedWhole(const nlohmann::json& body, const std::string& key = kKey) {
        auto file = ChatReceivedJournal::newReply(key, "u1", 1);
        bool whole = false;
        platform::FileLoadClient client(file.path, file.head, kReceiveChatMsgReplyMaximumLength,
                                        [&whole](NSHTTPURLResponsePtr, bool w, std::uint64_t, NSErrorPtr) { whole = w; });
        const std::string text = body.dump();
        for (std::size_t at = 0; at < text.size(); at += 4096)
            client.loadDidReceiveData(NSData(text.data() + at, std::min<std::size_t>(4096, text.size() - at)));
        client.loadDidFinish();
        ASSERT_TRUE(whole);
    }
};

// The run ends after a reply was read and before the store took a row of it (the store
// refuses here, so the batch waits in memory, as a write still under way would): the next run
// stores the whole reply, once, in order, after what was stored before.
TEST_F(ReceivedRepliesTest, AReplyTheStoreHadNotTakenWhenTheRunEndedIsStoredByTheNextRun) {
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
    EXPECT_EQ(ChatReceivedReplies::shared()->pendingCount(kKey), 37u);
    ASSERT_TRUE(db->exec("DROP TRIGGER refuse"));
    db.reset();

    ASSERT_TRUE(relaunch());
    expectStoredOnceInOrder(40);
    EXPECT_EQ(journalFiles(), 0u);
    for (const auto& row : storedRows(kKey)) EXPECT_EQ(row->unread(), 1);
    // A later run has nothing more to store.
    ASSERT_TRUE(relaunch());
    expectStoredOnceInOrder(40);
    // And the next reply follows it.
    ASSERT_TRUE(fetch(reply(41, 41)));
    expectStoredOnceInOrder(41);
}

// A backlog is written in batches, newest first, each in one transaction. The store refuses a
// batch in the middle: what came before it stays, nothing after it is written, and the next run
// adds the rest under the ids they took, none of the stored ones a second time.
TEST_F(ReceivedRepliesTest, ABacklogCutBetweenItsBatchesIsCompletedOnceByTheNextRun) {
    constexpr int kBacklog = 2500;
    constexpr int kBatch = static_cast<int>(ChatReplyReader::kBatchMessages);
    // Rows up to this id refused: the oldest batch, or the two older ones.
    for (const int refusedUpTo : {kBatch, 2 * kBatch}) {
        SCOPED_TRACE(refusedUpTo);
        deleteConversation();
        auto db = storeFile();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("CREATE TRIGGER refuse BEFORE INSERT ON MessageInfo WHEN NEW.messageId <= " +
                             std::to_string(refusedUpTo) + " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        {
            kelotest::ExpectProblem refused("访问数据库错误");
            kelotest::ExpectProblem saving("saving failed");
            ASSERT_TRUE(fetch(reply(1, kBacklog)));
        }
        const auto stored = storedRows(kKey);
        ASSERT_EQ(stored.size(), static_cast<std::size_t>(kBacklog - refusedUpTo));
        EXPECT_EQ(stored.front()->messageId(), refusedUpTo + 1);
        EXPECT_EQ(ChatReceivedReplies::shared()->pendingCount(kKey), static_cast<std::size_t>(refusedUpTo));
        ASSERT_TRUE(db->exec("DROP TRIGGER refuse"));
        db.reset();

        ASSERT_TRUE(relaunch());
        expectStoredOnceInOrder(kBacklog);
        EXPECT_EQ(journalFiles(), 0u);
    }
}

// A run ends right after a reply's body was whole on disk, before anything read it (and again
// after its ids were kept, before a batch was written): the next run stores every message once,
// in order, after what was there; a body cut off with the run brings nothing.
TEST_F(ReceivedRepliesTest, AReplyWholeOnDiskWhenTheRunEndedIsStoredOnceByTheNextRun) {
    ASSERT_TRUE(fetch(reply(1, 3)));
    landedWhole(reply(4, 1500));
    // A part of a body the run was still receiving, as the load's writer leaves it when the
    // run ends under it: the head and half the body, under the writer's part name.
    {
        auto file = ChatReceivedJournal::newReply(kKey, "u1", 1);
        const std::string body = reply(9000, 9100).dump();
        const std::string cut = file.head + body.substr(0, body.size() / 2);
        ASSERT_TRUE(NSData(cut.data(), cut.size()).writeToFile(file.path + platform::kDurablePartSuffix, false));
        ASSERT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(file.path));
    }
    ASSERT_TRUE(relaunch());
    expectStoredOnceInOrder(1500);
    EXPECT_EQ(journalFiles(), 0u) << "the part goes too";

    // The ids kept, then the run ends before the first batch.
    landedWhole(reply(1501, 1600));
    auto reading = ChatReceivedJournal::readReply(ChatReceivedJournal::replies().front());
    reading.firstId = CoreDataManager_Chat::takeReceivedMessageIds(kKey, reading.scan.count);
    ASSERT_TRUE(ChatReceivedJournal::keepIds(reading));
    ASSERT_TRUE(relaunch());
    expectStoredOnceInOrder(1600);
    ASSERT_TRUE(fetch(reply(1601, 1601)));
    expectStoredOnceInOrder(1601);
}

// Replies of every size through the fetch's road, over the old reader's 24 MiB and at the
// longest text: every message stored once, in order, in batches of bounded size.
TEST_F(ReceivedRepliesTest, RepliesOfEverySizeAreStoredOnceInOrder) {
    struct Case {
        int count;
        std::size_t length;
    } cases[] = {{1, 0}, {1000, 0}, {1001, 300}, {2500, 300}, {6400, 4000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.length));
        deleteConversation();
        std::size_t batches = 0;
        auto observer = NSNotificationCenter::defaultCenter()->addObserverForName(
            kChatMessagesStoredNotification, nullptr, nullptr, [&batches](const auto&) { ++batches; });
        const auto body = reply(1, c.count, c.length);
        if (c.length == 4000) {
            ASSERT_GT(body.dump().size(), 24u * 1024 * 1024);
        }
        ASSERT_TRUE(fetch(body));
        NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
        expectStoredOnceInOrder(c.count, c.length);
        EXPECT_GE(batches, static_cast<std::size_t>((c.count + 999) / 1000));
        EXPECT_EQ(journalFiles(), 0u);
    }
}

// A transport that answers the fetch with the reply's bytes up to `cut`, then fails as a lost
// connection does (or, with no cut, finishes).
class CuttingTransport : public platform::URLTransport, public std::enable_shared_from_this<CuttingTransport> {
public:
    CuttingTransport(std::string body, std::size_t cut, int status = 200) : body_(std::move(body)), cut_(cut), status_(status) {}
    bool canHandleRequest(const NSURLRequest& request) override {
        return request.URL() && request.URL()->absoluteString().find(kReceiveChatMsgPath) != std::string::npos;
    }
    std::shared_ptr<platform::URLLoad> startLoad(const NSURLRequestPtr& request, std::shared_ptr<platform::URLLoadClient> client) override {
        auto me = shared_from_this();
        dispatch_async(dispatch_get_main_queue(), [me, request, client] {
            client->loadDidReceiveResponse(std::make_shared<NSHTTPURLResponse>(
                request->URL(), me->status_, platform::HTTPHeaderFields{{"Content-Type", "text/html"}}));
            const std::size_t end = std::min(me->cut_, me->body_.size());
            for (std::size_t at = 0; at < end; at += 1000)
                client->loadDidReceiveData(NSData(me->body_.data() + at, std::min<std::size_t>(1000, end - at)));
            if (me->cut_ < me->body_.size()) client->loadDidFail(NSError::errorWithDomain(NSURLErrorDomain, -1005));
            else client->loadDidFinish();
        });
        return nullptr;
    }

private:
    std::string body_;
    std::size_t cut_;
    int status_;
};

// A reply cut off anywhere in its body, or that fails, stores nothing and leaves nothing in the
// journal; the failure handler hears of it, and the next reply is stored as ever.
TEST_F(ReceivedRepliesTest, AReplyCutOffOrFailedStoresNothingAndTheNextIsStored) {
    nlohmann::json body = reply(1, 2500);
    body["code"] = 0;
    const std::string text = body.dump();
    for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, text.size() / 3, text.size() / 2, text.size() - 1}) {
        SCOPED_TRACE(cut);
        auto transport = std::make_shared<CuttingTransport>(text, cut);
        platform::registerURLTransport(transport);
        auto s = session();
        bool failed = false;
        s->loadChatMessageSuccessFailure(
            [](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>&, const ErrorEntityPtr&) { ADD_FAILURE(); },
            [&failed](const HTTPRequestOperationPtr&, const NSErrorPtr& error) { failed = error != nullptr; });
        ASSERT_TRUE(runUntil([&failed] { return failed; }));
        platform::unregisterURLTransport(transport);
        ASSERT_TRUE(settled());
        EXPECT_TRUE(storedRows(kKey).empty());
        EXPECT_EQ(journalFiles(), 0u);
    }
    // A reply that is whole but not a success, or not a reply at all: nothing stored, nothing kept.
    for (const nlohmann::json& refused : {nlohmann::json{{"code", 1}, {"message", "不行"}, {"msg_list", reply(1, 5)["msg_list"]}},
                                          nlohmann::json{{"code", 0}, {"msg_list", {1, 2}}}}) {
        answer(kReceiveChatMsgPath, refused).times(1);
        auto s = session();
        bool heard = false;
        s->loadChatMessageSuccessFailure(
            [&heard](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>&, const ErrorEntityPtr&) { heard = true; },
            [&heard](const HTTPRequestOperationPtr&, const NSErrorPtr&) { heard = true; });
        ASSERT_TRUE(runUntil([&heard] { return heard; }) && settled());
        EXPECT_TRUE(storedRows(kKey).empty());
        EXPECT_EQ(journalFiles(), 0u);
    }
    ASSERT_TRUE(fetch(reply(1, 1200)));
    expectStoredOnceInOrder(1200);
}

// What the last run left is stored after the store opened, not while it opens: the first frame
// does not wait for a long journal nor for many files; then every message lands, once, in order,
// a batch at a time.
TEST_F(ReceivedRepliesTest, ALongJournalAndManySmallOnesAreReplayedAfterTheStoreOpens) {
    landedWhole(reply(1, 5000, 300));
    for (int i = 5001; i <= 5300; ++i) landedWhole(reply(i, i, 300));
    endRun();
    std::size_t batches = 0;
    auto observer = NSNotificationCenter::defaultCenter()->addObserverForName(
        kChatMessagesStoredNotification, nullptr, nullptr, [&batches](const auto&) { ++batches; });
    // The store opens, and answers at once, with nothing of the journal in it yet.
    EXPECT_TRUE(storedRows(kKey).empty());
    EXPECT_EQ(ChatReceivedReplies::shared()->pendingCount(kKey), 0u) << "not even read yet";
    ASSERT_TRUE(settled());
    NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
    expectStoredOnceInOrder(5300, 300);
    EXPECT_EQ(batches, 5u + 1u) << "the long one a batch at a time, the small ones together";
    EXPECT_EQ(journalFiles(), 0u);
}

// A journal that does not read is set aside, and the store opens all the same.
TEST_F(ReceivedRepliesTest, AJournalThatDoesNotReadIsSetAside) {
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

// A poll that brings nothing is read from memory: no file in the journal, not even a part, and
// not one flush, whatever shape its nothing takes; it is heard as ever. One message, however
// short its reply, goes to the journal, flushed, and is stored.
TEST_F(ReceivedRepliesTest, APollThatBringsNoMessageLeavesNoFileAndFlushesNothing) {
    // The journal's flushes (what the rest of the app flushes meanwhile is not the fetch's).
    std::atomic<int> flushes{0};
    platform::setDiskFlushHookForTesting([&flushes, folder = ChatReceivedJournal::folder()](platform::DiskFlush, const std::string& path) {
        if (path.starts_with(folder)) ++flushes;
        return true;
    });
    struct Case {
        const char* name;
        std::string body;
        bool success;
    } cases[] = {
        {"an empty list", R"({"code":0,"message":"","msg_list":[]})", true},
        {"no list", R"({"code":0,"message":""})", true},
        {"a null list", R"({"code":0,"message":"","msg_list":null})", true},
        {"a byte order mark first", "\xEF\xBB\xBF{\"code\":0,\"msg_list\":[]}", true},
        {"another code", R"({"code":1,"message":"不行","msg_list":[]})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flushes = 0;
        net().on("POST", std::string("*") + kReceiveChatMsgPath + "*").reply(200, c.body).header("Content-Type", "text/html").times(1);
        auto s = session();
        bool heard = false;
        ErrorEntityPtr status;
        std::shared_ptr<ChatMessageEntityInfo> record;
        s->loadChatMessageSuccessFailure(
            [&](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>& list, const ErrorEntityPtr& entity) {
                heard = true;
                record = list;
                status = entity;
            },
            [&heard](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
                ADD_FAILURE() << (error ? error->description() : "failed");
                heard = true;
            });
        ASSERT_TRUE(runUntil([&heard] { return heard; }) && settled());
        s->stopPollingMessage();
        EXPECT_EQ(record != nullptr, c.success);
        if (record) {
            EXPECT_EQ(record->received, 0u);
        }
        if (!c.success) {
            ASSERT_TRUE(status);
            EXPECT_EQ(status->message(), std::optional<std::string>("不行"));
        }
        EXPECT_EQ(journalFiles(), 0u);
        EXPECT_EQ(flushes.load(), 0);
    }
    flushes = 0;
    ASSERT_TRUE(fetch(reply(1, 1)));
    expectStoredOnceInOrder(1);
    EXPECT_GT(flushes.load(), 0) << "a reply with a message is on disk before it is read";
    EXPECT_EQ(journalFiles(), 0u);
    platform::setDiskFlushHookForTesting(nullptr);
}

// The disk refuses to flush the journal's folder just after a reply is renamed whole: the reply
// stays (every byte of it is on disk) and is stored, once, in order. While the disk keeps
// refusing, its ids cannot be kept, so nothing of it is stored and it waits whole with them;
// the next run stores it once, after the first.
TEST_F(ReceivedRepliesTest, AReplyWholeOnDiskStaysWhenItsFolderCannotBeFlushed) {
    std::atomic<int> refusals{1};
    struct HookReset {
        ~HookReset() { platform::setDiskFlushHookForTesting(nullptr); }
    } hookReset;
    platform::setDiskFlushHookForTesting([&refusals, folder = ChatReceivedJournal::folder()](platform::DiskFlush kind, const std::string& path) {
        return kind != platform::DiskFlush::Folder || !path.starts_with(folder) || refusals.fetch_sub(1) <= 0;
    });
    ASSERT_TRUE(fetch(reply(1, 10)));
    EXPECT_LE(refusals.load(), 0) << "the folder's flush after the rename was refused";
    expectStoredOnceInOrder(10);
    EXPECT_EQ(journalFiles(), 0u);

    refusals = 1000000;
    {
        kelotest::ExpectProblem refused("访问数据库错误");
        ASSERT_TRUE(fetch(reply(11, 23)));
        EXPECT_TRUE(ChatReceivedReplies::shared()->stopped());
    }
    expectStoredOnceInOrder(10);
    EXPECT_EQ(journalFiles(), 2u) << "the reply and its ids wait";
    platform::setDiskFlushHookForTesting(nullptr);
    ASSERT_TRUE(relaunch());
    expectStoredOnceInOrder(23);
    EXPECT_EQ(journalFiles(), 0u);
}

// A reply that keeps arriving for longer than an API request may take (the deadline shortened
// for the test: a plain request to the same slow peer is cut by it) is stored whole, and one
// whose texts compress far past any sane ratio too; while the fetch is out it counts as network
// activity, as every request does.
TEST_F(ReceivedRepliesTest, AFetchIsCutByNoClockAndCountsAsNetworkActivity) {
    nlohmann::json slow = reply(1, 400, 200);
    slow["code"] = 0;
    const std::string slowBody = slow.dump();
    nlohmann::json repeated = reply(401, 700, 4000);
    repeated["code"] = 0;
    for (auto& item : repeated["msg_list"]) item["message"] = text(401, 4000);
    const std::string packed = kelotest::gzipped(repeated.dump());
    // Past the allowance and past the ratio: a guard on either would refuse it.
    ASSERT_GT(repeated.dump().size(), platform::kExpansionAllowance);
    ASSERT_GT(repeated.dump().size(), platform::kMaximumExpansionRatio * packed.size());

    kelotest::HttpPeer peer;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto repeatedFetch = std::make_shared<std::atomic<bool>>(false);
    auto trickle = [stop](const std::string& body) {
        return [stop, body](const httplib::Request&, httplib::Response& res) {
            // A tenth of a second's worth at a time: the whole in about a second.
            res.set_chunked_content_provider("text/html", [stop, body](std::size_t offset, httplib::DataSink& sink) {
                if (*stop) return false;
                if (offset >= body.size()) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return sink.write(body.data() + offset, std::min<std::size_t>(body.size() / 10 + 1, body.size() - offset));
            });
        };
    };
    peer.route("POST", ".*/Chat/slowOther", trickle(slowBody));
    peer.route("POST", ".*/Chat/receiveChatMsg", [slow = trickle(slowBody), packed, repeatedFetch](const httplib::Request& req, httplib::Response& res) {
        if (!*repeatedFetch) {
            slow(req, res);
            return;
        }
        res.set_header("Content-Encoding", "gzip");
        res.set_content_provider(packed.size(), "text/html", [packed](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(packed.data() + offset, std::min<std::size_t>(length, packed.size() - offset));
        });
    });
    peer.start();
    net().setPassThroughBase(peer.baseURL());
    platform::setKindDeadlinesForTesting(0.3, 0.3);

    NSErrorPtr cut;
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/Chat/slowOther", ValueDictionary{}, [](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>&, const ErrorEntityPtr&) { ADD_FAILURE(); },
        [&cut](const HTTPRequestOperationPtr&, const NSErrorPtr& error) { cut = error; });
    ASSERT_TRUE(runUntil([&cut] { return cut != nullptr; }));
    EXPECT_EQ(cut->code(), kReplyCodeTimedOut) << "the deadline bites an ordinary request";

    std::vector<int> activity;
    platform::NetworkActivity::setObserver([&activity](int count) { activity.push_back(count); });
    ASSERT_TRUE(fetchAnswered());
    EXPECT_EQ(activity, (std::vector<int>{1, 0}));
    expectStoredOnceInOrder(400, 200);

    *repeatedFetch = true;
    ASSERT_TRUE(fetchAnswered());
    const auto rows = storedRows(kKey);
    ASSERT_EQ(rows.size(), 700u);
    EXPECT_EQ(rows.back()->content(), text(401, 4000));
    EXPECT_EQ(rows.back()->messageId(), 700);
    EXPECT_EQ(journalFiles(), 0u);
    *stop = true;
    platform::NetworkActivity::setObserver(nullptr);
}

// A transport that holds each fetch of the chat until the test answers it (with a body, or a
// lost connection): replies that end in another order than their fetches were sent.
class HeldTransport : public platform::URLTransport {
public:
    bool canHandleRequest(const NSURLRequest& request) override {
        return request.URL() && request.URL()->absoluteString().find(kReceiveChatMsgPath) != std::string::npos;
    }
    std::shared_ptr<platform::URLLoad> startLoad(const NSURLRequestPtr& request, std::shared_ptr<platform::URLLoadClient> client) override {
        held.push_back({request, std::move(client)});
        return nullptr;
    }
    // Answers the index-th fetch sent: its whole body, or (nullopt) a connection lost midway.
    void answer(std::size_t index, const std::optional<nlohmann::json>& body) {
        auto& [request, client] = held.at(index);
        client->loadDidReceiveResponse(std::make_shared<NSHTTPURLResponse>(
            request->URL(), 200, platform::HTTPHeaderFields{{"Content-Type", "text/html"}}));
        const std::string text = body ? body->dump() : std::string("{\"code\":0,\"msg_li");
        client->loadDidReceiveData(NSData(text.data(), text.size()));
        if (body) client->loadDidFinish();
        else client->loadDidFail(NSError::errorWithDomain(NSURLErrorDomain, -1005));
    }
    std::vector<std::pair<NSURLRequestPtr, std::shared_ptr<platform::URLLoadClient>>> held;
};

class ReceivedRepliesOrderTest : public ReceivedRepliesTest {
protected:
    void SetUp() override {
        ReceivedRepliesTest::SetUp();
        platform::registerURLTransport(transport);
    }
    void TearDown() override {
        platform::unregisterURLTransport(transport);
        ReceivedRepliesTest::TearDown();
    }
    // Sends a fetch of the chat; `heard` turns true when its handler ran.
    void send(bool& heard) {
        auto s = session();
        s->loadChatMessageSuccessFailure(
            [&heard](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>&, const ErrorEntityPtr&) { heard = true; },
            [&heard](const HTTPRequestOperationPtr&, const NSErrorPtr&) { heard = true; });
        s->stopPollingMessage();
        sessions.push_back(s);
    }
    std::shared_ptr<HeldTransport> transport = std::make_shared<HeldTransport>();
    std::vector<KLChatFriendSessionRef> sessions;
};

// A fetch of a chat is out and the chat is asked for again, by the same session (a poll tick, a
// push) or by a new one of the same key (a reopening), once or more: no request leaves until the
// first reply ends; then one fetch follows for all of them, each asker hears it once, and nothing
// more is sent, whatever the askers' sessions did meanwhile. The first reply's backlog is stored
// before the follow-up's text, whether it comes in this run or is left whole on disk for the
// next; a first fetch that fails lets the follow-up through.
TEST_F(ReceivedRepliesOrderTest, AskingWhileTheChatsFetchIsOutSendsOneFetchAfterIt) {
    enum class First { Answered, LeftForTheNextRun, Failed };
    enum class Ask { SameSession, NewSession };
    struct Case {
        First first;
        Ask ask;
        int asks;
    } cases[] = {{First::Answered, Ask::SameSession, 1},      {First::Answered, Ask::NewSession, 3},
                 {First::LeftForTheNextRun, Ask::SameSession, 3}, {First::LeftForTheNextRun, Ask::NewSession, 1},
                 {First::Failed, Ask::SameSession, 1},        {First::Failed, Ask::NewSession, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.first) << " " << static_cast<int>(c.ask) << " x" << c.asks);
        deleteConversation();
        platform::registerURLTransport(transport);
        transport->held.clear();
        sessions.clear();
        bool firstHeard = false;
        send(firstHeard);
        std::vector<int> heard(static_cast<std::size_t>(c.asks), 0);
        for (int i = 0; i < c.asks; ++i) {
            auto asker = c.ask == Ask::SameSession ? sessions.front() : session();
            asker->loadChatMessageSuccessFailure(
                [&heard, i](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>&, const ErrorEntityPtr&) { ++heard[i]; },
                [&heard, i](const HTTPRequestOperationPtr&, const NSErrorPtr&) { ++heard[i]; });
            asker->stopPollingMessage();
            sessions.push_back(asker);
        }
        // A history page read meanwhile leaves the follow-up as it is.
        sessions.back()->setIsQueryingHistory(true);
        ui.settle();
        ASSERT_EQ(transport->held.size(), 1u) << "nothing leaves while the chat's fetch is out";

        transport->answer(0, c.first == First::Failed ? std::nullopt : std::optional(reply(1, 20)));
        if (c.first == First::LeftForTheNextRun) {
            // The first body is whole on disk; the run ends before anything of it is stored, and
            // the next run's poll asks again.
            sessions.clear();
            ASSERT_TRUE(relaunch());
            platform::registerURLTransport(transport);
            transport->held.clear();
            bool again = false;
            send(again);
            ASSERT_TRUE(runUntil([this] { return transport->held.size() == 1; }));
            transport->answer(0, reply(21, 21));
            ASSERT_TRUE(runUntil([&] { return again; }) && settled());
            expectStoredOnceInOrder(21);
            continue;
        }
        ASSERT_TRUE(runUntil([&] { return firstHeard && transport->held.size() == 2; }));
        EXPECT_EQ(heard, std::vector<int>(static_cast<std::size_t>(c.asks), 0)) << "the askers hear the follow-up";
        transport->answer(1, reply(c.first == First::Failed ? 1 : 21, 21));
        ASSERT_TRUE(runUntil([&] { return std::ranges::all_of(heard, [](int n) { return n > 0; }); }) && settled());
        ui.settle();
        EXPECT_EQ(heard, std::vector<int>(static_cast<std::size_t>(c.asks), 1));
        EXPECT_EQ(transport->held.size(), 2u) << "one follow-up, nothing after it";
        expectStoredOnceInOrder(21);
        EXPECT_EQ(journalFiles(), 0u);
    }
}

// A backlog lands for a user who is no longer logged in when it is stored: he logged out, another
// user logged in, the run ended, or it is another user's reply left whole on disk. At the owner's
// next login his conversation is listed with its newest text, and its badge counts every stored
// message still unread (a text the open chat read is not; a pushed one counted before is among them).
TEST_F(ReceivedRepliesTest, EveryStoredBatchKeepsItsOwnersRecentChatRow) {
    constexpr int kBacklog = 2500;
    enum class While { LoggedOut, AnotherUserLoggedIn, TheRunEnded, AnotherUsersReplyLeftOnDisk };
    struct Case {
        While during;
        const char* owner;
        int read;  // the newest rows an open chat read before the run ended
    } cases[] = {{While::LoggedOut, "me", 0},
                 {While::AnotherUserLoggedIn, "me", 0},
                 {While::TheRunEnded, "me", 25},
                 {While::AnotherUsersReplyLeftOnDisk, "you", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.during));
        const std::string key = std::string(c.owner) + "_u1";
        deleteConversation();
        switch (c.during) {
            case While::LoggedOut:
            case While::AnotherUserLoggedIn: {
                // The session changes once the reply is whole and heard, before a batch of it is stored.
                answer(kReceiveChatMsgPath, reply(1, kBacklog)).times(1);
                auto s = session();
                bool heard = false;
                s->loadChatMessageSuccessFailure(
                    [&](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>&, const ErrorEntityPtr&) {
                        heard = true;
                        EXPECT_TRUE(storedRows(key).empty());
                        if (c.during == While::LoggedOut) KLAuth::logoutCompletion(nullptr);
                        else logIn("you");
                    },
                    [&heard](const HTTPRequestOperationPtr&, const NSErrorPtr&) { heard = true; });
                s->stopPollingMessage();
                ASSERT_TRUE(runUntil([&heard] { return heard; }) && settled());
                ui.settle();
                EXPECT_EQ(KLRecentChatManager::recentChatWithFriend("u1"), nullptr) << "nothing in the other user's rows";
                logIn(c.owner);
                break;
            }
            case While::TheRunEnded: {
                // The newest batch is stored and read by the open chat; a push counted one text; the
                // run ends before the older batches (the store refuses them here).
                auto db = storeFile();
                ASSERT_TRUE(db);
                ASSERT_TRUE(db->exec("CREATE TRIGGER refuse BEFORE INSERT ON MessageInfo WHEN NEW.messageId <= 1500 "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
                {
                    kelotest::ExpectProblem refused("访问数据库错误");
                    kelotest::ExpectProblem saving("saving failed");
                    ASSERT_TRUE(fetch(reply(1, kBacklog)));
                }
                const std::size_t newest = storedRows(key).size();
                ASSERT_GT(newest, static_cast<std::size_t>(c.read));
                ASSERT_LT(newest, static_cast<std::size_t>(kBacklog));
                ASSERT_TRUE(db->exec("UPDATE MessageInfo SET unread = 0 WHERE messageId > " + std::to_string(kBacklog - c.read)));
                ASSERT_TRUE(db->exec("DROP TRIGGER refuse"));
                db.reset();
                KLRecentChatManager::setLastUnreadMsg(text(kBacklog), "u1", "", "");
                ASSERT_EQ(KLRecentChatManager::recentChatWithFriend("u1")->unreadMsgsCount(), 1);
                ASSERT_TRUE(relaunch());
                break;
            }
            case While::AnotherUsersReplyLeftOnDisk:
                landedWhole(reply(1, kBacklog), key);
                ASSERT_TRUE(relaunch());
                EXPECT_EQ(KLRecentChatManager::recentChatWithFriend("u1"), nullptr) << "nothing in the logged-in user's rows";
                logIn(c.owner);
                break;
        }
        const auto rows = storedRows(key);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(kBacklog));
        const auto unread = std::ranges::count_if(rows, [](const MessageInfoRef& row) { return row->unread() == 1; });
        EXPECT_EQ(unread, kBacklog - c.read);
        auto row = KLRecentChatManager::recentChatWithFriend("u1");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->keyPath(), key);
        EXPECT_EQ(row->lastReadMsg(), text(kBacklog));
        EXPECT_EQ(row->unreadMsgsCount(), unread);
        EXPECT_EQ(KLRecentChatManager::unreadChatMessages(), unread);
        ASSERT_TRUE(KLRecentChatManager::recentVisibleChatsOfFriends());
        EXPECT_EQ(KLRecentChatManager::recentVisibleChatsOfFriends()->count(), 1u) << "listed";
        KLRecentChatManager::deleteRecentChatWithFriend("u1");
        logIn();
    }
}

// A reply's files go only once its rows survive a power cut: when they are gone the chat
// store's files hold nothing that is not synced.
TEST_F(ReceivedRepliesTest, AReplysFilesGoOnlyOnceItsRowsAreSynced) {
    CoreDataManager_Chat::sharedChatContext();
    const std::string store = NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName);
    struct Case {
        int count;
        std::size_t length;
    } cases[] = {{1, 300}, {2500, 300}};
    int stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        platform::trackUnsyncedSQLiteWritesForTesting(true);
        answer(kReceiveChatMsgPath, reply(stored + 1, stored + c.count, c.length)).times(1);
        auto s = session();
        s->loadChatMessageSuccessFailure(nullptr, nullptr);
        s->stopPollingMessage();
        bool seen = false;
        std::vector<std::string> unsynced;
        ASSERT_TRUE(runUntil([&] {
            if (!seen && storedRows(kKey).size() == static_cast<std::size_t>(stored + c.count) && journalFiles() == 0) {
                seen = true;
                for (const auto& name : platform::unsyncedSQLiteFilesForTesting())
                    if (name.starts_with(store)) unsynced.push_back(name);
            }
            return seen;
        }));
        platform::trackUnsyncedSQLiteWritesForTesting(false);
        EXPECT_TRUE(unsynced.empty()) << unsynced.front();
        stored += c.count;
        ASSERT_TRUE(settled());
    }
    expectStoredOnceInOrder(stored, 300);
}

// A run ends between the removal of a stored reply's file and that of its ids: the next
// opening removes the ids, and later replies take the ids that follow the stored rows.
TEST_F(ReceivedRepliesTest, IdsLeftWithoutTheirReplyGoWhenTheStoreOpens) {
    ASSERT_TRUE(fetch(reply(1, 3)));
    landedWhole(reply(4, 6));
    auto reading = ChatReceivedJournal::readReply(ChatReceivedJournal::replies().front());
    reading.firstId = CoreDataManager_Chat::takeReceivedMessageIds(kKey, reading.scan.count);
    ASSERT_TRUE(ChatReceivedJournal::keepIds(reading));
    // Its rows went in; the reply's file went, its ids not yet.
    char name[32];
    std::snprintf(name, sizeof name, "%020llu.reply", static_cast<unsigned long long>(reading.number));
    ASSERT_TRUE(NSFileManager::defaultManager()->removeItemAtPath(
        NSPath::stringByAppendingPathComponent(ChatReceivedJournal::folder(), name)));
    ASSERT_EQ(journalFiles(), 1u);
    ASSERT_TRUE(relaunch());
    EXPECT_EQ(journalFiles(), 0u);
    ASSERT_TRUE(fetch(reply(4, 5)));
    expectStoredOnceInOrder(5);
}

}  // namespace
