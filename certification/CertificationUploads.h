#pragma once
// The certification photos' uploads, each the operator's unsigned multipart form with the
// photo as JPEG (CertificationForm), acting on the slot tapped when it started and with that
// slot's request type, whatever is tapped meanwhile. A reply's "code" 0 runs the success, any
// other code shows its "message" and runs the else; no answer runs the failure, then shows
// "网络不给力哦" or "上传失败". Every outcome stops the slot's spinner.
// - A licence or car photo ("V3/User/v3CarVerify"): the reply's user becomes the stored user
//   (the photo cached under its new URL, a licence keeping the stored invite code); the slot
//   shows 0 and "申请认证" follows the record. A failure shows the default picture again.
// - A certified car photo replaced ("V3/BookingDriver/replaceCarPhoto"): the reply's record
//   takes the place of the last replacement (a reply without one is no upload: "上传失败" and
//   the former picture back); the slot shows "替换审核中".
// - An expiring driver licence replaced ("V3/User/replacePhoto"): the reply's photo becomes
//   the stored replacement; the slot shows "替换审核中".
//
// Of the screen it asks: the slot tapped last, the stored record and the car photo
// replacement read anew, to refresh its header and content size, and its "申请认证" button.

#include <functional>
#include <memory>

#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/UIImage.h"

class KLAuthenticationPhotoView;
class KLAuthenticationPhotoViewController;

namespace CertificationUploads {

using Screen = std::shared_ptr<KLAuthenticationPhotoViewController>;

// The request type of a slot (1 vehicle licence, 2 driver licence, 3 car photo; 0 none).
int requestTypeOf(const std::shared_ptr<KLAuthenticationPhotoView>& slot);

// The tapped slot's first or renewed photo; a licence keeps the stored invite code.
void sendPhoto(const Screen& screen, const UIImageRef& image, bool keepInviteCode);
// The car photo: shown with the spinner at once, then sent as above.
void sendCarPhoto(const Screen& screen, const UIImageRef& image);
void replaceCarPhoto(const Screen& screen, const UIImageRef& image);
void replaceDriverLicence(const Screen& screen, const UIImageRef& image);

// The form, its reply read by "code".
void upload(const std::string& url, const ValueDictionary& params, const UIImageRef& image,
            std::function<void(const Json& reply)> success, std::function<void()> elseBlock, std::function<void()> failure);

}  // namespace CertificationUploads
