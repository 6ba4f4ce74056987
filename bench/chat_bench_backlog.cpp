// chat_bench: the chat screen open while a backlog lands, 375 x 667 points, scale 2, its frames
// drawn as the window draws them (FrameLoop: a frame when something changed, at most 60 a
// second; a frame's time is the main thread's CPU since the frame before).
//
// ChatBacklogOpened: the partner's 2,001 / 4,003 / 8,017 unread messages (texts of one to six
// lines), or 2,000 of 4,000 bytes (batches cut by bytes), wait on the server (nothing of the
// partner stored yet); the chat is pushed, asks, and the one reply (from a local server, over
// the network as the app receives it) hands them all out. From the push to the first frame
// drawn with the newest message: the reply read, its newest rows stored and marked read, the
// newest page shown (the older rows are written after them, off the main thread, before the
// repetition ends). Every repetition starts from the same empty store of the partner, after a
// moment idle.
// Goals: 8,017 at most twice the time of 2,001; 2,001 at most 150 ms of main-thread time
// (MainThread_ms: the main thread's CPU time, the store's own thread apart); every frame
// (FrameMax_ms, NewestFrame_ms: the first frame that shows the newest) at most 16 ms.
// OpenChatBacklog: the chat screen open on the partner while its poll brings a reply of 20 / 60 /
// 120 MiB of 4,000-byte texts of Chinese phrases, or 1,000,003 short messages, its frames drawn;
// the once-per-version location tip shows 0.5 s after the push, while the backlog lands.
// Control: the same reply fetched with no screen (the tree committed at each turn, never drawn).
// Goals on a quiet machine: MainTurnMax_ms and every frame (FrameMax_ms; NewestFrame_ms, the
// first that shows the newest page; TipFrame_ms, the first that shows the tip) at most 16;
// PeakRSS_MiB within RSSBefore_MiB (the empty open chat) + 64; Stored_s at most 1.5 times the
// control's; the newest message on screen at the end (else the case fails). Measured: the rows
// the screen laid out with the text engine.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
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
#include "platform/graphics/CGContext.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/ViewCommit.h"

namespace {

using namespace chatbench;

// ---- A long backlog ----

constexpr const char* kBacklogPartner = "C7000";

// The reply that hands out the partner's unread messages: "第i条" and texts of one to six lines,
// or of Chinese phrases to `bytes` bytes.
std::string backlogReply(int count, std::size_t bytes) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 1; i <= count; ++i) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "201607270%d%02d%02d", 8 + i / 3600 % 2, i / 60 % 60, i % 60);
        const std::string mark = "第" + std::to_string(i) + "条 ";
        const std::string text = bytes > 0 ? phrases(bytes - mark.size(), i) : lines(1 + i % 6, i);
        list.push_back({{"message", mark + text}, {"msg_type", 1}, {"timestamp", stamp}});
    }
    return nlohmann::json{{"code", 0}, {"message", ""}, {"msg_list", list}}.dump();
}

// Args: the backlog's messages and their texts' bytes (0: one to six lines).
void ChatBacklogOpened(benchmark::State& state) {
    ChatBenchEnvironment::shared();
    const int count = static_cast<int>(state.range(0));
    const std::string path = ChatBenchEnvironment::shared().root + "/backlog-" + std::to_string(count) + "-" +
                             std::to_string(state.range(1)) + ".json";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << backlogReply(count, static_cast<std::size_t>(state.range(1)));
    // Over the network as the app receives it: the body comes in on the transport's thread.
    auto& server = ReplyServer::shared();
    server.serve(path, 0);
    auto& net = *platform::ScriptedTransport::shared();
    net.reset();
    net.install();
    net.setPassThroughBase(server.base());
    KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
    const std::string newest = "第" + std::to_string(count) + "条 ";
    double mainThread = 0, frameMax = 0, newestFrameMax = 0;
    std::size_t shown = 0;
    bool newestShown = true;
    versionTipSeen();
    for (auto _ : state) {
        state.PauseTiming();
        server.serve(path, 1);
        FrameLoop frames(true);
        std::shared_ptr<SPrivateChatViewController> chat;
        auto hasNewest = [&] { return chat && !chat->messages().empty() && chat->messages().back()->content.rfind(newest, 0) == 0; };
        double newestFrame = -1;
        frames.onFrame = [&](double ms) {
            if (newestFrame < 0 && hasNewest()) newestFrame = ms;
        };
        state.ResumeTiming();
        const double before = threadMilliseconds();
        chat = ChatHost::shared().push(kBacklogPartner);
        frames.drawFrame();
        const bool arrived = frames.runUntil(hasNewest, 30);
        if (newestFrame < 0) frames.drawFrame();
        mainThread += threadMilliseconds() - before;
        state.PauseTiming();
        frameMax = std::max(frameMax, frames.frameMaxMs);
        newestFrameMax = std::max(newestFrameMax, newestFrame);
        newestShown = newestShown && arrived;
        shown = chat->messages().size();
        chat->stopPollingMessage();
        chat.reset();
        // The partner's rows go: the next repetition starts as this one did.
        ChatHost::shared().pop();
        runLoopUntil([] { return ChatReceivedReplies::shared()->idle(); });
        CoreDataManager_Chat::deleteLocalMsgWithSessionKey(std::string("me_") + kBacklogPartner, nullptr, nullptr);
        settleStore();
        // A moment idle, as between a user's openings: what the last reply left to be freed
        // later is freed before the next one is timed.
        runLoopFor(0.4);
        state.ResumeTiming();
    }
    server.serve(path);
    net.setPassThroughBase(std::nullopt);
    net.reset();
    std::remove(path.c_str());
    if (!newestShown) state.SkipWithError("the newest message was not shown");
    state.counters["MainThread_ms"] = benchmark::Counter(mainThread, benchmark::Counter::kAvgIterations);
    state.counters["FrameMax_ms"] = frameMax;
    state.counters["NewestFrame_ms"] = newestFrameMax;
    state.counters["PeakRSS_MiB"] = residentMebibytes("VmHWM");
    state.counters["Shown"] = static_cast<double>(shown);
}
// Counts off a batch's multiple; the last: texts of 4,000 bytes, whose batches are cut by bytes.
BENCHMARK(ChatBacklogOpened)
    ->Args({2001, 0})
    ->Args({4003, 0})
    ->Args({8017, 0})
    ->Args({2000, 4000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// the reply file: each turn of the loop is a run of the loop and a commit of the view tree.
// Without the screen (screen 0) the session alone fetches it, the control for the time.
// Args: the reply's MiB of 4,000-byte texts of Chinese phrases, or (MiB 0) that many short
// messages; whether the screen is open.
void OpenChatBacklog(benchmark::State& state) {
    ChatBenchEnvironment::shared();
    const double mebibytes = static_cast<double>(state.range(0));
    const int messages = static_cast<int>(state.range(1));
    const bool screen = state.range(2) != 0;
    const auto [path, count] = mebibytes > 0 ? replyBodyFile(mebibytes, 4000, 0, true) : replyBodyFile(0, 24, messages, true);
    auto& server = ReplyServer::shared();
    auto& net = *platform::ScriptedTransport::shared();
    net.reset();
    net.install();
    net.setPassThroughBase(server.base());
    KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
    double mainThread = 0, longest = 0, peak = 0, before = 0, seconds = 0, frameMax = 0, newestFrame = 0, tipFrame = 0, p95 = 0;
    bool stored = true, newestShown = true;
    int round = 0, frameCount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string partner = "C4" + std::to_string(++round) + (screen ? "1" : "0");
        const std::string key = "me_" + partner;
        server.serve(path, 0);
        std::shared_ptr<SPrivateChatViewController> chat;
        if (screen) {
            // The tip shows 0.5 s after the push: while the backlog lands.
            setVersionTipSeen(false);
            chat = ChatHost::shared().push(partner);
            platform::commitViewTree();
            runLoopFor(0.3);
            platform::commitViewTree();
            chat->stopPollingMessage();
        }
        settleStore();
        before = residentMebibytes("VmRSS");
        kelo::bench::resetPeakResidentSet();
        server.serve(path, 1);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        bool heard = screen;  // the screen's own fetch is heard through the store
        std::shared_ptr<KLChatFriendSession> session;
        if (screen) chat->pollingMessage();
        else session = fetchMessages(partner, heard);
        auto done = [&] {
            if (!heard || !ChatReceivedReplies::shared()->idle() || CoreDataManager_Chat::lastMessageIdBySessionKey(key) != count) return false;
            return !chat || (!chat->messages().empty() && chat->messages().back()->messageId == count);
        };
        FrameLoop frames(screen);
        double firstNewest = -1, firstTip = -1;
        frames.onFrame = [&](double ms) {
            if (firstNewest < 0 && chat && !chat->messages().empty() && chat->messages().back()->messageId == count) firstNewest = ms;
            if (firstTip < 0 && versionTipShowing()) firstTip = ms;
        };
        const bool finished = frames.runUntil(done, 600);
        if (screen && firstNewest < 0) frames.drawFrame();
        if (!finished) {
            std::fprintf(stderr, "OpenChatBacklog: heard %d idle %d stored to %lld of %d, list ends at %lld\n", heard ? 1 : 0,
                         ChatReceivedReplies::shared()->idle() ? 1 : 0,
                         static_cast<long long>(CoreDataManager_Chat::lastMessageIdBySessionKey(key)), count,
                         static_cast<long long>(chat && !chat->messages().empty() ? chat->messages().back()->messageId : -1));
        }
        mainThread += frames.mainThreadMs;
        longest = std::max(longest, frames.turnMaxMs);
        frameMax = std::max(frameMax, frames.frameMaxMs);
        newestFrame = std::max(newestFrame, firstNewest);
        tipFrame = std::max(tipFrame, firstTip);
        p95 = std::max(p95, frames.framePercentile(0.95));
        frameCount += frames.frames;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        peak = std::max(peak, residentMebibytes("VmHWM"));
        stored = stored && finished;
        if (chat) {
            const auto rows = chat->chatContentTableView()->indexPathsForVisibleRows();
            const auto last = static_cast<NSInteger>(chat->messages().size()) - 1;
            newestShown = newestShown && std::any_of(rows.begin(), rows.end(), [&](const NSIndexPath& ip) { return ip.row() == last; });
            state.counters["Measured"] = static_cast<double>(chat->rowHeights().measurements());
            chat.reset();
            ChatHost::shared().pop();
        }
        if (session) session->stopPollingMessage();
        removeConversation(key);
        state.ResumeTiming();
    }
    server.serve(path);
    net.setPassThroughBase(std::nullopt);
    net.reset();
    std::remove(path.c_str());
    if (!stored) state.SkipWithError("not every message was stored and shown");
    if (!newestShown) state.SkipWithError("the newest message was not on screen");
    state.counters["Messages"] = count;
    state.counters["Stored_s"] = benchmark::Counter(seconds, benchmark::Counter::kAvgIterations);
    state.counters["MainThread_ms"] = benchmark::Counter(mainThread, benchmark::Counter::kAvgIterations);
    state.counters["MainTurnMax_ms"] = longest;
    state.counters["RSSBefore_MiB"] = before;
    state.counters["PeakRSS_MiB"] = peak;
    if (screen) {
        state.counters["Frames"] = frameCount;
        state.counters["FrameMax_ms"] = frameMax;
        state.counters["FrameP95_ms"] = p95;
        state.counters["NewestFrame_ms"] = newestFrame;
        state.counters["TipFrame_ms"] = tipFrame;
    }
}
BENCHMARK(OpenChatBacklog)
    ->Args({20, 0, 0})
    ->Args({20, 0, 1})
    ->Args({60, 0, 0})
    ->Args({60, 0, 1})
    ->Args({120, 0, 0})
    ->Args({120, 0, 1})
    ->Args({0, 1000003, 0})
    ->Args({0, 1000003, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
