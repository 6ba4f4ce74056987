// chat_bench: a process's first chat opening after its launch, 375 x 667 points, scale 2.
//
// ChatFirstOpening: this program started again as a fresh process per repetition, on a data
// folder of its own: a launch (the session's store opened, the key window shown and its
// first frame drawn, a second of the run loop as the user looks at the screen), then a tap
// opens a chat of 200 stored messages: from the push to its frame drawn (FrameLoop: the push,
// the commit and the rendering), then the frames until one shows its rows. The same for a chat not
// opened before, with texts of its own, after the first one was left and a second at rest: a
// warm opening. Both chats have their rows in the messages list, as stored conversations do.
// Counters (the slowest run): First_ms, the tap's frame of the first opening; Warm_ms, that of
// the warm one; Ratio, First / Warm; FirstRows_ms / WarmRows_ms, the longest frame of each
// opening, from the tap to the frame that shows the rows (goal for the first: 16 ms on a quiet
// machine); RowsRatio, FirstRows / WarmRows (goal 1.3).

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/ChatBench.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/store/ChatReceivedReplies.h"
#include "chat/store/KLRecentChat.h"
#include "chat/store/MessageInfoEntity.h"
#include "core/api/RequestUtils.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/uikit/view/ViewCommit.h"
#include "shell/session/KLFriendManger.h"

namespace chatbench {

namespace {

constexpr int kFirstOpeningMessages = 200;
constexpr const char* kFirstPartner = "C7001";
constexpr const char* kWarmPartner = "C7002";

struct Opening {
    double tapFrameMs = 0;  // the push and the frame that follows
    double rowsFrameMs = 0; // the longest frame until the one that shows the rows
    bool shown = false;
};

Opening openChat(const std::string& other) {
    Opening opening;
    FrameLoop frames(true);
    std::shared_ptr<SPrivateChatViewController> chat;
    frames.drawFrame([&] { chat = ChatHost::shared().push(other); });
    opening.tapFrameMs = frames.frameMs.front();
    int after = -1;
    opening.shown = frames.runUntil(
        [&] {
            if (after < 0 && !chat->messages().empty()) after = frames.frames;
            return after >= 0 && frames.frames > after;
        },
        10);
    opening.rowsFrameMs = frames.frameMaxMs;
    chat->stopPollingMessage();
    chat.reset();
    ChatHost::shared().pop();
    return opening;
}

// A second of the run loop with nothing to draw, as the user looks at the screen before a tap:
// each opening starts from a processor at rest, the warm one as the first.
void atRest() {
    FrameLoop frames(true);
    frames.drawFrame();
    frames.runUntil([] { return false; }, 1.0);
}

}  // namespace

// The child: a launch, then the first opening and a warm one; "first <tap> <rows> warm <tap>
// <rows> shown <0|1>" on its standard output.
int firstOpeningChild() {
    // A data folder of its own: nothing of an earlier run is warm on disk or in the store.
    const std::string root = ChatBenchEnvironment::shared().root;
    answerNothingNew();
    versionTipSeen();
    // The launch, as the app's: the session's stores opened (the chats written into its file
    // first; the friend store on the loop's next turn), the window shown and drawn.
    ChatReceivedReplies::shared()->sessionStarted();
    KLFriendManger::openStoreWhenIdle();
    SPrivateChatViewController::prepareOpening();
    {
        auto db = openStoreFile();
        // Texts of their own, as two conversations have: a warm opening lays its rows out anew,
        // as the first does, and only what a process does once is left between them.
        int first = 1;
        for (const char* other : {kFirstPartner, kWarmPartner}) {
            const std::string key = std::string("me_") + other;
            writeRows(*db, key, other, first, kFirstOpeningMessages, 1.45e12, first + kFirstOpeningMessages);
            db->execute("UPDATE MessageInfo SET content = content || '（' || messageId || '）' WHERE msgKey = ? AND messageStyle = ?",
                        {Value(key), Value(static_cast<std::int64_t>(KLChatMessageStyleText))});
            first += kFirstOpeningMessages;
        }
    }
    // Each with its row in the messages list, as a stored conversation has.
    for (const char* other : {kWarmPartner, kFirstPartner})
        KLRecentChatManager::saveLastMessageOfSession(std::string("me_") + other, std::string(), other, std::string(), "车主老李",
                                                      "好的，五分钟到。", NSDate::date());
    ChatHost::shared();
    // The launch's own requests (the version check, the device report) make the client's
    // header before any tap.
    RequestUtils::clientInfoHeader();
    atRest();
    const Opening first = openChat(kFirstPartner);
    atRest();
    const Opening warm = openChat(kWarmPartner);
    std::printf("first %.3f %.3f warm %.3f %.3f shown %d\n", first.tapFrameMs, first.rowsFrameMs, warm.tapFrameMs,
                warm.rowsFrameMs, first.shown && warm.shown ? 1 : 0);
    std::fflush(stdout);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    std::_Exit(0);
}

}  // namespace chatbench

namespace {

using namespace chatbench;

void ChatFirstOpening(benchmark::State& state) {
    double first = 0, warm = 0, firstRows = 0, warmRows = 0, ratio = 0, rowsRatio = 0;
    bool ok = true;
    for (auto _ : state) {
        auto child = startSelf({"KELO_CHAT_FIRST=1"});
        if (!child.out) {
            state.SkipWithError("the child did not start");
            return;
        }
        double f = 0, fr = 0, w = 0, wr = 0;
        int shown = 0;
        const int read = std::fscanf(child.out, "first %lf %lf warm %lf %lf shown %d", &f, &fr, &w, &wr, &shown);
        std::fclose(child.out);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        ok = ok && read == 5 && shown == 1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        first = std::max(first, f);
        warm = std::max(warm, w);
        firstRows = std::max(firstRows, fr);
        warmRows = std::max(warmRows, wr);
        if (w > 0) ratio = std::max(ratio, f / w);
        if (wr > 0) rowsRatio = std::max(rowsRatio, fr / wr);
    }
    if (!ok) state.SkipWithError("a child did not show its chats");
    state.counters["First_ms"] = first;
    state.counters["Warm_ms"] = warm;
    state.counters["Ratio"] = ratio;
    state.counters["FirstRows_ms"] = firstRows;
    state.counters["WarmRows_ms"] = warmRows;
    state.counters["RowsRatio"] = rowsRatio;
}
BENCHMARK(ChatFirstOpening)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
