// chat_bench: what a run leaves in the received journal, taken up by the next run.
//
// JournalReplay: what a run left in the journal: one reply of 130 MiB (32,768 messages at the
// longest text), or 3,001 replies of one message; a new run's session starts, which opens the
// store (Opening_ms: the opening's main-thread time, which the first frame waits for), and they
// are stored with no chat screen: time from the session's start to the last batch stored
// (Stored_s, the slowest run; goal for the 3,001: within 15 s) and to the last file removed
// (FilesGone_s), MainTurnMax_ms and PeakRSS_MiB as above.
//
// BacklogKilled: what real kills lose or store twice. This program, started again on a fresh data
// folder, fetches a reply of 20,011 messages of 300 bytes (or 3,001 of 4,000) from a local server
// and is killed (SIGKILL) at one point of the fetch: at six times spread over an unkilled fetch's
// length (0.9 of it), and at first sight of the reply's file and of its ids. A second process on
// the same folder opens the store, lets the leftover reply be taken up and tells the conversation's
// rows. Every message of a reply that was whole on disk (or stored) when killed must be stored
// once, message N under id N. Counters: Trials, Lost, Doubled, Misordered, Stray (rows of a reply
// that broke off), FilesLeft (journal files after the second run), and trials, lost and doubled by
// where the kill fell (BeforeWhole: the body not whole; Renamed: the reply whole, no ids kept;
// IdsKept: ids kept, no row stored; Batches: some rows stored; Stored: all stored, files gone).
// Each trial is also written to stderr.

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
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "chat/store/ChatReceivedJournal.h"
#include "chat/store/MessageInfo.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/DurableFile.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"

extern char** environ;

namespace {

using namespace chatbench;

// Arg: 0 for one reply of 130 MiB, else that many replies of one message.
void JournalReplay(benchmark::State& state) {
    ChatBenchEnvironment::shared();
    const int files = static_cast<int>(state.range(0));
    const auto [body, count] = replyBodyFile(files == 0 ? 130 : 0, files == 0 ? 4000 : 300);
    const std::string partner = "C8000";
    const std::string key = "me_" + partner;
    double mainThread = 0, longest = 0, opening = 0, peak = 0, before = 0, slowest = 0, slowestIdle = 0;
    bool stored = true;
    for (auto _ : state) {
        state.PauseTiming();
        // What the last run left: the reply's head and body, as the load writes them.
        for (int i = 0; i < std::max(files, 1); ++i) {
            auto reply = ChatReceivedJournal::newReply(key, partner, 1);
            std::ofstream out(reply.path, std::ios::binary);
            out << reply.head << std::ifstream(body, std::ios::binary).rdbuf();
        }
        // A new run.
        platform::resetAllSingletons();
        logInAs("me", "token-me");
        before = residentMebibytes("VmRSS");
        kelo::bench::resetPeakResidentSet();
        state.ResumeTiming();
        const auto began = std::chrono::steady_clock::now();
        auto lastBatch = began;
        auto observer = NSNotificationCenter::defaultCenter()->addObserverForName(
            kChatMessagesStoredNotification, nullptr, nullptr,
            [&lastBatch](const auto&) { lastBatch = std::chrono::steady_clock::now(); });
        const double start = threadMilliseconds();
        ChatReceivedReplies::shared()->sessionStarted();
        opening += threadMilliseconds() - start;
        stored = runMeasuringTurns([] { return ChatReceivedReplies::shared()->idle(); }, 600, mainThread, longest) && stored;
        NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
        slowest = std::max(slowest, std::chrono::duration<double>(lastBatch - began).count());
        slowestIdle = std::max(slowestIdle, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        state.PauseTiming();
        peak = std::max(peak, residentMebibytes("VmHWM"));
        stored = stored && CoreDataManager_Chat::lastMessageIdBySessionKey(key) == std::max(files, 1) * count;
        removeConversation(key);
        state.ResumeTiming();
    }
    std::remove(body.c_str());
    if (!stored) state.SkipWithError("not every message was stored");
    state.counters["Opening_ms"] = benchmark::Counter(opening, benchmark::Counter::kAvgIterations);
    state.counters["Stored_s"] = slowest;
    state.counters["FilesGone_s"] = slowestIdle;
    state.counters["MainThread_ms"] = benchmark::Counter(mainThread, benchmark::Counter::kAvgIterations);
    state.counters["MainTurnMax_ms"] = longest;
    state.counters["RSSBefore_MiB"] = before;
    state.counters["PeakRSS_MiB"] = peak;
}
BENCHMARK(JournalReplay)->Arg(0)->Arg(3001)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// ---- Real kills ----

namespace chatbench {

namespace {
constexpr const char* kKillPartner = "C6000";
}

// A fetch of the backlog in a process of its own, on the data folder KELO_CHAT_KILL_ROOT, from
// the server at KELO_CHAT_KILL_BASE: it tells its journal's folder, then runs until every
// message is stored (the parent may kill it any time before).
int killedFetchChild(const std::string& root, const std::string& base) {
    ChatBenchEnvironment::enter(root);
    std::printf("journal %s\n", ChatReceivedJournal::folder().c_str());
    std::fflush(stdout);
    auto& net = *platform::ScriptedTransport::shared();
    net.reset();
    net.install();
    net.setPassThroughBase(base);
    KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
    bool heard = false;
    auto session = fetchMessages(kKillPartner, heard);
    const bool done = runLoopUntil([&] { return heard && ChatReceivedReplies::shared()->idle(); }, 120);
    session->stopPollingMessage();
    std::fflush(stdout);
    std::_Exit(done ? 0 : 1);
}

// The next run on the same data folder: the rows the killed one left ("before N"), then the
// store opened, what the journal held taken up, and the conversation's rows in id order
// ("row <messageId> <N of 第N条>"), the journal's files left ("left N") and whether it went idle.
int reopenedStoreChild(const std::string& root) {
    ChatBenchEnvironment::enter(root);
    const std::string key = std::string("me_") + kKillPartner;
    const std::string store = NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName);
    std::int64_t before = 0;
    if (std::filesystem::exists(store)) {
        auto db = platform::SQLiteDatabase::open(store);
        auto rows = db ? db->query("SELECT count(*) AS n FROM MessageInfo WHERE msgKey = ?", {Value(key)}) : std::nullopt;
        if (rows && !rows->empty()) before = (*rows)[0]["n"].integerValue();
    }
    std::printf("before %lld\n", static_cast<long long>(before));
    CoreDataManager_Chat::sharedChatContext();
    const bool idle = runLoopUntil([] { return ChatReceivedReplies::shared()->idle(); }, 120);
    auto db = platform::SQLiteDatabase::open(store);
    auto rows = db ? db->query("SELECT messageId, content FROM MessageInfo WHERE msgKey = ? ORDER BY messageId, rowid", {Value(key)})
                   : std::nullopt;
    for (const auto& row : rows ? *rows : std::vector<ValueDictionary>{}) {
        const std::string content = row["content"].stringValue().value_or("");
        const std::string mark = "第";
        const long n = content.rfind(mark, 0) == 0 ? std::strtol(content.c_str() + mark.size(), nullptr, 10) : -1;
        std::printf("row %lld %ld\n", static_cast<long long>(row["messageId"].integerValue()), n);
    }
    std::size_t left = 0;
    std::error_code ignored;
    for (auto it = std::filesystem::directory_iterator(ChatReceivedJournal::folder(), ignored);
         it != std::filesystem::directory_iterator(); ++it)
        ++left;
    std::printf("left %zu\nidle %d\n", left, idle ? 1 : 0);
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace chatbench

namespace {

using namespace chatbench;

// The journal's files by kind, as the killed run left them.
struct JournalFiles {
    int parts = 0, replies = 0, ids = 0;
};
JournalFiles journalFiles(const std::string& folder) {
    JournalFiles files;
    std::error_code ignored;
    for (auto it = std::filesystem::directory_iterator(folder, ignored); it != std::filesystem::directory_iterator(); ++it) {
        const std::string ext = it->path().extension().string();
        files.parts += ext == platform::kDurablePartSuffix;
        files.replies += ext == ".reply";
        files.ids += ext == ".ids";
    }
    return files;
}

// When the parent kills the fetch: `seconds` after its start, or at first sight of a journal
// file ending in `suffix`.
struct KillPoint {
    double seconds = 0;
    const char* suffix = nullptr;
};

struct KillTrial {
    bool killed = false;
    double seconds = 0;  // from the start to the kill (or the end)
    JournalFiles files;
    std::int64_t before = 0;
    std::vector<std::pair<std::int64_t, long>> rows;
    std::size_t left = 0;
    bool idle = false;
    bool ok = false;
};

KillTrial killTrial(const std::string& base, KillPoint point) {
    KillTrial trial;
    char pattern[256];
    std::snprintf(pattern, sizeof pattern, "%s/kill-XXXXXX", ChatBenchEnvironment::shared().root.c_str());
    if (!::mkdtemp(pattern)) return trial;
    const std::string root = pattern;
    const auto start = std::chrono::steady_clock::now();
    auto fetch = startSelf({"KELO_CHAT_KILL=fetch", "KELO_CHAT_KILL_ROOT=" + root, "KELO_CHAT_KILL_BASE=" + base});
    if (fetch.pid < 0) return trial;
    char line[4096];
    std::string folder;
    if (std::fgets(line, sizeof line, fetch.out) && std::strncmp(line, "journal ", 8) == 0) {
        folder = std::string(line + 8);
        if (!folder.empty() && folder.back() == '\n') folder.pop_back();
    }
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    int status = 0;
    bool exited = false;
    while (!folder.empty() && elapsed() < 120) {
        if (::waitpid(fetch.pid, &status, WNOHANG) == fetch.pid) {
            exited = true;
            break;
        }
        bool now = point.suffix ? false : elapsed() >= point.seconds;
        if (point.suffix) {
            const auto files = journalFiles(folder);
            now = std::string(point.suffix) == ".reply" ? files.replies > 0 : files.ids > 0;
        }
        if (now) break;
        ::usleep(200);
    }
    if (!exited) {
        ::kill(fetch.pid, SIGKILL);
        ::waitpid(fetch.pid, &status, 0);
        trial.killed = true;
    }
    trial.seconds = elapsed();
    std::fclose(fetch.out);
    trial.files = journalFiles(folder);
    auto reopen = startSelf({"KELO_CHAT_KILL=reopen", "KELO_CHAT_KILL_ROOT=" + root});
    if (reopen.pid < 0) return trial;
    long long before = 0, id = 0;
    long n = 0;
    std::size_t left = 0;
    int idle = 0;
    bool told = false;
    while (std::fgets(line, sizeof line, reopen.out)) {
        if (std::sscanf(line, "row %lld %ld", &id, &n) == 2) trial.rows.emplace_back(id, n);
        else if (std::sscanf(line, "before %lld", &before) == 1) trial.before = before;
        else if (std::sscanf(line, "left %zu", &left) == 1) trial.left = left;
        else if (std::sscanf(line, "idle %d", &idle) == 1) told = true;
    }
    std::fclose(reopen.out);
    ::waitpid(reopen.pid, &status, 0);
    trial.idle = idle == 1;
    trial.ok = told && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return trial;
}

// Args: the reply's messages and its texts' length.
void BacklogKilled(benchmark::State& state) {
    ChatBenchEnvironment::shared();
    const int messages = static_cast<int>(state.range(0));
    const auto [path, count] = replyBodyFile(0, static_cast<std::size_t>(state.range(1)), messages);
    auto& server = ReplyServer::shared();
    server.serve(path);
    constexpr int kTimedKills = 6;
    std::map<std::string, std::array<double, 3>> phases;  // trials, lost, doubled
    double trials = 0, lost = 0, doubled = 0, misordered = 0, stray = 0, left = 0, failed = 0;
    for (auto _ : state) {
        // An unkilled run: how long the fetch lasts, and that it stores everything.
        const KillTrial whole = killTrial(server.base(), {1e9, nullptr});
        if (!whole.ok || whole.killed || static_cast<int>(whole.rows.size()) != count) {
            state.SkipWithError("the unkilled fetch did not store every message");
            break;
        }
        state.counters["Unkilled_s"] = whole.seconds;
        std::vector<KillPoint> points;
        // Over nine tenths of its length: a fetch may run faster than the unkilled one did.
        for (int i = 0; i < kTimedKills; ++i) points.push_back({0.9 * whole.seconds * (i + 0.5) / kTimedKills, nullptr});
        points.push_back({0, ".reply"});
        points.push_back({0, ".ids"});
        for (const auto& point : points) {
            const KillTrial trial = killTrial(server.base(), point);
            if (!trial.ok || !trial.idle) ++failed;
            const auto& f = trial.files;
            // What the killed run had: the reply whole on disk, or every row of it stored.
            const bool handed = f.replies > 0 || trial.before > 0;
            std::string phase;
            if (!trial.killed) phase = "Unkilled";
            else if (f.replies == 0 && trial.before == 0) phase = "BeforeWhole";
            else if (f.replies > 0 && f.ids == 0) phase = "Renamed";
            else if (f.replies > 0 && trial.before == 0) phase = "IdsKept";
            else if (f.replies > 0) phase = "Batches";
            else if (trial.before == count) phase = "Stored";
            else phase = "Other";
            std::vector<int> seen(static_cast<std::size_t>(count) + 1, 0);
            int trialDoubled = 0, trialMisordered = 0;
            for (const auto& [id, n] : trial.rows) {
                if (n < 1 || n > count || seen[static_cast<std::size_t>(n)]++ > 0) ++trialDoubled;
                if (id != n) ++trialMisordered;
            }
            const int trialLost = handed ? static_cast<int>(std::count(seen.begin() + 1, seen.end(), 0)) : 0;
            if (!handed) {
                stray += static_cast<double>(trial.rows.size());
                trialDoubled = 0;
            }
            std::fprintf(stderr, "BacklogKilled %d x %lld: kill at %.3f s%s%s, %s (part %d reply %d ids %d, rows before %lld), %zu rows after, lost %d, doubled %d, misordered %d, left %zu%s\n",
                         count, static_cast<long long>(state.range(1)), trial.seconds, point.suffix ? " on seeing " : "",
                         point.suffix ? point.suffix : "", phase.c_str(), f.parts, f.replies, f.ids,
                         static_cast<long long>(trial.before), trial.rows.size(), trialLost, trialDoubled, trialMisordered,
                         trial.left, trial.ok && trial.idle ? "" : ", the next run FAILED");
            auto& counts = phases[phase];
            counts[0] += 1;
            counts[1] += trialLost;
            counts[2] += trialDoubled;
            ++trials;
            lost += trialLost;
            doubled += trialDoubled;
            misordered += trialMisordered;
            left += static_cast<double>(trial.left);
        }
    }
    std::remove(path.c_str());
    if (failed > 0) state.SkipWithError("a run after a kill did not finish");
    state.counters["Messages"] = count;
    state.counters["Trials"] = trials;
    state.counters["Lost"] = lost;
    state.counters["Doubled"] = doubled;
    state.counters["Misordered"] = misordered;
    state.counters["Stray"] = stray;
    state.counters["FilesLeft"] = left;
    for (const auto& [phase, counts] : phases) {
        state.counters[phase + "_Trials"] = counts[0];
        state.counters[phase + "_Lost"] = counts[1];
        state.counters[phase + "_Doubled"] = counts[2];
    }
}
BENCHMARK(BacklogKilled)->Args({20011, 300})->Args({3001, 4000})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
