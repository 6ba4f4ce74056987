// The city feed headless at 375 x 667 points, scale 2: 100 mixed cards (0, 1, 4 or 6 photos,
// one to eight lines of text, with and without the author's own position), avatars and
// thumbnails already in the image cache, scrolled one screen in 40 frames, each frame laid
// out, committed and drawn.
// CityFeedFirstPass: fresh post dictionaries, so every card is measured once (target at most
// 16 ms a frame); counter measurements_per_post (1).
// CityFeedWarm: the same posts again (target at most 8 ms a frame); counters
// measurements_per_post (0: heights are kept per post dictionary) and decodes_per_frame (0).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/Renderer.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"
#include "social/feed/KLPostListCell.h"
#include "social/feed/KLPostListController.h"

namespace {

// Two benchmarks scroll one shared feed, whose posts are generated from their index and whose
// pictures are put in the image cache beforehand. freshPosts replaces the posts and lays the table
// out, after which frame moves to an offset, lets waiting work run, commits and draws. The
// first-pass benchmark calls freshPosts inside its timed loop, the warm one only before it, and
// that is the difference between them. Both read running totals before and after and report the
// difference, so neither depends on what ran earlier.
constexpr int kFeedPosts = 100;
constexpr int kFeedFrames = 40;
const char* const kFeedImageHost = "http://img.kelo.test/social/";

// Posts and cache keys both get their addresses here. They must match to the letter, or a card
// would not find its picture in the cache.
std::string feedImage(const std::string& name) { return kFeedImageHost + name + ".jpg"; }

// Each property cycles with its own period, so they combine in many ways. Post 6 has
// photoCounts[2] = 4 photos, seven repeats of the sentence, author a6, and a position of its own
// since 6 % 3 is 0.
Json feedPost(int i) {
    static const int photoCounts[] = {0, 1, 4, 6};
    const int photos = photoCounts[i % 4];
    Json images = Json::array();
    for (int p = 0; p < photos; ++p) {
        // Twelve names are shared by all posts. As a post has at most six photos, none repeats
        // within a card: post 11 with its six uses 11, 0, 1, 2, 3 and 4.
        const std::string n = std::to_string((i + p) % 12);
        images.push_back({{"image_id", std::to_string(i * 10 + p)}, {"thumb_url", feedImage("t" + n)}, {"url", feedImage("p" + n)}});
    }
    // One to eight lines at the card's width, about 18 characters a line.
    std::string content;
    const int lines = 1 + i % 8;
    for (int l = 0; l < lines; ++l) content += "周六一起去北京西站坐车，顺路的朋友来结伴";
    Json post = {{"post_cid", std::to_string(600001 + i)},
                 {"user_cid", "a" + std::to_string(i % 9)},
                 {"post_user_info", {{"name", "作者" + std::to_string(i % 9)}, {"gender", i % 2 ? "1" : "2"},
                                     {"logourl", feedImage("a" + std::to_string(i % 9))}, {"is_verified_driver", i % 3 == 0}}},
                 {"category", "周末出游"},
                 {"category_id", 1},
                 {"content", content},
                 {"images", images},
                 {"create_time", "20160727160000"},
                 {"likes_num", i % 7},
                 {"replies_num", i % 5},
                 {"liked", i % 2},
                 {"distance_text", "1.2km"},
                 {"dest_location", {{"latitude", "39.894700"}, {"longitude", "116.322100"}, {"short_address", "北京西站"},
                                    {"city", {{"city_name", "北京"}}}}}};
    // Posts 1, 4, 7 and so on up to 97 go without a position: 33 of the 100.
    if (i % 3 != 1) post["post_location"] = {{"latitude", "39.917261"}, {"longitude", "116.440307"}, {"short_address", "国贸大厦"}};
    return post;
}

struct CityFeedScreen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<KLPostListController> feed;
    CGContextRef context;

    // The cache is filled before the feed exists, so the first card laid out can already find its
    // pictures.
    CityFeedScreen() {
        kelo::bench::useAppResources();
        auto cache = ImageCache::sharedImageCache();
        // 80 pixels at scale 2 make an avatar of 40 points; the thumbnail below comes to 120 x 90.
        // One image serves all the keys of its kind.
        auto avatar = UIImage::imageWithCGImage(platform::makeSolidImage(80, 80, {120, 160, 220, 255}), 2, UIImageOrientationUp);
        auto thumb = UIImage::imageWithCGImage(platform::makeSolidImage(240, 180, {200, 170, 120, 255}), 2, UIImageOrientationUp);
        // The bounds 9 and 12 are the moduli used in feedPost. If a modulus grows, its loop must
        // grow too, or some cards ask for pictures that were never stored.
        for (int i = 0; i < 9; ++i) cache->storeImage(avatar, feedImage("a" + std::to_string(i)), false);
        for (int i = 0; i < 12; ++i) cache->storeImage(thumb, feedImage("t" + std::to_string(i)), false);
        const CGRect screen = UIScreen::mainScreen()->bounds();
        window = alloc<UIWindow>();
        window->initWithFrame(screen);
        feed = alloc<KLPostListController>();
        feed->init();
        window->setRootViewController(feed);
        window->makeKeyAndVisible();
        context = platform::makeImageContext(screen.size, true, 2);
    }

    // New dictionaries for every post: nothing measured yet. False when no card shows.
    bool freshPosts() {
        // A reference to the adapter's own array, so the posts are replaced in place; the table
        // learns of it only through reloadData below.
        auto& posts = feed->dataAdapter()->getPostsArray();
        posts.clear();
        // The contents are the same on each call. What counts is that the objects are new, since
        // known heights belong to the old ones.
        for (int i = 0; i < kFeedPosts; ++i) posts.push_back(std::make_shared<Json>(feedPost(i)));
        feed->reloadData();
        feed->tableView()->setContentOffset({0, 0});
        // Cells exist only after a layout, so it is forced here; without it the check below could
        // find none, or old ones.
        feed->tableView()->layoutIfNeeded();
        return !feed->tableView()->visibleCells().empty();
    }
    void frame(int index) {
        const CGFloat step = UIScreen::mainScreen()->bounds().size.height / kFeedFrames;
        auto table = feed->tableView();
        // The offset depends on the index alone. At 667 points a step is 16.675: index 0 goes to
        // 16.675, index 39 to 667, and index 40 starts over at 16.675.
        table->setContentOffset({0, step * static_cast<CGFloat>(index % kFeedFrames + 1)});
        table->layoutIfNeeded();
        // Work already queued on the main loop runs between layout and commit, so that its changes
        // are part of the frame being drawn and its cost is counted.
        NSRunLoop::mainRunLoop()->runReadyWork();
        platform::commitViewTree();
        platform::Renderer::renderScreen(context);
    }
};

// Both benchmarks use this one screen, built on first use. It therefore holds the posts of the
// previous run until freshPosts is called.
CityFeedScreen& cityFeed() {
    static CityFeedScreen screen;
    screen.window->makeKeyAndVisible();
    return screen;
}

void CityFeedFirstPass(benchmark::State& state) {
    auto& screen = cityFeed();
    double frameMillis = 0;
    std::size_t measured = 0;
    std::int64_t passes = 0;
    for (auto _ : state) {
        const std::size_t before = KLPostListCell::measurementCount();
        // The clock starts before freshPosts, so making the posts and the first layout are spread
        // over the 40 frames. A pass of 400 ms gives 10 ms a frame.
        const auto start = std::chrono::steady_clock::now();
        if (!screen.freshPosts()) state.SkipWithError("no card on screen");
        for (int f = 0; f < kFeedFrames; ++f) screen.frame(f);
        frameMillis += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kFeedFrames;
        measured += KLPostListCell::measurementCount() - before;
        ++passes;
    }
    state.counters["ms_per_frame"] = frameMillis / static_cast<double>(passes);
    // Five passes over 100 posts give a divisor of 500, so 500 measurements read as 1. A higher
    // figure means cards were measured again.
    state.counters["measurements_per_post"] = static_cast<double>(measured) / static_cast<double>(passes * kFeedPosts);
}
// An iteration is a whole pass of 40 frames, so the time column is per pass; ms_per_frame has the
// time of a frame.
BENCHMARK(CityFeedFirstPass)->Unit(benchmark::kMillisecond)->Iterations(5);

void CityFeedWarm(benchmark::State& state) {
    auto& screen = cityFeed();
    if (!screen.freshPosts()) state.SkipWithError("no card on screen");
    for (int f = 0; f < kFeedFrames; ++f) screen.frame(f);  // every card measured and drawn once
    // Both totals are read after the untimed pass above, so its measurements and decodes stay out
    // of the counters.
    const std::size_t measuredBefore = KLPostListCell::measurementCount();
    const std::size_t decodedBefore = platform::decodedImageCount();
    std::int64_t frames = 0;
    // One iteration is one frame, so the time column can be held against the 8 ms directly. The
    // rising index wraps inside frame, which keeps the run on the same screen of cards.
    for (auto _ : state) screen.frame(static_cast<int>(frames++));
    // Divided by the posts, not the frames: a single card measured again anywhere in the run shows
    // as 0.01.
    state.counters["measurements_per_post"] =
        static_cast<double>(KLPostListCell::measurementCount() - measuredBefore) / kFeedPosts;
    state.counters["decodes_per_frame"] =
        static_cast<double>(platform::decodedImageCount() - decodedBefore) / static_cast<double>(frames);
}
// Each of the three repetitions calls the function again, with new posts and its own warming pass.
// Only the statistics over the three are printed.
BENCHMARK(CityFeedWarm)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
