// The passenger's waiting screen of a same-city order at 375 x 667 points, scale 2: what one
// display-link tick of the live line costs (its text, the label, the commit of the tree) and
// the frame it causes through the host renderer, against goals of 0.2 ms and 8 ms; and how
// often an idle waiting screen wakes the run loop (goal: at most once a second). Counters:
// ms_per_tick, ms_per_frame, wakes_per_second.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"
#include "trip/detail/KLPassengerOrderController.h"
#include "trip/waiting/KLWaitingHeaderView.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

struct WaitingScreen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<KLPassengerOrderController> order;
    std::shared_ptr<KLWaitingHeaderView> header;

    WaitingScreen() {
        kelo::bench::useAppResources();
        window = alloc<UIWindow>();
        window->initWithFrame(UIScreen::mainScreen()->bounds());
        auto now = NSDate::date();
        const Json ride = {{"id", 8812},
                           {"status", "new"},
                           {"type", 3},
                           {"price", 30},
                           {"suggest_price", 30},
                           {"person_num", 1},
                           {"create_time", NSDate_Stringfied::stringWithFormatter(now, "yyyyMMddHHmmss")},
                           {"plan_start_time", NSDate_Stringfied::stringWithFormatter(now.dateByAddingTimeInterval(7200), "yyyyMMddHHmmss")},
                           {"count_down", 3598},
                           {"orign_count_down", 3600},
                           {"notify_drivers_quantity", 3},
                           {"passenger_user_info", {{"cid", "1001"}, {"name", "乘客小王"}}},
                           {"from_poi", {{"latitude", "39.908"}, {"longitude", "116.397"}, {"short_address", "天安门"}}},
                           {"to_poi", {{"latitude", "39.909"}, {"longitude", "116.460"}, {"short_address", "国贸"}}}};
        order = alloc<KLPassengerOrderController>();
        order->init();
        order->setOrderInfos(Json{{"code", 0}, {"ride", ride}});
        auto navigation = alloc<KLBaseNavigationController>();
        navigation->initWithRootViewController(order);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        platform::commitViewTree();
        std::function<std::shared_ptr<KLWaitingHeaderView>(const UIViewRef&)> find = [&](const UIViewRef& v) {
            if (auto h = std::dynamic_pointer_cast<KLWaitingHeaderView>(v)) return h;
            for (const auto& sub : v->subviews()) {
                if (auto h = find(sub)) return h;
            }
            return std::shared_ptr<KLWaitingHeaderView>();
        };
        header = find(window);
    }
    // The screen leaves its window as a closed screen does, so its clocks stop and do not
    // wake the loop of the benchmarks that follow.
    ~WaitingScreen() {
        window->setRootViewController(nullptr);
        window->setHidden(true);
        platform::commitViewTree();
    }
};

void WaitingTick(benchmark::State& state) {
    WaitingScreen screen;
    if (!screen.header) {
        state.SkipWithError("the waiting screen has no live line");
        return;
    }
    for (auto _ : state) {
        screen.header->ticket();
        platform::commitViewTree();
    }
    state.counters["ms_per_tick"] = benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(WaitingTick)->Unit(benchmark::kMicrosecond);

void WaitingTickFrame(benchmark::State& state) {
    WaitingScreen screen;
    if (!screen.header) {
        state.SkipWithError("the waiting screen has no live line");
        return;
    }
    auto context = platform::makeImageContext(UIScreen::mainScreen()->bounds().size, true, 2);
    for (auto _ : state) {
        screen.header->ticket();
        platform::commitViewTree();
        platform::Renderer::renderScreen(context);
    }
    state.counters["ms_per_frame"] = benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(WaitingTickFrame)->Unit(benchmark::kMillisecond);

// Three real seconds of an idle waiting screen: every turn of the loop that found work counts.
// The first five seconds (the notified-car ramp, the map's first moves) are let pass unmeasured.
void IdleWaitingWakes(benchmark::State& state) {
    WaitingScreen screen;
    auto loop = NSRunLoop::mainRunLoop();
    const NSDate settled = NSDate::dateWithTimeIntervalSinceNow(5);
    while (NSDate::date().timeIntervalSinceDate(settled) < 0) loop->runMode(loop->currentMode(), settled);
    double wakesPerSecond = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const NSDate limit = NSDate::dateWithTimeIntervalSinceNow(3);
        int wakes = 0;
        while (NSDate::date().timeIntervalSinceDate(limit) < 0) {
            if (loop->runMode(loop->currentMode(), limit)) ++wakes;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wakesPerSecond = wakes / seconds;
    }
    state.counters["wakes_per_second"] = wakesPerSecond;
}
BENCHMARK(IdleWaitingWakes)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
