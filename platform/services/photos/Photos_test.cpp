// The photo library stand-in as the album screen and the multi-photo picker use it: albums one
// per run-loop turn and a nil at the end, assets at once, denial through the failure block,
// the fixture folder's dates, orientations and videos, and the picker's limit and answers.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/graphics/CGImage.h"
#include "platform/services/photos/ALAssetsLibrary.h"
#include "platform/services/photos/MultiPhotoPickerController.h"
#include "platform/services/photos/PhotoLibrary.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "tests/support/UIKitTest.h"

namespace {

namespace photos = platform::photos;

// The albums as a screen receives them: names per turn, and whether the nil came.
struct Listing {
    // One entry for each turn that list() runs, empty when no album came in it, so the index is
    // the number of the turn.
    std::vector<std::vector<std::string>> namesPerTurn;
    // The nil is counted apart from the names: 1 after a listing that ran to its end, 0 after one
    // that was stopped or denied.
    int nils = 0;
    int failures = 0;
};

class PhotoLibraryTest : public kelotest::UIKitTest {
protected:
    // Runs one enumeration over ten main-queue turns and returns what came in each. The caller
    // must keep the library alive during the call, since a library let go stops listing; a
    // temporary passed as the argument lives long enough.
    Listing list(const ALAssetsLibraryRef& library, ALAssetsGroupType types = ALAssetsGroupAll,
                 std::function<bool(const std::string&)> stopAt = nullptr) {
        // Shared and captured by value, because the blocks run in later turns and may still be
        // held by the library after this function has returned.
        auto out = std::make_shared<Listing>();
        auto turn = std::make_shared<std::vector<std::string>>();
        library->enumerateGroupsWithTypes(
            types,
            [out, turn, stopAt](const ALAssetsGroupRef& group, bool* stop) {
                // The null group marks the end of the list, so it has to be tested before any
                // property is read.
                if (!group) {
                    ++out->nils;
                    return;
                }
                const std::string name = group->valueForProperty(ALAssetsGroupPropertyName).stringValue().value_or("");
                turn->push_back(name);
                // The name is already recorded at this point, so the album that stops the listing
                // still shows up in the result.
                if (stopAt && stopAt(name)) *stop = true;
            },
            [out](const NSErrorPtr& error) {
                ++out->failures;
                EXPECT_EQ(error->code(), ALAssetsLibraryAccessUserDeniedError);
            });
        // Names collect in turn first and move to namesPerTurn only in the loop below, so both
        // must be empty here.
        EXPECT_TRUE(out->namesPerTurn.empty() && turn->empty()) << "nothing arrives inside the call";
        // One main-queue turn at a time.
        for (int i = 0; i < 10; ++i) {
            NSRunLoop::mainRunLoop()->runReadyWork();
            // An entry is added even for a turn that brought nothing. The result has ten entries
            // in every case, and a test may read index 0 or 1 without checking the size.
            out->namesPerTurn.push_back(*turn);
            turn->clear();
        }
        return *out;
    }
    // Looks an album up by name in a full listing, null when none has it; of two with the same
    // name the later one wins. The group is used after the local library is gone.
    ALAssetsGroupRef group(const std::string& name) {
        ALAssetsGroupRef found;
        auto library = alloc<ALAssetsLibrary>();
        library->enumerateGroupsWithTypes(
            ALAssetsGroupAll,
            [&](const ALAssetsGroupRef& g, bool*) {
                if (g && g->valueForProperty(ALAssetsGroupPropertyName).stringValue() == name) found = g;
            },
            nullptr);
        // The block writes to found through a reference, so the listing has to be over before this
        // function returns.
        runUntilIdle();
        return found;
    }
};

TEST_F(PhotoLibraryTest, AlbumsComeOnePerTurnThenNil) {
    auto library = alloc<ALAssetsLibrary>();
    Listing l = list(library);
    using Names = std::vector<std::string>;
    // Comparing with a list of exactly one name also proves that the second album did not come in
    // the same turn.
    EXPECT_EQ(l.namesPerTurn[0], Names{"我的相册"});
    EXPECT_EQ(l.namesPerTurn[1], Names{"相机胶卷"});
    EXPECT_EQ(l.nils, 1);
    EXPECT_EQ(l.failures, 0);
    // By type.
    l = list(library, ALAssetsGroupSavedPhotos);
    // This album came in turn 1 of the full listing and comes in turn 0 here, so an album of
    // another type takes up no turn.
    EXPECT_EQ(l.namesPerTurn[0], Names{"相机胶卷"});
    // Stopping ends the listing without the nil.
    l = list(library, ALAssetsGroupAll, [](const std::string&) { return true; });
    EXPECT_EQ(l.namesPerTurn[0], Names{"我的相册"});
    EXPECT_TRUE(l.namesPerTurn[1].empty());
    EXPECT_EQ(l.nils, 0);
    // A library let go stops listing.
    auto shortLived = alloc<ALAssetsLibrary>();
    // The block counts without looking at the group, so 0 at the end means that not even the nil
    // came.
    int calls = 0;
    shortLived->enumerateGroupsWithTypes(ALAssetsGroupAll, [&](const ALAssetsGroupRef&, bool*) { ++calls; }, nullptr);
    // Let go before any turn has run, while the listing is still waiting for its first one.
    shortLived.reset();
    runUntilIdle();
    EXPECT_EQ(calls, 0);
}

TEST_F(PhotoLibraryTest, DenialAnswersOnlyTheFailureBlock) {
    photos::setAccessDenied(true);
    EXPECT_EQ(ALAssetsLibrary::authorizationStatus(), ALAuthorizationStatusDenied);
    Listing l = list(alloc<ALAssetsLibrary>());
    EXPECT_EQ(l.failures, 1);
    EXPECT_EQ(l.nils, 0);
    for (const auto& turn : l.namesPerTurn) EXPECT_TRUE(turn.empty());
    // An empty library lists only the nil.
    photos::setAccessDenied(false);
    photos::setLibrary({});
    l = list(alloc<ALAssetsLibrary>());
    EXPECT_EQ(l.nils, 1);
    // The turn that brings the nil has an empty name list, because the nil is only counted.
    EXPECT_TRUE(l.namesPerTurn[0].empty());
}

TEST_F(PhotoLibraryTest, AssetsOfTheFixtureFolder) {
    auto roll = group("相机胶卷");
    ASSERT_TRUE(roll);
    EXPECT_EQ(roll->numberOfAssets(), 5);
    // What the block saw of each asset, copied out so that the checks after the enumeration can go
    // by index.
    struct Seen {
        double date;
        std::string type;
        int orientation;
        float scale;
        CGSize pixels;
    };
    std::vector<Seen> seen;
    std::vector<long> indexes;
    int nils = 0;
    // Assets come inside the call, unlike albums: the results are checked right afterwards with no
    // run-loop turn between, and capturing locals by reference is enough.
    roll->enumerateAssetsUsingBlock([&](const ALAssetRef& asset, long index, bool*) {
        if (!asset) {
            ++nils;
            // The closing nil has no position and carries NSNotFound. The index arrives signed, so
            // it is cast to the unsigned type before comparing.
            EXPECT_EQ(static_cast<NSUInteger>(index), NSNotFound);
            return;
        }
        indexes.push_back(index);
        auto rep = asset->defaultRepresentation();
        seen.push_back({asset->valueForProperty(ALAssetPropertyDate).date()->timeIntervalSince1970(),
                        asset->valueForProperty(ALAssetPropertyType).stringValue().value_or(""),
                        static_cast<int>(rep->orientation()), rep->scale(), rep->dimensions()});
        // The square is filled even by a smaller picture: asset 2 is stored as 160 x 120 and still
        // gives 150 x 150.
        EXPECT_EQ(asset->thumbnail()->width(), 150);
        EXPECT_EQ(asset->thumbnail()->height(), 150);
        // The aspect thumbnail is upright and at most 240 high. Asset 2 is stored 160 x 120 but
        // turned Right, so its height for display is the stored width: min(240, 160) = 160.
        EXPECT_EQ(asset->aspectRatioThumbnail()->height(), std::min(240, static_cast<int>(
            rep->orientation() == ALAssetOrientationRight ? rep->dimensions().width : rep->dimensions().height)));
    });
    EXPECT_EQ(nils, 1);
    EXPECT_EQ(indexes, (std::vector<long>{0, 1, 2, 3, 4}));
    ASSERT_EQ(seen.size(), 5u);
    // 2016-07-25 23:59:30 and 2016-07-26 00:00:30 in Asia/Shanghai.
    EXPECT_EQ(seen[1].date, 1469462370.0);
    // The two dates are 60 seconds apart and on different days in Shanghai, yet on the same day in
    // UTC (15:59:30 and 16:00:30). Reading them without their offset would give other numbers.
    EXPECT_EQ(seen[2].date, 1469462430.0);
    EXPECT_EQ(seen[2].orientation, ALAssetOrientationRight) << "from the file's EXIF";
    EXPECT_EQ(seen[2].pixels, CGSizeMake(160, 120)) << "the stored bitmap, not turned";
    EXPECT_EQ(seen[3].type, ALAssetTypeVideo);
    EXPECT_EQ(seen[0].type, ALAssetTypePhoto);
    // 2 has an exact float value, so comparing for equality works.
    EXPECT_EQ(seen[4].scale, 2.0f);

    // Reversed, filtered, stopped.
    indexes.clear();
    // The filter belongs to the group object and changes its count and its enumeration from now
    // on: 5 assets less the video at index 3 leaves 4.
    roll->setAssetsFilter(ALAssetsFilter::allPhotos());
    EXPECT_EQ(roll->numberOfAssets(), 4);
    // Indexes count the filtered assets. The photo that was number 4 is now number 3, so the
    // reversed run starts at 3 and is stopped at 2.
    roll->enumerateAssetsWithOptions(NSEnumerationReverse, [&](const ALAssetRef& asset, long index, bool* stop) {
        if (asset) indexes.push_back(index);
        if (index == 2) *stop = true;
    });
    EXPECT_EQ(indexes, (std::vector<long>{3, 2}));
    // A new filter replaces the old one; if the two were combined, no asset would pass both.
    roll->setAssetsFilter(ALAssetsFilter::allVideos());
    EXPECT_EQ(roll->numberOfAssets(), 1);
    // The poster file of the album.
    ASSERT_TRUE(roll->posterImage());
    EXPECT_EQ(roll->posterImage()->width(), 150);
}

// Every load here fails, each at a later stage of reading than the one before: no file, no album
// list, a bad album type, a missing picture file.
TEST_F(PhotoLibraryTest, LibraryFoldersThatCannotBeRead) {
    kelotest::TempDir dir;
    // An ASSERT inside a lambda leaves only the lambda, and for that the lambda must return void;
    // the test itself would go on.
    auto write = [&](const std::string& json) {
        ASSERT_TRUE(NSData::fromString(json).writeToFile(dir.file("library.json"), false));
    };
    std::string problem;
    // The folder is still empty here, so this has to come before the first write.
    EXPECT_FALSE(photos::loadLibraryFolder(dir.path(), &problem));
    EXPECT_EQ(problem, "no library.json in " + dir.path());
    const std::pair<std::string, std::string> cases[] = {
        {"[]", "library.json holds no \"albums\" list"},
        {R"({"albums":[{"name":"a","type":"shoebox"}]})", "album \"a\" has an unknown type"},
        {R"({"albums":[{"name":"a","assets":[{"file":"x.jpg","date":1}]}]})", "cannot read the asset file \"x.jpg\""},
    };
    for (const auto& [json, message] : cases) {
        write(json);
        EXPECT_FALSE(photos::loadLibraryFolder(dir.path(), &problem));
        EXPECT_EQ(problem, message);
    }
    EXPECT_TRUE(group("相机胶卷")) << "a failed load keeps the library";
}

// ---- The multi-photo picker ----

class PickWatcher : public MultiPhotoPickerDelegate {
public:
    void multiPhotoPickerDidFinishPickingImages(const std::shared_ptr<MultiPhotoPickerController>&,
                                                const std::vector<UIImageRef>& images) override {
        // The images are copied, so they can be looked at after the picker has dismissed itself.
        picks.push_back(images);
    }
    void multiPhotoPickerDidCancel(const std::shared_ptr<MultiPhotoPickerController>&) override { ++cancels; }
    // One entry for each finished pick: the outer size counts the answers, the inner size the
    // pictures of one answer.
    std::vector<std::vector<UIImageRef>> picks;
    int cancels = 0;
};

// Shows the picker in the test window and works it with finger taps, as a user would, while a
// PickWatcher records what its delegate hears.
class MultiPhotoPickerTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        root = alloc<UIViewController>();
        root->init();
        window->setRootViewController(root);
        advance(0.1);
    }
    // Presents a picker and lets 1 s pass for the animation. With a pick scripted beforehand the
    // picker has answered and gone again by the time this returns.
    MultiPhotoPickerControllerRef present(long maximum) {
        auto picker = alloc<MultiPhotoPickerController>();
        picker->init();
        picker->setMaximumNumberOfSelection(maximum);
        // Set before presenting, because a scripted pick is answered as soon as the picker
        // appears.
        picker->setDelegate(watcher);
        root->presentViewController(picker, true);
        advance(1);
        return picker;
    }
    // Searches depth first, a view before its subviews and these in their order, and returns the
    // first match, or null when there is none.
    static UIViewRef findView(const UIViewRef& in, const std::function<bool(const UIViewRef&)>& match) {
        if (match(in)) return in;
        for (const auto& sub : in->subviews()) {
            if (auto found = findView(sub, match)) return found;
        }
        return nullptr;
    }
    void tapView(const UIViewRef& view) {
        ASSERT_TRUE(view);
        // Converting to a null view gives window coordinates, which the tap needs. A view shown at
        // (10, 20) and 100 x 40 in size is tapped at (60, 40).
        const CGRect r = view->convertRectToView(view->bounds(), nullptr);
        fingers.tap(CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r)));
        advance(0.6);
    }
    // Taps the first label that shows exactly this text. Only the label's own hidden flag is
    // looked at, not that of the views around it.
    void tapText(const std::string& text) {
        tapView(findView(window, [&](const UIViewRef& v) {
            auto label = std::dynamic_pointer_cast<UILabel>(v);
            return label && label->text() == text && !label->isHidden();
        }));
    }

    std::shared_ptr<UIViewController> root;
    // One watcher serves all pickers of a test, so its counts add up from one presentation to the
    // next.
    std::shared_ptr<PickWatcher> watcher = std::make_shared<PickWatcher>();
};

TEST_F(MultiPhotoPickerTest, TicksUpToTheMaximumAndHandsBackThePictures) {
    auto picker = present(2);
    ASSERT_EQ(root->presentedViewController(), picker);
    tapText("相机胶卷");
    // The tap must have pushed the grid onto the album list, or topViewController below would
    // still be the list.
    ASSERT_EQ(picker->viewControllers().size(), 2u);
    auto grid = std::dynamic_pointer_cast<UICollectionView>(
        findView(picker->topViewController()->view(), [](const UIViewRef& v) { return std::dynamic_pointer_cast<UICollectionView>(v) != nullptr; }));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->numberOfItemsInSection(0), 4) << "photos only";
    auto done = picker->topViewController()->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->isEnabled());
    // Ticked out of order on purpose: items 2 and 0 fill the maximum and item 1 is refused, so the
    // answer must be 2, 0 and not 0, 2. The cell is asked for anew before each tap.
    for (int item : {2, 0, 1}) tapView(grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(item, 0)));
    EXPECT_EQ(done->title(), "完成(2)") << "a third tick is refused at a maximum of 2";
    done->sendAction();
    advance(1);
    ASSERT_EQ(watcher->picks.size(), 1u);
    ASSERT_EQ(watcher->picks[0].size(), 2u);
    // In the order ticked, upright: the Right-oriented photo first, as shown.
    EXPECT_EQ(watcher->picks[0][0]->size(), CGSizeMake(120, 160));
    // With the sides swapped from the stored 160 x 120, orientation Up shows that the pixels
    // themselves were turned.
    EXPECT_EQ(watcher->picks[0][0]->imageOrientation(), UIImageOrientationUp);
    EXPECT_EQ(watcher->picks[0][1]->size(), CGSizeMake(120, 90));
    EXPECT_FALSE(root->presentedViewController()) << "the picker dismisses itself";
}

TEST_F(MultiPhotoPickerTest, ScriptedPicksAndCancels) {
    // Scripted before the picker shows: answered as it appears.
    ASSERT_EQ(platform::runDriverCommand("photos.pick", {"3"}).error, nullptr);
    // The scripted answer waits in the library until a picker appears and takes it.
    present(6);
    ASSERT_EQ(watcher->picks.size(), 1u);
    EXPECT_EQ(watcher->picks[0].size(), 3u);
    EXPECT_EQ(watcher->picks[0][0]->size(), CGSizeMake(100, 100)) << "the first photos of the library, in its order";
    EXPECT_FALSE(root->presentedViewController());
    // Scripted while it shows: answered at once.
    present(6);
    // A scripted pick is good for one answer: this second picker finds none left and stays on
    // screen.
    ASSERT_TRUE(root->presentedViewController());
    platform::runDriverCommand("photos.pick", {"cancel"});
    advance(1);
    EXPECT_EQ(watcher->cancels, 1);
    EXPECT_FALSE(root->presentedViewController());
    // The user's cancel.
    auto shown = present(6);
    auto cancel = shown->topViewController()->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->title(), "取消");
    cancel->sendAction();
    advance(1);
    // The scripted cancel before counted 1, and the button takes the same way to the delegate.
    EXPECT_EQ(watcher->cancels, 2);
    // More than the library holds gives what there is (videos skipped).
    platform::runDriverCommand("photos.pick", {"50"});
    present(50);
    // The camera roll alone has 4 photos, so counting goes on into another album. back() is needed
    // because picks still holds the first answer.
    EXPECT_EQ(watcher->picks.back().size(), 6u);
}

// The cases run in order on one library, and the checks after the loop depend on what the last
// successful ones left behind.
TEST_F(PhotoLibraryTest, DriverHooks) {
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        // The expected error text; empty means that the command succeeds.
        std::string error;
    };
    const Case cases[] = {
        {"photos.library", {"denied"}, ""},
        {"photos.library", {"empty"}, ""},
        {"photos.library", {fixturePath("media/library")}, ""},
        {"photos.library", {fixturePath("media")}, "photos.library: no library.json in " + fixturePath("media")},
        {"photos.pick", {"2"}, ""},
        {"photos.pick", {"-1"}, "photos.pick expects N or cancel"},
        {"photos.pick", {"some"}, "photos.pick expects N or cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.arguments[0]);
        auto result = platform::runDriverCommand(c.name, c.arguments);
        EXPECT_EQ(result.error ? result.error->localizedDescription() : "", c.error);
    }
    // The first case denied access, and the later photos.library commands granted it again.
    EXPECT_FALSE(photos::accessDenied());
    // The two refused commands came after the pick of 2 and did not replace it.
    auto pick = photos::takeNextPick();
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->count, 2);
    // The command takes effect inside the call, so no turn has to run before the check.
    platform::runDriverCommand("photos.library", {"denied"});
    EXPECT_TRUE(photos::accessDenied());
}

}  // namespace
