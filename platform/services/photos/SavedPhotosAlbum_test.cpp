// Saving to the album: the outcome arrives on a later main-queue turn, with the image and the
// context; denial and a scripted failure give their errors and add nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/services/photos/ALAssetsLibrary.h"
#include "platform/services/photos/PhotoLibrary.h"
#include "platform/services/photos/SavedPhotosAlbum.h"
#include "tests/support/UIKitTest.h"

namespace {
namespace photos = platform::photos;

// Records every call of the completion selector, so a test can check how often it came and with
// what.
class SaveListener : public NSObject {
public:
    struct Heard {
        UIImageRef image;
        NSErrorPtr error;
        void* context;
    };
    // Grows by one with each report; a second report for one save would show up in its size.
    std::vector<Heard> heard;
    void imageDidFinishSavingWithErrorContextInfo(const UIImageRef& image, const NSErrorPtr& error, void* context) {
        heard.push_back({image, error, context});
    }
};

class SavedPhotosAlbumTest : public kelotest::UIKitTest {
protected:
    // Counts the assets of the saved-photos album by listing only that type, and returns -1 when
    // the library has no such album, which keeps a missing album apart from an empty one.
    long savedRollCount() {
        long count = -1;
        auto library = alloc<ALAssetsLibrary>();
        library->enumerateGroupsWithTypes(
            ALAssetsGroupSavedPhotos,
            [&](const ALAssetsGroupRef& g, bool*) {
                // The closing nil also reaches this block and must leave the count alone.
                if (g) count = g->numberOfAssets();
            },
            nullptr);
        runUntilIdle();
        return count;
    }
};

TEST_F(SavedPhotosAlbumTest, OutcomesArriveOnALaterTurn) {
    auto image = UIImage::imageWithContentsOfFile(fixturePath("media/library/day1_a.jpg"));
    ASSERT_TRUE(image);
    const long before = savedRollCount();
    // Fails early if the fixture has no saved-photos album, since the counts below build on it.
    ASSERT_GE(before, 0);
    struct Case {
        const char* name;
        bool denied;
        const char* save;
        // The code expected in the error.
        long errorCode;  // 0: saved
    };
    const Case cases[] = {
        {"saved", false, "ok", 0},
        {"access denied", true, "ok", ALAssetsLibraryAccessUserDeniedError},
        {"scripted failure", false, "fail", ALAssetsLibraryWriteFailedError},
        {"saved again after ok", false, "ok", 0},
    };
    // The count the album should have so far: it rises with the two saves that succeed and stays
    // the same over the two failures.
    long expected = before;
    // Only the address matters: the selector must hand back the same pointer.
    int context = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        photos::setAccessDenied(c.denied);
        ASSERT_EQ(platform::runDriverCommand("photos.save", {c.save}).error, nullptr);
        // A new listener for each case, so its list starts empty.
        auto listener = alloc<SaveListener>();
        UIImageWriteToSavedPhotosAlbum(image, listener,
                                       UIImageSavedSelector(&SaveListener::imageDidFinishSavingWithErrorContextInfo),
                                       &context);
        EXPECT_TRUE(listener->heard.empty()) << "never inside the call";
        // A single turn is enough to bring the report.
        NSRunLoop::mainRunLoop()->runReadyWork();
        ASSERT_EQ(listener->heard.size(), 1u);
        EXPECT_EQ(listener->heard[0].image, image);
        EXPECT_EQ(listener->heard[0].context, &context);
        if (c.errorCode == 0) {
            EXPECT_FALSE(listener->heard[0].error);
            ++expected;
        } else {
            ASSERT_TRUE(listener->heard[0].error);
            EXPECT_EQ(listener->heard[0].error->code(), c.errorCode);
        }
        // Granted again before counting, because a denied library lists no albums and
        // savedRollCount would return -1.
        photos::setAccessDenied(false);
        EXPECT_EQ(savedRollCount(), expected);
    }
    // Refused and failed saves do not count: of four attempts, two were stored.
    EXPECT_EQ(photos::savedPhotoCount(), 2u);
}

TEST_F(SavedPhotosAlbumTest, ALibraryWithoutTheRollGetsOneAndNilsAreSafe) {
    photos::setLibrary({});
    // -1 shows that the album is really missing, so the 1 further down means that the save has
    // made it.
    EXPECT_EQ(savedRollCount(), -1);
    auto image = UIImage::imageWithContentsOfFile(fixturePath("media/library/wide.jpg"));
    // Without a target nobody is told, and the picture is kept.
    UIImageWriteToSavedPhotosAlbum(image, nullptr, SEL(), nullptr);
    runUntilIdle();
    EXPECT_EQ(savedRollCount(), 1);
    // A nil image fails.
    auto listener = alloc<SaveListener>();
    UIImageWriteToSavedPhotosAlbum(nullptr, listener,
                                   UIImageSavedSelector(&SaveListener::imageDidFinishSavingWithErrorContextInfo), nullptr);
    runUntilIdle();
    ASSERT_EQ(listener->heard.size(), 1u);
    ASSERT_TRUE(listener->heard[0].error);
    EXPECT_EQ(listener->heard[0].error->code(), ALAssetsLibraryWriteFailedError);
    // Still the one picture from before: the nil image added nothing.
    EXPECT_EQ(savedRollCount(), 1);
    // An argument other than ok or fail is refused.
    EXPECT_NE(platform::runDriverCommand("photos.save", {"maybe"}).error, nullptr);
}

}  // namespace
