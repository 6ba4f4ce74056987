/*
 * Shows the user's avatar and replaces it. A tap opens a sheet offering library or camera, and the
 * picked picture must contain one to three faces before it is scaled, shown and sent as JPEG
 * through the user's "avatar" property. The data sent stays in modified_, so a failed upload can
 * be repeated from the retry button. On success the picture is cached under the user's addresses
 * and the delegate is told. Callbacks hold the controller weakly, so leaving the screen does not
 * keep it alive.
 */
#include "profile/editor/KLAvatarController.h"

#include "core/session/KLUser.h"
#include "core/util/ImageUtil.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/CIDetector.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/KLBarButtonItem.h"
#include "ui/UIView+Loading.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/media/KLImagePickerController.h"
#include "ui/media/UIImage+Size.h"
#include "ui/overlays/KLActionSheetController.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLAvatarController) {}

namespace {

constexpr CGFloat kAvatarSide = 140;
constexpr CGFloat kAvatarTop = 60;
constexpr CGFloat kAvatarMaxWidth = 1024;

}  // namespace

// The same key means two things here: in the sent dictionary "logourl" holds the JPEG bytes, on
// the user it holds an address. Run this only after the upload succeeded, or the new picture would
// be stored under the old addresses. Bytes that do not decode store nothing.
void KLAvatarUpload::cacheUnderNewAddresses(const ValueDictionary& sent) {
    const NSData* bytes = sent["logourl"].data();
    auto picture = bytes ? UIImage::imageWithData(*bytes) : nullptr;
    if (!picture) return;
    auto cache = ImageCache::sharedImageCache();
    for (const char* key : {"logourl", "biglogourl"}) {
        const std::string address = KLUser::currentUser()->valueForProperty(key).stringValue().value_or("");
        if (!address.empty()) cache->storeImage(picture, address, true);
    }
}

void KLAvatarController::loadView() {
    // Built in code: by its name the screen would take the avatar view's nib ("KLAvatar", a
    // 60-point picture with a voice badge) for its own.
    auto plain = alloc<UIView>();
    plain->initWithFrame(UIScreen::mainScreen()->bounds());
    setView(plain);
    KLBaseController::loadView();
}

void KLAvatarController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    avatarImage_ = alloc<UIImageView>();
    // Centred by hand: on a width of 375 the left edge is (375 - 140) / 2 = 117.5.
    avatarImage_->initWithFrame(CGRectMake((width - kAvatarSide) / 2, kAvatarTop, kAvatarSide, kAvatarSide));
    avatarImage_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    avatarImage_->setContentMode(UIViewContentModeScaleAspectFill);
    avatarImage_->setClipsToBounds(true);
    auto layer = avatarImage_->layer();
    // Half the side as radius turns the square into a circle; clipping cuts off what the aspect
    // fill draws beyond it.
    layer->setCornerRadius(kAvatarSide / 2);
    layer->setShadowColor(UIColor::whiteColor()->CGColor());
    layer->setShadowRadius(4);
    layer->setShadowOpacity(0.6f);
    layer->setShadowOffset(CGSizeMake(0, 0));
    content->addSubview(avatarImage_);
    // The control over the avatar opens the source sheet.
    auto control = UIButton::buttonWithType(UIButtonTypeCustom);
    // Frame and resizing mask are copied from the picture, so the touch area stays on it when the
    // width changes.
    control->setFrame(avatarImage_->frame());
    control->setAutoresizingMask(avatarImage_->autoresizingMask());
    control->setAccessibilityIdentifier("avatar");
    control->addTarget(self(), SEL("change:", &KLAvatarController::change), UIControlEventTouchUpInside);
    content->addSubview(control);

    const std::string address = KLUser::currentUser()->valueForProperty("logourl").stringValue().value_or("");
    if (address.empty()) {
        avatarImage_->setImage(UIImage::imageNamed("default_head"));
    } else {
        UIImageView_WebCache::setImageWithURL(avatarImage_, address, UIImage::imageNamed("default_head"), WebImageRetryFailed);
    }
    navigationItem()->setHidesBackButton(true);
    // With the back button hidden and the left item cleared, "跳过" is the bar's way out until an
    // upload succeeds.
    if (canSkip_) {
        auto skip = alloc<KLBarButtonItem>();
        skip->initWithTitle("跳过", UIBarButtonItemStylePlain, self(), SEL("goBack", &KLAvatarController::goBack));
        setRightItem(skip);
        setLeftItem(nullptr);
    }
}

void KLAvatarController::change() {
    auto window = UIApplication::sharedApplication()->keyWindow();
    const CGFloat width = window ? window->bounds().size.width : UIScreen::mainScreen()->bounds().size.width;
    std::weak_ptr<KLAvatarController> weak = self<KLAvatarController>();
    auto sheet = alloc<KLActionSheetController>();
    // The sheet owns its actions and they own these closures, so a strong reference to the sheet
    // would form a cycle and never be released.
    std::weak_ptr<KLActionSheetController> weakSheet = sheet;
    // Builds the handler for one source. The storyboard name is captured as a bare pointer, so
    // pass only strings that outlive the sheet.
    auto action = [weak, weakSheet, width](const char* storyboard, long camera) {
        return [weak, weakSheet, width, storyboard, camera](const KLActionSheetActionRef&) {
            if (auto s = weakSheet.lock()) UIViewController_ModalPresent::dismissModalController(s);
            auto me = weak.lock();
            if (!me) return;
            auto board = UIStoryboard::storyboardWithName(storyboard, nullptr);
            auto picker = std::dynamic_pointer_cast<KLImagePickerController>(board ? board->instantiateInitialViewController() : nullptr);
            if (!picker) return;
            // A square crop as wide as the window suits the round avatar.
            picker->setCropSize(CGSizeMake(width, width));
            picker->setPickerDelegate(std::static_pointer_cast<KLImagePickerDelegate>(me));
            // The library passes 0, which leaves the picker's camera setting untouched.
            if (camera) picker->setPrefferCamera(camera);
            me->presentViewController(picker, true);
        };
    };
    auto library = alloc<KLActionSheetAction>();
    library->initWithTitleAndAction("照片", action(KLImagePickerController::kPhotoStoryboard, 0));
    auto camera = alloc<KLActionSheetAction>();
    camera->initWithTitleAndAction("拍照", action(KLImagePickerController::kCameraStoryboard, 2));
    sheet->initWithTitleActions("修改头像", {library, camera});
    UIViewController_ModalPresent::presentModalController(self<UIViewController>(), sheet);
}

void KLAvatarController::imagePickerCancelled(const std::shared_ptr<KLImagePickerController>&) {}

void KLAvatarController::imagePickerFinished(const std::shared_ptr<KLImagePickerController>&, const UIImageRef& image) {
    if (!image) return;
    // No face or more than three refuses the picture before anything is shown or sent, so the old
    // avatar stays.
    const std::size_t faces = ImageUtil::faceFeaturesOfImage(image).size();
    if (faces == 0) {
        KLNotifyView::showMessage("哎呀，照片里还没发现您的身影哦，换一张吧！");
        return;
    }
    if (faces > 3) {
        KLNotifyView::showMessage("矮油，照片不错哦，就是人太多了，晒一张您自己的照片吧！");
        return;
    }
    UIImageRef scaled = image;
    // Only the width is limited: a picture 2048 wide is scaled by 0.5 in both directions, one of
    // 1024 or less is left as it is.
    if (image->size().width > kAvatarMaxWidth) scaled = UIImage_Size::resizeImage(image, kAvatarMaxWidth / image->size().width);
    avatarImage_->setImage(scaled);
    // The new picture is on screen before the upload begins and is not taken back if the upload
    // fails.
    if (auto jpeg = UIImageJPEGRepresentation(scaled, 0.6)) uploadAvatar(*jpeg);
}

void KLAvatarController::uploadAvatar(const NSData& jpeg) {
    ValueDictionary upload;
    upload.set("cid", KLUser::currentUser()->valueForProperty("cid"));
    upload.set("logourl", Value(jpeg));
    modified_ = upload;
    // The local dictionary hides the method of the same name, hence the explicit this.
    this->upload();
}

void KLAvatarController::upload() {
    if (!modified_) return;
    UIView_Loading::showLoading(contentView(), "上传中...");
    // The callback needs its own copy, since another picture may replace modified_ while this
    // upload is still running.
    const ValueDictionary sent = *modified_;
    std::weak_ptr<KLAvatarController> weak = self<KLAvatarController>();
    // A message means failure, none means success. If the screen is gone by then, nothing further
    // happens, not even the caching.
    KLUser::currentUser()->setValueForProperty(Value(sent), "avatar", [weak, sent](const std::optional<std::string>& message) {
        auto me = weak.lock();
        if (!me) return;
        UIView_Loading::hideLoading(me->contentView());
        if (message) {
            KLNotifyView::showMessage(*message);
            auto retry = alloc<UIBarButtonItem>();
            // Retrying runs upload() again, which sends whatever modified_ holds at that moment.
            retry->initWithTitle("重新上传", UIBarButtonItemStyleDone, me, SEL("upload", &KLAvatarController::upload));
            me->navigationItem()->setRightBarButtonItem(retry);
            return;
        }
        KLAvatarUpload::cacheUnderNewAddresses(sent);
        if (auto delegate = me->delegate_.lock()) delegate->comitImageState(true);
        // "完成" takes the place of "跳过" and leads to the same goBack().
        if (me->canSkip_) {
            auto done = alloc<KLBarButtonItem>();
            done->initWithTitle("完成", KLBarButtonItem::kFilledStyle, me, SEL("goBack", &KLAvatarController::goBack));
            me->setRightItem(done);
        }
    });
}
