// chat_bench: the roads that touch every row of one long conversation, the store's peak memory.
//
// ConversationRoad: a conversation of 100,000 or 1,000,000 short texts (and a second one of 50)
// written straight into the store file, then one road, its peak resident set measured from a
// settled store (RSSBefore_MiB, PeakRSS_MiB: VmHWM reset before the road):
// - road 0, control: the store asked for nothing more (a settle of its queue);
// - road 1, deleted: the conversation deleted as a swipe on its recent chat deletes it
//   (deleteLocalMsgWithSessionKey), until its outcome; then no row of it is left, and the other
//   conversation keeps its 50 (else the case fails);
// - road 2, control with the chat open: every row read; the chat's unread road asked (nothing to mark);
// - road 3, marked read: every row unread, the chat open, its unread road marks them all read.
// Goal: PeakRSS_MiB of a road at most its control's + 32 MiB at both sizes. Road_s: the road's
// time, from the ask to its outcome; MainThread_ms: the main thread's CPU time in it.

#include <chrono>
#include <memory>
#include <string>

#include "bench/ChatBench.h"
#include "bench/ResidentMemory.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/uikit/view/ViewCommit.h"

namespace {

using namespace chatbench;

constexpr const char* kLongPartner = "C8100";
constexpr const char* kOtherPartner = "C8199";

std::int64_t storedCount(const std::string& where) {
    auto rows = openStoreFile()->query("SELECT count(*) AS n FROM MessageInfo WHERE " + where, {});
    return rows && !rows->empty() ? (*rows)[0]["n"].integerValue() : -1;
}

// Args: the conversation's texts; the road (see above).
void ConversationRoad(benchmark::State& state) {
    ChatBenchEnvironment::shared();
    answerNothingNew();
    versionTipSeen();
    const int count = static_cast<int>(state.range(0));
    const int road = static_cast<int>(state.range(1));
    const bool chatOpen = road >= 2;
    const std::string key = std::string("me_") + kLongPartner;
    const std::string other = std::string("me_") + kOtherPartner;
    double before = 0, peak = 0, seconds = 0, mainThread = 0;
    bool sound = true;
    for (auto _ : state) {
        state.PauseTiming();
        removeConversation(key);
        removeConversation(other);
        {
            auto db = openStoreFile();
            // Road 3 finds them all unread; the others all read.
            writeRows(*db, key, kLongPartner, 1, count, 1.46e12, road == 3 ? 1 : count + 1, 24);
            writeRows(*db, other, kOtherPartner, 1, 50, 1.46e12, 51, 24);
            // Settled: the rows in the file, the log empty, as the app's own commits keep it.
            db->checkpoint();
        }
        std::shared_ptr<SPrivateChatViewController> chat;
        if (chatOpen) {
            chat = ChatHost::shared().push(kLongPartner);
            platform::commitViewTree();
            runLoopUntil([&] { return !chat->messages().empty(); });
            chat->stopPollingMessage();
        }
        settleStore();
        runLoopFor(0.3);
        before = residentMebibytes("VmRSS");
        kelo::bench::resetPeakResidentSet();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpu = threadMilliseconds();
        bool done = false;
        if (road == 1) {
            CoreDataManager_Chat::deleteLocalMsgWithSessionKey(key, [&] { done = true; }, [&](const NSErrorPtr&) { done = true; });
            sound = runLoopUntil([&] { return done; }, 600) && sound;
        } else {
            if (chatOpen) chat->getLocalMessagesCreateTimeIsHistory(std::nullopt, std::nullopt, false);
            settleStore();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        mainThread += threadMilliseconds() - cpu;
        state.PauseTiming();
        peak = std::max(peak, residentMebibytes("VmHWM"));
        if (road == 1) sound = sound && storedCount("msgKey = '" + key + "'") == 0;
        if (road == 3) sound = sound && storedCount("msgKey = '" + key + "' AND unread = 1") == 0;
        sound = sound && storedCount("msgKey = '" + other + "'") == 50;
        if (chat) {
            chat.reset();
            ChatHost::shared().pop();
        }
        state.ResumeTiming();
    }
    removeConversation(key);
    removeConversation(other);
    if (!sound) state.SkipWithError("the road left rows it should have changed, or changed another conversation");
    state.counters["Rows"] = count;
    state.counters["RSSBefore_MiB"] = before;
    state.counters["PeakRSS_MiB"] = peak;
    state.counters["Road_s"] = benchmark::Counter(seconds, benchmark::Counter::kAvgIterations);
    state.counters["MainThread_ms"] = benchmark::Counter(mainThread, benchmark::Counter::kAvgIterations);
}
BENCHMARK(ConversationRoad)
    ->ArgsProduct({{100000, 1000000}, {0, 1, 2, 3}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
