/*
 * Builds the app's root tab bar and keeps its badges in step with the shared badge model. The five
 * tabs are made once, while the controller awakes, and their order is a contract: the badge code,
 * the pick handler and the analytics names all address tabs by position. Loading starts the
 * version check; each appearance then either offers the name and gender form or refreshes the
 * badges and listens for changes until the tabs disappear. The controller is also its own tab bar
 * delegate and the delegate of the surrounding navigation controller and its back swipe.
 */
#include "app/start/KLRootTabController.h"

#include "app/start/AppScreens.h"
#include "social/feed/KLCompanionController.h"

#include "core/api/KLServerConfig.h"
#include "core/api/RequestOrigin.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "core/store/KLVersionUpdateManager.h"
#include "core/util/Version.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "shell/app/KLVersionUpdateController.h"
#include "shell/routing/KLWebViewController.h"
#include "shell/session/KLReddotInfo.h"
#include "ui/UITabBarItem+Artwork.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/screens/KLBaseController.h"

KELO_CLASS(KLRootTabController) {}

namespace {

UIColorRef rootTabOrange() { return UIColor::colorWithRed(1.0, 139.0 / 255.0, 15.0 / 255.0, 1.0); }

// A tab whose screen's subsystem has not registered it yet: an empty screen with its title.
UIViewControllerRef rootTabPlaceholder(const std::string& title) {
    auto screen = alloc<KLBaseController>();
    screen->init();
    screen->setTitle(title);
    screen->tabBarItem()->setTitle(title);
    return screen;
}

// The tab's item as the screen's storyboard would give it: its title when the screen set none.
UIViewControllerRef rootTabTitled(const UIViewControllerRef& screen, const std::string& title) {
    // A title the screen already set wins; the given one only fills an empty item.
    if (screen->tabBarItem()->title().empty()) screen->tabBarItem()->setTitle(title);
    return screen;
}

// Falls back to the placeholder when no scene comes back, so the tab keeps its place and the
// positions of later tabs don't shift.
UIViewControllerRef rootTabFromStoryboard(const KLSceneName& name, const std::string& title) {
    if (auto screen = AppScreens::scene(name)) return rootTabTitled(screen, title);
    return rootTabPlaceholder(title);
}

// Made as the class's registry entry makes it (its own factory sets it up).
template <class Screen>
UIViewControllerRef rootTabFromClass(const std::string& title) {
    if (Class cls = platform::classOf<Screen>()) {
        // An entry that creates something other than a view controller fails the cast and ends in
        // the placeholder too.
        if (auto screen = std::dynamic_pointer_cast<UIViewController>(cls->create())) return rootTabTitled(screen, title);
    }
    return rootTabPlaceholder(title);
}

}  // namespace

std::shared_ptr<KLRootTabController> KLRootTabController::make() {
    auto tabs = alloc<KLRootTabController>();
    // Called by hand because the object is allocated directly here; without it there would be no
    // tabs, tint or delegate.
    tabs->awakeFromNib();
    return tabs;
}

std::string KLRootTabController::discoveryAddress() { return KLServerConfig::WebHost() + "/app/discovery/"; }

void KLRootTabController::awakeFromNib() {
    UITabBarController::awakeFromNib();
    tabBar()->setTintColor(rootTabOrange());
    setDelegate(std::dynamic_pointer_cast<UITabBarControllerDelegate>(self<NSObject>()));
    initSubControllers();
}

// Order matters: messageUpdated writes to positions 3 and 4, and the pick handler treats position
// 1 as the companion tab. A tab moved here must be moved there and in kRootTabEvents as well.
void KLRootTabController::initSubControllers() {
    auto home = rootTabFromStoryboard(KLScreenNames::kHomeTab, "首页");
    auto companion = rootTabFromClass<KLCompanionController>("结伴");

    UIViewControllerRef discovery = rootTabFromStoryboard(KLScreenNames::kDiscoveryTab, "发现");
    // The cast skips the address when the tab is only the placeholder, which has no page to load.
    if (auto web = std::dynamic_pointer_cast<KLWebViewController>(discovery)) web->setWebUrl(discoveryAddress());
    UITabBarItem_Artwork::setTitleAndImages(discovery->tabBarItem(), "发现", "b1_bottom_discovery", "b1_bottom_discovery_orange");

    auto messages = rootTabFromStoryboard(KLScreenNames::kMessagesTab, "消息");
    auto me = rootTabFromStoryboard(KLScreenNames::kMeTab, "我的");
    setViewControllers({home, companion, discovery, messages, me});
}

void KLRootTabController::viewDidLoad() {
    UITabBarController::viewDidLoad();
    UIApplication::sharedApplication()->setStatusBarHidden(false);
    std::weak_ptr<KLRootTabController> weak = weakSelf<KLRootTabController>();
    // The launch's check, not the user's.
    const RepeatedRequests::Background launch(RepeatedRequests::Kind::Report);
    // The answer may arrive after the tabs are gone, so the callback holds them weakly. It
    // presents the update screen only for a version that exists and isn't already the last one.
    KLVersionUpdateManager::sharedManager()->checkVersion([weak](const std::shared_ptr<Version>& version) {
        auto me = weak.lock();
        if (!me || !version || version->isLastVersion()) return;
        auto update = alloc<KLVersionUpdateController>();
        update->initWithVersion(version);
        UIViewController_ModalPresent::presentModalController(me, update);
    });
    if (auto navigation = navigationController()) {
        navigation->setDelegate(std::dynamic_pointer_cast<UINavigationControllerDelegate>(self<NSObject>()));
        if (auto swipe = navigation->interactivePopGestureRecognizer()) swipe->setDelaysTouchesBegan(true);
    }
}

void KLRootTabController::viewWillAppear(bool animated) {
    UITabBarController::viewWillAppear(animated);
    isDisappear_ = false;
    if (auto navigation = navigationController()) {
        if (auto swipe = navigation->interactivePopGestureRecognizer()) {
            swipe->setDelegate(std::dynamic_pointer_cast<UIGestureRecognizerDelegate>(self<NSObject>()));
        }
    }
    if (KLAuth::isLoggedIn()) {
        auto user = KLUser::currentUser();
        // Either value missing is enough to ask for the form.
        if (user->valueForKey("name").isNil() || user->valueForKey("gender").isNil()) {
            {
                auto form = AppScreens::scene(KLScreenNames::kNameGenderForm);
                if (form) {
                    // Presented once the tabs are on screen; when they come back from under a
                    // dismissed screen (the login flow), once that dismissal has ended.
                    std::weak_ptr<KLRootTabController> weak = weakSelf<KLRootTabController>();
                    // By the time this block runs the tabs may have been released, hidden or
                    // covered, so all three are checked again. If another screen covers them and
                    // isn't being dismissed, the form is dropped, and the next appearance tries
                    // again.
                    dispatch_async(dispatch_get_main_queue(), [weak, form] {
                        auto me = weak.lock();
                        if (!me || me->isDisappear_) return;
                        auto covering = me->presentedViewController();
                        if (!covering || covering->isBeingDismissed()) me->presentViewController(form, true);
                    });
                    // Leaves before the badge refresh and the subscription below, which run when
                    // no form is needed or its scene can't be made.
                    return;
                }
            }
        }
    }
    // Refreshed directly first, since the event only tells of later changes.
    messageUpdated();
    KLReddotInfo::shareInfo()->on(kReddotUpdateEvent, self<NSObject>(), SEL("messageUpdated", &KLRootTabController::messageUpdated));
}

void KLRootTabController::viewWillDisappear(bool animated) {
    UITabBarController::viewWillDisappear(animated);
    KLReddotInfo::shareInfo()->unload(kReddotUpdateEvent, this);
    // Also stops a form still waiting in the main queue from being presented over hidden tabs.
    isDisappear_ = true;
}

// Turns a count into text: 99 gives "99", 100 gives "···". Zero gives "0", so leaving the badge
// off is the caller's decision.
std::optional<std::string> KLRootTabController::messageBadge(long total) {
    if (total >= 100) return std::string("···");
    return std::to_string(total);
}

void KLRootTabController::messageUpdated() {
    const auto& tabs = viewControllers();
    // Guards the fixed positions 3 and 4 used below.
    if (tabs.size() < 5) return;
    auto info = KLReddotInfo::shareInfo();
    // Stays empty when nothing is pending, which clears an earlier badge.
    std::optional<std::string> badge;
    if (info->getFriendAddCount() != 0 || info->hasMessage()) {
        // Adds list sizes and counters: 2 system, 1 private and 0 activity messages with 4 unread
        // chats and 1 friend request give 8, shown as "8".
        const long total = static_cast<long>(info->systemMessage().size() + info->privateMessage().size() +
                                             info->activityMessage().size()) +
                           info->unreadChatMessagesCount() + info->getFriendAddCount();
        badge = messageBadge(total);
    }
    tabs[3]->tabBarItem()->setBadgeValue(badge);
    tabs[4]->tabBarItem()->setBadgeValue(info->showMaterialEdit() ? std::optional<std::string>("new") : std::nullopt);
}

// Lets the back swipe begin only with a screen above the root; on the root alone there is nothing
// to pop.
std::optional<bool> KLRootTabController::gestureRecognizerShouldBegin(const UIGestureRecognizerRef&) {
    auto navigation = navigationController();
    return navigation && navigation->viewControllers().size() > 1;
}

void KLRootTabController::tabBarControllerDidSelectViewController(const std::shared_ptr<UITabBarController>&,
                                                                  const UIViewControllerRef&) {
    static const char* const kRootTabEvents[] = {"all_home", "all_together", "all_discover", "all_message", "all_me"};
    const NSUInteger index = selectedIndex();
    // Keeps the lookup within the five event names, listed in tab order.
    if (index >= 5) return;
    // Picking the companion tab clears the model's post list flag.
    if (index == 1) KLReddotInfo::shareInfo()->setShowPostList(false);
    UsageAnalytics::primary()->event(kRootTabEvents[index]);
}
