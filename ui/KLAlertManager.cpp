/*
 * Keeps one current dialog and a host view that carries it in the key window. showAlert records
 * the dialog first and builds the host only when no keyboard is up, so a current dialog without a
 * host is one that is waiting. The keyboard notifications keep the flag up to date and start the
 * waiting dialog through the same showAlert. dismissAlert animates the dialog out and clears both
 * fields in its completion.
 */
#include "ui/KLAlertManager.h"

#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/KLAlertView.h"
#include "ui/UIViewController+ModalPresent.h"

namespace {

// Made at start-up, so that a keyboard shown before the first dialog is known.
[[maybe_unused]] const bool kKLAlertManagerBootHooked =
    platform::registerBootHook("KLAlertManager.load", 10, [] { KLAlertManager::defaultManager(); });

}  // namespace

std::shared_ptr<KLAlertManager> KLAlertManager::defaultManager() {
    return platform::Singleton<KLAlertManager>::shared([] {
        auto manager = alloc<KLAlertManager>();
        manager->observeKeyboard();
        return manager;
    });
}

// The flag goes up once the keyboard has fully appeared and down as soon as it begins to leave, so
// a waiting dialog slides in while the keyboard slides out.
void KLAlertManager::observeKeyboard() {
    auto center = NSNotificationCenter::defaultCenter();
    center->addObserver(self<NSObject>(), SEL("keyboardShow:", &KLAlertManager::keyboardShow),
                        UIKeyboardDidShowNotification, nullptr);
    center->addObserver(self<NSObject>(), SEL("keyboardHide:", &KLAlertManager::keyboardHide),
                        UIKeyboardWillHideNotification, nullptr);
}

void KLAlertManager::keyboardShow(std::shared_ptr<NSNotification>) { hasKeyboard_ = true; }

void KLAlertManager::keyboardHide(std::shared_ptr<NSNotification>) {
    hasKeyboard_ = false;
    // The flag must be cleared before this call, or showAlert would return early again. A dialog
    // that already has a host is not added twice.
    if (currentAlert_) showAlert(currentAlert_);
}

void KLAlertManager::showAlert(const std::shared_ptr<KLAlertView>& alert) {
    if (!alert) return;
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (window) {
        if (auto root = std::dynamic_pointer_cast<UIViewController>(window->rootViewController())) {
            UIViewController_ModalPresent::dismissModalController(root, true);
        }
        window->endEditing(true);
    }
    // The same dialog passes this check when it has no host, which is how a waiting one gets on
    // screen at the second call.
    if (alert == currentAlert_ && hostView_) return;
    if (currentAlert_ && currentAlert_ != alert) {
        // Replaced at once; its delegate is not told.
        if (hostView_) hostView_->removeFromSuperview();
        currentAlert_->removeFromSuperview();
        hostView_.reset();
    }
    // Stored before the early return below, because keyboardHide finds the waiting dialog here.
    currentAlert_ = alert;
    if (hasKeyboard_ || !window) return;

    hostView_ = alloc<UIView>();
    hostView_->initWithFrame(UIScreen::mainScreen()->bounds());
    hostView_->setBackgroundColor(UIColor::clearColor());
    hostView_->addSubview(alert);
    alert->setCenter(CGPointMake(CGRectGetMidX(hostView_->bounds()), CGRectGetMidY(hostView_->bounds())));
    window->addSubview(hostView_);
    // The starting state of the slide: one host height below the centre and transparent. It is set
    // outside the animation block so that the block has something to animate from.
    alert->setTransform(CGAffineTransformMakeTranslation(0, hostView_->bounds().size.height));
    alert->setAlpha(0);
    auto host = hostView_;
    UIView::animateWithDuration(kSlideDuration, [alert, host] {
        alert->setTransform(CGAffineTransformIdentity);
        alert->setAlpha(1);
        host->setBackgroundColor(UIColor::colorWithWhite(0.1, 0.4));
    });
}

void KLAlertManager::dismissAlert(const std::shared_ptr<KLAlertView>& alert) {
    if (!alert || alert != currentAlert_) return;
    // Null when the dialog was still waiting for the keyboard; the screen's height then serves as
    // the drop. The local copy also lets the completion remove this very host after hostView_ has
    // been given to another dialog.
    auto host = hostView_;
    const CGFloat drop = host ? host->bounds().size.height : UIScreen::mainScreen()->bounds().size.height;
    std::weak_ptr<KLAlertManager> weak = weakSelf<KLAlertManager>();
    UIView::animateWithDuration(
        kSlideDuration,
        [alert, host, drop] {
            alert->setTransform(CGAffineTransformMakeTranslation(0, drop));
            alert->setAlpha(0);
            if (host) host->setBackgroundColor(UIColor::clearColor());
        },
        [weak, alert, host](bool) {
            if (host) host->removeFromSuperview();
            alert->removeFromSuperview();
            auto me = weak.lock();
            // Another dialog may have become current during the slide. Clearing the fields then
            // would lose track of the new one.
            if (me && me->currentAlert_ == alert) {
                me->currentAlert_.reset();
                me->hostView_.reset();
            }
        });
}
