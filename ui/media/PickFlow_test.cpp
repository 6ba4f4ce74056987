// The one-photo pick flow: the "PhotoPicker" library screen (albums, days newest first with
// pinned headers) and the "CameraPicker" camera (preferred camera, failures, the guide), both
// leading to the crop screen; the delegate receives an image of exactly the crop size.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/graphics/CGPath.h"
#include "platform/host/ScriptRunner.h"
#include "platform/services/media/CameraStandIn.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/media/KLCameraController.h"
#include "ui/media/KLCroperController.h"
#include "ui/media/KLImagePickerController.h"
#include "ui/media/KLPhotoController.h"

namespace {

class PickWatcher : public KLImagePickerDelegate {
public:
    void imagePickerCancelled(const std::shared_ptr<KLImagePickerController>&) override { ++cancels; }
    void imagePickerFinished(const std::shared_ptr<KLImagePickerController>&, const UIImageRef& image) override {
        // A null image would be stored like any other, so the size of this list counts deliveries,
        // not usable pictures.
        images.push_back(image);
    }
    int cancels = 0;
    std::vector<UIImageRef> images;
};

class PickFlowTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        root = alloc<UIViewController>();
        root->init();
        // present() shows pickers from this controller, so it must be the window's root before a
        // test body runs.
        window->setRootViewController(root);
        ui.settle();
    }
    // A camera of 0 states no preference; the camera table below uses 2 to ask for the front one.
    // The result is null when the storyboard's first controller is of another type.
    KLImagePickerControllerRef present(const std::string& storyboard, CGSize crop, long camera = 0) {
        auto picker = std::dynamic_pointer_cast<KLImagePickerController>(
            UIStoryboard::storyboardWithName(storyboard, nullptr)->instantiateInitialViewController());
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in
        // a function that returns a picker. The next line makes the early exit instead.
        EXPECT_TRUE(picker);
        if (!picker) return nullptr;
        // Crop size, camera and delegate go in before the presentation, so the first screen finds
        // them when it comes up.
        picker->setCropSize(crop);
        picker->setPrefferCamera(camera);
        picker->setPickerDelegate(watcher);
        root->presentViewController(picker, true);
        // The presentation is animated; without settling, callers would inspect or tap a screen
        // still on its way in.
        ui.settle();
        return picker;
    }
    // Reads the bottom of the stack, so it finds the library even while the crop screen covers it.
    std::shared_ptr<KLPhotoController> photos(const KLImagePickerControllerRef& picker) {
        return std::dynamic_pointer_cast<KLPhotoController>(picker->viewControllers().front());
    }
    std::shared_ptr<KLCameraController> camera(const KLImagePickerControllerRef& picker) {
        return std::dynamic_pointer_cast<KLCameraController>(picker->viewControllers().front());
    }
    // Gives null while anything but the crop screen is on top, which is how a test notices that a
    // tap led nowhere.
    std::shared_ptr<KLCroperController> croper(const KLImagePickerControllerRef& picker) {
        return std::dynamic_pointer_cast<KLCroperController>(picker->topViewController());
    }
    // Runs commands, one per line, against the same interface the test uses, so taps land on the
    // picker already shown. A parse error returns from this helper only: the calling test is
    // marked failed but carries on with its next line.
    void script(const std::string& name, const std::string& text) {
        auto parsed = platform::parseScript(text, name);
        ASSERT_TRUE(parsed.script) << parsed.error;
        std::ostringstream out, err;
        platform::ScriptRunner runner(ui, out, err);
        EXPECT_EQ(runner.run(*parsed.script), platform::kScriptPassed) << err.str() << out.str();
    }
    // The line ends with its own newline, so it can be appended to a script and followed directly
    // by another command.
    static std::string shot(const std::string& file) { return "shot " + kelotest::testOutputPath("ui", file) + "\n"; }
    // Returns an empty string when no notice is current, so callers need no null check.
    std::string toast() const {
        auto current = KLNotifyViewManager::defaultManager()->displayAlert();
        return current ? current->message() : "";
    }

    std::shared_ptr<UIViewController> root;
    // Owned by the fixture, so the counts and images can still be read after a picker has closed.
    std::shared_ptr<PickWatcher> watcher = std::make_shared<PickWatcher>();
};

// ---- The library ----

TEST_F(PickFlowTest, AlbumsAndDaysNewestFirst) {
    auto picker = present("PhotoPicker", CGSizeMake(375, 375));
    auto screen = photos(picker);
    ASSERT_TRUE(screen);
    // Fatal, because the next check indexes the list.
    ASSERT_EQ(screen->groups().size(), 2u);
    EXPECT_EQ(screen->groups()[0]->valueForProperty(ALAssetsGroupPropertyName).stringValue(), "相机胶卷")
        << "the album enumerated last comes first";
    EXPECT_EQ(screen->title(), "相机胶卷");
    // Keys are year, month and day digits, so descending text order is also newest first.
    EXPECT_EQ(screen->dayKeys(), (std::vector<std::string>{"20160727", "20160726", "20160725"}));
    // Midnight in Asia/Shanghai parts 23:59:30 from 00:00:30; the video is listed too.
    auto grid = screen->photoCollection();
    // Sections follow the order of the day keys: the 27th holds one item, the 26th and the 25th
    // two each.
    EXPECT_EQ(grid->numberOfSections(), 3);
    EXPECT_EQ(grid->numberOfItemsInSection(0), 1);
    EXPECT_EQ(grid->numberOfItemsInSection(1), 2);
    EXPECT_EQ(grid->numberOfItemsInSection(2), 2);
    EXPECT_TRUE(shows("20160727"));
    // Album squares as tall as the strip, 5 points apart; the first selected in orange.
    auto strip = screen->albumCollection();
    // Taken from the live strip, so the expected frames hold for whatever height the interface
    // file gives it.
    const CGFloat side = strip->bounds().size.height;
    // The path takes the item first and the section second. A cell that is not on screen comes
    // back null, hence the fatal check before the frames are read.
    auto first = std::dynamic_pointer_cast<KLAlbumCell>(strip->cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(0, 0)));
    auto second = std::dynamic_pointer_cast<KLAlbumCell>(strip->cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(1, 0)));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->frame(), CGRectMake(0, 0, side, side));
    EXPECT_EQ(second->frame(), CGRectMake(side + 5, 0, side, side));
    EXPECT_TRUE(first->isSelected());
    // The divisor is a double on purpose: 139 / 255 in integers would be 0 and the colour pure
    // red.
    EXPECT_TRUE(first->titleLabel()->textColor()->isEqual(UIColor::colorWithRed(1, 139 / 255.0, 15 / 255.0, 1).get()));
    EXPECT_TRUE(second->titleLabel()->textColor()->isEqual(UIColor::darkGrayColor().get()));
    EXPECT_EQ(first->coverImage()->layer()->cornerRadius(), 2);
    EXPECT_EQ(first->coverImage()->layer()->borderWidth(), 1);
    ui.screenshot(kelotest::testOutputPath("ui", "photo_picker_days.png"));

    // The other album.
    script("album", "tap \"我的相册\"\nsettle\nexpect \"20160721\"\n" + shot("photo_picker_album.png"));
    EXPECT_EQ(screen->title(), "我的相册");
    EXPECT_EQ(screen->dayKeys(), (std::vector<std::string>{"20160721", "20160720"}));
    // Asks the cell object fetched before the tap, so this also relies on the strip keeping its
    // cells when the album changes.
    EXPECT_TRUE(second->isSelected());
    // With two albums only 0 and 1 are valid, so 7 is out of range; the title must stay that of
    // the album chosen by the tap.
    screen->loadGroup(7);
    EXPECT_EQ(screen->title(), "我的相册") << "an album that does not exist changes nothing";
}

TEST_F(PickFlowTest, DayHeadersStayPinned) {
    auto picker = present("PhotoPicker", CGSizeMake(375, 375));
    auto grid = photos(picker)->photoCollection();
    auto layout = std::dynamic_pointer_cast<KLPhotoLayout>(grid->collectionViewLayout());
    ASSERT_TRUE(layout);
    // Four cells share a row: 375 less 10 is 365, a quarter of which is 91.25 points.
    const CGFloat side = (375 - 10) / 4.0;
    EXPECT_EQ(layout->itemSize(), CGSizeMake(side, side));
    const CGRect first = layout->sectionRect(0);
    // Comes to 123.25 points; the newest day has a single photo and so needs a single row.
    EXPECT_EQ(first.size.height, 30 + 2 + side + 2 - 2) << "header, inset and one row";
    // Scrolls first and asks afterwards, because a header's place depends on the offset. The query
    // covers 300 points from that offset, and null means the layout reported no header of that
    // section there. Each call sets its own offset, so the calls below do not build on one
    // another.
    auto headerAt = [&](CGFloat offset, NSInteger section) -> UICollectionViewLayoutAttributesRef {
        grid->setContentOffset(CGPointMake(0, offset));
        for (const auto& a : layout->layoutAttributesForElementsInRect(CGRectMake(0, offset, 375, 300))) {
            if (a->representedElementKind() == UICollectionElementKindSectionHeader && a->indexPath().section() == section) return a;
        }
        return nullptr;
    };
    auto pinned = headerAt(20, 0);
    ASSERT_TRUE(pinned) << "the topmost day's header is there although it scrolled out";
    // The header follows the offset: scrolled by 20, it sits at 20, the top edge of what is
    // visible.
    EXPECT_EQ(pinned->frame().origin.y, 20);
    EXPECT_EQ(pinned->alpha(), 0.9);
    // Lifts the header above the photos, which slide beneath it and show faintly through its 0.9
    // alpha.
    EXPECT_EQ(pinned->zIndex(), 2);
    // Only 10 points of the first day remain visible here. A 30-point header held at the offset
    // would reach 20 points into the next day, so it stops where its bottom meets the end of its
    // own section, 20 points above the offset.
    auto pushed = headerAt(CGRectGetMaxY(first) - 10, 0);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->frame().origin.y, CGRectGetMaxY(first) - 30) << "pushed up by the next day";
    // Unscrolled, the second day's header has not reached the top and keeps its natural place at
    // the start of its section.
    auto resting = headerAt(0, 1);
    ASSERT_TRUE(resting);
    EXPECT_EQ(resting->frame().origin.y, CGRectGetMinY(layout->sectionRect(1)));
}

TEST_F(PickFlowTest, APickedPhotoIsCroppedToExactlyTheCropSize) {
    auto picker = present("PhotoPicker", CGSizeMake(375, 375));
    auto screen = photos(picker);
    // The Right-oriented photo of the 26th.
    auto grid = screen->photoCollection();
    auto cell = grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(0, 1));
    ASSERT_TRUE(cell);
    check(ui.tap(cell));
    ui.settle();
    auto crop = croper(picker);
    ASSERT_TRUE(crop);
    ASSERT_TRUE(crop->image());
    // The photo arrives with its orientation as a property, so later steps have to honour it and
    // cannot treat the pixels as upright.
    EXPECT_EQ(crop->image()->imageOrientation(), UIImageOrientationRight);
    EXPECT_EQ(crop->editView()->inputImage(), crop->image());
    EXPECT_TRUE(picker->isNavigationBarHidden());
    ui.screenshot(kelotest::testOutputPath("ui", "photo_picker_crop.png"));
    // Back to the library: the bar shows again; then the photo again, turned and finished.
    script("cancel crop", "tap \"取消\"\nsettle\n");
    EXPECT_EQ(picker->topViewController(), screen);
    EXPECT_FALSE(picker->isNavigationBarHidden());
    // Taps the cell found before the crop screen opened; this works only while the library keeps
    // its cells when covered.
    check(ui.tap(cell));
    ui.settle();
    // Two quarter turns: upside down, still covering the crop.
    script("turn and finish", "tap \"旋转\"\nsettle\ntap \"旋转\"\nsettle\ntap \"完成\"\nsettle\n");
    ASSERT_EQ(watcher->images.size(), 1u);
    EXPECT_EQ(watcher->images[0]->size(), CGSizeMake(375, 375));
    EXPECT_EQ(root->presentedViewController(), nullptr) << "the picker closes itself";
    // The cancel tapped earlier belonged to the crop screen: it went back one step and is not a
    // cancelled pick.
    EXPECT_EQ(watcher->cancels, 0);
}

TEST_F(PickFlowTest, ARefusedLibraryIsEmptyAndCancelTellsNobody) {
    // Refused before the picker is shown, so the library screen meets the refusal as it opens. A
    // null error means the hook accepted its arguments.
    ASSERT_EQ(platform::runDriverCommand("photos.library", {"denied"}).error, nullptr);
    auto picker = present("PhotoPicker", CGSizeMake(375, 375));
    auto screen = photos(picker);
    EXPECT_TRUE(screen->groups().empty());
    EXPECT_EQ(screen->photoCollection()->numberOfSections(), 0);
    script("cancel", "tap \"取消\"\nsettle\n");
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Closing by the button gives the delegate neither a cancel nor an image, so an owner that
    // waits for a callback gets none.
    EXPECT_EQ(watcher->cancels, 0);
    EXPECT_TRUE(watcher->images.empty());
}

// ---- The camera ----

TEST_F(PickFlowTest, TheCameraTable) {
    struct Case {
        const char* name;
        // Each entry is split at spaces: "camera.input fail 2" runs the hook camera.input with the
        // arguments "fail" and "2".
        std::vector<std::string> hooks;  // "camera.devices both" and the like
        long prefer;
        long position;  // of the input; 0: none, and the toast
    };
    // The two failure rows differ by one attempt. With one failure queued, the preferred front
    // camera fails and the second try gets the back one; with two queued, that try fails as well
    // and no input is left.
    const Case cases[] = {
        {"no camera", {"camera.devices none"}, 0, 0},
        {"the default camera", {"camera.devices both"}, 0, AVCaptureDevicePositionBack},
        {"the front camera preferred", {"camera.devices both"}, 2, AVCaptureDevicePositionFront},
        {"front preferred, none there", {"camera.devices back"}, 2, AVCaptureDevicePositionBack},
        {"a front camera only is the default", {"camera.devices front"}, 0, AVCaptureDevicePositionFront},
        {"an input failure is retried with the default", {"camera.devices both", "camera.input fail"}, 2, AVCaptureDevicePositionBack},
        {"both attempts failing", {"camera.devices both", "camera.input fail 2"}, 2, 0},
        {"access refused", {"camera.input denied"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hooks change state that outlives a row, so each row starts from two cameras, access
        // granted and no queued failure. The last row names no devices and counts on this.
        platform::camera::setDevices(platform::camera::Devices::Both);
        platform::camera::setAccessGranted(true);
        platform::camera::failNextInputCreations(0);
        // A marker notice: finding "-" afterwards proves that no new message appeared, and an
        // earlier row's failure text cannot pass for this row's.
        KLNotifyView::showMessage("-");
        for (const auto& hook : c.hooks) {
            std::istringstream words(hook);
            std::string name, arg;
            std::vector<std::string> args;
            words >> name;
            while (words >> arg) args.push_back(arg);
            // Fatal on purpose: after a rejected hook the row would test the wrong set-up. It ends
            // the whole table, and the trace names the row.
            ASSERT_EQ(platform::runDriverCommand(name, args).error, nullptr) << hook;
        }
        auto picker = present("CameraPicker", CGSizeMake(375, 375), c.prefer);
        auto screen = camera(picker);
        ASSERT_TRUE(screen);
        if (c.position) {
            ASSERT_TRUE(screen->input());
            EXPECT_EQ(screen->input()->device()->position(), c.position);
            EXPECT_TRUE(screen->session()->isRunning());
            EXPECT_EQ(screen->session()->outputs().size(), 1u);
            EXPECT_EQ(toast(), "-");
        } else {
            EXPECT_FALSE(screen->input());
            EXPECT_TRUE(screen->session()->inputs().empty());
            EXPECT_EQ(toast(), "应用程序无法使用相机\n请在‘设置-隐私-相机’中开启权限");
            // The shutter then does nothing.
            script("shoot", "tap \"拍照\"\nsettle\n");
            EXPECT_EQ(picker->topViewController(), screen);
        }
        // The root can present one controller at a time, so the picker has to be gone before the
        // next row shows its own.
        picker->dismissViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(PickFlowTest, ShootingLeadsToTheCropScreen) {
    auto picker = present("CameraPicker", CGSizeMake(375, 281.25));
    auto screen = camera(picker);
    // The guide: the preview dimmed outside the crop rectangle.
    ASSERT_TRUE(screen->maskLayer());
    const CGRect b = screen->previewView()->bounds();
    EXPECT_EQ(screen->maskLayer()->frame(), b);
    // With the even-odd rule, a point inside both the outer and the crop rectangle is crossed
    // twice and stays clear; a point inside only the outer one is filled. So (5, 5) is dimmed and
    // (187.5, 333.5) is not.
    EXPECT_EQ(screen->maskLayer()->fillRule(), kCAFillRuleEvenOdd);
    EXPECT_TRUE(CGPathContainsPoint(screen->maskLayer()->path(), nullptr, CGPointMake(5, 5), true));
    EXPECT_FALSE(CGPathContainsPoint(screen->maskLayer()->path(), nullptr, CGPointMake(187.5, 333.5), true));
    // Negative insets enlarge: the outer rectangle passes the preview by 2 points on every side,
    // adding 4 to its width and its height.
    EXPECT_EQ(CGPathGetBoundingBox(screen->maskLayer()->path()), CGRectInset(b, -2, -2));
    EXPECT_TRUE(screen->previewView()->previewLayer()->contents()) << "the camera's picture under the guide";
    ui.screenshot(kelotest::testOutputPath("ui", "camera_picker.png"));

    // A capture that gives nothing: still on the camera.
    script("nothing", "hook camera.capture none\ntap \"拍照\"\nsettle\n");
    // An empty capture opens no crop screen. The hook covers one capture only: the next script
    // shoots without resetting it and gets a still.
    EXPECT_EQ(picker->topViewController(), screen);
    // A capture: the session stops and the crop screen takes the still.
    script("shoot", "tap \"拍照\"\nsettle\n");
    auto crop = croper(picker);
    ASSERT_TRUE(crop);
    EXPECT_FALSE(screen->session()->isRunning());
    ASSERT_TRUE(crop->image());
    EXPECT_EQ(crop->image()->imageOrientation(), UIImageOrientationRight);
    ui.screenshot(kelotest::testOutputPath("ui", "camera_crop.png"));
    // Back to the camera: it runs again.
    script("back", "tap \"取消\"\nsettle\n");
    EXPECT_EQ(picker->topViewController(), screen);
    EXPECT_TRUE(screen->session()->isRunning());
    script("again", "tap \"拍照\"\nsettle\ntap \"完成\"\nsettle\n");
    // The first still was dropped by going back, so only the second is delivered. Its height of
    // 562.5 pixels becomes 563, which is 281.5 points.
    ASSERT_EQ(watcher->images.size(), 1u);
    // 281.25 points are 562.5 pixels at scale 2: the image has whole pixels.
    EXPECT_EQ(watcher->images[0]->size(), CGSizeMake(375, 281.5));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(PickFlowTest, WithoutACropSizeNoGuideAndNoCrop) {
    auto picker = present("CameraPicker", CGSizeZero);
    EXPECT_FALSE(camera(picker)->maskLayer());
    // A zero size turns off the guide and the cropping, not the crop screen: its finish button is
    // still needed to deliver the still.
    script("shoot", "tap \"拍照\"\nsettle\ntap \"完成\"\nsettle\n");
    ASSERT_EQ(watcher->images.size(), 1u);
    EXPECT_EQ(watcher->images[0]->size(), CGSizeMake(120, 160)) << "the whole still, upright";
}

TEST_F(PickFlowTest, CancelsAndFinishes) {
    auto picker = present("CameraPicker", CGSizeMake(375, 375));
    script("cancel", "tap \"取消\"\nsettle\n");
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(watcher->cancels, 0) << "only cancelPicker reports a cancel";
    // The same root and watcher serve again, so the count of one expected below belongs to this
    // second picker alone.
    picker = present("CameraPicker", CGSizeMake(375, 375));
    picker->cancelPicker();
    EXPECT_EQ(watcher->cancels, 1);
    EXPECT_EQ(root->presentedViewController(), picker) << "cancelPicker does not close it";
    // Cleared first, so the null image passed next reaches nobody and the closing is shown not to
    // depend on a delegate.
    picker->setPickerDelegate(nullptr);
    picker->finishPicker(nullptr);
    ui.settle();
    EXPECT_EQ(root->presentedViewController(), nullptr) << "finishing closes it without a delegate";
}

}  // namespace

namespace {

// Every hook of the media stand-ins, once each, the way a scripted run reaches them.
TEST_F(PickFlowTest, EveryMediaHookThroughAScript) {
    const std::string library = fixturePath("media/library");
    const std::string front = fixturePath("media/camera_front.jpg");
    const std::string voice = fixturePath("media/voice.wav");
    script("hooks", "hook mic.permission denied\nhook mic.permission granted\nhook mic.input " + voice +
                        "\nhook mic.input tone 440 0.5\nhook mic.input silence\nhook mic.fail\n"
                        "hook audio.interrupt\nhook audio.interrupt end\nhook audio.expect idle\n"
                        "hook audio.expect speaker\nhook audio.expect proximity-off\n"
                        "hook camera.devices front\nhook camera.input fail\nhook camera.input denied\n"
                        "hook camera.input granted\nhook camera.capture " + front + "\nhook camera.capture none\n"
                        "hook photos.library empty\nhook photos.library " + library + "\nhook photos.library denied\n"
                        "hook photos.pick 2\nhook photos.pick cancel\n");
    EXPECT_EQ(platform::camera::devices(), platform::camera::Devices::Front);
    // No camera input was created meanwhile, so the queued failure is still there; refusing and
    // granting access did not clear it.
    EXPECT_TRUE(platform::camera::takeInputFailure());
    // A hook given nonsense stops the script with its message.
    auto parsed = platform::parseScript("hook camera.devices many\n", "bad");
    // The line parses although its argument is nonsense: hook arguments are checked when the
    // script runs.
    ASSERT_TRUE(parsed.script);
    std::ostringstream out, err;
    // A runner of its own, because script() expects a pass and would report this intended failure
    // as an error.
    platform::ScriptRunner runner(ui, out, err);
    EXPECT_EQ(runner.run(*parsed.script), platform::kScriptFailed);
    EXPECT_NE(err.str().find("camera.devices expects none, back, front or both"), std::string::npos) << err.str();
}

}  // namespace
