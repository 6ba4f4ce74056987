// The matching lists' costs, headless at 375 x 667 points, scale 2.
//
// HallFling: a frame of flinging the order hall's 200 rows (the order cell from its nib, avatars
// in the image cache), 120 points a frame so that at most one new row is configured per frame:
// the offset moved and the table laid out (target 2 ms). HallFlingRendered: the same frame
// committed and drawn by the host renderer (target 10 ms). StripPaging: the card strip under
// the nearby orders map paged through 1,000 orders, one offset update per page (target 0.5 ms
// each); its counter cards_made must stay at most 5. NearbyList: the simulation server answering
// "/BookingDriver/getNearbyBookingRideList" (checks included, no HTTP) over a world of 10,000
// rides around the centre (target 10 ms). Times are per frame, update or reply.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/BenchSimServer.h"
#include "core/model/RideItemInfoEntity.h"
#include "matching/KLBookOrderTableViewCell.h"
#include "matching/KLOrderInfoScrollView.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/Renderer.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"
#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/Router.h"
#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/core/World.h"

namespace {

constexpr int kHallRows = 200;
// Less than the shortest row (134 points), so one step can't uncover two rows; a larger step or
// shorter rows would change what a frame measures.
constexpr CGFloat kFlingStep = 120;
constexpr int kStripOrders = 1000;
constexpr int kWorldRides = 10000;
constexpr double kCentreLat = 39.9, kCentreLon = 116.4;

void matchingBenchResources() {
    kelo::bench::useAppResources();
}

// Coordinates go in as text with the six decimals std::to_string gives: 39.9 becomes "39.900000".
Json benchPoint(double lat, double lon, const std::string& name) {
    return {{"latitude", std::to_string(lat)}, {"longitude", std::to_string(lon)}, {"short_address", name},
            {"long_address", "北京市东城区" + name}, {"business", "王府井"}};
}

// One order as JSON, fully determined by i, so each run sees the same data. Order 0 is "replied",
// type 1, without a price text; order 1 is "new", type 2, with the price text and thanks_price 5.
// The starts step north and the ends step east by 0.0001 degrees. Avatar URLs repeat after 20
// orders, the number of images Hall puts in the cache.
Json benchOrder(int i) {
    Json item = {{"id", 4000000000LL + i},
                 {"status", i % 5 == 0 ? "replied" : "new"},
                 {"type", 1 + i % 3},
                 {"time_type", i % 3},
                 {"priceText", i % 2 ? "含感谢费5元" : ""},
                 {"plan_start_time", "20160728083000"},
                 {"create_time", "20160727160000"},
                 {"driver_received_price", 35.5},
                 {"thanks_price", i % 2 ? 5 : 0},
                 {"match_level", i % 3},
                 {"from_poi", benchPoint(kCentreLat + i * 1e-4, kCentreLon, "起点" + std::to_string(i))},
                 {"to_poi", benchPoint(kCentreLat, kCentreLon + i * 1e-4, "终点" + std::to_string(i))},
                 {"passenger_user_info",
                  {{"cid", "p" + std::to_string(i)}, {"name", "乘客" + std::to_string(i)}, {"gender", i % 2 ? "1" : "2"},
                   {"phone", "138********"}, {"logourl", "http://img.kelo.test/avatar/" + std::to_string(i % 20) + ".jpg"}}}};
    return item;
}

// Feeds the table from two vectors built in the constructor, so the callbacks during a fling only
// index them and no JSON is parsed in a timed frame.
class HallRows : public NSObject, public UITableViewDataSource, public UITableViewDelegate {
public:
    std::vector<std::shared_ptr<RideItemInfoEntity>> items;
    // Parallel to items, one height per row. Row 2 (even, "new") gets 134, row 1 (odd, with a
    // price text) and row 10 ("replied") get 161. Over 200 rows that is 80 short and 120 tall
    // ones, 30,040 points.
    std::vector<CGFloat> heights;

    HallRows() {
        for (int i = 0; i < kHallRows; ++i) {
            const Json order = benchOrder(i);
            items.push_back(RideItemInfoEntity::fromDictionary(order));
            // The hall's rule: tall with a price text or once taken.
            heights.push_back(i % 2 || order["status"] != "new" ? 161 : 134);
        }
    }
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) override { return kHallRows; }
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& path) override {
        return heights[static_cast<std::size_t>(path.row())];
    }
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& path) override {
        // The cast is unchecked: it holds as long as the nib registered under "order" makes a
        // KLBookOrderTableViewCell. The identifier here and in Hall must change together.
        auto cell = std::static_pointer_cast<KLBookOrderTableViewCell>(table->dequeueReusableCellWithIdentifier("order", path));
        cell->configWithRideItem(items[static_cast<std::size_t>(path.row())]);
        return cell;
    }
};

// The order hall's screen, laid out and committed once in the constructor, so the first screenful
// of cells is made before timing starts. It holds its own reference to the rows, which therefore
// live as long as the table here.
struct Hall {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<HallRows> rows = alloc<HallRows>();

    Hall() {
        matchingBenchResources();
        // Avatars already in the cache: the fling never waits on the network.
        auto avatar = UIImage::imageWithCGImage(platform::makeSolidImage(90, 90, {230, 120, 40, 255}), 2, UIImageOrientationUp);
        for (int i = 0; i < 20; ++i)
            ImageCache::sharedImageCache()->storeImage(avatar, "http://img.kelo.test/avatar/" + std::to_string(i) + ".jpg", false);
        const CGRect screen = UIScreen::mainScreen()->bounds();
        window = alloc<UIWindow>();
        window->initWithFrame(screen);
        table = alloc<UITableView>();
        table->initWithFrameStyle(CGRectMake(0, 64, screen.size.width, screen.size.height - 64), UITableViewStylePlain);
        // Comes before the first layout, which asks the data source for cells and so dequeues by
        // this identifier.
        table->registerNibForCellReuseIdentifier(KLBookOrderTableViewCell::kNibName, "order");
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        window->makeKeyAndVisible();
        table->layoutIfNeeded();
        platform::commitViewTree();
    }
    void frame() {
        CGFloat y = table->contentOffset().y + kFlingStep;
        // Past the end the fling starts again from the top. With 30,040 points of rows in a table
        // 603 high, that happens after about 245 steps; that one frame jumps to the first four
        // rows instead of bringing in the next one.
        if (y > table->maximumContentOffset().y) y = 0;
        table->setContentOffset({0, y});
        table->layoutIfNeeded();
    }
};

// One Hall for both fling benchmarks and all their repetitions. The offset is not reset between
// them, so each run goes on from where the last one stopped.
Hall& hall() {
    static Hall h;
    return h;
}

// Made on first use and drawn into again by later frames, so allocating the bitmap stays out of
// the per-frame time after that first call.
CGContextRef matchingFrameContext() {
    static CGContextRef c = platform::makeImageContext(UIScreen::mainScreen()->bounds().size, true, 2);
    return c;
}

void HallFling(benchmark::State& state) {
    auto& h = hall();
    for (auto _ : state) h.frame();
}
BENCHMARK(HallFling)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void HallFlingRendered(benchmark::State& state) {
    auto& h = hall();
    auto context = matchingFrameContext();
    for (auto _ : state) {
        h.frame();
        platform::commitViewTree();
        platform::Renderer::renderScreen(context);
    }
}
BENCHMARK(HallFlingRendered)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Builds a fresh window and strip per run, with the orders loaded before the loop; cards_made thus
// counts this run's strip alone, its first cards included.
void StripPaging(benchmark::State& state) {
    matchingBenchResources();
    auto window = alloc<UIWindow>();
    window->initWithFrame(UIScreen::mainScreen()->bounds());
    auto strip = alloc<KLOrderInfoScrollView>();
    strip->initWithFrame(CGRectMake(10, 500, 355, 124));
    window->addSubview(strip);
    std::vector<Json> orders;
    for (int i = 0; i < kStripOrders; ++i) orders.push_back(benchOrder(i));
    strip->reloadDatas(orders);
    long page = 0;
    for (auto _ : state) {
        strip->scrollToIndex(page);
        // Must follow scrollToIndex, since it passes on the offset that call has just set.
        strip->updateSubviewWithConentOffset(strip->contentOffset());
        // After page 999 comes page 0, a jump across the whole strip instead of a step to the
        // neighbour.
        page = (page + 1) % kStripOrders;
    }
    state.counters["cards_made"] = static_cast<double>(strip->cardsMade());
}
BENCHMARK(StripPaging)->Unit(benchmark::kMicrosecond);

// A filled server and one signed request, kept together so that NearbyList can send the same
// request on each iteration. The server is borrowed from benchsim, not owned.
struct NearbyWorld {
    simserver::SimServer* server = nullptr;
    std::map<std::string, std::string> params;
    std::string header;
};

// Built on the first call and never deleted, so the 10,000 rides are stored once, however often
// the benchmark function is run.
NearbyWorld& nearbyWorld() {
    static NearbyWorld* world = [] {
        auto* w = new NearbyWorld;
        w->server = &benchsim::server("matching-bench");
        auto& world = w->server->world();
        auto driver = world.createUser("13800000002", simserver::hashPassword("abc123"), "司机", "1", 2);
        std::vector<std::int64_t> passengers;
        for (int i = 0; i < 50; ++i) {
            // Counting from 10 to 59 keeps the suffix at two digits, so the 50 numbers are
            // distinct and of equal length.
            auto p = world.createUser("139000001" + std::to_string(10 + i), simserver::hashPassword("abc123"), "乘客", i % 2 ? "1" : "2", 1);
            passengers.push_back(p->id);
        }
        // The fixed seed repeats the same scatter on every run with the same toolchain. The two
        // draws inside one benchPoint call may be evaluated in either order, so another compiler
        // may place the rides differently.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> spread(-0.3, 0.3);
        const std::string start = simserver::Clock::compactTime(simserver::Clock().now() + 3600);
        // Three rides in four are "new" and the rest "paid": 7,500 and 2,500. The 50 passengers
        // take turns, 200 rides each.
        for (int i = 0; i < kWorldRides; ++i) {
            Json record = {{"type", 1 + i % 3}, {"status", i % 4 ? "new" : "paid"}, {"plan_start_time", start},
                           {"create_time", start}, {"price", 30},
                           {"from_poi", benchPoint(kCentreLat + spread(random), kCentreLon + spread(random), "起点")},
                           {"to_poi", benchPoint(kCentreLat + spread(random), kCentreLon + spread(random), "终点")}};
            world.putRide(100000 + i, passengers[static_cast<std::size_t>(i) % passengers.size()], 0, record);
        }
        auto session = world.createSession(*driver);
        // Signed after the session exists, since the token goes into it; the header is filled here
        // too. The centre appears twice as text and repeats kCentreLat and kCentreLon, so moving
        // those constants means changing these strings as well.
        w->params = benchsim::signedForm(*w->server, session.token,
                                         {{"user_cid", driver->cid}, {"center_latitude", "39.900000"},
                                          {"center_longitude", "116.400000"}, {"page", "1"}, {"page_size", "20"}},
                                         w->header, "39.900000", "116.400000");
        return w;
    }();
    return *world;
}

void NearbyList(benchmark::State& state) {
    auto& w = nearbyWorld();
    for (auto _ : state) {
        auto reply = w.server->router().handle("/BookingDriver/getNearbyBookingRideList", w.params, w.header);
        // A refused request would be timed as a very quick reply, so a nonzero code ends the run
        // with the server's message. SkipWithError does not leave the loop by itself, hence the
        // break.
        if (reply.code != 0) {
            state.SkipWithError(reply.message.c_str());
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(NearbyList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
