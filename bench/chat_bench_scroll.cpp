// chat_bench: scrolling the chat, 375 x 667 points, scale 2.
//
// Fling*: the chat screen over 500 stored messages (texts of one to six lines, place cards, time
// tags between them) flung from the newest message to the oldest page, the older pages pulled
// from the store on the way as the user's pulls would (the screen then holds its window: the
// chat's oldest 200). A frame moves the offset and commits the
// view tree (cells configured and laid out): goal 2 ms; with rendering: goal 10 ms.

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

}  // namespace
