// The picture cache's disk part stays within its bounds: a file written more than seven days
// ago on the app's clock goes, then the oldest files until the folder holds its size, on the
// disk queue, when the shared cache is made and each time the app enters the background.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/values/NSData.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/uikit/app/UIApplication.h"
#include "tests/support/TestImages.h"
#include "tests/support/VirtualClockTest.h"

namespace {

constexpr double kDay = 24 * 60 * 60;

class ImageCacheDiskTest : public kelotest::VirtualClockTest {
protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        picture = UIImage::imageWithData(kelotest::transparentPNG(6, 4));
        ASSERT_TRUE(picture);
        cache = ImageCache::sharedImageCache();
        runUntilIdle();
    }
    // A picture's bytes as downloaded: `size` bytes on disk.
    void store(const std::string& key, std::size_t size = 100) {
        cache->storeImage(picture, NSData::fromString(std::string(size, 'p')), key, true);
        runUntilIdle();
        ASSERT_TRUE(cache->diskImageExistsWithKey(key));
    }
    void clean() {
        cache->cleanDisk();
        runUntilIdle();
    }
    bool onDisk(const std::string& key) const { return cache->diskImageExistsWithKey(key); }

    std::shared_ptr<UIImage> picture;
    std::shared_ptr<ImageCache> cache;
};

TEST_F(ImageCacheDiskTest, TheBoundsAreSevenDaysAnd100MiB) {
    EXPECT_EQ(cache->maxCacheAge(), 7 * kDay);
    EXPECT_EQ(cache->maxCacheSize(), 100u * 1024 * 1024);
}

TEST_F(ImageCacheDiskTest, AFileWrittenMoreThanSevenDaysAgoGoes) {
    store("old");
    advance(kDay);
    store("newer");
    // The first file is a second short of seven days old: both stay.
    advance(6 * kDay - 1);
    clean();
    EXPECT_TRUE(onDisk("old"));
    EXPECT_TRUE(onDisk("newer"));
    // A second past seven days.
    advance(2);
    clean();
    EXPECT_FALSE(onDisk("old"));
    EXPECT_TRUE(onDisk("newer"));
    // Written again, a picture is young again.
    advance(6 * kDay);
    store("newer");
    advance(2 * kDay);
    clean();
    EXPECT_TRUE(onDisk("newer"));
}

// The clock went back after a file was written: its date lies ahead, and it ages out seven days
// after the first clean that saw it.
TEST_F(ImageCacheDiskTest, AFileDatedAheadOfTheClockAgesOutFromTheCleanThatSawIt) {
    const double start = NSDate::date().timeIntervalSince1970();
    platform::VirtualClock::setWallTime(start + 30 * kDay);
    store("ahead");
    platform::VirtualClock::setWallTime(start);
    store("now");
    clean();
    EXPECT_TRUE(onDisk("ahead"));
    advance(7 * kDay - 1);
    clean();
    EXPECT_TRUE(onDisk("ahead"));
    EXPECT_TRUE(onDisk("now"));
    advance(2);
    clean();
    EXPECT_FALSE(onDisk("ahead"));
    EXPECT_FALSE(onDisk("now"));
}

TEST_F(ImageCacheDiskTest, TheOldestGoFirstUntilTheRestFitTheSize) {
    cache->setMaxCacheSize(3000);
    store("a", 1000);
    advance(1);
    store("b", 1000);
    advance(1);
    store("c", 1000);
    // Exactly the size: all stay.
    clean();
    EXPECT_TRUE(onDisk("a") && onDisk("b") && onDisk("c"));
    // A byte over: the oldest goes, and only it.
    advance(1);
    store("d", 1);
    clean();
    EXPECT_FALSE(onDisk("a"));
    EXPECT_TRUE(onDisk("b") && onDisk("c") && onDisk("d"));
    // "b" written again is now the youngest but one: "c" is the oldest.
    advance(1);
    store("b", 1000);
    advance(1);
    store("e", 1000);
    clean();
    EXPECT_FALSE(onDisk("c"));
    EXPECT_TRUE(onDisk("b") && onDisk("d") && onDisk("e"));
    // Both bounds at once: the aged file goes first, and what is left fits.
    advance(8 * kDay);
    store("f", 2000);
    cache->setMaxCacheSize(2500);
    clean();
    EXPECT_FALSE(onDisk("b") || onDisk("d") || onDisk("e"));
    EXPECT_TRUE(onDisk("f"));
}

TEST_F(ImageCacheDiskTest, TheSharedCacheCleansOnTheDiskQueueWhenMadeAndInTheBackground) {
    store("old");
    advance(8 * kDay);
    // A new launch: the cache is made again and cleans, queued, not on the caller's turn.
    platform::resetAllSingletons();
    cache = ImageCache::sharedImageCache();
    EXPECT_TRUE(onDisk("old"));
    runUntilIdle();
    EXPECT_FALSE(onDisk("old"));

    store("seen");
    advance(8 * kDay);
    UIApplication::sharedApplication()->enterBackground();
    EXPECT_TRUE(onDisk("seen"));
    runUntilIdle();
    EXPECT_FALSE(onDisk("seen"));
}

}  // namespace
