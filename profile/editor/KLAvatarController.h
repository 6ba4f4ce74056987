#pragma once
// The profile photo screen: the current avatar, a new square photo from the library or the
// front camera, refused without a face or with more than three, scaled to at most 1024 points
// wide, uploaded as JPEG (quality 0.6) and then shown from the image cache under the user's new
// addresses. canSkip offers "跳过", and "完成" after a successful upload. The last photo's
// upload stays until the screen goes, so "重新上传" repeats exactly the failed one.

#include <memory>
#include <optional>

#include "platform/foundation/values/Value.h"
#include "ui/media/KLImagePickerController.h"
#include "ui/screens/KLBaseController.h"

class UIImageView;
class UIButton;

namespace KLAvatarUpload {

// After a successful upload: the photo of the sent form ("logourl" data) goes into the image
// cache under the current user's new "logourl" and "biglogourl", so they show without a download.
void cacheUnderNewAddresses(const ValueDictionary& sent);

}  // namespace KLAvatarUpload

class KLAvatarControllerDelegate {
public:
    virtual ~KLAvatarControllerDelegate() = default;
    virtual void comitImageState(bool state) = 0;
};

class KLAvatarController : public KLBaseController, public KLImagePickerDelegate {
public:
    bool canSkip() const { return canSkip_; }
    void setCanSkip(bool canSkip) { canSkip_ = canSkip; }
    const std::shared_ptr<UIImageView>& avatarImage() const { return avatarImage_; }
    void setDelegate(const std::shared_ptr<KLAvatarControllerDelegate>& delegate) { delegate_ = delegate; }
    // The pending upload ("cid", "logourl"), none before the first photo.
    const std::optional<ValueDictionary>& modified() const { return modified_; }

    void loadView() override;
    void viewDidLoad() override;

    // The avatar control's action: the source sheet.
    void change();
    void imagePickerFinished(const std::shared_ptr<KLImagePickerController>& picker, const UIImageRef& image) override;
    void imagePickerCancelled(const std::shared_ptr<KLImagePickerController>& picker) override;
    void uploadAvatar(const NSData& jpeg);
    void upload();

private:
    void presentPicker(const std::string& storyboard, long camera);

    std::optional<ValueDictionary> modified_;
    bool canSkip_ = false;
    std::shared_ptr<UIImageView> avatarImage_;
    std::weak_ptr<KLAvatarControllerDelegate> delegate_;
};
