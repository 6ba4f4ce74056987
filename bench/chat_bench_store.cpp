// chat_bench: the chat store's queries.
//
// Store*: a store of 100,000 rows over 200 conversations. A history page of 25, the unread page
// and the next id through the app's requests, each against the same query on SQLite directly
// (with the (msgKey, messageId) index): goal at most twice as long.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/ChatBench.h"
#include "bench/ResidentMemory.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/ChatReceivedReplies.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "core/api/KLHttpClient.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/values/NSDate.h"
#include "chat/store/MessageInfo.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"

namespace {

using namespace chatbench;

// Both constants fix what the checks below expect: 100,000 / 200 gives 500 rows a conversation,
// with ids 1 to 500. Changing either one moves the expected next id, and fewer than 299 rows a
// conversation would leave the history page's range partly empty.
constexpr int kStoreRows = 100000;
constexpr int kStoreConversations = 200;

// ---- The store ----

struct BigStore {
    // Kept open after the fill, so the SQLite* benchmarks query the same file directly, without
    // the app's request layer.
    std::shared_ptr<platform::SQLiteDatabase> db;
    BigStore() {
        ChatBenchEnvironment::shared();
        // The bench environment is set up before the store file is opened, as the other users of
        // this file do.
        db = openStoreFile();
        const int perConversation = kStoreRows / kStoreConversations;
        // Partners run from C1000 to C1199, and each conversation's times start 1e9 after the
        // previous one's. The unread rows start at id 500 - 9 = 491, so ids 491 to 500 make the
        // ten.
        for (int c = 0; c < kStoreConversations; ++c) {
            const std::string other = "C" + std::to_string(1000 + c);
            // The last ten of each conversation unread.
            writeRows(*db, "me_" + other, other, 1, perConversation, 1.46e12 + c * 1e9, perConversation - 9);
        }
    }
    // Filled once, on the first call. Each benchmark calls this before its timed loop, so the
    // 100,000 inserts are never measured, whichever benchmark runs first.
    static BigStore& shared() {
        static BigStore store;
        return store;
    }
};

// The conversation written at c = 100. The key must stay within the partners the fill creates, or
// the row checks fail.
constexpr const char* kBenchKey = "me_C1100";

void StoreHistoryPage(benchmark::State& state) {
    BigStore::shared();
    for (auto _ : state) {
        // The bound is exclusive: of ids below 300, the newest 25 are 299 down to 275, all present
        // in the conversation.
        auto request = CoreDataManager_Chat::fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime(kBenchKey, std::string("300"), true, std::nullopt);
        auto rows = CoreDataManager_Chat::sharedChatContext()->executeFetchRequest(*request);
        benchmark::DoNotOptimize(rows);
        // A fetch that fails or returns a short page would look fast, so it is reported as an
        // error and not as a time.
        if (!rows || rows->size() != 25) state.SkipWithError("the history page is not 25 rows");
    }
}
BENCHMARK(StoreHistoryPage)->Unit(benchmark::kMicrosecond);

void SQLiteHistoryPage(benchmark::State& state) {
    auto& store = BigStore::shared();
    for (auto _ : state) {
        // The baseline selects whole rows, not just ids, so it too pays for reading every column.
        // The bound is passed as an integer, where the app's request takes it as a string.
        auto rows = store.db->query("SELECT rowid, * FROM MessageInfo WHERE msgKey = ? AND isVisible = 1 AND messageId < ? "
                                    "ORDER BY messageId DESC, createTime DESC LIMIT 25",
                                    {Value(std::string(kBenchKey)), Value(static_cast<std::int64_t>(300))});
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(SQLiteHistoryPage)->Unit(benchmark::kMicrosecond);

void StoreUnreadPage(benchmark::State& state) {
    BigStore::shared();
    for (auto _ : state) {
        // No id bound and the history flag off ask for the unread rows. Nothing in the loop marks
        // them read, so every pass should find the same ten.
        auto request = CoreDataManager_Chat::fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime(kBenchKey, std::nullopt, false, std::nullopt);
        auto rows = CoreDataManager_Chat::sharedChatContext()->executeFetchRequest(*request);
        benchmark::DoNotOptimize(rows);
        if (!rows || rows->size() != 10) state.SkipWithError("the unread page is not 10 rows");
    }
}
BENCHMARK(StoreUnreadPage)->Unit(benchmark::kMicrosecond);

void SQLiteUnreadPage(benchmark::State& state) {
    auto& store = BigStore::shared();
    for (auto _ : state) {
        // The limit is 25 but only ten rows match, so the unread filter decides the size of the
        // result, not the limit.
        auto rows = store.db->query("SELECT rowid, * FROM MessageInfo WHERE msgKey = ? AND isVisible = 1 AND unread = 1 "
                                    "ORDER BY messageId DESC, createTime DESC LIMIT 25",
                                    {Value(std::string(kBenchKey))});
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(SQLiteUnreadPage)->Unit(benchmark::kMicrosecond);

void StoreNextId(benchmark::State& state) {
    BigStore::shared();
    for (auto _ : state) {
        const auto id = CoreDataManager_Chat::nextMessageIdBySessionKey(kBenchKey);
        benchmark::DoNotOptimize(id);
        // The highest stored id is 500, so the next one must be 501.
        if (id != kStoreRows / kStoreConversations + 1) state.SkipWithError("wrong next id");
    }
}
BENCHMARK(StoreNextId)->Unit(benchmark::kMicrosecond);

void SQLiteNextId(benchmark::State& state) {
    auto& store = BigStore::shared();
    for (auto _ : state) {
        // Reads the row with the highest id and leaves out the addition of one. Unlike the page
        // queries, it does not filter on isVisible.
        auto rows = store.db->query("SELECT rowid, * FROM MessageInfo WHERE msgKey = ? ORDER BY messageId DESC LIMIT 1",
                                    {Value(std::string(kBenchKey))});
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(SQLiteNextId)->Unit(benchmark::kMicrosecond);

}  // namespace
