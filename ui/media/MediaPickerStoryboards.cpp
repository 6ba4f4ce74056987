// The interface files of the pick and crop flow, built in code: the storyboards "PhotoPicker"
// (library -> crop) and "CameraPicker" (camera -> crop), each an image picker navigation
// controller around its first screen with the push segue "edit" to the crop screen.

#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/collection/UICollectionViewFlowLayout.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/media/KLCameraController.h"
#include "ui/media/KLCroperController.h"
#include "ui/media/KLImagePickerController.h"
#include "ui/media/KLPhotoController.h"

namespace {

// The scenes below place their views in points against these bounds, read when a scene is built;
// after that the autoresizing masks carry the layout through a change of size.
CGRect mediaPickerScreen() { return UIScreen::mainScreen()->bounds(); }

// The frame is in the coordinates of the bar the button goes into. At y 18 and 44 tall a button is
// centred in the 80-point bar: 18 + 44 + 18 = 80.
std::shared_ptr<UIButton> mediaPickerTextButton(const std::string& title, CGRect frame) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->initFromNib(frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    return button;
}

// A black bar across the bottom of the screen, 80 points tall.
UIViewRef mediaPickerBottomBar(const CGRect& screen) {
    auto bar = alloc<UIView>();
    bar->initFromNib(CGRectMake(0, screen.size.height - 80, screen.size.width, 80));
    bar->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
    // The flexible top margin keeps the bar at its height and against the bottom edge when the
    // root view is resized.
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    return bar;
}

// The crop scene: the cropper over the whole screen, and 取消 / 旋转 / 完成 along the bottom.
UIViewRef mediaCroperScene(UIViewController& owner) {
    // A cast to a reference: an owner of another class throws std::bad_cast here, so the scene
    // this builder is registered for must create a KLCroperController.
    auto& croper = dynamic_cast<KLCroperController&>(owner);
    const CGRect screen = mediaPickerScreen();
    auto root = alloc<UIView>();
    root->initFromNib(screen);
    root->setBackgroundColor(UIColor::blackColor());
    auto cropper = alloc<PelkImageCropper>();
    cropper->initFromNib(screen);
    cropper->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(cropper);
    // The cropper is handed to the controller before awakeFromNib, the order in which an interface
    // file connects outlets and then wakes its views.
    croper.setEditView(cropper);
    // Has to follow initFromNib, because it builds the scroll view and the mask to the cropper's
    // bounds. The restore that ends the build returns at once if no photo has been set by then.
    cropper->awakeFromNib();
    auto bar = mediaPickerBottomBar(screen);
    const CGFloat w = screen.size.width;
    auto cancel = mediaPickerTextButton("取消", CGRectMake(10, 18, 70, 44));
    // On a screen 375 points wide this button starts at 152.5 and the last one at 295; that one
    // ends at 365, leaving the same 10 points that the first has on the left.
    auto rotate = mediaPickerTextButton("旋转", CGRectMake((w - 70) / 2, 18, 70, 44));
    auto finish = mediaPickerTextButton("完成", CGRectMake(w - 80, 18, 70, 44));
    // Two flexible margins keep the middle button centred, and a flexible left margin keeps the
    // last one at the right edge. The first needs no mask to stay at the left.
    rotate->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    finish->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    auto target = croper.self<NSObject>();
    cancel->addTarget(target, SEL("cancel:", &KLCroperController::cancel), UIControlEventTouchUpInside);
    rotate->addTarget(target, SEL("rotate:", &KLCroperController::rotate), UIControlEventTouchUpInside);
    finish->addTarget(target, SEL("finish:", &KLCroperController::finish), UIControlEventTouchUpInside);
    for (const auto& b : {cancel, rotate, finish}) bar->addSubview(b);
    // Added after the cropper, so the bar lies over its lower part and gets the touches there
    // first.
    root->addSubview(bar);
    return root;
}

// The library scene: the album strip under the bar, the photo grid filling the rest.
UIViewRef mediaPhotosScene(UIViewController& owner) {
    auto& photos = dynamic_cast<KLPhotoController&>(owner);
    // The strip and the grid are placed under the bar by hand.
    photos.setAutomaticallyAdjustsScrollViewInsets(false);
    const CGRect screen = mediaPickerScreen();
    auto root = alloc<UIView>();
    root->initFromNib(screen);
    root->setBackgroundColor(UIColor::whiteColor());
    const CGFloat top = 64;
    const CGFloat strip = 90;
    auto albums = alloc<UICollectionView>();
    // A flow layout serves one collection view, so the strip and the grid are given one each.
    albums->initWithFrameCollectionViewLayout(CGRectMake(0, top + 5, screen.size.width, strip), alloc<UICollectionViewFlowLayout>());
    albums->setBackgroundColor(UIColor::whiteColor());
    albums->setShowsHorizontalScrollIndicator(false);
    // Width alone is flexible here: the strip stays 90 points tall, and the grid takes up a change
    // in height.
    albums->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    auto grid = alloc<UICollectionView>();
    // 64 + 5 + 90 + 5 = 164, which leaves the grid 503 points on a screen 667 tall.
    const CGFloat gridTop = top + 5 + strip + 5;
    grid->initWithFrameCollectionViewLayout(CGRectMake(0, gridTop, screen.size.width, screen.size.height - gridTop),
                                            alloc<UICollectionViewFlowLayout>());
    grid->setBackgroundColor(UIColor::whiteColor());
    grid->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The section header is registered by class here, while the cells come from the prototypes
    // "album" and "photo" declared with the storyboard below.
    grid->registerClassForSupplementaryViewOfKindWithReuseIdentifier<KLPhotoHeaderView>(UICollectionElementKindSectionHeader,
                                                                                          "header");
    root->addSubview(albums);
    root->addSubview(grid);
    photos.setAlbumCollection(albums);
    photos.setPhotoCollection(grid);
    return root;
}

// The camera scene: the preview over the whole screen, 取消 and the shutter along the bottom.
UIViewRef mediaCameraScene(UIViewController& owner) {
    auto& camera = dynamic_cast<KLCameraController&>(owner);
    const CGRect screen = mediaPickerScreen();
    auto root = alloc<UIView>();
    root->initFromNib(screen);
    root->setBackgroundColor(UIColor::blackColor());
    auto preview = alloc<KLCameraPreviewView>();
    preview->initFromNib(screen);
    preview->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(preview);
    camera.setPreviewView(preview);
    auto bar = mediaPickerBottomBar(screen);
    auto cancel = mediaPickerTextButton("取消", CGRectMake(10, 18, 70, 44));
    auto shutter = UIButton::buttonWithType(UIButtonTypeCustom);
    // 66 points square with 7 above and below in the 80-point bar; on a 375-point screen it starts
    // at x 154.5.
    shutter->initFromNib(CGRectMake((screen.size.width - 66) / 2, 7, 66, 66));
    shutter->setImage(UIImage::imageNamed("icon_camera_shutter"), UIControlStateNormal);
    // The button shows an image and has no title, so its spoken name has to be given.
    shutter->setAccessibilityLabel("拍照");
    shutter->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    auto target = camera.self<NSObject>();
    cancel->addTarget(target, SEL("cancel:", &KLCameraController::cancel), UIControlEventTouchUpInside);
    shutter->addTarget(target, SEL("capture:", &KLCameraController::capture), UIControlEventTouchUpInside);
    bar->addSubview(cancel);
    bar->addSubview(shutter);
    root->addSubview(bar);
    return root;
}

// The constant exists for its initialiser: the lambda runs during static initialisation and
// registers both storyboards. Nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool kMediaPickerStoryboardsRegistered = [] {
    // The names tie the chain together, so a scene, its view builder, its prototypes and its segue
    // must spell them alike. The picker comes first, with "photos" as its root screen, and "edit"
    // pushes the cropper.
    platform::registerStoryboard(KLImagePickerController::kPhotoStoryboard)
        .scene("picker", [] { return alloc<KLImagePickerController>(); })
        .scene("photos", [] { return alloc<KLPhotoController>(); })
        .sceneView("photos", mediaPhotosScene)
        .prototypeCell("photos", "album", "KLAlbumCell")
        .prototypeCell("photos", "photo", "KLPhotoCell")
        .scene("croper", [] { return alloc<KLCroperController>(); })
        .sceneView("croper", mediaCroperScene)
        .relationship("picker", {"photos"})
        .segue("photos", "edit", platform::SegueKind::Push, "croper")
        .initialScene("picker");
    // "picker" and "croper" are declared again for this storyboard, with the same cropper builder
    // as above. The camera scene has no collection view and so no prototype cells.
    platform::registerStoryboard(KLImagePickerController::kCameraStoryboard)
        .scene("picker", [] { return alloc<KLImagePickerController>(); })
        .scene("camera", [] { return alloc<KLCameraController>(); })
        .sceneView("camera", mediaCameraScene)
        .scene("croper", [] { return alloc<KLCroperController>(); })
        .sceneView("croper", mediaCroperScene)
        .relationship("picker", {"camera"})
        .segue("camera", "edit", platform::SegueKind::Push, "croper")
        .initialScene("picker");
    return true;
}();

}  // namespace
