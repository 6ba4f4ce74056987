// The plain media loader: http and https only, straight to the URL session (no API headers),
// 2xx only, bounded, one completion on the main queue after the call returned; and the image
// facility going through it (a refused reply is a failure and nothing is cached).

#include "platform/services/webimage/MediaLoader.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/net/NSURLSession.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/services/webimage/WebImageManager.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/NetworkTest.h"

namespace {

// What the completion reported. Counting the calls makes a second completion visible; a plain flag
// would hide it.
struct MediaOutcome {
    int calls = 0;
    bool onMain = false;
    std::optional<NSData> data;
    NSErrorPtr error;
};

class MediaLoaderTest : public kelotest::NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        peer.route("GET", "/voice.amr", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(1000, 'a'), "audio/amr");
        });
        peer.route("GET", "/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        // A status that is neither 2xx nor a 4xx or 5xx error: it shows that success is judged by
        // the 2xx range, not by the absence of an error status.
        peer.route("GET", "/moved", [](const httplib::Request&, httplib::Response& res) {
            res.status = 304;
        });
        // The length is read through the fixture when a request arrives, not when the route is
        // registered, so a test can still change it after SetUp.
        peer.route("GET", "/big.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(bigLength, 'b'), "image/png");
        });
        peer.start();
    }

    // Starts a load, runs the loop until the completion has written into the local outcome, and
    // checks the delivery rules for each test that uses it. The checks are EXPECT because gtest's
    // ASSERT macros return without a value, which a function returning an outcome does not allow.
    // The default bound of 4096 leaves room for the 1000-byte voice body.
    MediaOutcome load(const std::string& url, std::uint64_t bound = 4096) {
        MediaOutcome outcome;
        platform::MediaLoader::load(url, bound, [&outcome](const std::optional<NSData>& data, const NSErrorPtr& error) {
            ++outcome.calls;
            outcome.onMain = NSThread::isMainThread();
            outcome.data = data;
            outcome.error = error;
        });
        // Checked before the run loop gets a turn: a completion called from inside load would
        // already make this 1.
        EXPECT_EQ(outcome.calls, 0) << "never before the call returned";
        EXPECT_TRUE(runUntil([&] { return outcome.calls > 0; }));
        // A second completion, if one were queued, gets its chance to run here, so the count of 1
        // below means exactly one and not merely the first.
        runUntilIdle();
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.onMain);
        return outcome;
    }

    std::size_t bigLength = 10;
    kelotest::HttpPeer peer;
};

TEST_F(MediaLoaderTest, LoadsAPlainGetWithoutTheApiHeaders) {
    auto outcome = load(peer.url("/voice.amr"));
    ASSERT_FALSE(outcome.error);
    // ASSERT rather than EXPECT, since the next line dereferences the optional.
    ASSERT_TRUE(outcome.data);
    EXPECT_EQ(outcome.data->length(), 1000u);
    ASSERT_EQ(peer.requestCount(), 1u);
    const auto request = peer.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_FALSE(request.header("klcinfo"));
    EXPECT_FALSE(request.header("Content-Type"));
}

// The request count separates the two kinds of failure: 0 means the URL was turned down before any
// network use, 1 that the server answered and the reply was rejected.
TEST_F(MediaLoaderTest, RefusesOtherSchemesAtOnceAndBadRepliesAfterTheRequest) {
    struct Case {
        std::string url;
        long code;
        std::size_t requests;  // reaching the peer
    };
    const Case cases[] = {
        {"ftp://127.0.0.1/voice.amr", NSURLErrorUnsupportedURL, 0},
        {"file:///etc/passwd", NSURLErrorUnsupportedURL, 0},
        {"javascript:alert(1)", NSURLErrorUnsupportedURL, 0},
        {"kelorusomi://booking?type=1", NSURLErrorUnsupportedURL, 0},
        {"no url at all", NSURLErrorUnsupportedURL, 0},
        {"", NSURLErrorUnsupportedURL, 0},
        {peer.url("/missing"), NSURLErrorBadServerResponse, 1},
        {peer.url("/moved"), NSURLErrorBadServerResponse, 1},
        {peer.url("/voice.amr"), NSURLErrorDataLengthExceedsMaximum, 1},  // over a bound of 999
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The peer counts over the whole test, so each case compares with its own start. The six
        // refused URLs leave the count at 0, /missing takes it from 0 to 1 and /moved from 1 to 2,
        // a difference of 1 each time.
        const std::size_t before = peer.requestCount();
        // At 999 the voice body is too long by a single byte, while the 8-byte body of /missing
        // fits, so that case fails by its status alone.
        auto outcome = load(c.url, 999);
        EXPECT_FALSE(outcome.data);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code(), c.code);
        EXPECT_EQ(peer.requestCount() - before, c.requests);
    }
}

TEST_F(MediaLoaderTest, TheSchemeComparesWithoutCase) {
    EXPECT_TRUE(platform::MediaLoader::isLoadableURL("HTTP://example.com/a.png"));
    EXPECT_TRUE(platform::MediaLoader::isLoadableURL("https://example.com/a.png"));
    EXPECT_TRUE(platform::MediaLoader::isLoadableURL("HtTpS://example.com/a.png"));
    // Begins with "http", so a check of the prefix alone would let it through; the whole scheme
    // has to match.
    EXPECT_FALSE(platform::MediaLoader::isLoadableURL("httpx://example.com/a.png"));
    // An https URL is tried: the closed port answers, not the scheme check.
    kelotest::ClosedPort closed;
    std::string url = closed.url("/a.png");
    url.replace(0, 4, "HTTPS");
    auto outcome = load(url);
    ASSERT_TRUE(outcome.error);
    // Which connection error comes back is left open; the test only needs it to differ from the
    // code of a refused scheme.
    EXPECT_NE(outcome.error->code(), NSURLErrorUnsupportedURL);
}

TEST_F(MediaLoaderTest, TheImageFacilityCachesNothingForARefusedReply) {
    // One byte over the limit, the shortest body that has to be refused. It is set before the
    // first request, as the handler reads it then.
    bigLength = kWebImageMaximumLength + 1;
    const std::string big = peer.url("/big.png");
    const std::string missing = peer.url("/missing");
    // One URL for each way to fail: a body that is too long, a status outside 2xx, and a scheme
    // that is not loaded.
    for (const std::string& url : {big, missing, std::string("file:///tmp/a.png")}) {
        SCOPED_TRACE(url);
        bool done = false;
        NSErrorPtr error;
        std::shared_ptr<UIImage> image;
        WebImageManager::sharedManager()->downloadImageWithURL(
            url, 0, [&](const std::shared_ptr<UIImage>& i, const NSErrorPtr& e, ImageCacheType, const std::string&) {
                done = true;
                image = i;
                error = e;
            });
        ASSERT_TRUE(runUntil([&] { return done; }));
        // Work still queued when the callback ran gets a turn before the caches are asked, so a
        // late store would be noticed.
        runUntilIdle();
        EXPECT_FALSE(image);
        EXPECT_TRUE(error);
        EXPECT_FALSE(ImageCache::sharedImageCache()->diskImageExistsWithKey(url));
        EXPECT_FALSE(ImageCache::sharedImageCache()->imageFromMemoryCacheForKey(url));
    }
    // The two URLs that reached the server must be remembered as failed. The file URL is left out,
    // so the test settles nothing about whether a refused scheme is remembered.
    EXPECT_TRUE(WebImageManager::sharedManager()->isFailedURL(big));
    EXPECT_TRUE(WebImageManager::sharedManager()->isFailedURL(missing));
}

}  // namespace
