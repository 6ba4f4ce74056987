/*
 * Runs a tabbed container: loadNavigation builds the tab controllers for the route type, the
 * segmented control or a login picks one, and switchToViewController fades it in as a child. Type,
 * role and starting tab have to be set before viewDidLoad, because the tabs are built from them
 * there. Login state gates the content: without a login no tab is added on load and the switch is
 * ignored, until authDidChanged sees the cover go and shows the current tab. loginView_ is the
 * shared sign of whether that cover is up.
 */
#include "matching/KLRouteSearchWrapController.h"

#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "matching/KLInterCityRideListController.h"
#include "matching/KLListWrapperControllers.h"
#include "matching/MatchingScreens.h"
#include "matching/MatchingViewParts.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UISegmentedControl.h"
#include "shell/links/KLScreenNames.h"
#include "shell/session/KLLoginView.h"

KELO_CLASS(KLRouteSearchWrapController) {
    cls.property("type", &Self::type, &Self::setType);
    cls.property("role", &Self::role, &Self::setRole);
    cls.property("currentTab", &Self::currentTab, &Self::setCurrentTab);
    cls.property("line", &Self::line, &Self::setLine);
}

void KLRouteSearchWrapController::init() {
    KLBaseController::init();
    role_ = 2;
    currentTab_ = 0;
}

void KLRouteSearchWrapController::initWithCurrentTab(long tab) {
    // Has to come before the assignment: init() resets currentTab_ to 0 and would wipe the
    // requested tab.
    init();
    currentTab_ = tab;
}

KLRouteSearchWrapController::~KLRouteSearchWrapController() {
    // observing_ becomes true only once viewDidLoad has registered, so a controller whose view was
    // never loaded has nothing to remove.
    if (observing_) NSNotificationCenter::defaultCenter()->removeObserver(this, kAuthStateChangedNotification, nullptr);
}

// Type 22 gives the tourism form, 7 the intercity form and any other value the same-city form.
// This controller becomes the delegate only if the form is a KLRoutePublishController; a null or
// different form is returned as it is.
UIViewControllerRef KLRouteSearchWrapController::publishViewControllerByType(long type) {
    const KLSceneName& name = type == 22 ? KLScreenNames::kTourismRouteForm
                              : type == 7 ? KLScreenNames::kInterCityRouteForm
                                          : KLScreenNames::kRouteForm;
    auto form = KLScreenNames::scene(name);
    if (auto publishing = std::dynamic_pointer_cast<KLRoutePublishController>(form)) {
        publishing->setPublishDelegate(std::dynamic_pointer_cast<KLRoutePublishDelegate>(self<NSObject>()));
    }
    return form;
}

void KLRouteSearchWrapController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    loadNavigation();
    // While logged out only the cover is put up; the tab is added later by authDidChanged.
    if (KLAuth::isLoggedIn()) switchToViewController(tabController(currentTab_));
    else showLoginViewIfNeeded();
    NSNotificationCenter::defaultCenter()->addObserver(
        self<NSObject>(), SEL("authDidChanged", &KLRouteSearchWrapController::authDidChanged), kAuthStateChangedNotification, nullptr);
    observing_ = true;
}

void KLRouteSearchWrapController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    showLoginViewIfNeeded();
}

void KLRouteSearchWrapController::loadNavigation() {
    // Cleared first so that a repeated call does not append new tabs behind the old ones, which
    // would shift the indexes used by tabController.
    controllers_.clear();
    // Under the switch the bar shows no title; scripts and the stack still name the screen.
    if (type_ == 22 || type_ == 7) setTitle("发布行程");
    if (type_ == 22) {
        navigationBar()->setClipsToBounds(true);
        if (auto scenes = MatchingScreens::sceneList(role_)) controllers_.push_back(scenes);
        auto all = alloc<KLSceneListWrapperController>();
        all->initWithRole(role_);
        // Opens the container on its second page for a driver and on its first for a passenger.
        // This follows the app's current role, not role_.
        all->setSelectedIndex(ApplicationUtils::isCurrentRoleDriver() ? 1 : 0);
        // Without the scene list (not registered) the container is still tab 1.
        if (controllers_.empty()) controllers_.push_back(nullptr);
        controllers_.push_back(all);
        bindNavigationTitleViewWithItems({"发布行程", "全部行程"});
    } else if (type_ == 7) {
        controllers_.push_back(publishViewControllerByType(7));
        auto orders = alloc<KLInterCityRideListController>();
        orders->init();
        controllers_.push_back(orders);
        bindNavigationTitleViewWithItems({"发布行程", "全部订单"});
    } else {
        setTitle("发布市内行程");
        // The only tab of this branch, and no switch is made. A starting tab of 1 still shows this
        // form, because tabController falls back to the first entry.
        controllers_.push_back(publishViewControllerByType(type_));
    }
}

void KLRouteSearchWrapController::bindNavigationTitleViewWithItems(const std::vector<std::string>& items) {
    segmented_ = alloc<UISegmentedControl>();
    segmented_->initWithItems(items);
    segmented_->setFrame(CGRectMake(0, 0, 180, 30));
    // With two items, 0 and 1 are kept while -1 or 2 select segment 0. currentTab_ itself is not
    // changed; tabController applies the same fallback when it picks the controller.
    segmented_->setSelectedSegmentIndex(currentTab_ >= 0 && currentTab_ < static_cast<long>(items.size()) ? currentTab_ : 0);
    navigationItem()->setTitleView(segmented_);
    // Wired whoever is logged in now; a change while logged out does nothing.
    segmented_->addTarget(self<NSObject>(),
                          SEL("segmentedControlIndexDidChanged:", &KLRouteSearchWrapController::segmentedControlIndexDidChanged),
                          UIControlEventValueChanged);
}

// An index out of range and an empty slot both fall back to the first entry. That entry can itself
// be null when the scene list is missing, which switchToViewController ignores.
UIViewControllerRef KLRouteSearchWrapController::tabController(long tab) const {
    if (tab >= 0 && tab < static_cast<long>(controllers_.size()) && controllers_[static_cast<std::size_t>(tab)]) {
        return controllers_[static_cast<std::size_t>(tab)];
    }
    return controllers_.empty() ? nullptr : controllers_.front();
}

UIViewControllerRef KLRouteSearchWrapController::shownController() const {
    return childViewControllers().empty() ? nullptr : childViewControllers().front();
}

void KLRouteSearchWrapController::segmentedControlIndexDidChanged(const std::shared_ptr<UISegmentedControl>& control) {
    if (!control || !KLAuth::isLoggedIn()) return;
    // There are at most two segments, so any index but 0 means tab 1.
    currentTab_ = control->selectedSegmentIndex() == 0 ? 0 : 1;
    switchToViewController(tabController(currentTab_));
}

// Does nothing for a null controller or the one already shown. The new view is sized to the
// content and starts at alpha 0; the old one is told it will leave, but stays in place until the
// fade ends so that both can be seen crossing over.
void KLRouteSearchWrapController::switchToViewController(const UIViewControllerRef& controller) {
    if (!controller) return;
    auto old = shownController();
    if (old == controller) return;
    auto content = contentView();
    content->addSubview(controller->view());
    addChildViewController(controller);
    controller->view()->layoutIfNeeded();
    controller->view()->setFrame(content->bounds());
    controller->view()->setAlpha(0);
    controller->didMoveToParentViewController(self<UIViewController>());
    if (old) old->willMoveToParentViewController(nullptr);
    // The cover stays on top of whatever tab comes in.
    if (loginView_) content->bringSubviewToFront(loginView_);
    // The completion block holds the old controller weakly and returns if it is gone. On the first
    // switch there is no old controller, so it ends there too.
    std::weak_ptr<UIViewController> weakOld = old;
    UIView::animateWithDuration(
        kSwitchSeconds,
        [old, controller] {
            if (old) old->view()->setAlpha(0);
            controller->view()->setAlpha(1);
        },
        [weakOld](bool) {
            auto gone = weakOld.lock();
            if (!gone) return;
            gone->removeFromParentViewController();
            gone->view()->removeFromSuperview();
        });
}

void KLRouteSearchWrapController::showLoginViewIfNeeded() { MatchingViewParts::updateLoginCover(contentView(), loginView_); }

void KLRouteSearchWrapController::authDidChanged() {
    // Read before the update so that the two states can be compared. A logout only puts the cover
    // up and leaves the tab beneath it.
    const bool covered = loginView_ != nullptr;
    showLoginViewIfNeeded();
    // Logged in while covered: the cover goes and the current tab shows.
    if (covered && !loginView_) switchToViewController(tabController(currentTab_));
}
