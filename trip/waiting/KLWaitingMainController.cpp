/*
 * Builds the content of a waiting order: a route map above the actions panel, with a floating
 * panel over both. viewDidLoad() creates the children from the stored order, so setOrderInfos()
 * must come first. Layout gives the actions panel the height it asks for and the map the rest.
 * reloadControllers() replaces the actions panel alone, and accepted changes go up to the parent
 * order screen through orderInfoNeedsUpdate().
 */
#include "core/model/KLReplyMoney.h"
#include "trip/waiting/KLWaitingMainController.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/waiting/KLWaitingMapController.h"
#include "ui/overlays/KLFloatingAdsController.h"

KELO_CLASS(KLWaitingMainController) {}

KLWaitingMainController::KLWaitingMainController() : orderInfos_(std::make_shared<Json>()) {}

// Storing a new order touches no child. A following reloadControllers() brings it to the actions
// panel, while the map, the tip strip and the floating panel keep what they were given at load.
void KLWaitingMainController::setOrderInfos(const Json& orderInfos) { orderInfos_ = std::make_shared<Json>(orderInfos); }

void KLWaitingMainController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    initSubControllers();
}

// Follows the UIKit containment order: adopt the controller, insert its view, then report the
// move. view() loads the child, so data it reads while loading must be set before this call.
void KLWaitingMainController::addChild(const std::shared_ptr<KLBaseController>& child) {
    addChildViewController(child);
    contentView()->addSubview(child->view());
    child->didMoveToParentViewController(self<UIViewController>());
}

std::shared_ptr<KLWaitingActionController> KLWaitingMainController::makeActionController() {
    auto actions = alloc<KLWaitingActionController>();
    actions->init();
    actions->setOrderInfos(*orderInfos_);
    addChild(actions);
    // The panel keeps its delegate weakly, so parent and child do not hold each other alive.
    actions->setWaitingDelegate(self<KLWaitingMainController>());
    return actions;
}

void KLWaitingMainController::initSubControllers() {
    const Json* found = platform::jsonMember(*orderInfos_, "ride");
    const bool hasRide = found && found->is_object();
    const Json ride = hasRide ? *found : Json();

    routeController_ = alloc<KLWaitingMapController>();
    routeController_->init();
    if (hasRide) routeController_->setRide(ride);
    addChild(routeController_);

    actionController_ = makeActionController();

    // The strip inviting a thanks fee is made for a ride whose fee is exactly 0; without a ride
    // there is none. This is decided once at load, and reloadControllers() does not revisit it.
    if (hasRide && KLReplyMoney::thanksFee(ride) == 0.0) {
        const CGFloat width = contentView()->bounds().size.width;
        tipMask_ = alloc<UIView>();
        tipMask_->initWithFrame(CGRectMake(0, 0, width, 40));
        // Dividing by 255.0 rather than 255 matters: 139 / 255.0 is about 0.545, where integer
        // division would give 0.
        tipMask_->setBackgroundColor(UIColor::colorWithRed(255 / 255.0, 139 / 255.0, 15 / 255.0, 0.7));
        auto label = alloc<UILabel>();
        label->initWithFrame(tipMask_->bounds());
        // The strip's width is the one known at load, so the label is set to follow if the strip
        // is resized later.
        label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        label->setBackgroundColor(UIColor::clearColor());
        label->setTextColor(UIColor::whiteColor());
        label->setFont(UIFont::systemFontOfSize(14));
        label->setTextAlignment(NSTextAlignmentCenter);
        label->setText(kThanksFeeInvitation);
        tipMask_->addSubview(label);
        routeController_->setBottomView(tipMask_);
    }

    adsController_ = alloc<KLFloatingAdsController>();
    adsController_->init();
    // The key is tested first because operator[] on the non-const order would insert a null entry
    // for an absent one.
    if (platform::hasKey(*orderInfos_, "ad_entity")) adsController_->setAds((*orderInfos_)["ad_entity"]);
    if (hasRide && platform::hasKey(ride, "pkg_info") && platform::hasKey(ride, "initiator_comment")) {
        adsController_->setMessage(Json{{"content", ride["initiator_comment"]}});
    }
    addChild(adsController_);
    contentView()->bringSubviewToFront(adsController_->view());
}

void KLWaitingMainController::viewDidAppear(bool animated) {
    KLBaseController::viewDidAppear(animated);
    if (routeController_) {
        routeController_->setShowNavigation(false);
        routeController_->setShowLocate(true);
    }
}

void KLWaitingMainController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    layoutSubControllers();
}

void KLWaitingMainController::layoutSubControllers() {
    // A layout pass may come before both children exist.
    if (!routeController_ || !actionController_) return;
    const CGRect bounds = contentView()->bounds();
    const CGFloat actions = actionController_->panelHeight();
    routeController_->view()->setFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height - actions));
    actionController_->view()->setFrame(CGRectMake(0, bounds.size.height - actions, bounds.size.width, actions));
    // The map is reloaded after its frame is set, so that it works with the new size. With 568
    // points of content and a 200-point panel, that is a height of 368.
    routeController_->reloadMapview();
}

void KLWaitingMainController::reloadControllers() {
    if (actionController_) {
        // Removal mirrors addChild(): announce the move to no parent, take the view out, then let
        // the controller go. Without it the old panel would stay on screen beneath the new one.
        actionController_->willMoveToParentViewController(nullptr);
        actionController_->view()->removeFromSuperview();
        actionController_->removeFromParentViewController();
    }
    actionController_ = makeActionController();
    // The new panel's view was added last and so lies above the floating panel, which has to be
    // raised again.
    if (adsController_) contentView()->bringSubviewToFront(adsController_->view());
    // Laid out at once, because the new panel has no frame yet and its height may differ from the
    // old one's.
    layoutSubControllers();
}

void KLWaitingMainController::orderInfoNeedsUpdate() {
    // With a parent of another type, or none, nothing is reloaded.
    if (auto order = std::dynamic_pointer_cast<KLOrderInfoBaseController>(parentViewController())) order->setNeedsUpdate();
}
