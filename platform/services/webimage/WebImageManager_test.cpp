/*
 * Checks how image downloads, the memory cache and the disk cache work together, with an HTTP peer
 * that serves a picture, plain text or a 404. The fixture sets up the routes, and load() turns the
 * callback interface into a call that returns its outcome. The tests then compare what came back,
 * which cache answered and how many requests reached the peer. The caches and the record of failed
 * URLs are reached through shared objects, so the loads within a test build on each other and
 * their order matters.
 */
#include "platform/services/webimage/WebImageManager.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/ImageCache.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/TestImages.h"
#include "tests/support/NetworkTest.h"

namespace {

// What one completion reported. The done flag tells a completion that has not run yet from one
// that ran with neither image nor error.
struct Outcome {
    bool done = false;
    std::shared_ptr<UIImage> image;
    NSErrorPtr error;
    ImageCacheType type = ImageCacheType::None;
};

class WebImageManagerTest : public kelotest::NetworkTest {
protected:
    // The picture and the routes are in place before start(), because the handlers read the
    // fixture's members when a request arrives.
    void SetUp() override {
        NetworkTest::SetUp();
        png = kelotest::transparentPNG(6, 4);
        peer.route("GET", "/img.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(png.string(), "image/png");
        });
        // The HTTP answer itself succeeds here, so a failure on this route has to come from
        // decoding the body.
        peer.route("GET", "/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("not an image", "text/plain");
        });
        // Answers 404 until a test sets flakyServes, so one URL can first fail and later succeed.
        peer.route("GET", "/flaky.png", [this](const httplib::Request&, httplib::Response& res) {
            if (flakyServes) {
                res.set_content(png.string(), "image/png");
            } else {
                res.status = 404;
            }
        });
        peer.start();
    }

    // Starts a download, runs the loop until the completion has filled the outcome, and hands that
    // back. The first check holds for cache hits and bad URLs as well: they too must answer
    // asynchronously.
    Outcome load(const std::string& url, unsigned options = 0) {
        Outcome outcome;
        WebImageManager::sharedManager()->downloadImageWithURL(
            url, options, [&outcome](const std::shared_ptr<UIImage>& image, const NSErrorPtr& error, ImageCacheType type,
                                     const std::string&) { outcome = {true, image, error, type}; });
        EXPECT_FALSE(outcome.done);  // never before the call returned
        EXPECT_TRUE(runUntil([&] { return outcome.done; }));
        runUntilIdle();  // the disk writes too
        return outcome;
    }
    // Each comparison adds 0 or 1, so the sum is the number of recorded requests with exactly this
    // path.
    std::size_t requestsTo(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : peer.requests()) n += r.path == path;
        return n;
    }

    NSData png;
    // Atomic because the test writes it while a route handler may read it on another thread.
    std::atomic<bool> flakyServes{false};
    // Declared last and therefore destroyed first, before the picture and the flag that its
    // handlers use.
    kelotest::HttpPeer peer;
};

// What a screen waits for: a download counts from the call until its completion ran, failed
// or not; an answer from the cache is no download.
TEST_F(WebImageManagerTest, ADownloadIsUnderWayUntilItsCompletionRan) {
    // The counter is static, so the test measures against its starting value instead of assuming
    // zero.
    const std::size_t before = WebImageManager::downloadsUnderWay();
    for (const char* path : {"/img.png", "/text"}) {
        SCOPED_TRACE(path);
        bool done = false;
        std::size_t duringCompletion = 0;
        WebImageManager::sharedManager()->downloadImageWithURL(peer.url(path), 0, [&](auto&&...) {
            duringCompletion = WebImageManager::downloadsUnderWay();
            done = true;
        });
        EXPECT_EQ(WebImageManager::downloadsUnderWay(), before + 1);
        ASSERT_TRUE(runUntil([&] { return done; }));
        EXPECT_EQ(duringCompletion, before + 1) << "the picture lands before the count drops";
        EXPECT_EQ(WebImageManager::downloadsUnderWay(), before);
    }
    // The loop above left /img.png in the memory cache, so this call must not raise the count even
    // while its completion is still awaited.
    bool done = false;
    WebImageManager::sharedManager()->downloadImageWithURL(peer.url("/img.png"), 0, [&](auto&&...) { done = true; });
    EXPECT_EQ(WebImageManager::downloadsUnderWay(), before) << "an answer from memory";
    EXPECT_TRUE(runUntil([&] { return done; }));
}

TEST_F(WebImageManagerTest, DownloadsOnceThenAnswersFromMemoryThenFromDisk) {
    const std::string url = peer.url("/img.png");
    auto first = load(url);
    ASSERT_TRUE(first.image);
    EXPECT_FALSE(first.error);
    // None means that no cache supplied the picture: it came over the network.
    EXPECT_EQ(first.type, ImageCacheType::None);
    EXPECT_EQ(first.image->size().width, 6);
    EXPECT_EQ(first.image->size().height, 4);

    EXPECT_EQ(load(url).type, ImageCacheType::Memory);
    auto cache = ImageCache::sharedImageCache();
    EXPECT_TRUE(cache->diskImageExistsWithKey(url));
    // The bytes as downloaded.
    EXPECT_EQ(NSData::dataWithContentsOfFile(cache->defaultCachePathForKey(url)), png);
    // With memory emptied only the file is left, so the next load has to report Disk.
    cache->clearMemory();
    auto fromDisk = load(url);
    EXPECT_EQ(fromDisk.type, ImageCacheType::Disk);
    ASSERT_TRUE(fromDisk.image);
    // Three loads, one request: the second and third were answered by the caches.
    EXPECT_EQ(requestsTo("/img.png"), 1u);
}

TEST_F(WebImageManagerTest, FailedUrlsAreNotAskedAgainUnlessRetried) {
    const std::string url = peer.url("/flaky.png");
    auto missing = load(url);
    EXPECT_FALSE(missing.image);
    ASSERT_TRUE(missing.error);
    EXPECT_TRUE(WebImageManager::sharedManager()->isFailedURL(url));

    // This load fails from the remembered failure alone, which is why the peer still counts one
    // request.
    EXPECT_TRUE(load(url).error);
    EXPECT_EQ(requestsTo("/flaky.png"), 1u);

    // The peer would now serve the picture, but only the retry option gets past the remembered
    // failure. The success then takes the URL off the record.
    flakyServes = true;
    auto retried = load(url, WebImageRetryFailed);
    EXPECT_TRUE(retried.image);
    EXPECT_EQ(requestsTo("/flaky.png"), 2u);
    EXPECT_FALSE(WebImageManager::sharedManager()->isFailedURL(url));
}

TEST_F(WebImageManagerTest, BadUrlsAndBodiesThatAreNoImagesFail) {
    struct Case {
        std::string url;
        long code;
    };
    // The order of the last two cases matters. The first load of /text reaches the peer and fails
    // in decoding; the second finds the URL remembered and gets a different code, so the request
    // count stays at 1.
    const Case cases[] = {{"", NSURLErrorBadURL},
                          {"no url at all", NSURLErrorBadURL},
                          {peer.url("/text"), NSURLErrorCannotDecodeContentData},
                          {peer.url("/text"), NSURLErrorResourceUnavailable}};  // remembered: not asked again
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto outcome = load(c.url);
        EXPECT_FALSE(outcome.image);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code(), c.code);
    }
    EXPECT_EQ(requestsTo("/text"), 1u);
}

TEST_F(WebImageManagerTest, UnreachableHostIsNotRememberedAsFailed) {
    // A refused connection says nothing lasting about the URL, unlike a 404 or an undecodable
    // body, so a plain load must be able to try it again.
    kelotest::ClosedPort closed;
    auto outcome = load(closed.url("/img.png"));
    ASSERT_TRUE(outcome.error);
    EXPECT_FALSE(WebImageManager::sharedManager()->isFailedURL(closed.url("/img.png")));
}

TEST_F(WebImageManagerTest, ImagesStoredUnderAnyKeySurviveARelaunch) {
    auto image = UIImage::imageWithData(png);
    ASSERT_TRUE(image);
    ImageCache::sharedImageCache()->storeImage(image, "car_photo_example_url", true);
    // The last argument decides whether the image also goes to disk; this one must be gone after
    // the relaunch.
    ImageCache::sharedImageCache()->storeImage(image, "memory only", false);
    // Pending disk writes have to finish before the singletons are dropped.
    runUntilIdle();
    platform::resetAllSingletons();

    // Fetched anew after the reset, so its memory starts empty and whatever it finds must come
    // from disk.
    auto cache = ImageCache::sharedImageCache();
    EXPECT_FALSE(cache->imageFromMemoryCacheForKey("car_photo_example_url"));
    auto restored = cache->imageFromDiskCacheForKey("car_photo_example_url");
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->size().width, 6);
    EXPECT_FALSE(cache->imageFromDiskCacheForKey("memory only"));

    cache->removeImageForKey("car_photo_example_url", true);
    runUntilIdle();
    EXPECT_FALSE(cache->diskImageExistsWithKey("car_photo_example_url"));
}

}  // namespace
