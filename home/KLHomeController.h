#pragma once
// The home tab (storyboard "KLHome"): shows the passenger or the driver home as its child, with
// the role switch ("车主" left, "乘客" right), the driver's notification-settings button and the
// boot-ad button laid over it. Logged out always shows the passenger side; the choice is kept
// under "role_type" (1 or 2). The boot ad of the home information pops up once per ad (by the
// MD5 of its four fields, kept under "boot_ad"), after its picture has loaded, only while the
// home is on screen and the version check found the installed version current.

#include <memory>

#include "home/KLPopUpAdsController.h"
#include "platform/foundation/values/Value.h"
#include "ui/screens/KLBaseController.h"

class KLSwitchControl;
class KLPassengerHomeController;
class KLDriverHomeController;
class UIButton;

inline constexpr const char* kHomeRoleTypeKey = "role_type";
inline constexpr const char* kHomeBootAdKey = "boot_ad";

class KLHomeController : public KLBaseController, public KLPopUpAdsControllerDelegate {
public:
    static constexpr double kSlideSeconds = 0.25;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    const std::shared_ptr<KLSwitchControl>& switchControl() const { return roleSwitchControl_; }
    const std::shared_ptr<UIButton>& settingButton() const { return driverSettingButton_; }
    const std::shared_ptr<UIButton>& popoverButton() const { return popoverButton_; }
    const std::shared_ptr<KLPassengerHomeController>& passengerHome() const { return passengerHome_; }
    const std::shared_ptr<KLDriverHomeController>& driverHome() const { return driverHome_; }

    void checkPopover();
    void presentPopoverAds();
    void closePopUpAds() override;
    void roleChanged();
    void switchToController(const UIViewControllerRef& home);
    void driverSettting();
    static bool isCustomSetting(const Value& profile);
    // The upper-case MD5 of "%@%@%@%@" of title, description, ad_url, image_url ("(null)" for
    // an absent one).
    static std::string bootAdFingerprint(const Value& ad);

    // The child's frame: the content view down to the tab bar.
    CGRect childFrame();

private:
    void updateSettingIcon();

    std::shared_ptr<KLSwitchControl> roleSwitchControl_;
    std::shared_ptr<KLPassengerHomeController> passengerHome_;
    std::shared_ptr<KLDriverHomeController> driverHome_;
    std::shared_ptr<UIButton> driverSettingButton_;
    std::shared_ptr<UIButton> popoverButton_;
    bool isDisappear_ = false;
};
