// What a frame of the passenger home costs while it scrolls: the home (carousel, a full grid of
// entrances, the one-key ads and 20 pending orders) at 375 x 667 points, scale 2, scrolled
// down and up in steps of 20 points; each frame moves the offset, lays the table out and
// renders the screen. The goal is 8 ms or less per frame. The counter reads seconds per frame.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "home/KLHomeEntranceView.h"
#include "home/KLPassengerHomeController.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/CGImage.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"

namespace {

constexpr int kHomeOrders = 20;
constexpr CGFloat kFrameStep = 20;

// The home with its orders and entrances set as the server's replies would leave them.
class BenchPassengerHome : public KLPassengerHomeController {
public:
    // False when the bundle's entrances cannot be read (resources not found).
    bool fill() {
        std::vector<ValueDictionary> orders;
        for (int i = 0; i < kHomeOrders; ++i) {
            ValueDictionary order{{"id", std::to_string(8800 + i)},
                                  {"status", i % 3 ? "new" : "paid"},
                                  {"plan_start_time", platform::stringFromDate(NSDate::date().dateByAddingTimeInterval(7200 + i * 600),
                                                                               "yyyyMMddHHmmss")},
                                  {"from_poi", ValueDictionary{{"short_address", "国贸" + std::to_string(i)}}},
                                  {"to_poi", ValueDictionary{{"short_address", "五道口" + std::to_string(i)}}}};
            orders.push_back(order);
        }
        orders_ = sortedOrders(orders);
        std::vector<std::shared_ptr<KLEntrance>> entrances = KLEntrance::entrancesForKey("home_page_config_d");
        if (entrances.empty()) return false;
        entrances.push_back(entrances.front());
        homeEntrances_->loadEntrances(entrances);
        tableView()->reloadData();
        return true;
    }
};

struct HomeScreen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<BenchPassengerHome> home;
    bool filled = false;

    HomeScreen() {
        kelo::bench::useAppResources();
        window = alloc<UIWindow>();
        window->initWithFrame(UIScreen::mainScreen()->bounds());
        home = alloc<BenchPassengerHome>();
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        filled = home->fill();
        platform::commitViewTree();
    }
};

void HomeScrollFrame(benchmark::State& state) {
    HomeScreen screen;
    if (!screen.filled) {
        state.SkipWithError("no home entrances (are the resources beside the build?)");
        return;
    }
    auto table = screen.home->tableView();
    auto context = platform::makeImageContext(UIScreen::mainScreen()->bounds().size, true, 2);
    CGFloat step = kFrameStep;
    for (auto _ : state) {
        CGFloat y = table->contentOffset().y + step;
        if (y > table->maximumContentOffset().y || y < 0) {
            step = -step;
            y = table->contentOffset().y + step;
        }
        table->setContentOffset({0, y});
        table->layoutIfNeeded();
        platform::commitViewTree();
        platform::Renderer::renderScreen(context);
    }
    state.counters["s_per_frame"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(HomeScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
