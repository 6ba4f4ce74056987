// What a frame of "全部评价" costs while it scrolls: the score row and 50 reviews of a driver,
// each with an answer, in self-sizing rows at 375 x 667 points, scale 2. A frame moves the
// offset, lays the table out (rows coming into view get cells and are filled) and renders the
// screen. The goal is a frame within 8 ms; "MeasuredRows" says how many rows were measured,
// which the height cache keeps at one measure per row however often they pass ("Rows": the
// score row and the reviews).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/values/Json.h"
#include "platform/graphics/CGContext.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"
#include "ratings/KLAllJudgementsViewController.h"

namespace {

constexpr int kReviews = 50;
constexpr int kFramesPerScreen = 40;

Json reviewsReply() {
    Json list = Json::array();
    const std::string pieces[] = {"司机师傅很准时，", "车里干净整洁，", "一路聊得很开心，", "下次还坐你的车。"};
    for (int i = 0; i < kReviews; ++i) {
        std::string text;
        for (int j = 0; j <= i % 5; ++j) text += pieces[(i + j) % 4];
        list.push_back({{"id", std::to_string(9000 + i)},
                        {"ride_id", std::to_string(8000 + i)},
                        {"score", 1 + i % 5},
                        {"content", text + "#" + std::to_string(i)},
                        {"create_time", "20260105083000"},
                        {"reviewee_user_nickname", "乘客" + std::to_string(i)},
                        {"passenger_info", {{"cid", "p" + std::to_string(i)}, {"name", "乘客" + std::to_string(i)}, {"gender", 1 + i % 2}}},
                        {"driver_info", {{"cid", "d1"}, {"name", "车主老李"}, {"gender", 1}}},
                        {"review_closed", i % 3 == 0 ? 1 : 0},
                        {"review_back", {{"id", std::to_string(7000 + i)}, {"content", "谢谢您的评价，欢迎再次乘坐！"},
                                         {"create_time", "20260105093000"}}}});
    }
    return {{"code", 0},
            {"list", list},
            {"total_count", kReviews},
            {"userStat", {{"as_driver_reviews_num", kReviews}, {"as_driver_average_score", 4.6}}}};
}

struct ReviewsScreen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<KLAllJudgementsViewController> screen;
    UITableViewRef table;
    CGContextRef context;

    ReviewsScreen() {
        kelo::bench::useAppResources();
        const CGRect bounds = UIScreen::mainScreen()->bounds();
        window = alloc<UIWindow>();
        window->initWithFrame(bounds);
        screen = alloc<KLAllJudgementsViewController>();
        screen->init();
        screen->setUserCid("d1");
        screen->setCurrentRole(2);
        screen->setIsJudgingMe(true);
        auto navigation = alloc<UINavigationController>();
        navigation->initWithRootViewController(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        platform::commitViewTree();
        screen->currentData().applyPage(reviewsReply(), 1);
        table = screen->tableView();
        table->reloadData();
        platform::commitViewTree();
        context = platform::makeImageContext(bounds.size, true, 2);
    }
    // One screen down in frames, back to the top at the end.
    void scrollOneScreen() {
        const CGFloat step = table->bounds().size.height / kFramesPerScreen;
        for (int f = 0; f < kFramesPerScreen; ++f) {
            CGFloat y = table->contentOffset().y + step;
            if (y > table->maximumContentOffset().y) y = 0;
            table->setContentOffset({0, y});
            platform::commitViewTree();
            platform::Renderer::renderScreen(context);
        }
    }
};

void ScrollAllReviews(benchmark::State& state) {
    ReviewsScreen s;
    for (auto _ : state) s.scrollOneScreen();
    state.counters["s_per_frame"] =
        benchmark::Counter(kFramesPerScreen, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["MeasuredRows"] = static_cast<double>(s.screen->currentData().heights.size());
    state.counters["Rows"] = static_cast<double>(s.table->numberOfRowsInSection(0));
}
BENCHMARK(ScrollAllReviews)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
