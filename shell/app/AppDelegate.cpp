/*
 * Builds the app's visible shell at launch and then hands later system events on. The order
 * matters: logging starts first, the window gets its root before it is shown, and push
 * registration comes last. The window is the one piece of state held here, and the navigation
 * controller is looked up from it on each use. Device tokens go on to storage as text, and opened
 * URLs to the router, whose answer is returned.
 */
#include "shell/app/AppDelegate.h"

#include "core/util/ApplicationUtils.h"
#include "core/util/KLLogPacker.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/NSData.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/screens/KLBaseController.h"
#include "shell/screens/KLBaseNavigationController.h"
#include "shell/app/KLRootNavigation.h"
#include "shell/session/PushNotificationCenter.h"
#include "shell/session/KLAccountFlow.h"
#include "platform/foundation/net/NSURL.h"
#include "shell/routing/KLURLHandler.h"

KELO_CLASS(AppDelegate) {}

std::optional<bool> AppDelegate::applicationDidFinishLaunchingWithOptions(const UIApplicationRef& application,
                                                                          const ValueDictionary&) {
    KLLogPacker::start();

    // A window already given through setWindow is kept; its root is still checked below.
    if (!window_) {
        window_ = alloc<UIWindow>();
        window_->initWithFrame(UIScreen::mainScreen()->bounds());
    }
    window_->setBackgroundColor(UIColor::whiteColor());
    // The cast is null for a missing root as well as for one of another class, so both get
    // replaced.
    if (!std::dynamic_pointer_cast<KLBaseNavigationController>(window_->rootViewController())) {
        window_->setRootViewController(makeRootNavigationController());
    }
    window_->makeKeyAndVisible();

    // The handler outlives this call, so it holds the delegate weakly and does nothing once the
    // delegate is gone.
    std::weak_ptr<AppDelegate> weak = weakSelf<AppDelegate>();
    KLRootNavigation::setPopToRootHandler([weak](bool animated) {
        auto me = weak.lock();
        if (auto navigation = me ? me->rootNavigationController() : nullptr) navigation->popToRootViewControllerAnimated(animated);
    });

    if (!ApplicationUtils::isSimulatorPlatform()) {
        application->registerUserNotificationSettings(UIUserNotificationSettings::settingsForTypes(
            UIUserNotificationTypeBadge | UIUserNotificationTypeSound | UIUserNotificationTypeAlert));
        application->registerForRemoteNotifications();
    }
    return true;
}

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(const UIApplicationRef&,
                                                                             const NSData& deviceToken) {
    if (ApplicationUtils::isSimulatorPlatform()) return;
    // Two hex digits per byte: a 32-byte token becomes 64 characters.
    PushNotificationCenter::saveDeviceToken(platform::hexString(deviceToken));
}

std::shared_ptr<KLBaseNavigationController> AppDelegate::makeRootNavigationController() {
    auto first = alloc<KLBaseController>();
    first->init();
    auto navigation = alloc<KLBaseNavigationController>();
    navigation->initWithRootViewController(first);
    return navigation;
}

std::shared_ptr<KLBaseNavigationController> AppDelegate::rootNavigationController() const {
    // Null also when the root is some other kind of controller.
    return window_ ? std::dynamic_pointer_cast<KLBaseNavigationController>(window_->rootViewController()) : nullptr;
}

std::optional<bool> AppDelegate::applicationOpenURLOptions(const UIApplicationRef&, const std::shared_ptr<NSURL>& url,
                                                           const ValueDictionary&) {
    return KLURLHandler::sharedHandler()->handlerUrl(url);
}
