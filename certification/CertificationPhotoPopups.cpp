/*
 * Turns a tap on a photo slot into a popup, and the popup's buttons into either a second popup,
 * the picture picker or nothing more. The path is slotTapped, then buttonTapped, then
 * pictureChosen, and the slot remembered by the first step decides in the last one which upload
 * request the screen sends. The screen is the delegate of both popup and picker, so the later
 * steps come in through it. Slot and popup are held weakly, so either may be gone when a later
 * step asks for it.
 */
#include "certification/CertificationPhotoPopups.h"

#include "certification/CertificationUploads.h"
#include "certification/KLAuthenticationPhotoView.h"
#include "certification/KLAuthenticationPhotoViewController.h"
#include "certification/KLDriverLicenceEditeView.h"
#include "core/model/CarPhotoInfoEntity.h"
#include "core/model/DriverEntity.h"
#include "core/store/CommonConfigsEntity.h"
#include "core/store/KLCommonConfigsManager.h"
#include "platform/foundation/text/NSString.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/media/KLImagePickerController.h"

// A missing configuration, a missing slot or an unlisted photo type gives an empty string, not an
// error.
std::string CertificationPhotoPopups::exampleUrlOf(const Slot& slot) {
    auto configs = KLCommonConfigsManager::sharedInstance()->configs();
    if (!configs || !slot) return {};
    switch (slot->photoType()) {
        case KLAuthenticationPhotoView::kVehicleLicence: return configs->car_license_example_url;
        case KLAuthenticationPhotoView::kDriverLicence: return configs->driver_license_example_url;
        case KLAuthenticationPhotoView::kCarPhoto: return configs->car_photo_example_url;
        default: return {};
    }
}

std::string CertificationPhotoPopups::exampleTextOf(const KLAuthenticationPhotoViewController& screen, const Slot& slot) {
    if (!slot) return {};
    switch (slot->photoType()) {
        case KLAuthenticationPhotoView::kVehicleLicence: return screen.carLicenceExmapleStr();
        case KLAuthenticationPhotoView::kDriverLicence: return screen.driverLicenceExampleStr();
        case KLAuthenticationPhotoView::kCarPhoto: return screen.carPhotoExampleStr();
        default: return {};
    }
}

// The slot must not be null here; slotTapped returns before this call when it is.
std::optional<std::string> CertificationPhotoPopups::photoUrlOf(const Screen& screen, const Slot& slot) {
    auto driver = screen->driverInfo();
    // The record's URL fields are plain texts: an empty one counts as none.
    auto some = [](const std::string& url) { return url.empty() ? std::nullopt : std::optional<std::string>(url); };
    switch (slot->photoType()) {
        case KLAuthenticationPhotoView::kVehicleLicence: return some(driver->licensePhotoUrl);
        case KLAuthenticationPhotoView::kDriverLicence: return some(driver->driveLicensePhotoUrl);
        case KLAuthenticationPhotoView::kCarPhoto: return some(driver->carPhotoUrl);
        default: return std::nullopt;
    }
}

void CertificationPhotoPopups::show(const std::shared_ptr<KLDriverLicenceEditeView>& popup) {
    popup_ = popup;
    popup->show();
}

void CertificationPhotoPopups::slotTapped(const Screen& screen, const Slot& view, const std::shared_ptr<DriverEntity>& lastRead) {
    if (!view) return;
    // Stored before the popup opens, because buttonTapped and pictureChosen get no slot of their
    // own and read this one.
    clickedImage_ = view;
    type_ = CertificationUploads::requestTypeOf(view);
    const std::int32_t m = view->status();
    const bool hasUrl = photoUrlOf(screen, view).has_value();
    // Picture and example text exclude each other: a stored URL passes the slot's current picture
    // and an empty text, no URL passes a null picture and the text.
    std::shared_ptr<UIImage> p = hasUrl ? view->mainImageView()->image() : nullptr;
    std::optional<std::string> x = exampleUrlOf(view);
    std::string t = hasUrl ? std::string() : exampleTextOf(*screen, view);
    std::int32_t shownState = m;
    const bool isCar = view->title() == "车辆照片";
    auto replacement = screen->carPhotoInfos();
    // The overall state of the record read last.
    const std::int32_t last = lastRead ? lastRead->allVerified : screen->overallState();
    // Values outside 0 to 3 count as 0: -1 and 4 both become 0, while 3 stays 3.
    const std::int32_t a = last < 0 || last >= 4 ? 0 : last;
    // A certified driver's replacement photo overrides what was worked out above. The popup takes
    // the picture the slot shows now, even if the record has no URL, drops the example and goes
    // through the passed branch whatever the slot's own status is.
    if (view == screen->carPhotoView() && replacement && !replacement->carPhotoUrl.empty() && a == KLDriverVerified) {
        p = view->mainImageView()->image();
        x.reset();
        t.clear();
        shownState = KLPhotoPassed;
    }
    const std::shared_ptr<KLDriverLicenceEditeDelegate> delegate = screen;
    auto popup = alloc<KLDriverLicenceEditeView>();
    const std::string title = view->title();
    switch (shownState) {
        case KLPhotoReviewing:
            popup->initWithImage(p, x, 1, "", t, std::nullopt, delegate, "关闭", std::nullopt, {});
            break;
        case KLPhotoFailed:
            popup->initWithImage(p, x, 2, view->message(), t, NSString::stringWithFormat("已上传%@", title), delegate, "取消",
                                 std::nullopt, {"重新上传"});
            break;
        case KLPhotoPassed:
            // Reached with a passed car photo whose replacement has state 1: the popup gets state
            // 1, as in the reviewing case, and offers no replace button. Any other replacement
            // state falls to the next branch, which does.
            if (isCar && a == KLDriverVerified && replacement && replacement->carPhotoState == 1 &&
                !replacement->carPhotoUrl.empty()) {
                popup->initWithImage(p, x, 1, "", t, std::nullopt, delegate, "关闭", std::nullopt, {});
            } else if (isCar && a == KLDriverVerified) {
                popup->initWithImage(p, x, 3, "", t, std::nullopt, delegate, "关闭", std::nullopt, {"替换车辆照片"});
            } else {
                popup->initWithImage(p, x, 3, "", t, std::nullopt, delegate, "关闭", std::nullopt, {});
            }
            break;
        case KLPhotoExpiring:
            // No picture is passed, only the stored licence URL in the place where the other cases
            // pass the example URL.
            popup->initWithImage(nullptr, screen->driverInfo()->driveLicensePhotoUrl, 4, "", t, std::nullopt, delegate, "关闭",
                                 std::nullopt, {"替换驾驶证"});
            break;
        default:
            // shownState differs from the slot's status only when it was forced to passed, so in
            // this branch the two are equal.
            if (view->isUploaded()) {
                popup->initWithImage(p, x, view->status(), "", t, NSString::stringWithFormat("已上传%@", title), delegate,
                                     "取消", std::nullopt, {"重新上传"});
            } else {
                popup->initWithImage(p, x, view->status(), "", t, NSString::stringWithFormat("请上传%@", title), delegate,
                                     "取消", std::nullopt, {"拍照", "选择图片"});
            }
            break;
    }
    show(popup);
    if (const auto& field = screen->inviteCodeTF(); field && field->isFirstResponder()) field->resignFirstResponder();
}

// Without a known slot the popup still opens, with no example URL, no text and, for a null slot, a
// title ending after "请上传". The status is handed on unchanged: 0 for a plain upload, 4 for an
// expiring licence.
void CertificationPhotoPopups::showUploadPopup(const Screen& screen, const Slot& slot, std::int32_t status) {
    const bool known = slot && slot->photoType() >= 0 && slot->photoType() <= 2;
    const std::optional<std::string> url = known ? std::optional<std::string>(exampleUrlOf(slot)) : std::nullopt;
    const std::string text = known ? exampleTextOf(*screen, slot) : std::string();
    auto popup = alloc<KLDriverLicenceEditeView>();
    popup->initWithImage(nullptr, url, status, "", text, NSString::stringWithFormat("请上传%@", slot ? slot->title() : std::string()),
                         std::shared_ptr<KLDriverLicenceEditeDelegate>(screen), "取消", std::nullopt, {"拍照", "选择图片"});
    show(popup);
}

// Titles not listed here, such as "关闭" and "取消", only dismiss the popup. The two replace titles
// and "重新上传" open a second popup whose "拍照" and "选择图片" come back through this method. The
// remembered slot is not changed on the way.
void CertificationPhotoPopups::buttonTapped(const Screen& screen, const std::shared_ptr<KLDriverLicenceEditeView>& popup,
                                            const std::string& title) {
    if (popup) popup->dismiss();
    auto slot = clickedImage();
    if (title == "拍照") return presentPicker(screen, KLImagePickerController::kCameraStoryboard);
    if (title == "选择图片") return presentPicker(screen, KLImagePickerController::kPhotoStoryboard);
    if (title == "重新上传") return showUploadPopup(screen, slot, 0);
    if (title == "替换车辆照片") return showUploadPopup(screen, screen->carPhotoView(), 0);
    if (title == "替换驾驶证") return showUploadPopup(screen, screen->driverLicenseView(), 4);
}

void CertificationPhotoPopups::presentPicker(const Screen& screen, const std::string& storyboard) {
    auto board = UIStoryboard::storyboardWithName(storyboard, nullptr);
    auto picker = std::dynamic_pointer_cast<KLImagePickerController>(board ? board->instantiateInitialViewController() : nullptr);
    if (!picker) return;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // The height follows from the width: a screen 320 wide gives a crop of 320 by 240.
    picker->setCropSize(CGSizeMake(width, width * 0.75));
    picker->setPickerDelegate(std::shared_ptr<KLImagePickerDelegate>(screen));
    screen->presentViewController(picker, true);
}

// Nothing is sent when the slot has gone or no picture came. The car photo leaves early, without
// its picture or loading ring being touched here; the other slots show the new picture and the
// ring before their request goes out.
void CertificationPhotoPopups::pictureChosen(const Screen& screen, const UIImageRef& image) {
    auto slot = clickedImage();
    if (!slot || !image) return;
    if (slot == screen->carPhotoView()) {
        if (slot->status() == KLPhotoPassed) return screen->sendCarCoverImage(image);
        return screen->sendOrdinaryImage(image);
    }
    slot->mainImageView()->setImage(image);
    slot->startLoading();
    // The slot's status, not the button pressed, picks the replacement request, so it must still
    // be the expiring one at this point.
    if (slot == screen->driverLicenseView() && slot->status() == KLPhotoExpiring) return screen->sendReplaceDriverLicenceRequest(image);
    screen->sendCarVerifyRequest(image);
}
