// chat_bench: scrolling the chat, 375 x 667 points, scale 2.
//
// ScrollLongRows: the chat over 61 stored texts of 4,000 bytes (each row taller than the screen),
// its frames drawn as the window draws them (FrameLoop): a slow drag (5 points a frame, 1,203
// points up from the newest), a fling of 700 points a frame from the newest to the top, and an
// animated scroll of 3,000 points up and back down, three times. Goal: every frame
// (FrameMax_ms; FrameP95_ms) at most 16 ms on a quiet machine.
//
// Fling*: the chat screen over 500 stored messages (texts of one to six lines, place cards, time
// tags between them) flung from the newest message to the oldest page, the older pages pulled
// from the store on the way as the user's pulls would (the screen then holds its window: the
// chat's oldest 200). A frame moves the offset and commits the
// view tree (cells configured and laid out): goal 2 ms; with rendering: goal 10 ms.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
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

namespace {

using namespace chatbench;

constexpr int kChatBenchMessages = 500;
constexpr int kFlingFrameStep = 60;  // points per frame

struct ChatFlingScreen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<SPrivateChatViewController> chat;
    UITableViewRef table;
    CGContextRef context;

    ChatFlingScreen() {
        ChatBenchEnvironment::shared();
        static const bool written = [] {
            auto db = openStoreFile();
            writeRows(*db, "me_C900", "C900", 1, kChatBenchMessages, 1.46e12, kChatBenchMessages + 1);
            return true;
        }();
        (void)written;
        const CGRect bounds = UIScreen::mainScreen()->bounds();
        window = alloc<UIWindow>();
        window->initWithFrame(bounds);
        auto nav = alloc<KLBaseNavigationController>();
        auto root = alloc<UIViewController>();
        root->init();
        nav->initWithRootViewController(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        chat = std::dynamic_pointer_cast<SPrivateChatViewController>(
            UIStoryboard::storyboardWithName("CoreBusiness", nullptr)->instantiateViewControllerWithIdentifier("SPrivateChatViewController"));
        chat->setOtherCid("C900");
        chat->setOtherName("车主老李");
        chat->setOtherGender(Value("1"));
        nav->pushViewController(chat, false);
        platform::commitViewTree();
        runLoopFor(0.2);
        table = chat->chatContentTableView();
        // The older pages, pulled as the user would at the top, until all 500 are in.
        for (int pulls = 0; !chat->messages().empty() && chat->messages().front()->messageId > 1 && pulls < 40; ++pulls) {
            table->setContentOffset(CGPointMake(0, -31));
            chat->scrollViewDidEndDraggingWillDecelerate(table, false);
            runLoopFor(0.05);
            platform::commitViewTree();
        }
        chat->stopPollingMessage();
        context = platform::makeImageContext(bounds.size, true, 2);
    }
    // From the newest (bottom) to the oldest (top); the next pass starts at the bottom again.
    int fling(bool render) {
        int frames = 0;
        CGFloat y = table->maximumContentOffset().y;
        while (y > 0) {
            y = std::max<CGFloat>(0, y - kFlingFrameStep);
            table->setContentOffset(CGPointMake(0, y));
            platform::commitViewTree();
            if (render) platform::Renderer::renderScreen(context);
            ++frames;
        }
        table->setContentOffset(CGPointMake(0, table->maximumContentOffset().y));
        platform::commitViewTree();
        return frames;
    }
};

void Fling(benchmark::State& state, bool render) {
    ChatFlingScreen screen;
    int frames = 0;
    for (auto _ : state) frames = screen.fling(render);
    state.counters["s_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["Messages"] = static_cast<double>(screen.chat->messages().size());
    state.counters["Frames"] = frames;
}
void FlingLayout(benchmark::State& state) { Fling(state, false); }
void FlingWithRendering(benchmark::State& state) { Fling(state, true); }
BENCHMARK(FlingLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(FlingWithRendering)->Unit(benchmark::kMillisecond);

// ---- Long rows ----

constexpr int kLongRows = 61;
constexpr const char* kLongRowsPartner = "C910";

// The chat pushed on the long rows, every page pulled in, resting at the newest.
std::shared_ptr<SPrivateChatViewController> openLongRows() {
    ChatBenchEnvironment::shared();
    static const bool written = [] {
        auto db = openStoreFile();
        writeRows(*db, std::string("me_") + kLongRowsPartner, kLongRowsPartner, 1, kLongRows, 1.46e12, kLongRows + 1, 4000);
        return true;
    }();
    (void)written;
    versionTipSeen();
    answerNothingNew();
    auto chat = ChatHost::shared().push(kLongRowsPartner);
    platform::commitViewTree();
    runLoopUntil([&] { return !chat->messages().empty(); });
    chat->stopPollingMessage();
    auto table = chat->chatContentTableView();
    for (int pulls = 0; !chat->messages().empty() && chat->messages().front()->messageId > 1 && pulls < 10; ++pulls) {
        table->setContentOffset(CGPointMake(0, -31));
        chat->scrollViewDidEndDraggingWillDecelerate(table, false);
        runLoopUntil([&] { return !chat->isLoadingHistory() || !table->tableHeaderView(); });
        platform::commitViewTree();
    }
    table->setContentOffset(CGPointMake(0, table->maximumContentOffset().y));
    platform::commitViewTree();
    return chat;
}

// Arg: 0 a slow drag, 1 a fling, 2 animated scrolls.
void ScrollLongRows(benchmark::State& state) {
    const int road = static_cast<int>(state.range(0));
    auto chat = openLongRows();
    auto table = chat->chatContentTableView();
    double frameMax = 0, p95 = 0;
    int frameCount = 0;
    bool ended = true;
    for (auto _ : state) {
        FrameLoop frames(true);
        const CGFloat bottom = table->maximumContentOffset().y;
        frames.drawFrame([&] { table->setContentOffset(CGPointMake(0, bottom)); });
        if (road == 0) {
            for (CGFloat y = bottom; y > bottom - 1203 && y > 0;) {
                y = std::max<CGFloat>(0, y - 5);
                frames.drawFrame([&] { table->setContentOffset(CGPointMake(0, y)); });
            }
        } else if (road == 1) {
            for (CGFloat y = bottom; y > 0;) {
                y = std::max<CGFloat>(0, y - 700);
                frames.drawFrame([&] { table->setContentOffset(CGPointMake(0, y)); });
            }
        } else {
            for (int i = 0; i < 3; ++i) {
                for (const CGFloat y : {std::max<CGFloat>(0, bottom - 3000), bottom}) {
                    frames.drawFrame([&] { table->setContentOffset(CGPointMake(0, y), true); });
                    ended = frames.runUntil([&] { return !table->isScrollAnimating(); }, 5) && ended;
                }
            }
        }
        frameMax = std::max(frameMax, frames.frameMaxMs);
        p95 = std::max(p95, frames.framePercentile(0.95));
        frameCount = frames.frames;
    }
    if (!ended) state.SkipWithError("an animated scroll did not end");
    state.counters["Frames"] = frameCount;
    state.counters["FrameMax_ms"] = frameMax;
    state.counters["FrameP95_ms"] = p95;
    std::set<std::int64_t> ids;
    for (const auto& m : chat->messages()) ids.insert(m->messageId);
    state.counters["Rows"] = static_cast<double>(chat->messages().size());
    state.counters["Messages"] = static_cast<double>(ids.size());
    state.counters["ContentHeight"] = table->contentSize().height;
    state.counters["PeakRSS_MiB"] = residentMebibytes("VmHWM");
    ChatHost::shared().pop();
}
BENCHMARK(ScrollLongRows)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
