/*
 * Builds a passenger's order content once, in viewDidLoad, from the "ride" entry of the stored
 * order record, so setOrderInfos has to come before the view loads. Layout afterwards only divides
 * the height between map and bar and has the map reload. The 1+1 switch reports to
 * multiSwithChanged and its alert to alertDissmissedBy. An accepted offer ends in
 * orderInfoNeedsUpdate, the same way the bar asks the parent order screen for a reload.
 */
#include "trip/riding/KLPassengerRidingMainController.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/detail/KLOrderRoles.h"
#include "trip/riding/KLOrderRouteController.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/overlays/KLFloatingAdsController.h"

KELO_CLASS(KLPassengerRidingMainController) {}

// The record starts as a null Json rather than a null pointer, because orderInfos() and
// viewDidLoad dereference it without a test.
KLPassengerRidingMainController::KLPassengerRidingMainController() : orderInfos_(std::make_shared<Json>()) {}

// Stores a copy and does not touch children already built: they keep the ride they were given.
void KLPassengerRidingMainController::setOrderInfos(const Json& orderInfos) { orderInfos_ = std::make_shared<Json>(orderInfos); }

// Both limits are inclusive: 3 persons with type 6 still qualify, 4 persons or type 7 do not.
bool KLPassengerRidingMainController::offersMultiRide(const Json& ride) {
    return KLOrderRoles::hasActionsForStatus(ride) && !platform::hasKey(ride, "mride_price_info") && platform::intValue(ride, "person_num") <= 3 &&
           platform::intValue(ride, "type") <= 6 && !platform::hasKey(ride, "pkg_info");
}

// Keeps the UIKit containment order: parent link, view, then the notice to the child. Asking for
// child->view() loads the view, so the callers set the child's data first.
void KLPassengerRidingMainController::addChild(const std::shared_ptr<KLBaseController>& child) {
    addChildViewController(child);
    contentView()->addSubview(child->view());
    child->didMoveToParentViewController(self<UIViewController>());
}

void KLPassengerRidingMainController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    const Json* found = platform::jsonMember(*orderInfos_, "ride");
    // A "ride" that is absent, null or of another kind counts as no ride; the three children are
    // still built, only without ride data.
    const bool hasRide = found && found->is_object();
    const Json ride = hasRide ? *found : Json();

    routeController_ = alloc<KLOrderRouteController>();
    routeController_->init();
    if (hasRide) routeController_->setOrder(ride);
    routeController_->setShowLocate(true);
    addChild(routeController_);

    actionController_ = alloc<KLPassengerRidingActionController>();
    actionController_->init();
    if (hasRide) actionController_->setRideInfo(ride);
    actionController_->setActionDelegate(self<KLPassengerRidingMainController>());
    addChild(actionController_);
    // The height is set here because layoutSubControllers reads it back from the frame. In a view
    // 600 points high the map gets 520 and the bar the last 80.
    CGRect bar = actionController_->view()->frame();
    bar.size.height = kActionHeight;
    actionController_->view()->setFrame(bar);

    if (hasRide) {
        if (offersMultiRide(ride)) {
            if (!switchView_) {
                switchView_ = alloc<KLMultiSwitchView>();
                const CGFloat width = view()->bounds().size.width;
                switchView_->initWithFrame(CGRectMake(0, 0, width, 50));
                // The 50 was only a starting height; the switch now gets the height it reports for
                // this width.
                switchView_->setFrame(CGRectMake(0, 0, width, switchView_->sizeThatFits(CGSizeMake(width, 0)).height));
                switchView_->setValueObserver(self<KLPassengerRidingMainController>());
                // The map takes the switch as its bottom view, so layoutSubControllers has no
                // frame to set for it.
                routeController_->setBottomView(switchView_);
            }
        } else if (switchView_) {
            routeController_->setBottomView(nullptr);
            switchView_.reset();
        }
        if (platform::hasKey(ride, "plan_start_time") && KLOrderRoles::hasStatus(ride, "paid")) {
            auto start = NSDate_Stringfied::dateFromStringWithFormatter(platform::stringValue(ride, "plan_start_time").value_or(""),
                                                                        "yyyyMMddHHmmss");
            // A start already past gives a negative interval, which is below 1800 too, so a late
            // ride shows the button. Exactly 1800 seconds ahead does not, and a text that gives no
            // date changes nothing.
            if (start && start->timeIntervalSinceDate(NSDate::date()) < kPositionLeadSeconds) routeController_->setHidePostion(false);
        }
    }

    adsController_ = alloc<KLFloatingAdsController>();
    adsController_->init();
    if (platform::hasKey(*orderInfos_, "ad_entity")) adsController_->setAds((*orderInfos_)["ad_entity"]);
    // ride is const, and the const operator[] of nlohmann Json must not be given a missing key,
    // hence the test before each read.
    if (hasRide && platform::hasKey(ride, "initiator_comment")) adsController_->setMessage(Json{{"content", ride["initiator_comment"]}});
    if (hasRide && platform::hasKey(ride, "voice_msg")) adsController_->setVoiceMsg(ride["voice_msg"]);
    addChild(adsController_);
    contentView()->bringSubviewToFront(adsController_->view());
}

void KLPassengerRidingMainController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    layoutSubControllers();
}

// A layout pass may come before the map and the bar exist, so it is ignored until then. The map
// reloads last, when its new frame is set.
void KLPassengerRidingMainController::layoutSubControllers() {
    if (!routeController_ || !actionController_) return;
    const CGRect bounds = view()->bounds();
    const CGFloat actions = actionController_->view()->frame().size.height;
    routeController_->view()->setFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height - actions));
    actionController_->view()->setFrame(CGRectMake(0, bounds.size.height - actions, bounds.size.width, actions));
    routeController_->reloadMapview();
}

// The request is dropped when the parent is not an order screen.
void KLPassengerRidingMainController::orderInfoNeedsUpdate() {
    if (auto order = std::dynamic_pointer_cast<KLOrderInfoBaseController>(parentViewController())) order->setNeedsUpdate();
}

// Only the on position goes further, so turning the switch off from alertDissmissedBy cannot bring
// up the alert again.
void KLPassengerRidingMainController::multiSwithChanged(const std::shared_ptr<KLMultiSwitchView>& view) {
    if (!view || !view->swithInOn()) return;
    UsageAnalytics::primary()->event("p_orderdetail_carpool");
    KLMultiSwitchView::showOfferAlert(std::dynamic_pointer_cast<KLAlertDelegate>(self<UIViewController>()));
}

void KLPassengerRidingMainController::alertDissmissedBy(const std::shared_ptr<KLAlertView>&, long index) {
    if (index != 1) {
        if (switchView_) switchView_->setSwitch(false);
        return;
    }
    const Json* ride = platform::jsonMember(*orderInfos_, "ride");
    // A weak reference keeps a pending request from holding the controller; if it is gone when the
    // callback runs, nothing reloads.
    std::weak_ptr<KLPassengerRidingMainController> weak = weakSelf<KLPassengerRidingMainController>();
    KLMultiSwitchView::acceptOffer(ride ? KLOrderRoles::rideIdText(*ride) : std::string(), [weak] {
        if (auto me = weak.lock()) me->orderInfoNeedsUpdate();
    });
}
