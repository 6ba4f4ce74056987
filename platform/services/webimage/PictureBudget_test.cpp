// Pictures far larger than the views that show them: each is decoded for its view, what is
// kept for later stays within the app's one budget (oldest out first), a low-memory warning
// empties it, and a whole feed of them keeps the process's peak memory bounded.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/DecodedPictureBudget.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/services/webimage/PicturesInFlight.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/view/UIScreen.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/LargeImages.h"
#include "tests/support/NetworkTest.h"

namespace {

// The panoramas of the feed: 16384 x 3072 (48 Mi pixels, 192 MiB decoded whole), a few
// hundred KiB as PNG.
constexpr int kPanoramaWidth = 16384;
constexpr int kPanoramaHeight = 3072;

class PictureBudgetTest : public kelotest::NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        panorama = kelotest::plainPNG(kPanoramaWidth, kPanoramaHeight, 30, 120, 200).string();
        raw = kelotest::noisePNG(2300, 2300).string();
        peer.route("GET", R"(/p/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(panorama, "image/png");
        });
        peer.route("GET", R"(/raw/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
            // Served from the one copy, as a server's file would be, so that the peer's threads
            // add nothing to what the app holds.
            res.set_content_provider(raw.size(), "image/png", [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                sink.write(raw.data() + offset, std::min<std::size_t>(length, 256 * 1024));
                return true;
            });
        });
        // A body with no length, written from one chunk without end: the download bound cuts it.
        peer.route("GET", R"(/endless/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("image/png", [this](std::size_t, httplib::DataSink& sink) {
                return sink.write(endlessChunk.data(), endlessChunk.size());
            });
        });
        peer.start();
    }

    std::shared_ptr<UIImageView> cellImage(CGSize size) {
        auto view = alloc<UIImageView>();
        view->init();
        view->setFrame(CGRectMake(0, 0, size.width, size.height));
        view->setContentMode(UIViewContentModeScaleAspectFill);
        return view;
    }

    // Loads the picture into the view and waits for it to land.
    bool show(const std::shared_ptr<UIImageView>& view, int index, unsigned options = 0) {
        bool landed = false;
        UIImageView_WebCache::setImageWithURL(view, url(index), nullptr, options,
                                              [&landed](const UIImageRef&, const NSErrorPtr&, ImageCacheType, const std::string&) {
                                                  landed = true;
                                              });
        return runUntil([&] { return landed; }) && view->image();
    }

    // The panorama's size in points, to within one of the decoded pixels (the decode's sides
    // are whole pixels, so its aspect is the picture's only to a pixel).
    static void expectPanoramaPoints(const UIImageRef& image) {
        const CGFloat pixel = 1 / image->scale();
        EXPECT_NEAR(image->size().width, kPanoramaWidth, pixel);
        EXPECT_NEAR(image->size().height, kPanoramaHeight, pixel);
    }

    std::string url(int index) { return peer.url("/p/" + std::to_string(index) + ".png"); }

    // Runs `body` in a process of its own whose address space is capped, and expects it to exit
    // with 0; what it wrote to `figure` is printed for the log of the run.
    template <typename Body>
    void expectInAProcessOfItsOwn(const std::string& name, Body body) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const std::string figure = ::testing::TempDir() + name + ".txt";
        std::remove(figure.c_str());
        EXPECT_EXIT(
            {
                kelotest::capAddressSpaceAboveCurrent(1536ull << 20);
                std::exit(body(figure));
            },
            ::testing::ExitedWithCode(0), "");
        if (FILE* in = std::fopen(figure.c_str(), "r")) {
            char line[200] = {};
            if (std::fgets(line, sizeof line, in)) std::printf("%s: %s", name.c_str(), line);
            std::fclose(in);
        }
    }

    static long peakKiB() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

    std::string panorama;
    const std::string endlessChunk = std::string(64 * 1024, 'x');
    // A photo as a camera exports it raw: 2300 x 2300 pixels of noise, over 15 MiB, within the
    // download bound.
    std::string raw;
    kelotest::HttpPeer peer;
};

// A thumbnail holds the pixels its view shows; the photo viewer's copy the whole picture
// within the full-picture bound; both keep the picture's size in points.
TEST_F(PictureBudgetTest, EachViewGetsThePixelsItShows) {
    auto thumbnail = cellImage(CGSizeMake(80, 80));
    ASSERT_TRUE(show(thumbnail, 1));
    const CGFloat scale = UIScreen::mainScreen()->scale();
    EXPECT_EQ(thumbnail->image()->CGImage()->height(), static_cast<int>(std::ceil(80 * scale)));
    expectPanoramaPoints(thumbnail->image());

    auto viewer = cellImage(CGSizeMake(375, 667));
    ASSERT_TRUE(show(viewer, 1, WebImageFullPicture));
    EXPECT_EQ(viewer->image()->CGImage()->width(), platform::kFullPictureSide);
    expectPanoramaPoints(viewer->image());
    // Kept at the larger size, the picture now serves the thumbnail from memory.
    auto again = cellImage(CGSizeMake(80, 80));
    ASSERT_TRUE(show(again, 1));
    EXPECT_EQ(again->image(), viewer->image());
}

// Kept pictures stay within the budget, the least recently shown leaving first, and a
// low-memory warning empties it while the pictures on screen stay.
TEST_F(PictureBudgetTest, KeptPicturesStayWithinTheBudgetAndALowMemoryWarningEmptiesIt) {
    auto budget = platform::DecodedPictureBudget::shared();
    auto view = cellImage(CGSizeMake(375, 200));
    ASSERT_TRUE(show(view, 0));
    const std::size_t each = platform::DecodedPictureBudget::costOf(view->image());
    budget->setLimit(each * 3);
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(show(view, i));
    auto cache = ImageCache::sharedImageCache();
    EXPECT_FALSE(cache->imageFromMemoryCacheForKey(url(0))) << "the oldest left first";
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(cache->imageFromMemoryCacheForKey(url(i))) << i;
    EXPECT_LE(budget->totalCost(), budget->limit());

    const auto shown = view->image();
    platform::launchApplication("", "")->receiveMemoryWarning();
    EXPECT_EQ(budget->totalCost(), 0u);
    EXPECT_EQ(platform::pixelmemory::residentFreeBytes(), 0u) << "the freed pixels went back to the system";
    for (int i = 0; i <= 3; ++i) EXPECT_FALSE(cache->imageFromMemoryCacheForKey(url(i))) << i;
    EXPECT_EQ(view->image(), shown);
    // The bytes stay on disk: shown again, the picture comes back without a download.
    const std::size_t asked = peer.requestCount();
    ASSERT_TRUE(show(view, 2));
    EXPECT_EQ(peer.requestCount(), asked);
}

// The process's peak while a feed of 36 panoramas scrolls through six reused cells: at most
// the budget and 64 MiB more (the cells' own pictures, the downloads, decoding). Decoded
// whole, one panorama alone is 192 MiB. Measured in a fresh process, whose address space is
// capped so that a regression fails instead of taking the machine's memory.
TEST_F(PictureBudgetTest, AFeedOfPanoramasKeepsThePeakWithinTheBudget) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own memory hides the picture's";
#else
    expectInAProcessOfItsOwn("a feed of 36 panoramas", [this](const std::string& figure) {
        const long before = peakKiB();
        std::vector<std::shared_ptr<UIImageView>> cells;
        for (int i = 0; i < 6; ++i) cells.push_back(cellImage(CGSizeMake(375, 200)));
        for (int i = 0; i < 36; ++i) {
            if (!show(cells[i % cells.size()], i)) {
                std::fprintf(stderr, "picture %d did not show\n", i);
                return 2;
            }
        }
        const long grownMiB = (peakKiB() - before) / 1024;
        const auto budget = platform::DecodedPictureBudget::shared();
        const long boundMiB = static_cast<long>(budget->limit() >> 20) + 64;
        if (FILE* out = std::fopen(figure.c_str(), "w")) {
            std::fprintf(out, "peak grew by %ld MiB (bound %ld), kept %zu MiB\n", grownMiB, boundMiB, budget->totalCost() >> 20);
            std::fclose(out);
        }
        return grownMiB <= boundMiB && budget->totalCost() <= budget->limit() ? 0 : 1;
    });
#endif
}

// Nine raw photos of a post arrive at once, each under the download bound: while they download
// and decode, the process's peak grows by no more than 128 MiB (nine bodies alone are 135 MiB),
// what is counted in flight stays within its limit and the rest of one body, and all of it is
// let go of at the end.
TEST_F(PictureBudgetTest, NineRawPhotosArrivingAtOnceKeepThePeakWithin128MiB) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own memory hides the picture's";
#else
    ASSERT_LT(raw.size(), kWebImageMaximumLength);
    ASSERT_GT(raw.size(), 15ull << 20);
    expectInAProcessOfItsOwn("nine raw photos", [this](const std::string& figure) {
        const long before = peakKiB();
        std::vector<std::shared_ptr<UIImageView>> grid;
        int landed = 0;
        for (int i = 0; i < 9; ++i) {
            grid.push_back(cellImage(CGSizeMake(110, 110)));
            UIImageView_WebCache::setImageWithURL(grid.back(), peer.url("/raw/" + std::to_string(i) + ".png"), nullptr, 0,
                                                  [&landed](auto&&...) { ++landed; });
        }
        // Landed, and the disk writes done with the bodies: nothing is counted any more.
        auto inFlight = platform::PicturesInFlight::shared();
        const bool all = runUntil([&] { return landed == 9 && inFlight->inFlight() == 0; }, 60);
        int shown = 0;
        for (const auto& view : grid) shown += view->image() != nullptr;
        const long grownMiB = (peakKiB() - before) / 1024;
        // Bodies within the limit but for the rest of one (when only bodies that wait hold
        // memory, one goes on), and at most one decode of a cell's pixels past it.
        const bool counted =
            inFlight->peak() > raw.size() && inFlight->peak() <= inFlight->limit() + raw.size() + (1 << 20);
        if (FILE* out = std::fopen(figure.c_str(), "w")) {
            std::fprintf(out, "peak grew by %ld MiB (bound 128), %d of 9 shown, at most %zu KiB in flight\n", grownMiB,
                         shown, inFlight->peak() >> 10);
            std::fclose(out);
        }
        return all && shown == 9 && counted && grownMiB <= 128 ? 0 : 1;
    });
#endif
}

// Twelve bodies with no length arrive at once, each cut at the download bound: what they hold
// is what is counted, so the process's peak grows by the limit and half of it at most (it grew
// by some 150 MiB when each body grew by doubling copies into a heap that kept them), and
// nothing stays counted.
TEST_F(PictureBudgetTest, TwelveBodiesWithoutLengthKeepThePeakWithinTheLimitAndAHalf) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own memory hides the picture's";
#else
    expectInAProcessOfItsOwn("twelve bodies without length", [this](const std::string& figure) {
        const long before = peakKiB();
        std::vector<std::shared_ptr<UIImageView>> grid;
        int failed = 0;
        for (int i = 0; i < 12; ++i) {
            grid.push_back(cellImage(CGSizeMake(110, 110)));
            UIImageView_WebCache::setImageWithURL(grid.back(), peer.url("/endless/" + std::to_string(i) + ".png"), nullptr, 0,
                                                  [&failed](const UIImageRef&, const NSErrorPtr& error, ImageCacheType,
                                                            const std::string&) { failed += error != nullptr; });
        }
        auto inFlight = platform::PicturesInFlight::shared();
        const bool all = runUntil([&] { return failed == 12 && inFlight->inFlight() == 0; }, 60);
        const long grownMiB = (peakKiB() - before) / 1024;
        const long boundMiB = static_cast<long>(inFlight->limit() >> 20) * 3 / 2;
        if (FILE* out = std::fopen(figure.c_str(), "w")) {
            std::fprintf(out, "peak grew by %ld MiB (bound %ld), %d of 12 cut, at most %zu KiB in flight\n", grownMiB,
                         boundMiB, failed, inFlight->peak() >> 10);
            std::fclose(out);
        }
        return all && grownMiB <= boundMiB ? 0 : 1;
    });
#endif
}

}  // namespace
