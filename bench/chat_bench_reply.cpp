// chat_bench: a backlog fetched with no screen, from the request to the last batch stored.
//
// BacklogReply: a reply of 20 / 60 / 120 MiB, and of 511 MiB just under the fetch's bound (texts
// of 300 bytes, and the longest text a message may have, 4,000 bytes) served by a local HTTP
// server and fetched through the session's own road (libcurl, the reply's file, the stream's batches, the store), from the
// request to the last batch stored. Control: a reply of one message. Goals: time linear in the
// reply; MainTurnMax_ms (the longest stretch of main-thread CPU between two turns of the loop)
// under 16 ms at any size; PeakRSS_MiB (the process's peak resident set during the fetch) within
// the control's + 64 MiB.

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
#include <fstream>
#include "tools/simserver/core/Database.h"
#include "tools/simserver/core/World.h"
#include "bench/BenchSimServer.h"

namespace {

using namespace chatbench;

// Args: the reply's MiB (0: the control, one message) and its texts' length.
void BacklogReply(benchmark::State& state) {
    ChatBenchEnvironment::shared();
    const auto [path, count] = replyBodyFile(static_cast<double>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    fetchReplyMeasured(state, path, count);
}
BENCHMARK(BacklogReply)
    ->Args({0, 300})
    ->Args({20, 300})
    ->Args({60, 300})
    ->Args({120, 300})
    ->Args({20, 4000})
    ->Args({60, 4000})
    ->Args({120, 4000})
    ->Args({511, 300})
    ->Args({511, 4000})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The chat screen open on the partner, as a user has it, while its poll brings the backlog in
// ---- One huge text ----

// HugeTextReply: a reply of five messages whose middle text is 100 MiB of Chinese phrases (Arg
// 100), fetched as BacklogReply's are; control (Arg 0): the same five with a short middle text.
// Goal: PeakRSS_MiB within the control's + 64 MiB (the text is cut to its bound as it is read),
// MainTurnMax_ms under 16 ms.
void HugeTextReply(benchmark::State& state) {
    ChatBenchEnvironment::shared();
    const auto mebibytes = static_cast<std::uint64_t>(state.range(0));
    const std::string path = ChatBenchEnvironment::shared().root + "/huge-text-" + std::to_string(mebibytes) + ".json";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const auto message = [&](const std::string& text, bool last) {
            out << R"({"message":")" << text << R"(","msg_type":1,"timestamp":"20160727100000"})" << (last ? "" : ",");
        };
        out << R"({"code":0,"message":"","msg_list":[)";
        message("第1条", false);
        message("第2条", false);
        out << R"({"message":"第3条)";
        const std::string phrase = "很长的一段话，里面都是中文。";
        std::string chunk;
        while (chunk.size() < 1024 * 1024) chunk += phrase;
        for (std::uint64_t written = 0; written < mebibytes * 1024 * 1024; written += chunk.size()) out << chunk;
        out << R"(","msg_type":1,"timestamp":"20160727100000"},)";
        message("第4条", false);
        message("第5条", true);
        out << "]}";
    }
    fetchReplyMeasured(state, path, 5);
}
BENCHMARK(HugeTextReply)->Arg(0)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- A backlog that takes its time ----
//
// SlowLinkBacklog: 8,017 short messages (texts of 300 bytes, 2.6 MiB) served by a local server at
// 20 KiB/s, so the reply takes over two minutes to arrive, past any whole-request deadline an
// API call has; through the session's road. Stored: 1 when every message was stored.
// SimServerBacklog120: 30,800 messages of 4,000 bytes (120 MiB) wait on the simulation server
// (its world, its checks, its reply written as it is read) for a user the app is logged in as,
// fetched through the session's road. Counters as BacklogReply's, and Stored.


// One fetch of the partner's messages by `me` through the scripted transport's pass-through to
// `base`, measured; whether all `count` were stored.
bool measuredFetch(benchmark::State& state, const std::string& base, const std::string& me, const std::string& partner, int count,
                   double bound) {
    auto& net = *platform::ScriptedTransport::shared();
    net.reset();
    net.install();
    net.setPassThroughBase(base);
    KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
    double mainThread = 0, longest = 0;
    const double before = residentMebibytes("VmRSS");
    kelo::bench::resetPeakResidentSet();
    const auto start = std::chrono::steady_clock::now();
    bool heard = false;
    auto session = fetchMessagesAs(me, partner, heard);
    bool stored = runMeasuringTurns([&] { return heard && ChatReceivedReplies::shared()->idle(); }, bound, mainThread, longest);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string key = me + "_" + partner;
    stored = stored && CoreDataManager_Chat::lastMessageIdBySessionKey(key) == count;
    session->stopPollingMessage();
    net.setPassThroughBase(std::nullopt);
    net.reset();
    state.counters["Messages"] = count;
    state.counters["Seconds"] = seconds;
    state.counters["MainThread_ms"] = mainThread;
    state.counters["MainTurnMax_ms"] = longest;
    state.counters["RSSBefore_MiB"] = before;
    state.counters["PeakRSS_MiB"] = residentMebibytes("VmHWM");
    state.counters["Stored"] = stored ? 1 : 0;
    removeConversation(key);
    return stored;
}

void SlowLinkBacklog(benchmark::State& state) {
    ChatBenchEnvironment::shared();
    const auto [path, count] = replyBodyFile(0, 300, 8017);
    auto& server = ReplyServer::shared();
    server.serve(path, -1, 20 * 1024);
    bool stored = true;
    for (auto _ : state) stored = measuredFetch(state, server.base(), "me", "C9900", count, 600) && stored;
    server.serve(path);
    std::remove(path.c_str());
    if (!stored) state.SkipWithError("not every message was stored");
}
BENCHMARK(SlowLinkBacklog)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void SimServerBacklog120(benchmark::State& state) {
    ChatBenchEnvironment::shared();
    constexpr double mebibytes = 120;
    auto& server = benchsim::server("chat-bench");
    auto& world = server.world();
    auto receiver = world.userByPhone("13900000001");
    if (!receiver) receiver = world.createUser("13900000001", simserver::hashPassword("abc123"), "乘客小王", "1", 1);
    auto sender = world.userByPhone("13900000002");
    if (!sender) sender = world.createUser("13900000002", simserver::hashPassword("abc123"), "司机小李", "1", 2);
    if (!receiver || !sender) {
        state.SkipWithError("no users on the server");
        return;
    }
    const auto session = world.createSession(*receiver);
    logInAs(receiver->cid, session.token);
    bool stored = true;
    for (auto _ : state) {
        state.PauseTiming();
        // The backlog: texts of 4,000 bytes until the list holds the size asked for.
        auto& db = world.database();
        int count = 0;
        {
            auto guard = db.lock();
            db.exec("BEGIN");
            std::uint64_t written = 0;
            while (written < static_cast<std::uint64_t>(mebibytes * 1024 * 1024)) {
                ++count;
                std::string text = "第" + std::to_string(count) + "条";
                text.append(4000 - text.size(), 'x');
                const nlohmann::json record = {{"msg_type", 1},       {"message", text}, {"media_info", ""},
                                               {"sender_cid", sender->cid}, {"ride_id", ""},  {"id_type", ""},
                                               {"timestamp", "20160727100000"}};
                db.run("INSERT INTO chat_messages (sender_id, receiver_id, record, created) VALUES (?, ?, ?, ?)",
                       {sender->id, receiver->id, record.dump(), 0.0});
                written += text.size() + 64;
            }
            db.exec("COMMIT");
        }
        state.ResumeTiming();
        stored = measuredFetch(state, "http://127.0.0.1:" + std::to_string(server.apiPort()), receiver->cid, sender->cid, count, 600) &&
                 stored;
    }
    logInAs("me", "token-me");
    if (!stored) state.SkipWithError("not every message was stored");
}
BENCHMARK(SimServerBacklog120)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
