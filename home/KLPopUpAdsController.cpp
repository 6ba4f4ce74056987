/*
 * Shows an advertisement as a picture that grows out of a spot near the top left corner and
 * shrinks back there when closed. The ad may be given before or after the view is loaded;
 * whichever comes second starts loading the picture. There are two ways out, the close button and
 * a touch on the picture that opens the ad's page. Both set closing_ first, so only one of them
 * can run, and both end by telling the delegate once the dismissal has been requested.
 */
#include "home/KLPopUpAdsController.h"

#include "home/AdEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/events/UITouch.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/routing/KLServerLinks.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/UIViewController+ModalPresent.h"

KELO_CLASS(KLPopUpAdsController) {}

namespace {

// The picture keeps the boot ad's 4:5 shape; the close button sits under it.
constexpr CGFloat kPopUpImageWidth = 280;
constexpr CGFloat kPopUpImageHeight = 350;
constexpr CGFloat kPopUpCloseSize = 36;

// Registered during the setup of globals, so the scene can be created by name without a storyboard
// file. Each request builds a new controller.
[[maybe_unused]] const bool kPopUpAdsRegistered = [] {
    platform::registerStoryboard("Root").scene("PopUpAds", [] { return alloc<KLPopUpAdsController>(); });
    return true;
}();

}  // namespace

CGAffineTransform KLPopUpAdsController::shrunkenTransform() {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    // The view is scaled about its centre and then moved, so the offset itself is not scaled. On a
    // 375 by 667 screen the offset is -157.5 and -283.5, which puts the centre at (30, 50) with a
    // size of about 49 by 67.
    return CGAffineTransformScale(CGAffineTransformMakeTranslation(30 - screen.size.width / 2, 50 - screen.size.height / 2),
                                  0.13, 0.1);
}

void KLPopUpAdsController::setBoot_ad(const std::shared_ptr<AdEntity>& ad) {
    bootAd_ = ad;
    // Before the view is loaded there is no image view, and viewDidLoad takes the stored ad
    // instead. A null ad is stored but leaves the picture as it is.
    if (adsImageView_ && ad) UIImageView_WebCache::setImageWithURL(adsImageView_, ad->image_url);
}

void KLPopUpAdsController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    content->setBackgroundColor(UIColor::clearColor());
    const CGRect screen = UIScreen::mainScreen()->bounds();
    // Centres picture, gap and button as one block. With a height of 667 the top is 130.5, the
    // button starts at 500.5 and ends at 536.5, which leaves 130.5 below it.
    const CGFloat top = (screen.size.height - kPopUpImageHeight - kPopUpCloseSize - 20) / 2;
    adsImageView_ = alloc<UIImageView>();
    adsImageView_->initWithFrame(CGRectMake((screen.size.width - kPopUpImageWidth) / 2, top, kPopUpImageWidth, kPopUpImageHeight));
    adsImageView_->layer()->setCornerRadius(5);
    adsImageView_->setClipsToBounds(true);
    adsImageView_->setAccessibilityIdentifier("popUpAdImage");
    content->addSubview(adsImageView_);
    closeBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    closeBtn_->setFrame(CGRectMake((screen.size.width - kPopUpCloseSize) / 2, top + kPopUpImageHeight + 20, kPopUpCloseSize,
                                   kPopUpCloseSize));
    closeBtn_->setImage(UIImage::imageNamed("icon_popup_close"), UIControlStateNormal);
    closeBtn_->setAccessibilityLabel("关闭");
    closeBtn_->addTarget(self<NSObject>(), SEL("closeBtnClick", &KLPopUpAdsController::closeBtnClick), UIControlEventTouchUpInside);
    content->addSubview(closeBtn_);
    if (bootAd_) UIImageView_WebCache::setImageWithURL(adsImageView_, bootAd_->image_url);
}

void KLPopUpAdsController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    setHideNavigationBar(true);
    // The small state is set outside the animation, so the view has something to grow from. The
    // button stays invisible until the growth ends, and the blocks hold the controller weakly in
    // case it goes away earlier.
    view()->setTransform(shrunkenTransform());
    closeBtn_->setAlpha(0);
    std::weak_ptr<KLPopUpAdsController> weak = std::static_pointer_cast<KLPopUpAdsController>(self<NSObject>());
    UIView::animateWithDuration(kPopUpAnimationSeconds, [weak] {
        if (auto self = weak.lock()) self->view()->setTransform(CGAffineTransformIdentity);
    }, [weak](bool) {
        if (auto self = weak.lock()) self->closeBtn_->setAlpha(1);
    });
}

void KLPopUpAdsController::closeBtnClick() {
    // A second tap during the closing animation would otherwise dismiss the controller and tell
    // the delegate twice.
    if (closing_) return;
    closing_ = true;
    closeBtn_->setAlpha(0);
    // Held strongly, unlike in the opening animation: the controller must live until the
    // completion has dismissed it and told the delegate.
    auto self = std::static_pointer_cast<KLPopUpAdsController>(this->self<NSObject>());
    UIView::animateWithDuration(kPopUpAnimationSeconds, 0, UIViewAnimationOptionCurveEaseIn, [self] {
        self->view()->setTransform(shrunkenTransform());
        self->view()->setAlpha(0.4);
    }, [self](bool) {
        // Dismissed without animation, because the shrinking has already played that part.
        UIViewController_ModalPresent::dismissModalController(self, false);
        self->tellClosed();
    });
}

void KLPopUpAdsController::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    KLBaseController::touchesBegan(touches, event);
    // An ad without a link does not react to touches; the close button is then the way out.
    if (touches.empty() || closing_ || !bootAd_ || bootAd_->ad_url.empty()) return;
    // The point is converted to the picture's own coordinates to match its bounds. Touches beside
    // the picture are ignored and do not close the ad.
    const CGPoint at = touches.front()->locationInView(adsImageView_);
    if (!CGRectContainsPoint(adsImageView_->bounds(), at)) return;
    auto page = KLServerLinks::webPageFor(bootAd_->ad_url);
    // Leaves before closing_ is set, so when no page can be made the ad stays open and its close
    // button still works.
    if (!page) return;
    closing_ = true;
    auto self = std::static_pointer_cast<KLPopUpAdsController>(this->self<NSObject>());
    UIViewController_ModalPresent::dismissModalController(self, true);
    auto window = UIApplication::sharedApplication() ? UIApplication::sharedApplication()->keyWindow() : nullptr;
    // The page goes onto the window's root navigation controller, since this controller is being
    // dismissed. If the root is of another kind no page is pushed, but the ad still closes and the
    // delegate is told.
    if (auto root = std::dynamic_pointer_cast<UINavigationController>(window ? window->rootViewController() : nullptr)) {
        root->pushViewController(page, true);
    }
    tellClosed();
}

void KLPopUpAdsController::tellClosed() {
    // The delegate is held weakly, so one that has gone away is simply not called.
    if (auto delegate = delegate_.lock()) delegate->closePopUpAds();
}
