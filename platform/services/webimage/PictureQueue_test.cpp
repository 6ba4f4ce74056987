// Which picture downloads hold a connection, over a transport the test drives by hand on the
// virtual clock: a view's download is cancelled when the view is reused, cancelled or gone,
// and lets go of its place and its bytes; views' pictures go first; a body that stalls, or
// trickles without a length, gives way to a newer picture after its time, and not before, while
// one on a slow link keeps coming and lands; a picture cut while its view shows it is asked
// again; a host that serves more than pictures keeps places for its other loads and the user.

#include "platform/services/webimage/PictureQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/net/HostLoads.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/PicturesInFlight.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/services/webimage/WebImageManager.h"
#include "platform/uikit/controls/UIImageView.h"
#include "tests/support/LargeImages.h"
#include "tests/support/NetworkTest.h"

namespace picture_queue {

constexpr std::size_t kOneKiB = 1024;
constexpr std::size_t kOneMiB = 1024 * kOneKiB;
const std::string kHost = "http://pictures.example:8080";
const std::string kHostKey = "pictures.example:8080";

// Loads the test answers itself: a response, bytes (offered first, as libcurl does), an end.
class HandTransport : public platform::URLTransport {
public:
    struct Load : platform::URLLoad {
        std::string url;
        std::shared_ptr<platform::URLLoadClient> client;
        std::weak_ptr<Load> self;
        bool cancelled = false;
        bool held = false;
        void cancel() override {
            cancelled = true;
            client.reset();
        }
        void resumeReceiving() override { held = false; }
    };
    using LoadPtr = std::shared_ptr<Load>;

    bool canHandleRequest(const NSURLRequest&) override { return true; }
    std::shared_ptr<platform::URLLoad> startLoad(const NSURLRequestPtr& request,
                                                 std::shared_ptr<platform::URLLoadClient> client) override {
        auto load = std::make_shared<Load>();
        load->url = request->URL()->absoluteString();
        load->client = std::move(client);
        load->self = load;
        loads.push_back(load);
        return load;
    }

    LoadPtr load(const std::string& path) const {
        for (const auto& load : loads) {
            if (load->url == kHost + path) return load;
        }
        return nullptr;
    }
    bool started(const std::string& path) const { return load(path) != nullptr; }

    // A 200 reply, with a length when `declared` is not 0.
    static void respond(const LoadPtr& load, std::size_t declared) {
        platform::HTTPHeaderFields fields;
        fields.add("Content-Type", "image/png");
        if (declared) fields.add("Content-Length", std::to_string(declared));
        load->client->loadDidReceiveResponse(
            std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString(load->url), 200, std::move(fields)));
    }
    // Offers `length` bytes in pieces no larger than the buffer it hands them from, each asked
    // for first: false when the client holds the load for room (the rest is not sent).
    static bool send(const LoadPtr& load, std::size_t length) {
        static const std::vector<std::uint8_t> bytes(256 * kOneKiB, 0x5a);
        for (std::size_t left = length; left > 0;) {
            const std::size_t piece = std::min(left, bytes.size());
            if (!load->client || load->held) return false;
            if (!load->client->loadShouldReceiveData(piece, load->self)) {
                load->held = true;
                return false;
            }
            load->client->loadDidReceiveBytes(bytes.data(), piece);
            left -= piece;
        }
        return true;
    }
    // Offers the next `length` bytes of `body` from `offset`, which moves on: false when held.
    static bool sendFrom(const LoadPtr& load, const NSData& body, std::size_t& offset, std::size_t length) {
        length = std::min(length, body.length() - offset);
        if (!load->client || load->held) return false;
        if (!load->client->loadShouldReceiveData(length, load->self)) {
            load->held = true;
            return false;
        }
        load->client->loadDidReceiveBytes(body.bytes() + offset, length);
        offset += length;
        return true;
    }
    static void finish(const LoadPtr& load) {
        auto client = std::move(load->client);
        if (client) client->loadDidFinish();
    }
    // Ends the load as the transport fails it.
    static void fail(const LoadPtr& load, long code) {
        auto client = std::move(load->client);
        if (client) client->loadDidFail(NSError::errorWithDomain(NSURLErrorDomain, code, "hand transport"));
    }
    // Every load of the path, oldest first (a picture asked again has several).
    std::vector<LoadPtr> loadsOf(const std::string& path) const {
        std::vector<LoadPtr> found;
        for (const auto& load : loads) {
            if (load->url == kHost + path) found.push_back(load);
        }
        return found;
    }

    std::vector<LoadPtr> loads;
};

struct Outcome {
    int calls = 0;
    NSErrorPtr error;
    std::shared_ptr<UIImage> image;
    double landedAt = -1;  // on the virtual clock, when an image landed
};

class PictureQueueTest : public kelotest::NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        transport = std::make_shared<HandTransport>();
        platform::registerURLTransport(transport);
    }
    void TearDown() override {
        platform::unregisterURLTransport(transport);
        NetworkTest::TearDown();
    }

    // A download no view waits for.
    WebImageOperationPtr ask(const std::string& path, Outcome* outcome = nullptr) {
        return WebImageManager::sharedManager()->downloadImageWithURL(
            kHost + path, 0, [outcome](const std::shared_ptr<UIImage>&, const NSErrorPtr& error, ImageCacheType, const std::string&) {
                if (!outcome) return;
                ++outcome->calls;
                outcome->error = error;
            });
    }
    std::shared_ptr<UIImageView> row(const std::string& path, Outcome* outcome = nullptr) {
        auto view = alloc<UIImageView>();
        view->init();
        show(view, path, outcome);
        return view;
    }
    void show(const std::shared_ptr<UIImageView>& view, const std::string& path, Outcome* outcome = nullptr) {
        UIImageView_WebCache::setImageWithURL(view, kHost + path, nullptr, 0,
                                              [outcome](const std::shared_ptr<UIImage>& image, const NSErrorPtr& error,
                                                        ImageCacheType, const std::string&) {
                                                  if (!outcome) return;
                                                  ++outcome->calls;
                                                  outcome->error = error;
                                                  outcome->image = image;
                                                  if (image) outcome->landedAt = platform::VirtualClock::elapsed();
                                              });
    }
    static std::size_t running() { return platform::PictureQueue::shared()->running(kHostKey); }
    static std::size_t inFlight() { return platform::PicturesInFlight::shared()->inFlight(); }

    std::shared_ptr<HandTransport> transport;
};

// A row's picture half arrived; then its view is reused for another row, its load cancelled,
// or the view goes: the download is cancelled at once, what its body held is let go of, its
// place is free, and it says nothing more.
TEST_F(PictureQueueTest, AViewReusedCancelledOrGoneCancelsItsDownload) {
    enum class End { Reused, Cancelled, Gone };
    const struct {
        const char* what;
        End end;
    } cases[] = {{"reused for another row", End::Reused}, {"cancelled", End::Cancelled}, {"gone", End::Gone}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string first = "/rows/" + std::to_string(n++) + ".png";
        Outcome outcome;
        auto view = row(first, &outcome);
        auto load = transport->load(first);
        ASSERT_TRUE(load);
        HandTransport::respond(load, 3 * kOneMiB);
        ASSERT_TRUE(HandTransport::send(load, 1 * kOneMiB + 3));
        EXPECT_GE(inFlight(), 1 * kOneMiB);
        EXPECT_EQ(running(), 1u);

        const std::string next = "/rows/" + std::to_string(n++) + ".png";
        if (c.end == End::Reused) show(view, next);
        if (c.end == End::Cancelled) UIImageView_WebCache::cancelCurrentImageLoad(view);
        if (c.end == End::Gone) view.reset();
        EXPECT_TRUE(load->cancelled);
        EXPECT_EQ(inFlight(), 0u);
        EXPECT_EQ(running(), c.end == End::Reused ? 1u : 0u);
        EXPECT_EQ(transport->started(next), c.end == End::Reused);
        runUntilIdle();
        EXPECT_EQ(outcome.calls, 0);
        if (auto newer = transport->load(next)) newer->cancel();
        UIImageView_WebCache::cancelCurrentImageLoad(view);
    }
}

// A host's six places: the seventh picture waits; when a place frees, a view's picture goes
// before a download asked earlier for no view, and one whose view was reused meanwhile never
// starts. Another host's pictures do not wait for this host's places.
TEST_F(PictureQueueTest, ViewsPicturesTakeTheNextPlaceFirst) {
    std::vector<WebImageOperationPtr> first;
    for (int i = 0; i < 6; ++i) first.push_back(ask("/first/" + std::to_string(i) + ".png"));
    EXPECT_EQ(transport->loads.size(), 6u);
    EXPECT_EQ(running(), 6u);

    auto early = ask("/early.png");
    auto reused = row("/reused.png");
    auto shown = row("/shown.png");
    EXPECT_EQ(transport->loads.size(), 6u) << "the seventh waits";
    EXPECT_EQ(platform::PictureQueue::shared()->waiting(), 3u);
    show(reused, "/reused-next.png");
    EXPECT_EQ(platform::PictureQueue::shared()->waiting(), 3u) << "the reused row's picture replaced";

    WebImageManager::sharedManager()->downloadImageWithURL("http://elsewhere.example/a.png", 0, nullptr);
    EXPECT_EQ(transport->loads.size(), 7u) << "another host has places of its own";

    HandTransport::finish(transport->load("/first/0.png"));
    EXPECT_TRUE(transport->started("/shown.png"));
    EXPECT_FALSE(transport->started("/early.png"));
    HandTransport::finish(transport->load("/first/1.png"));
    EXPECT_TRUE(transport->started("/reused-next.png"));
    EXPECT_FALSE(transport->started("/early.png"));
    first[2]->cancel();
    EXPECT_TRUE(transport->load("/first/2.png")->cancelled);
    EXPECT_TRUE(transport->started("/early.png"));
    EXPECT_FALSE(transport->started("/reused.png"));
    EXPECT_EQ(platform::PictureQueue::shared()->waiting(), 0u);
    EXPECT_EQ(running(), 6u);
}

// Six bodies hold every place and a newer picture waits. A body that stalls (a byte now and
// then, under a few KiB), or that has no length and trickles on, gives way after 10 s: its load
// is cancelled, it fails with a time-out (asked again later, it downloads again), what it held
// is let go of and the newer picture starts. Before that, nothing gives way; a body with a
// length that keeps coming never does, nor does any body while nothing newer waits.
TEST_F(PictureQueueTest, ABodyThatStallsOrNeverEndsGivesWayToANewerPictureAfterItsTime) {
    enum class Body { Stalls, TricklesWithoutLength, FlowsWithLength };
    const struct {
        const char* what;
        Body body;
        bool givesWay;
    } cases[] = {
        {"near its end, a byte every 2 s", Body::Stalls, true},
        {"no length, 8 KiB every 0.1 s", Body::TricklesWithoutLength, true},
        {"a length, 8 KiB every 0.1 s", Body::FlowsWithLength, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kelotest::resetRunLoopState();
        std::vector<std::shared_ptr<UIImageView>> rows;
        std::vector<Outcome> outcomes(6);
        std::vector<std::string> paths;
        for (int i = 0; i < 6; ++i) {
            paths.push_back("/body/" + std::to_string(n++) + ".png");
            rows.push_back(row(paths.back(), &outcomes[i]));
            auto load = transport->load(paths.back());
            HandTransport::respond(load, c.body == Body::TricklesWithoutLength ? 0 : 16 * kOneMiB);
            ASSERT_TRUE(HandTransport::send(load, c.body == Body::Stalls ? 8 * kOneMiB : 8 * kOneKiB));
        }
        // Each tenth of a second: the trickles send 8 KiB, the stalled bodies a byte every 2 s.
        int tick = 0;
        const auto run = [&](double seconds) {
            for (int steps = static_cast<int>(seconds * 10 + 0.5); steps > 0; --steps) {
                advance(0.1);
                ++tick;
                for (const auto& path : paths) {
                    auto load = transport->load(path);
                    if (c.body != Body::Stalls) HandTransport::send(load, 8 * kOneKiB);
                    if (c.body == Body::Stalls && tick % 20 == 0) HandTransport::send(load, 1);
                }
            }
        };
        run(3);
        // Nothing newer waits: nothing gives way, however long.
        EXPECT_EQ(std::count_if(paths.begin(), paths.end(), [&](auto& p) { return transport->load(p)->cancelled; }), 0);

        const std::string newer = "/newer/" + std::to_string(n++) + ".png";
        auto newerRow = row(newer);
        EXPECT_FALSE(transport->started(newer));
        run(6.9);  // 9.9 s after the bodies began (and, for the stalled ones, after their last progress)
        EXPECT_FALSE(transport->started(newer));
        EXPECT_EQ(std::count_if(paths.begin(), paths.end(), [&](auto& p) { return transport->load(p)->cancelled; }), 0);

        run(0.2);
        runUntilIdle();
        EXPECT_EQ(transport->started(newer), c.givesWay);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(transport->load(paths[i])->cancelled, c.givesWay);
            EXPECT_EQ(outcomes[i].calls, c.givesWay ? 1 : 0);
            if (c.givesWay && outcomes[i].error) {
                EXPECT_EQ(outcomes[i].error->code(), NSURLErrorTimedOut);
            }
        }
        if (c.givesWay) {
            EXPECT_EQ(inFlight(), 0u);
            EXPECT_FALSE(WebImageManager::sharedManager()->isFailedURL(kHost + paths[0]));
        } else {
            run(20);
            EXPECT_FALSE(transport->started(newer)) << "a body that keeps coming keeps its place";
        }
        for (auto& view : rows) UIImageView_WebCache::cancelCurrentImageLoad(view);
        UIImageView_WebCache::cancelCurrentImageLoad(newerRow);
        EXPECT_EQ(running(), 0u);
        EXPECT_EQ(inFlight(), 0u);
    }
}

// Stalled bodies that hold all the room in flight, on one host, and a newer picture on another
// host whose body waits for room: after 10 s without progress the stalled bodies give way and
// the newer body goes on.
TEST_F(PictureQueueTest, StalledBodiesGiveWayToANewerBodyWaitingForRoom) {
    platform::PicturesInFlight::shared()->setLimit(4 * kOneMiB);
    std::vector<std::shared_ptr<UIImageView>> rows;
    std::vector<HandTransport::LoadPtr> stalled;
    for (int i = 0; i < 4; ++i) {
        const std::string path = "/stalled/" + std::to_string(i) + ".png";
        rows.push_back(row(path));
        stalled.push_back(transport->load(path));
        HandTransport::respond(stalled.back(), 2 * kOneMiB);
        ASSERT_TRUE(HandTransport::send(stalled.back(), 1 * kOneMiB - 7));
    }
    advance(1);
    Outcome outcome;
    auto other = alloc<UIImageView>();
    other->init();
    UIImageView_WebCache::setImageWithURL(other, "http://avatars.example/newer.png", nullptr);
    ASSERT_EQ(transport->loads.size(), 5u);
    auto newer = transport->loads.back();
    HandTransport::respond(newer, 300 * kOneKiB);
    EXPECT_FALSE(HandTransport::send(newer, 300 * kOneKiB)) << "no room";
    runUntilIdle();

    advance(8.95);  // 9.95 s since the stalled bodies' last bytes
    EXPECT_TRUE(newer->held);
    EXPECT_TRUE(std::none_of(stalled.begin(), stalled.end(), [](auto& load) { return load->cancelled; }));
    advance(0.1);
    runUntilIdle();
    EXPECT_TRUE(std::all_of(stalled.begin(), stalled.end(), [](auto& load) { return load->cancelled; }));
    EXPECT_FALSE(newer->held);
    EXPECT_TRUE(HandTransport::send(newer, 300 * kOneKiB));
    UIImageView_WebCache::cancelCurrentImageLoad(other);
}

// A slow link: each body comes at 350 B/s, and twelve pictures are on screen, six at a time on
// the host. Every body keeps coming, slower than a few KiB in the stall time, so none gives
// way, and each lands at about its bytes / the rate after it started: the first six by then,
// the next six by twice that.
TEST_F(PictureQueueTest, OnASlowLinkEveryPictureOnScreenLandsAtItsBytesOverTheRate) {
    constexpr std::size_t kBytesPerTick = 35;  // 350 B/s in tenths of a second
    const NSData png = kelotest::noisePNG(40, 40);
    const double oneBody = static_cast<double>(png.length()) / (kBytesPerTick * 10);
    ASSERT_GT(oneBody, 1.3 * platform::PictureQueue::kStalledAfter) << "each body takes longer than the stall time";
    constexpr int kPictures = 12;
    struct Row {
        std::string path;
        std::shared_ptr<UIImageView> view;
        Outcome outcome;
        std::size_t sent = 0;
        double startedAt = -1;
    };
    std::vector<Row> rows(kPictures);
    for (int i = 0; i < kPictures; ++i) {
        rows[i].path = "/slow/" + std::to_string(i) + ".png";
        rows[i].view = row(rows[i].path, &rows[i].outcome);
    }
    const double start = platform::VirtualClock::elapsed();
    while (platform::VirtualClock::elapsed() - start < 2 * oneBody + 1) {
        for (auto& r : rows) {
            auto load = transport->load(r.path);
            if (!load || !load->client) continue;
            if (r.startedAt < 0) {
                r.startedAt = platform::VirtualClock::elapsed();
                HandTransport::respond(load, png.length());
            }
            HandTransport::sendFrom(load, png, r.sent, kBytesPerTick);
            if (r.sent == png.length()) HandTransport::finish(load);
        }
        advance(0.1);
        runUntilIdle();
    }
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_FALSE(transport->load(r.path)->cancelled) << "it never gave way";
        ASSERT_TRUE(r.outcome.image) << (r.outcome.error ? r.outcome.error->code() : 0);
        EXPECT_EQ(r.outcome.calls, 1);
        EXPECT_EQ(r.view->image(), r.outcome.image);
        EXPECT_LE(r.outcome.landedAt - r.startedAt, oneBody + 0.3);
        EXPECT_LE(r.outcome.landedAt - start, 2 * oneBody + 0.6);
    }
    EXPECT_EQ(running(), 0u);
    EXPECT_EQ(inFlight(), 0u);
}

// A picture cut on its way (-1005) while its view still shows it is asked again 2 s later, then
// 4 s after a second cut, and lands, the completion hearing each outcome; the same when the
// screen set the same URL twice. Nothing asks again for a view that went, was reused for
// another picture or cancelled, nor for a picture the server refused (-1011).
TEST_F(PictureQueueTest, APictureCutWhileItsViewShowsItIsAskedAgainWithABackoff) {
    enum class Then { Shows, Gone, Reused, Cancelled };
    const struct {
        const char* what;
        bool setTwice;
        long failure;
        Then then;
        bool askedAgain;
    } cases[] = {
        {"cut, still shown", false, NSURLErrorNetworkConnectionLost, Then::Shows, true},
        {"set twice, cut, still shown", true, NSURLErrorNetworkConnectionLost, Then::Shows, true},
        {"cut, the view gone", false, NSURLErrorNetworkConnectionLost, Then::Gone, false},
        {"cut, the view reused", false, NSURLErrorNetworkConnectionLost, Then::Reused, false},
        {"cut, the load cancelled", false, NSURLErrorNetworkConnectionLost, Then::Cancelled, false},
        {"refused by the server, still shown", false, NSURLErrorBadServerResponse, Then::Shows, false},
    };
    const NSData png = kelotest::noisePNG(8, 8);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kelotest::resetRunLoopState();
        const std::string path = "/cut/" + std::to_string(n++) + ".png";
        Outcome outcome;
        auto view = row(path, &outcome);
        if (c.setTwice) show(view, path, &outcome);
        auto cut = [&](const HandTransport::LoadPtr& load, long code) {
            std::size_t sent = 0;
            HandTransport::respond(load, png.length());
            HandTransport::sendFrom(load, png, sent, png.length() / 2);
            HandTransport::fail(load, code);
            runUntilIdle();
        };
        ASSERT_FALSE(transport->loadsOf(path).empty());
        const std::size_t before = transport->loadsOf(path).size();
        cut(transport->loadsOf(path).back(), c.failure);
        EXPECT_EQ(outcome.calls, 1);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code(), c.failure);
        EXPECT_EQ(running(), 0u);

        if (c.then == Then::Gone) view.reset();
        if (c.then == Then::Reused) show(view, "/cut/other.png");
        if (c.then == Then::Cancelled) UIImageView_WebCache::cancelCurrentImageLoad(view);
        advance(1.95);
        runUntilIdle();
        EXPECT_EQ(transport->loadsOf(path).size(), before);
        advance(0.1);
        runUntilIdle();
        EXPECT_EQ(transport->loadsOf(path).size(), before + (c.askedAgain ? 1 : 0));
        if (c.askedAgain) {
            cut(transport->loadsOf(path).back(), NSURLErrorNetworkConnectionLost);
            EXPECT_EQ(outcome.calls, 2);
            advance(3.9);
            runUntilIdle();
            EXPECT_EQ(transport->loadsOf(path).size(), before + 1) << "the second time after 4 s";
            advance(0.2);
            runUntilIdle();
            ASSERT_EQ(transport->loadsOf(path).size(), before + 2);
            auto load = transport->loadsOf(path).back();
            std::size_t sent = 0;
            HandTransport::respond(load, png.length());
            HandTransport::sendFrom(load, png, sent, png.length());
            HandTransport::finish(load);
            runUntilIdle();
            EXPECT_EQ(outcome.calls, 3);
            ASSERT_TRUE(outcome.image);
            EXPECT_EQ(view->image(), outcome.image);
            advance(130);
            runUntilIdle();
            EXPECT_EQ(transport->loadsOf(path).size(), before + 2) << "landed: nothing asks again";
        } else {
            advance(130);
            runUntilIdle();
            EXPECT_EQ(transport->loadsOf(path).size(), before);
            EXPECT_EQ(outcome.calls, 1);
        }
        if (view) UIImageView_WebCache::cancelCurrentImageLoad(view);
    }
}

// A host that serves more than pictures (an API request went there) keeps connections for its
// other loads and one more for the user's next request: with a long poll and another request
// under way, pictures hold 6 - 2 - 1 places; when the request ends, a picture that waited
// takes its place. A host that serves only pictures gives them all six.
TEST_F(PictureQueueTest, AHostThatServesMoreThanPicturesKeepsPlacesForItsOtherLoads) {
    const auto apiLoad = [](const std::string& path) {
        auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(kHost + path));
        return platform::startURLLoad(request, std::make_shared<platform::CollectingLoadClient>(
                                                   [](NSHTTPURLResponsePtr, std::optional<NSData>, NSErrorPtr) {}));
    };
    apiLoad("/push/poll");
    apiLoad("/V3/order/list");
    EXPECT_EQ(platform::otherLoadsToHost(kHostKey), 2u);
    std::vector<std::shared_ptr<UIImageView>> rows;
    for (int i = 0; i < 6; ++i) rows.push_back(row("/api-host/" + std::to_string(i) + ".png"));
    EXPECT_EQ(running(), 3u);
    EXPECT_EQ(platform::PictureQueue::shared()->waiting(), 3u);

    HandTransport::finish(transport->load("/V3/order/list"));
    EXPECT_EQ(platform::otherLoadsToHost(kHostKey), 1u);
    runUntilIdle();
    EXPECT_EQ(running(), 4u) << "the request's place went to a picture";
    EXPECT_TRUE(transport->started("/api-host/3.png"));
    EXPECT_FALSE(transport->started("/api-host/4.png"));

    // Another host, pictures only.
    std::vector<std::shared_ptr<UIImageView>> others;
    for (int i = 0; i < 7; ++i) {
        auto view = alloc<UIImageView>();
        view->init();
        UIImageView_WebCache::setImageWithURL(view, "http://cdn.example/" + std::to_string(i) + ".png");
        others.push_back(view);
    }
    EXPECT_EQ(platform::PictureQueue::shared()->running("cdn.example:80"), 6u);
    for (auto& view : rows) UIImageView_WebCache::cancelCurrentImageLoad(view);
    for (auto& view : others) UIImageView_WebCache::cancelCurrentImageLoad(view);
}

}  // namespace picture_queue
