#pragma once
// What a tap on a certification photo slot opens, and where the chosen picture goes. It keeps
// the slot tapped last, its request type and the popup shown last. The popup follows the slot's
// state: under review only "关闭"; not passed the reason with "重新上传"; certified "关闭" (the car
// photo of a certified driver also "替换车辆照片", unless its replacement is under review); about
// to expire "替换驾驶证" over the stored licence; otherwise "拍照" and "选择图片" (or "重新上传"
// once uploaded). A slot with a photo shows it, one without shows the example picture and text.
// "拍照" and "选择图片" present the camera or the album, cropped 4:3 over the screen's width; the
// picture then goes to the upload that fits the slot (a certified car photo is replaced, an
// expiring driver licence replaced, any other sent).
//
// Of the screen it asks: its slots, the stored record and the car photo replacement, the
// example texts, the invite code field (it gives up the keyboard), to present the picker and to
// be the popups' and the picker's delegate.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/UIImage.h"

class DriverEntity;
class KLAuthenticationPhotoView;
class KLAuthenticationPhotoViewController;
class KLDriverLicenceEditeView;

class CertificationPhotoPopups : public NSObject {
public:
    using Screen = std::shared_ptr<KLAuthenticationPhotoViewController>;
    using Slot = std::shared_ptr<KLAuthenticationPhotoView>;

    Slot clickedImage() const { return clickedImage_.lock(); }
    int type() const { return type_; }
    std::shared_ptr<KLDriverLicenceEditeView> popup() const { return popup_.lock(); }

    // A slot was tapped; `lastRead` is the stored record the screen read last.
    void slotTapped(const Screen& screen, const Slot& slot, const std::shared_ptr<DriverEntity>& lastRead);
    // A popup button, known by its title.
    void buttonTapped(const Screen& screen, const std::shared_ptr<KLDriverLicenceEditeView>& popup, const std::string& title);
    void pictureChosen(const Screen& screen, const UIImageRef& image);

private:
    void show(const std::shared_ptr<KLDriverLicenceEditeView>& popup);
    void showUploadPopup(const Screen& screen, const Slot& slot, std::int32_t status);
    static void presentPicker(const Screen& screen, const std::string& storyboard);
    static std::string exampleUrlOf(const Slot& slot);
    static std::string exampleTextOf(const KLAuthenticationPhotoViewController& screen, const Slot& slot);
    static std::optional<std::string> photoUrlOf(const Screen& screen, const Slot& slot);

    std::weak_ptr<KLAuthenticationPhotoView> clickedImage_;
    int type_ = 0;
    std::weak_ptr<KLDriverLicenceEditeView> popup_;
};
