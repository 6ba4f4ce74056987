// Picture downloads counted by the bytes they hold: a body with no declared length is counted
// as it grows (a step ahead of what it holds at most) and cut at the download bound, and
// downloads go side by side, past any count of four, while their bytes fit.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/PicturesInFlight.h"
#include "platform/services/webimage/WebImageManager.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/NetworkTest.h"
#include "tests/support/TestImages.h"

namespace picture_downloads {

constexpr std::size_t kDownloadMiB = 1024 * 1024;
// How far a body with no length is counted ahead of what it holds.
constexpr std::size_t kStep = 256 * 1024;

struct Outcome {
    bool done = false;
    std::shared_ptr<UIImage> image;
    NSErrorPtr error;
};

// What the peer's handlers wait on: the test opens the gate (bounded, so a failing test ends).
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::size_t arrived = 0;   // requests that reached a held handler
    std::size_t written = 0;   // bytes of held bodies written so far
    std::size_t heldAt = 0;    // bytes of held bodies written when they stopped

    void arrive() {
        std::lock_guard lock(mutex);
        ++arrived;
        changed.notify_all();
    }
    void waitOpen() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(20), [this] { return open; });
    }
    void letThrough() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    std::size_t arrivedNow() {
        std::lock_guard lock(mutex);
        return arrived;
    }
};

class PictureDownloadsTest : public kelotest::NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        png = kelotest::transparentPNG(6, 4).string();
        // A body with no length: `pause` bytes, then, once the gate opens, on without end.
        peer.route("GET", R"(/endless/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("image/png", [this](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= pause) gate.waitOpen();
                const std::string chunk(64 * 1024, 'x');
                if (!sink.write(chunk.data(), chunk.size())) return false;
                std::lock_guard lock(gate.mutex);
                gate.written = offset + chunk.size();
                gate.changed.notify_all();
                return true;
            });
        });
        // A body that declares the download bound, sends its first bytes and stalls at the gate;
        // the gate opened, it breaks off.
        peer.route("GET", R"(/stalled/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kWebImageMaximumLength, "image/png",
                                     [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset > 0) {
                                             gate.arrive();
                                             gate.waitOpen();
                                             return false;
                                         }
                                         return sink.write(png.data(), 16);
                                     });
        });
        peer.route("GET", R"(/small/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(png, "image/png");
        });
        // A small picture whose reply waits at the gate.
        peer.route("GET", R"(/held/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
            gate.arrive();
            gate.waitOpen();
            res.set_content(png, "image/png");
        });
        peer.start();
    }

    void start(const std::string& path, Outcome& outcome) {
        WebImageManager::sharedManager()->downloadImageWithURL(
            peer.url(path), 0, [&outcome](const std::shared_ptr<UIImage>& image, const NSErrorPtr& error, ImageCacheType,
                                          const std::string&) { outcome = {true, image, error}; });
    }

    std::size_t written() {
        std::lock_guard lock(gate.mutex);
        return gate.written;
    }

    std::string png;
    std::size_t pause = 3 * kDownloadMiB;
    Gate gate;
    kelotest::HttpPeer peer;
};

// Three MiB of a body that declares no length are counted as three MiB (a step ahead at most),
// not as the download bound; going on, it is cut at the bound and nothing stays counted.
TEST_F(PictureDownloadsTest, ABodyWithoutLengthIsCountedAsItGrowsAndCutAtTheBound) {
    auto inFlight = platform::PicturesInFlight::shared();
    Outcome outcome;
    start("/endless/1.png", outcome);
    ASSERT_TRUE(runUntil([&] { return written() >= pause && inFlight->inFlight() >= pause; }));
    EXPECT_LE(inFlight->inFlight(), pause + kStep);
    EXPECT_FALSE(outcome.done);

    gate.letThrough();
    ASSERT_TRUE(runUntil([&] { return outcome.done; }));
    EXPECT_FALSE(outcome.image);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), NSURLErrorDataLengthExceedsMaximum);
    EXPECT_GE(written(), kWebImageMaximumLength);
    EXPECT_LE(inFlight->peak(), kWebImageMaximumLength + kStep);
    EXPECT_EQ(inFlight->inFlight(), 0u);
}

// Six pictures asked at once all reach the server before any is answered: no count of
// downloads holds the fifth and sixth back while their bytes fit. (libcurl itself opens six
// connections to a host.)
TEST_F(PictureDownloadsTest, DownloadsPastFourRunSideBySideWhenBytesAllow) {
    constexpr int kPictures = 6;
    std::vector<Outcome> outcomes(kPictures);
    for (int i = 0; i < kPictures; ++i) start("/held/" + std::to_string(i) + ".png", outcomes[i]);
    EXPECT_TRUE(runUntil([&] { return gate.arrivedNow() == kPictures; }, 10)) << gate.arrivedNow() << " arrived";
    gate.letThrough();
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.done; });
    }));
    for (const auto& outcome : outcomes) EXPECT_TRUE(outcome.image);
    ASSERT_TRUE(runUntil([&] { return platform::PicturesInFlight::shared()->inFlight() == 0; }));
}

// Four bodies declare the download bound each (the whole limit together) and stall after their
// first bytes: they are counted at what they hold, and a fifth picture asked after them lands
// while they stall.
TEST_F(PictureDownloadsTest, StalledBodiesHoldOnlyWhatArrivedAndTheNextPictureLands) {
    auto inFlight = platform::PicturesInFlight::shared();
    inFlight->setLimit(4 * kWebImageMaximumLength);
    constexpr int kStalled = 4;
    std::vector<Outcome> stalled(kStalled);
    for (int i = 0; i < kStalled; ++i) start("/stalled/" + std::to_string(i) + ".png", stalled[i]);
    ASSERT_TRUE(runUntil([&] { return gate.arrivedNow() == kStalled; })) << gate.arrivedNow() << " stalled";
    ASSERT_TRUE(runUntil([&] { return inFlight->inFlight() > 0; }));
    EXPECT_LE(inFlight->inFlight(), kStalled * kStep);

    Outcome fifth;
    start("/small/5.png", fifth);
    ASSERT_TRUE(runUntil([&] { return fifth.done; }));
    EXPECT_TRUE(fifth.image);
    EXPECT_TRUE(std::none_of(stalled.begin(), stalled.end(), [](const Outcome& o) { return o.done; }));

    gate.letThrough();
    ASSERT_TRUE(runUntil([&] { return std::all_of(stalled.begin(), stalled.end(), [](const Outcome& o) { return o.done; }); }));
    for (const auto& outcome : stalled) EXPECT_FALSE(outcome.image);
    ASSERT_TRUE(runUntil([&] { return inFlight->inFlight() == 0; }));
}

// Several bodies with no length at once, each more than the limit can hold beside the others:
// what is counted stays within the limit and one body's rest past it (the body that goes on
// when only waiting bodies hold memory), every body is cut at the bound, and nothing stays.
TEST_F(PictureDownloadsTest, SeveralBodiesWithoutLengthAtOnceStayWithinTheLimit) {
    auto inFlight = platform::PicturesInFlight::shared();
    inFlight->setLimit(24 * kDownloadMiB);
    pause = 0;
    gate.letThrough();
    constexpr int kBodies = 5;
    std::vector<Outcome> outcomes(kBodies);
    for (int i = 0; i < kBodies; ++i) start("/endless/" + std::to_string(i) + ".png", outcomes[i]);
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.done; });
    }, 60));
    for (const auto& outcome : outcomes) {
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code(), NSURLErrorDataLengthExceedsMaximum);
    }
    EXPECT_GT(inFlight->peak(), kWebImageMaximumLength + kStep) << "more than one body at a time";
    EXPECT_LE(inFlight->peak(), 24 * kDownloadMiB + kWebImageMaximumLength);
    EXPECT_EQ(inFlight->inFlight(), 0u);
    EXPECT_EQ(inFlight->waiting(), 0u);
}

// Pictures from the API's own host (the operator serves its files there): after an API
// request and with a long poll waiting there, six pictures on one screen stall after their
// first bytes; then a tap: its request reaches the server within a second, since the pictures
// leave the poll its connection and the user one more.
TEST_F(PictureDownloadsTest, StalledPicturesFromTheAPIHostLeaveATapItsConnection) {
    const auto apiLoad = [this](const std::string& path, bool* ended) {
        auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(peer.url(path)));
        return platform::startURLLoad(request, std::make_shared<platform::CollectingLoadClient>(
                                                   [ended](NSHTTPURLResponsePtr, std::optional<NSData>, NSErrorPtr) {
                                                       if (ended) *ended = true;
                                                   }));
    };
    bool configured = false;
    apiLoad("/small/100.png", &configured);
    ASSERT_TRUE(runUntil([&] { return configured; }));
    auto poll = apiLoad("/held/100.png", nullptr);
    ASSERT_TRUE(runUntil([&] { return gate.arrivedNow() == 1; })) << "the long poll waits at the server";

    constexpr int kPictures = 6;
    std::vector<Outcome> pictures(kPictures);
    for (int i = 0; i < kPictures; ++i) {
        WebImageManager::sharedManager()->downloadImageWithURL(
            peer.url("/stalled/" + std::to_string(i) + ".png"), WebImageHighPriority,
            [&outcome = pictures[i]](const std::shared_ptr<UIImage>& image, const NSErrorPtr& error, ImageCacheType,
                                     const std::string&) { outcome = {true, image, error}; });
    }
    const std::size_t running = platform::kConnectionsPerHost - 2;
    ASSERT_TRUE(runUntil([&] { return gate.arrivedNow() >= 1 + running; })) << gate.arrivedNow() - 1 << " stalled";

    const std::size_t asked = peer.requestCount();
    bool tapped = false;
    apiLoad("/small/101.png", &tapped);
    EXPECT_TRUE(runUntil([&] { return peer.requestCount() > asked; }, 1)) << "the tap's request reached the server";
    EXPECT_TRUE(runUntil([&] { return tapped; }));
    EXPECT_EQ(gate.arrivedNow(), 1 + running) << "no picture took the tap's place";

    gate.letThrough();
    ASSERT_TRUE(runUntil([&] { return std::all_of(pictures.begin(), pictures.end(), [](const Outcome& o) { return o.done; }); }));
    poll->cancel();
}

}  // namespace picture_downloads
