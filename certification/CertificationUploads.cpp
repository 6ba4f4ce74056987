/*
 * Sends certification photos and brings the answer back to the slot, the stored user and the
 * screen. Each sender takes the tapped slot, builds its parameters and calls upload, which turns
 * the answer into one of three callbacks: success, refusal or no answer. The callbacks own the
 * slot but hold the screen weakly, so a running upload does not keep the screen alive. On success
 * the stored user is updated before the screen is refreshed, because the screen reads its record
 * from there.
 */
#include "certification/CertificationUploads.h"

#include <nlohmann/json.hpp>

#include "certification/CertificationForm.h"
#include "certification/KLAuthenticationPhotoView.h"
#include "certification/KLAuthenticationPhotoViewController.h"
#include "core/model/CarPhotoInfoEntity.h"
#include "core/model/DriverEntity.h"
#include "core/model/ReplacePhotoEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/uikit/controls/UIImageView.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

using Slot = std::shared_ptr<KLAuthenticationPhotoView>;

std::string uploadsCurrentCid() {
    auto user = GlobalObj::userInfoEntity();
    return user ? user->cid : std::string();
}

std::string uploadsCurrentToken() {
    auto user = GlobalObj::userInfoEntity();
    return user ? user->token : std::string();
}

// The stored current user with a driver record (one is made when missing).
std::shared_ptr<UserInfoEntity> uploadsStoredUser() {
    // Null when there is no current user, so callers test the result before touching driverInfo.
    auto user = GlobalObj::userInfoEntity();
    if (user && !user->driverInfo) user->driverInfo = alloc<DriverEntity>();
    return user;
}

// A slot whose upload failed: no spinner, the default picture, not uploaded.
std::function<void()> uploadsSlotReset(const Slot& slot) {
    // The closure shares ownership of the slot, which therefore still exists when a late answer
    // arrives.
    return [slot] {
        slot->endLoading();
        slot->mainImageView()->setImage(UIImage::imageNamed(KLAuthenticationPhotoView::kDefaultPlaceholder));
        slot->setUploaded(false);
    };
}

// A licence or car photo the server took: its user becomes the stored one.
void photoUploaded(KLAuthenticationPhotoViewController& screen, const Slot& slot, int type, const UIImageRef& image,
                   const Json& reply, bool keepInviteCode) {
    using Screen = KLAuthenticationPhotoViewController;
    slot->endLoading();
    slot->setUploaded(true);
    // Must be read before the reply's user is stored; afterwards the screen would deliver the
    // reply's invite code instead.
    const std::string inviteCode = screen.driverInfo()->invite_code;
    auto parsed = UserInfo::fromDictionary(reply);
    // A reply that yields no user leaves the stored one untouched; the steps after this block run
    // all the same.
    if (parsed && parsed->userInfoEntity) {
        auto user = parsed->userInfoEntity;
        if (!user->driverInfo) user->driverInfo = alloc<DriverEntity>();
        const auto& d = *user->driverInfo;
        // Any type other than the two licences takes the car photo's URL.
        const std::string url = type == Screen::kVehicleLicenceUpload  ? d.licensePhotoUrl
                                : type == Screen::kDriverLicenceUpload ? d.driveLicensePhotoUrl
                                                                       : d.carPhotoUrl;
        // Without a URL there is no key to cache the picture under.
        if (!url.empty()) ImageCache::sharedImageCache()->storeImage(image, url, true);
        if (keepInviteCode) user->driverInfo->invite_code = inviteCode;
        GlobalObj::setUserInfoEntity(user);
    }
    // Called for its effect, not its result: the screen picks up the user just stored, which
    // setupStatusView needs to come after.
    screen.driverInfo();
    screen.setupStatusView();
    // Follows setupStatusView so that 0 is the last status the slot gets here.
    slot->setStatusWithMessageIsCover(0, "", false);
    KLNotifyView::showMessage("上传成功");
    if (const auto& button = screen.rightNavBtn()) button->setEnabled(screen.isCarInfoCompleteWithUnverified());
}

}  // namespace

namespace CertificationUploads {

int requestTypeOf(const Slot& slot) {
    using Screen = KLAuthenticationPhotoViewController;
    // A missing slot is turned into -1, which matches no case and so gives 0.
    switch (slot ? slot->photoType() : -1) {
        case KLAuthenticationPhotoView::kVehicleLicence: return Screen::kVehicleLicenceUpload;
        case KLAuthenticationPhotoView::kDriverLicence: return Screen::kDriverLicenceUpload;
        case KLAuthenticationPhotoView::kCarPhoto: return Screen::kCarPhotoUpload;
        default: return 0;
    }
}

// Neither shows the picture nor starts the spinner; sendCarPhoto does both before calling it.
void sendPhoto(const Screen& screen, const UIImageRef& image, bool keepInviteCode) {
    auto slot = screen->clickedImage();
    if (!slot) return;
    // Fixed before sending and captured with the slot, so the answer is matched to the URL of the
    // photo that was actually sent.
    const int type = requestTypeOf(slot);
    std::weak_ptr<KLAuthenticationPhotoViewController> weak = screen;
    const ValueDictionary params{{"user_cid", uploadsCurrentCid()}, {"token", uploadsCurrentToken()}, {"type", std::to_string(type)}};
    upload(
        "V3/User/v3CarVerify", params, image,
        [weak, slot, type, image, keepInviteCode](const Json& reply) {
            // The reply is applied only while the screen still exists.
            if (auto self = weak.lock()) photoUploaded(*self, slot, type, image, reply, keepInviteCode);
        },
        uploadsSlotReset(slot),
        [weak, slot, keepInviteCode] {
            // Builds the reset and runs it at once. The content size is set again only for senders
            // that keep the invite code; sendCarPhoto sets it itself.
            uploadsSlotReset(slot)();
            if (auto self = weak.lock(); self && keepInviteCode) self->setScrollViewContentSize();
        });
}

void sendCarPhoto(const Screen& screen, const UIImageRef& image) {
    auto slot = screen->clickedImage();
    if (!slot) return;
    // Shown before the answer is known; if the upload is refused or fails, uploadsSlotReset puts
    // the default picture back.
    slot->mainImageView()->setImage(image);
    slot->startLoading();
    // With false, the invite code in the reply's user stands.
    sendPhoto(screen, image, false);
    screen->setScrollViewContentSize();
}

void replaceCarPhoto(const Screen& screen, const UIImageRef& image) {
    auto slot = screen->clickedImage();
    if (!slot) return;
    // Must be taken before the new picture goes in, since restore needs it to bring the certified
    // photo back rather than the default one.
    const UIImageRef before = slot->mainImageView()->image();
    slot->mainImageView()->setImage(image);
    slot->startLoading();
    auto replacement = screen->carPhotoInfos();
    // With no earlier replacement the photo_id sent is 0.
    const ValueDictionary params{{"user_cid", uploadsCurrentCid()},
                                 {"token", uploadsCurrentToken()},
                                 {"photo_id", replacement ? replacement->photo_id : std::int64_t{0}}};
    std::weak_ptr<KLAuthenticationPhotoViewController> weak = screen;
    // Shared by three outcomes: a refusal, no answer, and an accepted reply without a usable
    // record.
    auto restore = [slot, before] {
        slot->endLoading();
        slot->mainImageView()->setImage(before);
        slot->setUploaded(false);
    };
    upload(
        "V3/BookingDriver/replaceCarPhoto", params, image,
        [weak, slot, image, restore](const Json& reply) {
            auto self = weak.lock();
            const Json* photo = reply.contains("carPhoto") ? &reply["carPhoto"] : nullptr;
            // The checks build on each other from left to right: the URL is read as a string only
            // once it is known to exist and to be one.
            const bool usable = photo && photo->is_object() && photo->contains("carPhotoUrl") &&
                                (*photo)["carPhotoUrl"].is_string() && !(*photo)["carPhotoUrl"].get<std::string>().empty();
            // A reply without the new record is no upload: the list must not get an empty element.
            if (!usable) {
                restore();
                KLNotifyView::showMessage("上传失败");
                return;
            }
            slot->endLoading();
            slot->setUploaded(true);
            if (auto user = uploadsStoredUser()) {
                // Only the last element gives way: [A, B] becomes [A, new], and an empty list
                // becomes [new].
                auto& list = user->driverInfo->carPhotoInfos;
                if (!list.empty()) list.pop_back();
                list.push_back(Value::fromJson(*photo));
                // The URL is taken from the record just added, so the cached picture and the
                // stored entry agree.
                if (auto record = CarPhotoInfoEntity::carinfoWithDict(list.back()))
                    ImageCache::sharedImageCache()->storeImage(image, record->carPhotoUrl, true);
                GlobalObj::setUserInfoEntity(user);
            }
            // Tested only after storing, so the new record is kept even if the screen has closed.
            // Only the refresh and the messages are skipped.
            if (!self) return;
            self->driverInfo();
            self->setupStatusView();
            slot->setStatusWithMessageIsCover(KLPhotoReviewing, "", true);
            KLNotifyView::showMessage("上传成功");
        },
        restore, restore);
    screen->setScrollViewContentSize();
}

void replaceDriverLicence(const Screen& screen, const UIImageRef& image) {
    auto slot = screen->clickedImage();
    if (!slot) return;
    // The token comes from KLAuth here, while the other senders take it from the user record.
    const ValueDictionary params{{"user_cid", uploadsCurrentCid()}, {"token", KLAuth::token().value_or("")}, {"photo_type", "1"}};
    std::weak_ptr<KLAuthenticationPhotoViewController> weak = screen;
    upload(
        "V3/User/replacePhoto", params, image,
        [weak, slot](const Json& reply) {
            slot->endLoading();
            slot->setUploaded(true);
            auto parsed = ReplacePhotoInfoEntity::fromDictionary(reply);
            if (auto user = uploadsStoredUser()) {
                // A reply that does not parse clears the stored replacement instead of leaving the
                // former one.
                user->driverInfo->rep_driver_lic = parsed ? parsed->photo_info : nullptr;
                // Marks the request for a replacement as answered. CertificationSlots::showStored
                // then locks a passed licence again and, for a verified driver whose replacement
                // has a URL, shows the replacement's state.
                user->driverInfo->rep_driver_lic_enable = 0;
                GlobalObj::setUserInfoEntity(user);
            }
            // The slot is owned by the callback, so the lines after this one work without the
            // screen.
            if (auto self = weak.lock()) self->setupStatusView();
            slot->setStatusWithMessageIsCover(KLPhotoReviewing, "", true);
            KLNotifyView::showMessage("上传成功");
        },
        uploadsSlotReset(slot),
        [weak, slot] {
            uploadsSlotReset(slot)();
            if (auto self = weak.lock()) self->setScrollViewContentSize();
        });
}

// Any of the three callbacks may be empty; each is tested before it is called.
void upload(const std::string& url, const ValueDictionary& params, const UIImageRef& image,
            std::function<void(const Json& reply)> success, std::function<void()> elseBlock, std::function<void()> failure) {
    CertificationForm::post(
        url, params, CertificationForm::encodeForUpload(image),
        [success, elseBlock](const Json& reply) {
            const Json* code = reply.is_object() && reply.contains("code") ? &reply["code"] : nullptr;
            // Stays -1 when the code is missing or neither an integer nor a string, which leads to
            // the refusal path. Both 0 and "0" succeed.
            std::int64_t value = -1;
            if (code && code->is_number_integer()) value = code->get<std::int64_t>();
            else if (code && code->is_string()) value = Value(code->get<std::string>()).intValue();
            if (code && value == 0) {
                if (success) success(reply);
                // Leaving here keeps a success from running the refusal callback as well.
                return;
            }
            const std::string message =
                reply.is_object() && reply.contains("message") && reply["message"].is_string() ? reply["message"].get<std::string>() : "";
            // A refusal without a message shows nothing here, but the callback below still resets
            // the slot.
            if (!message.empty()) KLNotifyView::showMessage(message);
            if (elseBlock) elseBlock();
        },
        [failure](const NSErrorPtr& error) {
            if (failure) failure();
            KLNotifyView::showMessage(CertificationForm::failureText(error, "上传失败"));
        });
}

}  // namespace CertificationUploads
