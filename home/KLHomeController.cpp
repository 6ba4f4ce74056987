/*
 * Hosts the passenger and driver homes as swapped child controllers under a shared set of floating
 * controls, and decides when the boot ad pops up. Both homes are created on loading, but a child
 * is first attached in viewWillAppear, which picks it from the login state and the stored role.
 * The switch later goes through roleChanged to switchToController, which slides one home out and
 * the other in. The ad travels from the home information through checkPopover to
 * presentPopoverAds, whose last step runs later and tests again whether this screen may still show
 * it.
 */
#include "home/KLHomeController.h"

#include <nlohmann/json.hpp>

#include "core/api/NSString+Encoding.h"
#include "core/session/KLAuth.h"
#include "core/session/KLHomeInfo.h"
#include "core/session/KLUser.h"
#include "core/store/KLVersionUpdateManager.h"
#include "home/AdEntity.h"
#include "home/KLDriverHomeController.h"
#include "home/KLPassengerHomeController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/webimage/WebImageManager.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/push/KLNotificationSetController.h"
#include "shell/push/KLRepeatViewController.h"
#include "shell/session/KLAccountFlow.h"
#include "ui/KLSwitchControl.h"
#include "ui/UIViewController+ModalPresent.h"

KELO_CLASS(KLHomeController) {}

namespace {

constexpr CGFloat kOverlayButtonSize = 32;

[[maybe_unused]] const bool kHomeStoryboardRegistered = [] {
    platform::registerStoryboard("KLHome").scene("home", [] { return alloc<KLHomeController>(); }).initialScene("home");
    return true;
}();

// The radius is half of kOverlayButtonSize, so the button is a circle only when the frame passed
// in is a square of that size.
std::shared_ptr<UIButton> overlayButton(const CGRect& frame, const char* image) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(frame);
    button->layer()->setCornerRadius(kOverlayButtonSize / 2);
    button->setClipsToBounds(true);
    button->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
    return button;
}

// An empty string stays empty while an absent or non-text field becomes "(null)", so the two give
// different fingerprints.
std::string adField(const Value& ad, const char* key) {
    auto text = ad[key].stringValue();
    return ad[key].isNothing() || !text ? std::string("(null)") : *text;
}

}  // namespace

// The fields are joined without separators and in a fixed order. Changing the order, or the text
// used for an absent field, changes the fingerprint of an ad already seen, and it would pop up
// again.
std::string KLHomeController::bootAdFingerprint(const Value& ad) {
    return NSString_Encoding::md5String(adField(ad, "title") + adField(ad, "description") + adField(ad, "ad_url") + adField(ad, "image_url"));
}

// True as soon as one of the five values differs from the standard set. With push_voice at 0 and
// the other four as listed, the settings count as custom.
bool KLHomeController::isCustomSetting(const Value& profile) {
    return !(profile["message_push_state"].integerValue() == 1 && profile["push_days"].integerValue() == 254 &&
             profile["push_time_preference"].integerValue() == 0 && profile["push_voice"].integerValue() == 1 &&
             profile["push_watched"].integerValue() == 1);
}

// Builds the controls and both homes but attaches neither, since the role can change between
// appearances; viewWillAppear makes that choice. The popover button starts hidden until
// checkPopover finds an ad.
void KLHomeController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setHideNavigationBar(true);
    navigationBar()->setHidden(false);
    // The bar stays in the hierarchy but is fully transparent, so it doesn't show over the home's
    // own content.
    navigationBar()->setAlpha(0);
    setTitle("");
    tabBarItem()->setTitle("拼车");
    if (auto image = UIImage::imageNamed("b1_bottom_home")) tabBarItem()->setImage(image->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal));
    if (auto image = UIImage::imageNamed("b1_bottom_home_orange")) {
        tabBarItem()->setSelectedImage(image->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal));
    }
    auto root = view();
    const CGFloat width = root->bounds().size.width;
    roleSwitchControl_ = alloc<KLSwitchControl>();
    roleSwitchControl_->initWithItems({"车主", "乘客"});
    // Centred across the screen and, with 15 above and below, around y = 40.
    roleSwitchControl_->setFrame(CGRectMake((width - 110) / 2, 40 - 15, 110, 30));
    roleSwitchControl_->addTarget(self<NSObject>(), SEL("roleChanged", &KLHomeController::roleChanged), UIControlEventValueChanged);
    root->addSubview(roleSwitchControl_);
    // 47 is the button's 32 plus a margin of 15, which mirrors the popover button's 15 at the left
    // edge.
    driverSettingButton_ = overlayButton(CGRectMake(width - 47, 26, kOverlayButtonSize, kOverlayButtonSize), "e12_icon_inform_open_small");
    driverSettingButton_->setAccessibilityLabel("提醒设置");
    driverSettingButton_->addTarget(self<NSObject>(), SEL("driverSettting", &KLHomeController::driverSettting), UIControlEventTouchUpInside);
    root->addSubview(driverSettingButton_);
    popoverButton_ = overlayButton(CGRectMake(15, 26, kOverlayButtonSize, kOverlayButtonSize), "icon_dialog_open");
    popoverButton_->setAccessibilityLabel("活动");
    popoverButton_->setHidden(true);
    popoverButton_->addTarget(self<NSObject>(), SEL("presentPopoverAds", &KLHomeController::presentPopoverAds), UIControlEventTouchUpInside);
    root->addSubview(popoverButton_);
    passengerHome_ = alloc<KLPassengerHomeController>();
    driverHome_ = alloc<KLDriverHomeController>();
}

// Brings the screen in line with the stored role at each appearance, so a login, a logout or a
// change made elsewhere takes effect here. Index 0, the driver, needs both a login and a stored 2;
// a missing role or a logged-out user gives index 1.
void KLHomeController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    // Cleared before checkPopover runs, because a pop-up that comes due while the flag is set
    // drops itself.
    isDisappear_ = false;
    auto defaults = NSUserDefaults::standardUserDefaults();
    const long index = KLAuth::isLoggedIn() && defaults->objectForKey(kHomeRoleTypeKey).integerValue() == 2 ? 0 : 1;
    roleSwitchControl_->setSelectedIndex(index);
    if (index == 1) {
        switchToController(passengerHome_);
        driverSettingButton_->setHidden(true);
    } else {
        switchToController(driverHome_);
        driverSettingButton_->setHidden(false);
    }
    // A home attached just above could cover the floating controls, so they are raised after the
    // switch and not before it.
    const UIViewRef controls[] = {navigationBar(), roleSwitchControl_, driverSettingButton_, popoverButton_};
    for (const UIViewRef& control : controls) view()->bringSubviewToFront(control);
    updateSettingIcon();
    checkPopover();
    // Home information may arrive after this first check, so later updates repeat it.
    // viewWillDisappear ends the subscription, and the two must stay paired.
    KLHomeInfo::sharedInfo()->on(kHomeInfoUpdateEvent, self<NSObject>(), SEL("checkPopover", &KLHomeController::checkPopover));
}

void KLHomeController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    // An ad whose picture is still loading sees this flag when it is done and doesn't open over
    // another screen.
    isDisappear_ = true;
    KLHomeInfo::sharedInfo()->unload(kHomeInfoUpdateEvent, this);
}

// A content view 667 high with 49 of it under the tab bar gives the child 618.
CGRect KLHomeController::childFrame() {
    auto content = contentView();
    CGRect frame = content->bounds();
    frame.size.height -= tabBarOverlap(content);
    return frame;
}

void KLHomeController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    const CGRect frame = childFrame();
    // Bounds and centre, not the frame: a child may be sliding (translated) at the moment.
    for (const auto& child : childViewControllers()) {
        // Asking an unloaded child for its view would load it just to be resized.
        if (!child->isViewLoaded()) continue;
        const UIViewRef view = child->view();
        CGRect bounds = view->bounds();
        bounds.size = frame.size;
        view->setBounds(bounds);
        view->setCenter(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
    }
}

// The icon has three states. It is "close" when message_push_state and push_watched are both 0;
// otherwise isCustomSetting chooses between "personality" and "open". State 1 with push_watched 0
// therefore gives "personality", since the standard set wants 1 there.
void KLHomeController::updateSettingIcon() {
    const Value profile = KLUser::currentUser()->valueForProperty("user_profile_info");
    // Without a usable profile the button keeps the picture it has, which at first is the "open"
    // one from viewDidLoad.
    if (!profile.dictionary() || !platform::hasKey(profile, "message_push_enabled")) return;
    const char* image = "e12_icon_inform_close_small";
    if (profile["message_push_state"].integerValue() != 0 || profile["push_watched"].integerValue() != 0) {
        image = isCustomSetting(profile) ? "e12_icon_inform_personality_small" : "e12_icon_inform_open_small";
    }
    driverSettingButton_->setImage(UIImage::imageNamed(image), UIControlStateNormal);
}

// Index 1 is the passenger side and needs no login. Index 0 goes ahead for a logged-in user alone,
// and the role is stored after the switch has been made.
void KLHomeController::roleChanged() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (roleSwitchControl_->selectedIndex() == 1) {
        driverSettingButton_->setHidden(true);
        switchToController(passengerHome_);
        defaults->setObject(Value(1), kHomeRoleTypeKey);
        defaults->synchronize();
        return;
    }
    // Logged out, the login screen comes up and neither the child nor the stored role changes. The
    // next viewWillAppear sets the switch again from the login and the role.
    if (!KLAuth::isLoggedIn()) {
        auto account = UIStoryboard::storyboardWithName(KLAccountFlow::kStoryboardName, nullptr);
        if (auto login = account ? account->instantiateInitialViewController() : nullptr) presentViewController(login, true, nullptr);
        return;
    }
    driverSettingButton_->setHidden(false);
    switchToController(driverHome_);
    if (defaults->objectForKey(kHomeRoleTypeKey).integerValue() != 2) {
        defaults->setObject(Value(2), kHomeRoleTypeKey);
        defaults->synchronize();
    }
}

// Makes the given home the child, sliding it in when another one is there. The front child counts
// as the current home, so asking for it again does nothing.
void KLHomeController::switchToController(const UIViewControllerRef& home) {
    // The list is taken before the new home is added: below, an empty list means this is the first
    // home, and its front is the one to remove.
    const auto children = childViewControllers();
    if (!children.empty() && children.front() == home) return;
    addChildViewController(home);
    auto content = contentView();
    // The first child comes before the first layout pass gives the content view its final
    // frame (the bar hidden, the whole height): each pass sets it again.
    home->view()->setFrame(childFrame());
    content->addSubview(home->view());
    home->didMoveToParentViewController(self<UIViewController>());
    // The first home has nothing to replace and appears without a slide.
    if (children.empty()) return;
    auto old = children.front();
    const CGFloat width = view()->bounds().size.width;
    // "车主" is the left item, "乘客" the right one.
    const CGFloat from = old == driverHome_ ? width : -width;
    // The new home is moved off screen before the animation starts, so the block has a distance to
    // cover.
    home->view()->setTransform(CGAffineTransformMakeTranslation(from, 0));
    UIView::animateWithDuration(kSlideSeconds, [old, home, from] {
        old->view()->setTransform(CGAffineTransformMakeTranslation(-from, 0));
        home->view()->setTransform(CGAffineTransformIdentity);
    }, [old](bool) {
        // UIKit's order for removing a child: announce the nil parent, take the view out, then
        // detach the controller. Clearing the shift comes last, when the view is off screen; left
        // in place, it would spoil the frame set when this home is shown again.
        old->willMoveToParentViewController(UIViewControllerRef());
        old->view()->removeFromSuperview();
        old->removeFromParentViewController();
        old->view()->setTransform(CGAffineTransformIdentity);
    });
}

// The tap is counted even when nothing can be pushed; a missing storyboard, scene or navigation
// controller just leaves the home as it is.
void KLHomeController::driverSettting() {
    UsageAnalytics::primary()->event("d_home_driver_setting");
    auto storyboard = UIStoryboard::storyboardWithName(kKLNotificationSetStoryboard, nullptr);
    auto settings = storyboard ? storyboard->instantiateViewControllerWithIdentifier(KLNotificationSetController::kSceneIdentifier) : nullptr;
    if (settings && navigationController()) navigationController()->pushViewController(settings, true);
}

// The button shows for as long as there is an ad, while the pop-up opens by itself only for an ad
// whose fingerprint isn't the stored one. With nothing stored the comparison fails, so a first ad
// opens.
void KLHomeController::checkPopover() {
    const Value ad = KLHomeInfo::sharedInfo()->valueForKey("boot_ad");
    if (ad.isNil()) {
        popoverButton_->setHidden(true);
        return;
    }
    popoverButton_->setHidden(false);
    const Value stored = NSUserDefaults::standardUserDefaults()->objectForKey(kHomeBootAdKey);
    if (stored.stringValue() != std::optional<std::string>(bootAdFingerprint(ad))) presentPopoverAds();
}

// Runs for a tap on the button as well as for a new ad, so it doesn't look at the stored
// fingerprint: a tap reopens an ad already seen. The ad is read once at the start, so the
// fingerprint stored at the end belongs to the ad shown.
void KLHomeController::presentPopoverAds() {
    UsageAnalytics::primary()->event("all_pop_switch");
    const Value ad = KLHomeInfo::sharedInfo()->valueForKey("boot_ad");
    if (ad.isNil()) return;
    const std::string fingerprint = bootAdFingerprint(ad);
    // The closure may wait on a download and a version check; a strong reference would keep the
    // home alive all that time.
    std::weak_ptr<KLHomeController> weak = weakSelf<KLHomeController>();
    auto show = [weak, ad, fingerprint] {
        auto self = weak.lock();
        // These conditions are tested when the pop-up is due, not when it was asked for. Giving up
        // here stores nothing, so the next checkPopover tries the same ad again.
        if (!self || !KLVersionUpdateManager::sharedManager()->hasChecked() || self->isDisappear_) return;
        auto app = UIApplication::sharedApplication();
        auto window = app ? app->keyWindow() : nullptr;
        auto root = std::dynamic_pointer_cast<UIViewController>(window ? window->rootViewController() : nullptr);
        if (!root) return;
        // Clears whatever overlay the root is presenting, so the ad doesn't stack on top of it.
        UIViewController_ModalPresent::dismissModalController(root, false);
        auto popUp = std::dynamic_pointer_cast<KLPopUpAdsController>(
            UIStoryboard::storyboardWithName("Root", nullptr)->instantiateViewControllerWithIdentifier("PopUpAds"));
        if (!popUp) return;
        popUp->setBoot_ad(AdEntity::fromDictionary(ad.toJson()));
        popUp->setDelegate(std::dynamic_pointer_cast<KLPopUpAdsControllerDelegate>(self->self<NSObject>()));
        UIViewController_ModalPresent::presentModalController(root, popUp, false);
        // Alpha hides the button while the ad is open, apart from the hidden flag, which
        // checkPopover sets by whether there is an ad. closePopUpAds restores the alpha.
        self->popoverButton_->setAlpha(0);
        auto defaults = NSUserDefaults::standardUserDefaults();
        // Stored after presenting, so an ad counts as seen once it has really been put up.
        defaults->setObject(Value(fingerprint), kHomeBootAdKey);
        defaults->synchronize();
    };
    // The pop-up waits for its picture, whatever becomes of the download, and for the launch's
    // version check when that is still under way.
    WebImageManager::sharedManager()->downloadImageWithURL(ad["image_url"].stringValue().value_or(""), WebImageRetryFailed,
                                                           [show](const auto&...) { KLVersionUpdateManager::sharedManager()->afterCheck(show); });
}

// The pop-up's delegate call, and the counterpart of the alpha set in presentPopoverAds: without
// it the button would stay invisible after the ad.
void KLHomeController::closePopUpAds() {
    UsageAnalytics::primary()->event("all_pop_close");
    popoverButton_->setAlpha(1);
}
