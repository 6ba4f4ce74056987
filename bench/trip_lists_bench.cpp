// The my-orders lists flung headless at 375 x 667 points, scale 2: 200 orders each, avatars in
// the image cache, 120 points a frame. PassengerTripsFling: the passenger's list (both trip cell
// layouts, 126 points once a driver holds the order, else 111) moved and laid out, target 2 ms a
// frame; PassengerTripsFlingRendered: the same frame committed and drawn, target 8 ms.
// DriverOrdersFling / DriverOrdersFlingRendered: the driver's list (the 111-point layout, row
// height read from one kept cell), the same targets. Row heights never take a layout pass.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/RideItemInfoEntity.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/Renderer.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"
#include "trip/lists/KLMyTripCell.h"

namespace {

// The table's row count and the length of orders_ both come from this constant, so a row index is
// always a valid index into orders_.
constexpr int kTripListRows = 200;
// A step of 120 points is longer than a 111-point row, so a list of such rows crosses at least one
// row boundary on each forward step and cell reuse stays part of the cost.
constexpr CGFloat kTripListStep = 120;

// The cid prefix keeps the two people of one order apart: order 4 has passenger p4 and driver d4.
// Logo addresses repeat after 20 users and must match the keys that TripListScreen puts in the
// image cache.
Json tripListUser(int i, bool driver) {
    Json user = {{"cid", (driver ? "d" : "p") + std::to_string(i)},
                 {"name", driver ? "车主" + std::to_string(i) : "乘客" + std::to_string(i)},
                 {"gender", i % 2 ? "1" : "2"},
                 {"logourl", "http://img.kelo.test/trip/" + std::to_string(i % 20) + ".jpg"}};
    if (driver) user["driverinfo"] = {{"cartypename", "大众 朗逸"}, {"carplate", "京A1234" + std::to_string(i % 10)}, {"carcolor", "1"}, {"allVerified", i % 3 ? 3 : 0}};
    if (i % 4 == 0) user["voice_msg"] = {{"url", "http://img.kelo.test/v.amr"}};
    return user;
}

// Fields cycle with different periods so that neighbouring rows differ, yet every run gets the
// same data. For i = 7 the status is "paid" (7 % 5 = 2), the type 7, the price 30, and both a
// driver and a one_price are present.
Json tripListOrder(int i) {
    static const char* statuses[] = {"new", "replied", "paid", "onride", "cancelled"};
    // The ids lie above 2147483647, the largest signed 32-bit value, so the sum is made in 64
    // bits.
    Json order = {{"id", 4000000000LL + i},
                  {"status", statuses[i % 5]},
                  {"type", i % 7 == 0 ? 7 : 3},
                  {"plan_start_time", "20300105083000"},
                  {"price", 30 + i % 7},
                  {"driver_received_price", 27.5},
                  {"passenger_be_reviewed", i % 3 == 0 ? 1 : 0},
                  {"driver_be_reviewed", i % 2},
                  {"as_passenger_review_score", 4},
                  {"as_driver_review_score", 5},
                  {"multi_ride_count", i % 4},
                  {"from_poi", {{"short_address", "起点" + std::to_string(i)}, {"city", {{"city_name", "北京"}}}}},
                  {"to_poi", {{"short_address", "终点" + std::to_string(i)}, {"city", {{"city_name", "天津"}}}}},
                  {"passenger_user_info", tripListUser(i, false)}};
    // Orders 0, 3, 6 and so on have no driver, which makes the passenger's list mix both cell
    // layouts.
    if (i % 3) order["driver_user_info"] = tripListUser(i, true);
    if (i % 6 == 1) order["mride_price_info"] = {{"one_price", 20}};
    return order;
}

class TripListBenchRows : public NSObject, public UITableViewDataSource, public UITableViewDelegate {
public:
    // All orders are parsed here, so no frame pays for turning JSON into entities.
    explicit TripListBenchRows(long role) : role_(role) {
        for (int i = 0; i < kTripListRows; ++i) orders_.push_back(RideItemInfoEntity::fromDictionary(tripListOrder(i)));
    }
    void keepCell(const std::shared_ptr<KLMyTripCell>& cell) { kept_ = cell; }
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) override { return kTripListRows; }
    // With a kept cell every row has that cell's height; without one the height follows the
    // order's driver. That second test must agree with the identifier chosen in
    // tableViewCellForRowAtIndexPath, or a cell would get the other layout's height.
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& path) override {
        if (kept_) return kept_->frame().size.height;
        return KLMyTripCell::heightIfHasCarInfo(orders_[static_cast<std::size_t>(path.row())]->driver_user_info != nullptr);
    }
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& path) override {
        const auto& order = orders_[static_cast<std::size_t>(path.row())];
        // Role 2 must never ask for "car", because TripListScreen registers that nib only for
        // other roles. For role 1, order 3 gives "plain" and order 4 gives "car".
        const char* id = role_ == 2 || !order->driver_user_info ? "plain" : "car";
        auto cell = std::static_pointer_cast<KLMyTripCell>(table->dequeueReusableCellWithIdentifier(id, path));
        // A dequeued cell may still show an earlier row, so it is configured on every request.
        cell->configCellWithRideItemInfoEntity(order, role_, path.row() % 2 == 1);
        return cell;
    }

private:
    long role_;
    std::vector<std::shared_ptr<RideItemInfoEntity>> orders_;
    // Stays null for the passenger's list, which selects the per-order height.
    std::shared_ptr<KLMyTripCell> kept_;
};

struct TripListScreen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<TripListBenchRows> rows;

    explicit TripListScreen(long role) : rows(alloc<TripListBenchRows>(role)) {
        kelo::bench::useAppResources();
        auto avatar = UIImage::imageWithCGImage(platform::makeSolidImage(80, 80, {120, 160, 220, 255}), 2, UIImageOrientationUp);
        // One image serves all 20 addresses.
        for (int i = 0; i < 20; ++i)
            ImageCache::sharedImageCache()->storeImage(avatar, "http://img.kelo.test/trip/" + std::to_string(i) + ".jpg", false);
        const CGRect screen = UIScreen::mainScreen()->bounds();
        window = alloc<UIWindow>();
        window->initWithFrame(screen);
        table = alloc<UITableView>();
        // Under the bar and the 45-point segments.
        table->initWithFrameStyle(CGRectMake(0, 109, screen.size.width, screen.size.height - 109), UITableViewStylePlain);
        table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
        table->registerNibForCellReuseIdentifier(KLTripRow::kNibWithoutCarInfo, "plain");
        if (role != 2) table->registerNibForCellReuseIdentifier(KLTripRow::kNibWithCarInfo, "car");
        // The cell can be dequeued only after "plain" is registered, and it is kept before the
        // delegate is set so that the first height query already finds it.
        if (role == 2) rows->keepCell(std::static_pointer_cast<KLMyTripCell>(table->dequeueReusableCellWithIdentifier("plain")));
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        window->makeKeyAndVisible();
        // The first layout and commit happen during construction, outside the timed loops.
        table->layoutIfNeeded();
        platform::commitViewTree();
    }
    void frame() {
        CGFloat y = table->contentOffset().y + kTripListStep;
        // A step past the end restarts at the top instead of stopping at the limit, so the fling
        // can run for any number of iterations.
        if (y > table->maximumContentOffset().y) y = 0;
        table->setContentOffset({0, y});
        table->layoutIfNeeded();
    }
};

// The first call builds both screens, whichever role is asked for, and later calls reuse them with
// the offset they had reached. The requested window is brought forward each time, since both share
// one main screen.
TripListScreen& tripListScreen(long role) {
    static TripListScreen passenger(1);
    static TripListScreen driver(2);
    auto& screen = role == 2 ? driver : passenger;
    screen.window->makeKeyAndVisible();
    return screen;
}

// Created once and shared by the rendered benchmarks, so allocating the bitmap is not part of a
// frame.
CGContextRef tripListFrameContext() {
    static CGContextRef c = platform::makeImageContext(UIScreen::mainScreen()->bounds().size, true, 2);
    return c;
}

void flingFrames(benchmark::State& state, long role) {
    auto& screen = tripListScreen(role);
    for (auto _ : state) screen.frame();
}

void flingFramesRendered(benchmark::State& state, long role) {
    auto& screen = tripListScreen(role);
    auto context = tripListFrameContext();
    for (auto _ : state) {
        screen.frame();
        // The commit comes between layout and drawing so that the renderer sees this frame's
        // positions.
        platform::commitViewTree();
        platform::Renderer::renderScreen(context);
    }
}

void PassengerTripsFling(benchmark::State& state) { flingFrames(state, 1); }
void PassengerTripsFlingRendered(benchmark::State& state) { flingFramesRendered(state, 1); }
void DriverOrdersFling(benchmark::State& state) { flingFrames(state, 2); }
void DriverOrdersFlingRendered(benchmark::State& state) { flingFramesRendered(state, 2); }

// Repetitions continue on the same static screen, and only aggregates such as mean and median are
// printed.
BENCHMARK(PassengerTripsFling)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PassengerTripsFlingRendered)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(DriverOrdersFling)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(DriverOrdersFlingRendered)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// The macro defines main, so it stands outside the unnamed namespace.
BENCHMARK_MAIN();
