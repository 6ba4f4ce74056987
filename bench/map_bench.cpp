// What the synthetic map costs: frames of the map view through the host renderer at 375 x 667
// points, scale 2, zoom 16, in the middle of 北京 (the densest detailed city), and driving
// routes.
//
// PanFrame: the map moved by 24 points a frame, so the tiles on screen are mostly reused and
// every few frames a new row or column of tiles is drawn (target 8 ms). ColdFrame: a new zoom
// with the tile cache emptied, every tile drawn (target 16 ms). RouteAcrossCity: corner to
// corner of 北京 (target 2 ms). RouteBetweenCities: 北京 to 天津 by expressway (target 10 ms).
// Each runs ten times and reports the median (and mean, spread).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/host/Renderer.h"
#include "platform/services/map/BMKMapView.h"
#include "platform/services/map/MapGeometry.h"
#include "platform/services/map/MapSearchEngine.h"
#include "platform/services/map/MapTiles.h"
#include "platform/services/map/MapWorld.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"

namespace {

constexpr double kMapBenchLat = 39.915, kMapBenchLon = 116.404;

void mapBenchResources() {
    kelo::bench::useAppResources();
}

struct MapScreen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<BMKMapView> map;

    MapScreen() {
        mapBenchResources();
        const CGRect screen = UIScreen::mainScreen()->bounds();
        window = alloc<UIWindow>();
        window->initWithFrame(screen);
        map = alloc<BMKMapView>();
        map->initWithFrame(screen);
        map->setZoomLevel(16);
        map->setCenterCoordinate({kMapBenchLat, kMapBenchLon}, false);
        window->addSubview(map);
        window->makeKeyAndVisible();
        platform::commitViewTree();
    }
};

MapScreen& mapScreen() {
    static MapScreen s;
    return s;
}

// CPU seconds of every thread of the process: the tiles are drawn on workers, so the main
// thread's time (the benchmark's CPU column) is not all a frame costs.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

CGContextRef mapFrameContext() {
    static CGContextRef c = platform::makeImageContext(UIScreen::mainScreen()->bounds().size, true, 2);
    return c;
}

void PanFrame(benchmark::State& state) {
    auto& s = mapScreen();
    auto context = mapFrameContext();
    s.map->setZoomLevel(16);
    const double degreesPerPoint = 360.0 / platform::map::worldScale(16);
    int step = 0;
    const double cpu0 = processCpuSeconds();
    for (auto _ : state) {
        // East and back over about 2.5 screens, so new tiles keep coming in both directions.
        const int k = step % 80, offset = k < 40 ? k : 80 - k;
        ++step;
        s.map->setCenterCoordinate({kMapBenchLat, kMapBenchLon + offset * 24 * degreesPerPoint}, false);
        platform::commitViewTree();
        platform::Renderer::renderScreen(context);
    }
    state.counters["Tiles"] = static_cast<double>(s.map->tileLayerCount());
    state.counters["AllThreadsCpuMs"] = (processCpuSeconds() - cpu0) * 1000 /
                                        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(PanFrame)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void ColdFrame(benchmark::State& state) {
    auto& s = mapScreen();
    auto context = mapFrameContext();
    s.map->setCenterCoordinate({kMapBenchLat, kMapBenchLon}, false);
    bool odd = false;
    // Where the frame goes: the map's update (tiles drawn, labels placed) and the compositing.
    double updateSeconds = 0, renderSeconds = 0;
    const double cpu0 = processCpuSeconds();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        platform::map::MapTileCache::shared()->clear();
        odd = !odd;
        s.map->setZoomLevel(odd ? 16 : 15.5f);
        platform::commitViewTree();
        const auto t1 = std::chrono::steady_clock::now();
        platform::Renderer::renderScreen(context);
        const auto t2 = std::chrono::steady_clock::now();
        updateSeconds += std::chrono::duration<double>(t1 - t0).count();
        renderSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["Tiles"] = static_cast<double>(s.map->tileLayerCount());
    const double frames = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["UpdateMs"] = updateSeconds * 1000 / frames;
    state.counters["RenderMs"] = renderSeconds * 1000 / frames;
    state.counters["AllThreadsCpuMs"] = (processCpuSeconds() - cpu0) * 1000 / frames;
}
BENCHMARK(ColdFrame)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void mapBenchRoute(benchmark::State& state, platform::map::GeoPoint from, platform::map::GeoPoint to) {
    mapBenchResources();
    auto& world = *platform::map::MapWorld::shared();
    std::size_t steps = 0;
    for (auto _ : state) {
        auto route = platform::map::drivingRoute(world, from, to);
        steps = route.steps.size();
        benchmark::DoNotOptimize(route);
    }
    state.counters["Steps"] = static_cast<double>(steps);
    if (steps == 0) state.SkipWithError("no route (are the resources beside the build?)");
}

void RouteAcrossCity(benchmark::State& state) {
    // 北京's detailed part reaches 5.5 km from its centre; corner to corner at 90 % of that.
    const double dLat = 0.9 * 5500 / platform::map::kMetresPerDegreeLat;
    const double dLon = 0.9 * 5500 / platform::map::metresPerDegreeLon(kMapBenchLat);
    mapBenchRoute(state, {kMapBenchLat - dLat, kMapBenchLon - dLon}, {kMapBenchLat + dLat, kMapBenchLon + dLon});
}
BENCHMARK(RouteAcrossCity)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void RouteBetweenCities(benchmark::State& state) { mapBenchRoute(state, {kMapBenchLat, kMapBenchLon}, {39.09, 117.208}); }
BENCHMARK(RouteBetweenCities)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
BENCHMARK_MAIN();
