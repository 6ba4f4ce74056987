/*
 * Builds the content of a waiting order from one snapshot: a countdown, the actions panel and a
 * floating panel over both. The children are filled once in viewDidLoad(), so setOrderInfos() has
 * to come before the view loads. Each layout pass asks the actions panel for its height and
 * divides the space. Accepted changes travel from the panel through orderInfoNeedsUpdate() to the
 * parent order screen.
 */
#include "trip/waiting/KLWaitingCityAndSenceMainController.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/waiting/KLCityTripTimeView.h"
#include "ui/overlays/KLFloatingAdsController.h"

KELO_CLASS(KLWaitingCityAndSenceMainController) {}

KLWaitingCityAndSenceMainController::KLWaitingCityAndSenceMainController() : orderInfos_(std::make_shared<Json>()) {}

void KLWaitingCityAndSenceMainController::setOrderInfos(const Json& orderInfos) {
    orderInfos_ = std::make_shared<Json>(orderInfos);
}

void KLWaitingCityAndSenceMainController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    const Json* found = platform::jsonMember(*orderInfos_, "ride");
    // A missing or malformed ride becomes a null value, so the children are still built, with no
    // ride data to show.
    const Json ride = found && found->is_object() ? *found : Json();
    tripTimeView_ = KLCityTripTimeView::initWithRideType(platform::intValue(ride, "type"));
    // The time view may be null; the layout then leaves the space above the actions panel empty.
    if (tripTimeView_) {
        content->addSubview(tripTimeView_);
        tripTimeView_->updateViewByTimeLeftAndTotalTime(platform::intValue(ride, "count_down"),
                                                        platform::intValue(ride, "orign_count_down"));
    }
    actionController_ = alloc<KLWaitingActionController>();
    actionController_->init();
    // The order goes in before view() is first asked for, because that call loads the panel.
    actionController_->setOrderInfos(*orderInfos_);
    actionController_->setWaitingDelegate(self<KLWaitingCityAndSenceMainController>());
    addChildViewController(actionController_);
    content->addSubview(actionController_->view());
    actionController_->didMoveToParentViewController(self<UIViewController>());

    adsController_ = alloc<KLFloatingAdsController>();
    adsController_->init();
    // orderInfos_ is not const, so operator[] on an absent key would insert a null entry; hence
    // the test first. The const ride below needs its tests too, since there an absent key is
    // undefined behaviour.
    if (platform::hasKey(*orderInfos_, "ad_entity")) adsController_->setAds((*orderInfos_)["ad_entity"]);
    if (platform::hasKey(ride, "pkg_info") && platform::hasKey(ride, "initiator_comment")) {
        adsController_->setMessage(Json{{"content", ride["initiator_comment"]}});
    }
    addChildViewController(adsController_);
    content->addSubview(adsController_->view());
    adsController_->didMoveToParentViewController(self<UIViewController>());
    content->bringSubviewToFront(adsController_->view());
}

void KLWaitingCityAndSenceMainController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    const CGRect bounds = contentView()->bounds();
    // The panel is pinned to the bottom: with 600 points of content and a 150-point panel, the
    // time view covers 0 to 450 and the panel starts at 450. The floating panel's frame is not set
    // here.
    const CGFloat actions = actionController_ ? actionController_->panelHeight() : 0;
    if (tripTimeView_) tripTimeView_->setFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height - actions));
    if (actionController_) {
        actionController_->view()->setFrame(CGRectMake(0, bounds.size.height - actions, bounds.size.width, actions));
    }
}

void KLWaitingCityAndSenceMainController::orderInfoNeedsUpdate() {
    // Under a parent of another type, or with no parent, the cast gives null and the request is
    // dropped.
    if (auto order = std::dynamic_pointer_cast<KLOrderInfoBaseController>(parentViewController())) order->setNeedsUpdate();
}
