// Loading a picture into an image view: the placeholder at once, the image and the completion
// later on the main queue, and a newer load or a cancel keeping an older one from landing.

#include "platform/services/webimage/UIImageView+WebCache.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/foundation/runloop/NSThread.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/TestImages.h"
#include "tests/support/NetworkTest.h"

namespace {

// Drives the image view loads against a local HTTP peer and checks what the view shows, which
// completions run and how the count of waiting loads moves. SetUp makes pictures of three
// different sizes, so a test can tell by size alone which one landed. A load's hand-over runs on a
// later turn of the main queue, so what a test checks right after a call is the state before
// landing, and it must run the queue through runUntil or settle to see the rest.
class UIImageViewWebCacheTest : public kelotest::NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        small = kelotest::transparentPNG(4, 4);
        large = kelotest::transparentPNG(8, 8);
        // The handlers read the picture members when a request comes, not now, so the bytes must
        // outlive the peer's use of them.
        peer.route("GET", "/small.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(small.string(), "image/png");
        });
        peer.route("GET", "/large.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(large.string(), "image/png");
        });
        peer.route("GET", "/missing.png", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        peer.start();
        view = alloc<UIImageView>();
        view->init();
        placeholder = UIImage::imageWithData(kelotest::transparentPNG(2, 2));
    }

    // Waits until the peer was asked `requests` times and every load landed (a cancelled load
    // may never reach the peer).
    void settle(std::size_t requests) {
        // The count covers the whole test, so a test passes the fewest requests certain to arrive,
        // and the second wait covers the loads themselves.
        EXPECT_TRUE(runUntil([&] { return peer.requestCount() >= requests; }));
        EXPECT_TRUE(kelotest::runUntilLoadsLanded());
    }

    // Declared before the peer, so they are destroyed after it: its handlers read them through the
    // fixture.
    NSData small, large;
    kelotest::HttpPeer peer;
    std::shared_ptr<UIImageView> view;
    UIImageRef placeholder;
};

TEST_F(UIImageViewWebCacheTest, ThePlaceholderShowsAtOnceAndTheImageLater) {
    int calls = 0;
    bool onMain = false;
    NSErrorPtr error;
    UIImageView_WebCache::setImageWithURL(view, peer.url("/small.png"), placeholder, 0,
                                          [&](const UIImageRef& image, const NSErrorPtr& e, ImageCacheType,
                                              const std::string& url) {
                                              ++calls;
                                              onMain = NSThread::isMainThread();
                                              error = e;
                                              // The view already holds the new image when the
                                              // completion runs, and it is the same object, not a
                                              // copy.
                                              EXPECT_EQ(image, view->image());
                                              EXPECT_EQ(url, peer.url("/small.png"));
                                          });
    EXPECT_EQ(view->image(), placeholder);
    // Even a quick answer is posted to the main queue, so the completion cannot run inside the
    // call.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(runUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(error);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), CGSizeMake(4, 4));
}

TEST_F(UIImageViewWebCacheTest, AFailureKeepsThePlaceholderAndRetryAsksAgain) {
    NSErrorPtr error;
    int calls = 0;
    // Shared by the three loads below; calls tells their outcomes apart, going from 1 to 3.
    auto record = [&](const UIImageRef&, const NSErrorPtr& e, ImageCacheType, const std::string&) {
        ++calls;
        error = e;
    };
    UIImageView_WebCache::setImageWithURL(view, peer.url("/missing.png"), placeholder, 0, record);
    ASSERT_TRUE(runUntil([&] { return calls == 1; }));
    EXPECT_TRUE(error);
    EXPECT_EQ(view->image(), placeholder);

    // The 404 is no passing failure, so the manager remembered the URL. This load ends with an
    // error before a download is made, yet its completion still runs.
    UIImageView_WebCache::setImageWithURL(view, peer.url("/missing.png"), placeholder, 0, record);
    ASSERT_TRUE(runUntil([&] { return calls == 2; }));
    EXPECT_EQ(peer.requestCount(), 1u) << "a failed URL is not asked again";
    // The retry option skips the check of remembered URLs, so the peer sees its second request
    // although the URL is still remembered as failed.
    UIImageView_WebCache::setImageWithURL(view, peer.url("/missing.png"), placeholder, WebImageRetryFailed, record);
    ASSERT_TRUE(runUntil([&] { return calls == 3; }));
    EXPECT_EQ(peer.requestCount(), 2u);
}

TEST_F(UIImageViewWebCacheTest, ANewerLoadOrACancelKeepsTheOlderFromLanding) {
    int olderCalls = 0;
    int newerCalls = 0;
    UIImageView_WebCache::setImageWithURL(view, peer.url("/large.png"), nullptr, 0,
                                          [&](const UIImageRef&, const NSErrorPtr&, ImageCacheType,
                                              const std::string&) { ++olderCalls; });
    // The main queue has not turned since the first call, so the older load cannot have landed
    // yet, whatever its download has done.
    UIImageView_WebCache::setImageWithURL(view, peer.url("/small.png"), placeholder, 0,
                                          [&](const UIImageRef&, const NSErrorPtr&, ImageCacheType,
                                              const std::string&) { ++newerCalls; });
    // One request is all that is certain: the older load may be cancelled before it reaches the
    // peer.
    settle(1);
    EXPECT_EQ(olderCalls, 0);
    EXPECT_EQ(newerCalls, 1);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), CGSizeMake(4, 4)) << "the newer picture, whatever came last";

    // A reused cell: the load is cancelled and the view shows something else.
    auto other = alloc<UIImageView>();
    other->init();
    int cancelledCalls = 0;
    // The cache key is the whole URL text, so the query makes this a picture the cache does not
    // hold and the load needs a download.
    UIImageView_WebCache::setImageWithURL(other, peer.url("/large.png") + "?again", placeholder, 0,
                                          [&](const UIImageRef&, const NSErrorPtr&, ImageCacheType,
                                              const std::string&) { ++cancelledCalls; });
    UIImageView_WebCache::cancelCurrentImageLoad(other);
    settle(1);
    EXPECT_EQ(cancelledCalls, 0);
    EXPECT_EQ(other->image(), placeholder);

    // A view that went away is no trouble.
    UIImageView_WebCache::setImageWithURL(other, peer.url("/large.png") + "?gone", nullptr);
    // Drops the test's only reference while the load is under way; settling then runs whatever is
    // left of it with no view to land in.
    other.reset();
    settle(1);
}

// What a screen still waits for: a load counts until it lands, a picture from the cache too
// (it lands on a later turn, with no download under way), and a replaced, cancelled or orphaned
// load counts no more.
TEST_F(UIImageViewWebCacheTest, ALoadCountsUntilItLands) {
    // The count is shared by all views, so the test compares with its starting value rather than
    // with zero.
    const std::size_t before = UIImageView_WebCache::loadsNotLanded();
    UIImageView_WebCache::setImageWithURL(view, peer.url("/small.png"), placeholder);
    EXPECT_EQ(UIImageView_WebCache::loadsNotLanded(), before + 1);
    settle(1);
    EXPECT_EQ(UIImageView_WebCache::loadsNotLanded(), before);
    ASSERT_TRUE(view->image());

    auto again = alloc<UIImageView>();
    again->init();
    const std::size_t downloads = WebImageManager::downloadsUnderWay();
    // The first load left this URL in the cache, so the manager answers before it creates the
    // object that counts a download.
    UIImageView_WebCache::setImageWithURL(again, peer.url("/small.png"), placeholder);
    EXPECT_EQ(WebImageManager::downloadsUnderWay(), downloads) << "an answer from the cache downloads nothing";
    // The cached picture is handed over on a later turn too, so the placeholder shows first here
    // as well.
    EXPECT_EQ(again->image(), placeholder);
    EXPECT_EQ(UIImageView_WebCache::loadsNotLanded(), before + 1) << "yet its picture is still to come";
    ASSERT_TRUE(runUntil([&] { return again->image() != placeholder; }));
    EXPECT_EQ(UIImageView_WebCache::loadsNotLanded(), before);

    UIImageView_WebCache::setImageWithURL(view, peer.url("/large.png"), placeholder);
    UIImageView_WebCache::setImageWithURL(view, peer.url("/large.png") + "?newer", placeholder);
    // One load more than at the start, not two: the replaced load leaves the count within the
    // call, with no turn of the main queue.
    EXPECT_EQ(UIImageView_WebCache::loadsNotLanded(), before + 1) << "the replaced load counts no more";
    UIImageView_WebCache::cancelCurrentImageLoad(view);
    EXPECT_EQ(UIImageView_WebCache::loadsNotLanded(), before);
    UIImageView_WebCache::setImageWithURL(again, peer.url("/large.png") + "?gone", placeholder);
    // As with the cancel above, the count falls at once, here because the view itself is gone.
    again.reset();
    EXPECT_EQ(UIImageView_WebCache::loadsNotLanded(), before) << "nothing waits for a view that went away";
    settle(1);
}

}  // namespace
