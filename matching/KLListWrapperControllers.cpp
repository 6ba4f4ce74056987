/*
 * Sets up two segmented screens, each pairing a drivers' route list with a passengers' order list.
 * The child lists are created, initialised and titled during init and then handed to
 * KLSegementController through setControllers. The scene screen also carries a role, which goes to
 * its passenger list and selects the page name for usage logging, and it can be covered by a login
 * view. The nearby screen puts a publish bar above its pages, and tapping that bar leads to the
 * booking form.
 */
#include "matching/KLListWrapperControllers.h"

#include "core/session/KLAuth.h"
#include "home/KLRoutePublishView.h"
#include "matching/KLPassengerOrderListControllers.h"
#include "matching/KLRouteListController.h"
#include "matching/MatchingScreens.h"
#include "matching/MatchingViewParts.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "shell/session/KLLoginView.h"
#include "ui/KLSegementControl.h"
#include "ui/media/UIImage+Size.h"

KELO_CLASS(KLSceneListWrapperController) {}
KELO_CLASS(KLPassengerNearbyOrderController) {}

namespace {

// A white bar that clips (no shadow line under it) and a white segment bar.
void listWrapperWhiteBars(KLSegementController& container) {
    auto bar = container.navigationBar();
    bar->setBackgroundImage(UIImage_Size::imageWithColorSize(UIColor::whiteColor(), bar->bounds().size), UIBarMetricsDefault);
    bar->setClipsToBounds(true);
    if (container.segementControl()) container.segementControl()->setBackgroundColor(UIColor::whiteColor());
}

}  // namespace

// Use this instead of plain init, which would leave the screen without its lists. Only the
// passenger list is given the role.
void KLSceneListWrapperController::initWithRole(std::int64_t role) {
    init();
    role_ = role;
    auto drivers = alloc<KLSceneDriverRouteListController>();
    drivers->init();
    drivers->setTitle("车主");
    auto passengers = alloc<KLScenePassengerOrderListController>();
    passengers->init();
    passengers->setTitle("乘客");
    passengers->setRole(role);
    setControllers({drivers, passengers});
}

void KLSceneListWrapperController::viewDidLoad() {
    KLSegementController::viewDidLoad();
    showLoginViewIfNeeded();
}

void KLSceneListWrapperController::viewWillAppear(bool animated) {
    KLSegementController::viewWillAppear(animated);
    // Role 1 logs the passenger name and any other role the driver name. viewWillDisappear must
    // build the same name, or the page view begun here is not ended.
    UsageAnalytics::primary()->beginLogPageView(role_ == 1 ? "PassengerSceneList" : "DriverSceneList");
}

void KLSceneListWrapperController::viewWillDisappear(bool animated) {
    KLSegementController::viewWillDisappear(animated);
    UsageAnalytics::primary()->endLogPageView(role_ == 1 ? "PassengerSceneList" : "DriverSceneList");
}

void KLSceneListWrapperController::showLoginViewIfNeeded() { MatchingViewParts::updateLoginCover(contentView(), loginView_); }

void KLPassengerNearbyOrderController::init() {
    KLSegementController::init();
    setTitle("附近出发的拼友");
    auto drivers = alloc<KLNearbyDriverRouteListController>();
    drivers->init();
    drivers->setTitle("车主");
    auto passengers = alloc<KLNearbyPassengerOrderListController>();
    passengers->init();
    passengers->setTitle("乘客");
    // The order fixes the page numbers: drivers are page 0 and passengers page 1. makePageHeader
    // picks its text by them, so change both together.
    setControllers({drivers, passengers});
}

void KLPassengerNearbyOrderController::viewDidLoad() {
    KLSegementController::viewDidLoad();
    listWrapperWhiteBars(*this);
}

UIViewRef KLPassengerNearbyOrderController::makePageHeader(long page) {
    auto bar = KLRoutePublishForTipView::publishView();
    bar->setText(page == 0 ? "马上下单，推送给更多车主" : "马上下单，邀请更多车主接单");
    // The bar keeps this block, so a strong pointer in it could keep the screen alive through its
    // own header.
    std::weak_ptr<KLPassengerNearbyOrderController> weak = weakSelf<KLPassengerNearbyOrderController>();
    bar->setPublishBlock([weak] {
        if (auto me = weak.lock()) me->openBooking();
    });
    return bar;
}

void KLPassengerNearbyOrderController::openBooking() {
    auto form = MatchingScreens::bookingPage(kBookingRideType);
    auto navigation = navigationController();
    // Does nothing when no form is made or the screen is not inside a navigation controller.
    if (form && navigation) navigation->pushViewController(form, true);
}
