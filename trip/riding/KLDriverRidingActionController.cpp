/*
 * Fills the driver's bar with the order state panel and opens other screens from its two buttons.
 * The order must be set before the view loads, since viewDidLoad gives it to the panel once. The
 * buttons read the stored order again when tapped.
 */
#include "trip/riding/KLDriverRidingActionController.h"

#include <nlohmann/json.hpp>

#include "core/model/RideEntity.h"
#include "matching/KLMultiRideListController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/detail/KLOrderRoles.h"
#include "trip/riding/KLOrderStateViewWithMap.h"

KELO_CLASS(KLDriverRidingActionController) {}

KLDriverRidingActionController::KLDriverRidingActionController() : rideInfo_(std::make_shared<Json>()) {}

void KLDriverRidingActionController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    stateView_ = KLOrderStateViewWithMap::stateView();
    // Without a panel the bar stays empty, and viewWillAppear tests for it again.
    if (!stateView_) return;
    auto content = contentView();
    content->addSubview(stateView_);
    cb::make(stateView_, [&](cb::Maker& m) { m.edges().equalTo(content); });
    auto me = self<NSObject>();
    if (auto another = stateView_->anotherOrderBtn()) {
        another->addTarget(me, SEL("viewAnother", &KLDriverRidingActionController::viewAnother), UIControlEventTouchUpInside);
    }
    if (auto switching = stateView_->switchButton()) {
        switching->addTarget(me, SEL("switchOrder", &KLDriverRidingActionController::switchOrder), UIControlEventTouchUpInside);
    }
    // An order that was never set is null JSON, not an object, and leaves the panel unfilled.
    if (rideInfo_->is_object()) stateView_->initViewWithRideEntityRoleType(RideEntity::fromDictionary(*rideInfo_), 2);
}

void KLDriverRidingActionController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    // The count comes from the entity held by the panel, not from rideInfo_, so nothing is
    // refreshed until the panel has been given an order.
    if (stateView_ && stateView_->rideEntity()) stateView_->showOneMoreOrderViewWithNum(stateView_->rideEntity()->multi_ride_count);
}

void KLDriverRidingActionController::viewAnother() {
    auto list = alloc<KLMultiRideListController>();
    // The list gets its ride before init and before it is pushed.
    list->setRideItem(RideEntity::fromDictionary(*rideInfo_));
    list->init();
    if (auto navigation = navigationController()) navigation->pushViewController(list, true);
    UsageAnalytics::primary()->event("d_orderdetail_again");
}

// With a pair of 71 and 72, order 71 gives "72" and order 72 gives "71".
std::string KLDriverRidingActionController::switchTarget(const Json& ride) {
    if (!platform::hasKey(ride, "multi_ride")) return {};
    const Json& pair = ride["multi_ride"];
    const std::string first = KLOrderRoles::idText(pair, "ride_id1");
    const std::string second = KLOrderRoles::idText(pair, "ride_id2");
    return KLOrderRoles::rideIdText(ride) == first ? second : first;
}

void KLDriverRidingActionController::switchOrder() {
    const std::string target = switchTarget(*rideInfo_);
    auto navigation = navigationController();
    // Without a second order or a navigation stack the tap does nothing.
    if (target.empty() || !navigation) return;
    auto entry = alloc<KLOrderInfoGKController>();
    entry->init();
    entry->setRid(target);
    // The stack is changed as a copy and set in one step: first screen, list, order 71 becomes
    // first screen, list, order 72.
    auto stack = navigation->viewControllers();
    if (!stack.empty()) stack.pop_back();
    stack.push_back(entry);
    navigation->setViewControllers(stack, true);
}
