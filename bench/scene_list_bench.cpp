// What scrolling the tourism scene list costs per frame: 63 scenes (21 rows of three tiles)
// answered by the scripted transport, the list pushed in a navigation controller on a
// 375 x 667 screen (scale 2); each frame moves the table a tenth of a row, lays the tree out
// and renders the screen, down through all 21 rows and back up. The target is 8 ms a frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "booking/KLSceneInfosCell.h"
#include "booking/KLSceneTableController.h"
#include "core/api/KLHttpClient.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

// A full trip down is 21 * 10 = 210 steps, and as many back.
constexpr int kSceneFramesPerRow = 10;

// The 63 entries fill 21 rows of three, and total_count equals the list's length, so the one reply
// describes a complete list.
std::string sceneListReply() {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 63; ++i) {
        list.push_back({{"id", i + 1},
                        {"lat", 39.9 + i * 1e-3},
                        {"lon", 116.4 + i * 1e-3},
                        {"name", "景点" + std::to_string(i + 1)},
                        {"address", "地址" + std::to_string(i + 1)},
                        {"long_address", "北京市地址" + std::to_string(i + 1)},
                        {"image_url", ""},
                        {"url", ""},
                        {"desc", "城市地标，适合半日游"}});
    }
    return nlohmann::json{{"code", 0}, {"message", ""}, {"list", list}, {"total_count", 63}}.dump();
}

// Builds the screen in a fixed order: the transport and its replies come first, because showing
// the list may already send the requests they answer.
struct SceneScreen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<KLSceneTableController> list;
    CGContextRef context;

    SceneScreen() {
        kelo::bench::useAppResources();
        auto& net = *platform::ScriptedTransport::shared();
        net.install();
        KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
        net.on("POST", "*/Menu/getSceneList*").reply(200, sceneListReply()).header("Content-Type", "text/html");
        net.on("POST", "*/Menu/getSysEventList*").reply(200, R"({"code":0,"message":"","list":[]})").header("Content-Type", "text/html");
        const CGRect screen = UIScreen::mainScreen()->bounds();
        window = alloc<UIWindow>();
        window->initWithFrame(screen);
        list = alloc<KLSceneTableController>();
        list->init();
        auto navigation = alloc<KLBaseNavigationController>();
        navigation->initWithRootViewController(list);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The reply arrives through the run loop, so it is turned in slices of 0.01 s until all 63
        // scenes are in or ten seconds have passed. Running out of time raises nothing here; the
        // benchmark checks the count again.
        while (list->scenes().size() < 63 && std::chrono::steady_clock::now() < until) {
            NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.01));
        }
        // Lays out the loaded rows before the benchmark reads the table's content height.
        platform::commitViewTree();
        context = platform::makeImageContext(screen.size, true, 2);
    }
};

void ScrollThroughScenes(benchmark::State& state) {
    // Static, so loading happens once and all repetitions share the screen; a list that failed to
    // load stays failed for each of them.
    static SceneScreen s;
    if (s.list->scenes().size() < 63) {
        state.SkipWithError("the scene list did not load");
        return;
    }
    auto table = s.list->tableView();
    const CGFloat row = KLSceneInfosCell::kRowHeight;
    // The furthest offset, or 0 when the content is shorter than the table.
    const CGFloat end = std::max<CGFloat>(0, table->contentSize().height - table->bounds().size.height);
    const long span = 21 * kSceneFramesPerRow;
    long step = 0;
    for (auto _ : state) {
        // Folds the growing step into a path down and up without a jump: step 210 gives frame 210,
        // step 211 gives 209, step 419 gives 1 and step 420 starts again at 0.
        const long at = step % (2 * span);
        const long frame = at <= span ? at : 2 * span - at;
        // The product is floating point, so frame 5 is half a row and nothing is rounded away. The
        // table's own height makes the end come before 21 full rows, so the frames around the turn
        // stay at the end offset and count as frames without movement.
        table->setContentOffset(CGPointMake(0, std::min(end, frame * row / kSceneFramesPerRow)));
        platform::commitViewTree();
        platform::Renderer::renderScreen(s.context);
        ++step;
    }
    // Asked of the controller itself as a check on the load: 63 scenes in threes should show as
    // 21.
    state.counters["Rows"] = static_cast<double>(s.list->tableViewNumberOfRowsInSection(table, 0));
}
// Only the aggregates over the five repetitions are printed, not the single runs.
BENCHMARK(ScrollThroughScenes)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
