// chat_bench: long chats opened, 375 x 667 points, scale 2.
//
// Long chats of 2,000 and 10,000 stored messages (all read), the screen opened on them:
// - ChatOpen: from the push through the store's first page to the first frame drawn: goal
//   100 ms of CPU, whatever the length (only the visible page is measured).
// - ChatSend: a text sent at the bottom, from the tap to the next frame drawn (its row in, the
//   scroll to it under way): goal 16 ms.
// - ChatOlderPage: a pull at the top, the older page read and its frame committed: goal
//   10 ms, whatever the length; pulls go on to the chat's first message.
// - ChatReplyShown: an open chat with nothing stored is handed a server reply of 2,001
//   messages: stored in one batch, read back, the first frame drawn (the store's share grows
//   with the reply; the screen's does not).
// - ChatVersionTipShown: the chat of 2,000 opened with its once-per-version location tip not yet
//   seen, its frames drawn (FrameLoop) until the tip has shown for a few: TipFrame_ms, the
//   first frame that shows it, and FrameMax_ms: goal 16 ms.
// Counters: the messages the screen holds after the run (bounded by its window, not by the
// chat) and the process's peak resident memory.

#include <algorithm>
#include <memory>
#include <string>

#include "bench/ChatBench.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/store/MessageInfo.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/graphics/CGContext.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"
#include "ui/screens/KLBaseNavigationController.h"
#include <set>
#include "chat/session/ChatMessageEntity.h"

namespace {

using namespace chatbench;

// ---- Long chats ----

// The partner of the long chat of that many messages, its rows written once.
std::string longChatPartner(int messages) {
    const std::string other = "C9" + std::to_string(messages);
    static std::set<int> written;
    if (written.insert(messages).second) {
        ChatBenchEnvironment::shared();
        auto db = openStoreFile();
        writeRows(*db, "me_" + other, other, 1, messages, 1.40e12, messages + 1);
    }
    return other;
}

// The chat pushed and its first page shown (the first frame committed).
std::shared_ptr<SPrivateChatViewController> openLongChat(const std::string& other, const CGContextRef& context) {
    auto chat = ChatHost::shared().push(other);
    platform::commitViewTree();
    runLoopUntil([&] { return !chat->messages().empty(); });
    platform::commitViewTree();
    if (context) platform::Renderer::renderScreen(context);
    chat->stopPollingMessage();
    return chat;
}

// A pull at the top of the chat, its page in and its frame committed.
void pullOlderPage(const std::shared_ptr<SPrivateChatViewController>& chat) {
    auto table = chat->chatContentTableView();
    table->setContentOffset(CGPointMake(0, -31));
    chat->scrollViewDidEndDraggingWillDecelerate(table, false);
    runLoopUntil([&] { return !chat->isLoadingHistory() || !table->tableHeaderView(); });
    platform::commitViewTree();
}

void ChatOpen(benchmark::State& state) {
    const std::string other = longChatPartner(static_cast<int>(state.range(0)));
    answerNothingNew();
    auto context = platform::makeImageContext(UIScreen::mainScreen()->bounds().size, true, 2);
    std::size_t shown = 0;
    for (auto _ : state) {
        auto chat = openLongChat(other, context);
        shown = chat->messages().size();
        state.PauseTiming();
        ChatHost::shared().pop();
        state.ResumeTiming();
    }
    if (shown == 0) state.SkipWithError("the chat showed nothing");
    state.counters["Shown"] = static_cast<double>(shown);
    state.counters["PeakRSS_MB"] = peakResidentMegabytes();
}
BENCHMARK(ChatOpen)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void ChatSend(benchmark::State& state) {
    const std::string other = longChatPartner(static_cast<int>(state.range(0)));
    answerNothingNew();
    auto context = platform::makeImageContext(UIScreen::mainScreen()->bounds().size, true, 2);
    auto chat = openLongChat(other, context);
    auto table = chat->chatContentTableView();
    int sent = 0;
    bool shown = true;
    for (auto _ : state) {
        chat->sendTextMsgMessageStyle("我到北门了，白色大众，车牌京A12345。" + std::to_string(++sent), KLChatMessageStyleText);
        platform::commitViewTree();
        platform::Renderer::renderScreen(context);
        state.PauseTiming();
        // The list scrolls to the new row with an animation; where it ends, the row shows.
        table->setContentOffset(CGPointMake(0, table->maximumContentOffset().y));
        platform::commitViewTree();
        const auto rows = table->indexPathsForVisibleRows();
        const auto last = static_cast<NSInteger>(chat->messages().size()) - 1;
        shown = shown && std::any_of(rows.begin(), rows.end(), [&](const NSIndexPath& ip) { return ip.row() == last; });
        // The cell's send and its store writes, outside the timing.
        settleStore();
        state.ResumeTiming();
    }
    if (!shown) state.SkipWithError("a sent message was not on screen");
    state.counters["Held"] = static_cast<double>(chat->messages().size());
    ChatHost::shared().pop();
}
BENCHMARK(ChatSend)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void ChatOlderPage(benchmark::State& state) {
    const int messages = static_cast<int>(state.range(0));
    const std::string other = longChatPartner(messages);
    answerNothingNew();
    auto chat = openLongChat(other, nullptr);
    std::size_t held = 0;
    int pages = 0;
    for (auto _ : state) {
        pullOlderPage(chat);
        state.PauseTiming();
        ++pages;
        held = std::max(held, chat->messages().size());
        // At the chat's first message: start again at the bottom of a fresh screen.
        if (!chat->messages().empty() && chat->messages().front()->messageId == 1) {
            ChatHost::shared().pop();
            chat = openLongChat(other, nullptr);
        }
        state.ResumeTiming();
    }
    state.counters["HeldMax"] = static_cast<double>(held);
    state.counters["Pages"] = pages;
    state.counters["PeakRSS_MB"] = peakResidentMegabytes();
    ChatHost::shared().pop();
}
BENCHMARK(ChatOlderPage)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void ChatReplyShown(benchmark::State& state) {
    const int messages = static_cast<int>(state.range(0));
    ChatBenchEnvironment::shared();
    answerNothingNew();
    auto context = platform::makeImageContext(UIScreen::mainScreen()->bounds().size, true, 2);
    int partner = 0;
    std::size_t shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A partner with nothing stored, a reply of that many.
        auto chat = ChatHost::shared().push("C8" + std::to_string(++partner));
        platform::commitViewTree();
        chat->stopPollingMessage();
        settleStore();
        auto reply = std::make_shared<ChatMessageEntityInfo>();
        for (int i = 0; i < messages; ++i) {
            auto item = std::make_shared<ChatMessageEntity>();
            item->message = lines(1 + i % 6, i);
            item->msg_type = 1;
            item->timestamp = "20160727" + std::to_string(100000 + i % 60 * 100 + i / 60 % 60);
            reply->msg_list.push_back(item);
        }
        state.ResumeTiming();
        chat->updateTableViewLastMsgIdIsHistory(reply, std::nullopt, false);
        runLoopUntil([&] { return !chat->messages().empty(); });
        platform::commitViewTree();
        platform::Renderer::renderScreen(context);
        state.PauseTiming();
        shown = chat->messages().size();
        ChatHost::shared().pop();
        state.ResumeTiming();
    }
    state.counters["Shown"] = static_cast<double>(shown);
}
BENCHMARK(ChatReplyShown)->Arg(2001)->Unit(benchmark::kMillisecond);

void ChatVersionTipShown(benchmark::State& state) {
    const std::string other = longChatPartner(2000);
    answerNothingNew();
    double tipFrame = 0, frameMax = 0;
    bool shown = true;
    for (auto _ : state) {
        state.PauseTiming();
        setVersionTipSeen(false);
        state.ResumeTiming();
        FrameLoop frames(true);
        double firstTip = -1;
        int tipFrames = 0;
        frames.onFrame = [&](double ms) {
            if (!versionTipShowing()) return;
            if (firstTip < 0) firstTip = ms;
            ++tipFrames;
        };
        auto chat = ChatHost::shared().push(other);
        frames.drawFrame();
        shown = frames.runUntil([&] { return tipFrames >= 3; }, 5) && shown;
        state.PauseTiming();
        tipFrame = std::max(tipFrame, firstTip);
        frameMax = std::max(frameMax, frames.frameMaxMs);
        chat->stopPollingMessage();
        chat.reset();
        ChatHost::shared().pop();
        state.ResumeTiming();
    }
    versionTipSeen();
    if (!shown) state.SkipWithError("the tip did not show");
    state.counters["TipFrame_ms"] = tipFrame;
    state.counters["FrameMax_ms"] = frameMax;
}
BENCHMARK(ChatVersionTipShown)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
