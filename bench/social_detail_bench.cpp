// What a frame of a post's detail costs while it scrolls: the header with four photos and 200
// replies of mixed length (one to eight pieces, some answering another reply) at 375 x 667
// points, scale 2. The first pass measures and fills the rows as they come; the timed passes
// are warm: a screen down in 40 frames, each moving the offset, laying the table out and
// rendering the screen. The goal is a warm frame within 8 ms ("Replies": the rows shown).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/api/KLHttpClient.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/net/ScriptedTransport.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/CGContext.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"
#include "social/detail/KLPostDetailController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

// Scripted replies stand in for the network while a real controller loads a post and its replies
// into a window. DetailScreen prepares this once: transport and session first, then the window and
// the pushed page, then a wait on the run loop until the replies are in. scrollOneScreen then
// moves the table in small steps, committing and rendering after each, and the benchmark times
// whole calls of it. The reply count ties the parts together: it sizes the scripted list, ends the
// wait and decides whether the run is valid.
constexpr int kDetailReplies = 200;
// Divides the table's height into steps and also feeds the s_per_frame counter. A table 640 points
// high would move 16 points a frame.
constexpr int kDetailFramesPerScreen = 40;

// The post_cid must equal the id given to the controller and the one in the replies, "600001" in
// all three.
nlohmann::json detailPost() {
    nlohmann::json images = nlohmann::json::array();
    for (int i = 0; i < 4; ++i) images.push_back({{"image_id", std::to_string(i)}, {"thumb_url", ""}, {"url", ""}});
    return {{"post_cid", "600001"},
            {"user_cid", "a-1"},
            {"post_user_info", {{"name", "结伴小周"}, {"gender", "2"}, {"logourl", ""}, {"is_verified_driver", 0}}},
            {"category", "周末出游"},
            {"category_id", 1},
            {"content", "周六上午从国贸出发去北京西站，有顺路的朋友吗？可以一起拼车，费用平摊。"},
            {"images", images},
            {"create_time", "20260105083000"},
            {"likes_num", 12},
            {"replies_num", kDetailReplies},
            {"dest_location", {{"latitude", "39.909574"}, {"longitude", "116.366521"}, {"short_address", "北京西站"}, {"city", {{"city_name", "北京"}}}}},
            {"post_location", {{"latitude", "39.917261"}, {"longitude", "116.440307"}, {"short_address", "国贸大厦"}}},
            {"distance_text", "1.2km"},
            {"liked", 0}};
}

// All variety comes from the index, so each run lays out the same texts. Seven authors take turns,
// and every third reply names the person it answers.
std::string repliesReply() {
    const std::string pieces[] = {"我也想去，", "周六几点出发？", "可以带上我吗，", "我在国贸上班，", "费用怎么算？"};
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < kDetailReplies; ++i) {
        std::string text;
        // The index sets both length and starting piece. Reply 9 has 9 % 8 = 1, so two pieces,
        // numbers 9 % 5 = 4 and 10 % 5 = 0.
        for (int j = 0; j <= i % 8; ++j) text += pieces[(i + j) % 5];
        list.push_back({{"reply_id", std::to_string(9000 + i)},
                        {"post_cid", "600001"},
                        {"user_cid", "r" + std::to_string(i % 7)},
                        {"re_user_name", i % 3 == 0 ? "结伴小周" : ""},
                        {"reply_user_info", {{"name", "回复者" + std::to_string(i % 7)}, {"gender", std::to_string(1 + i % 2)}, {"logourl", ""}}},
                        {"content", text},
                        {"create_time", "20260105090000"}});
    }
    return nlohmann::json{{"code", 0}, {"message", ""}, {"list", list}}.dump();
}

struct DetailScreen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<KLPostDetailController> detail;
    CGContextRef context;

    // The order matters: the scripted answers and the session are in place before a controller
    // exists that could ask for them.
    DetailScreen() {
        kelo::bench::useAppResources();
        auto& net = *platform::ScriptedTransport::shared();
        net.install();
        // The time given lies 1e8 seconds ahead, a little over three years, far beyond the length
        // of a run.
        KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
        const auto html = [&net](const std::string& pattern, const std::string& body) {
            net.on("POST", pattern).reply(200, body).header("Content-Type", "text/html");
        };
        html("*/User/userInfoGet*", R"({"code":1,"message":"no"})");
        html("*/Post/getPost*", nlohmann::json{{"code", 0}, {"data", detailPost()}}.dump());
        html("*/Post/searchPosts*", R"({"code":0,"message":"","list":[]})");
        html("*/Post/getPostRepliesList*", repliesReply());
        KLAuth::saveSession("u-bench", "tok-bench");
        const CGRect screen = UIScreen::mainScreen()->bounds();
        window = alloc<UIWindow>();
        window->initWithFrame(screen);
        auto root = alloc<UIViewController>();
        root->init();
        auto navigation = alloc<KLBaseNavigationController>();
        navigation->initWithRootViewController(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        detail = alloc<KLPostDetailController>();
        detail->init();
        // Set before the push, because the push brings the page on screen and the page needs to
        // know its post by then.
        detail->setPost_id("600001");
        navigation->pushViewController(detail, false);
        // Replies arrive through the main run loop, so it is driven in slices of 10 ms until the
        // list is full. After ten seconds the wait ends anyway, and the benchmark finds the list
        // too short.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (detail->postList().size() < kDetailReplies && std::chrono::steady_clock::now() < until) {
            NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.01));
        }
        platform::commitViewTree();
        // At scale 2 a screen of 375 x 667 points is drawn as 750 x 1334 pixels.
        context = platform::makeImageContext(screen.size, true, 2);
    }
    // Continues from the offset the last call left, so successive passes walk down the list
    // instead of repeating one screen.
    void scrollOneScreen() {
        auto table = detail->tableView();
        const CGFloat step = table->bounds().size.height / kDetailFramesPerScreen;
        for (int f = 0; f < kDetailFramesPerScreen; ++f) {
            CGFloat y = table->contentOffset().y + step;
            // Past the end the table jumps back to the top. That frame replaces all the rows on
            // screen at once and is counted like the others.
            if (y > table->maximumContentOffset().y) y = 0;
            table->setContentOffset({0, y});
            // The commit comes first so that the rendering shows the rows at the new offset.
            platform::commitViewTree();
            platform::Renderer::renderScreen(context);
        }
    }
};

void ScrollDetailReplies(benchmark::State& state) {
    // The library may call this function several times while it looks for an iteration count. The
    // static keeps loading to the first call, outside the timed loop, and keeps the scroll
    // position between calls.
    static DetailScreen s;
    // With fewer replies the table would be shorter and the figure not comparable, so the run is
    // reported as an error.
    if (s.detail->postList().size() < kDetailReplies) {
        state.SkipWithError("the replies did not load");
        return;
    }
    // A first pass makes and fills every row once; the timed passes are warm.
    s.scrollOneScreen();
    for (auto _ : state) s.scrollOneScreen();
    // The flags multiply 40 by the iterations, divide by the time and invert the result. Ten
    // iterations in 2 s are 400 frames, 200 a second, shown as 0.005 s.
    state.counters["s_per_frame"] =
        benchmark::Counter(kDetailFramesPerScreen, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["Replies"] = static_cast<double>(s.detail->postList().size());
}
BENCHMARK(ScrollDetailReplies)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
