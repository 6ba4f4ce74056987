/*
 * Shows a driver an order's route map and, under it, what the order's status lets him do. The
 * route controller is made once in viewDidLoad and stays; reloadSubControllers removes the other
 * parts and builds them again from the stored order details, so the details must be set before
 * either runs. A grab goes from the button through the confirm dialog and its delegate call to the
 * server. Afterwards the enclosing order screen is asked to update, as it is after following or
 * unfollowing the passenger.
 */
#include "trip/riding/KLDriverRidingMainController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "core/store/CommonConfigsEntity.h"
#include "core/store/KLCommonConfigsManager.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/detail/KLOrderRoles.h"
#include "trip/riding/KLDriverConfirmView.h"
#include "trip/riding/KLDriverRidingActionController.h"
#include "trip/riding/KLOrderRouteController.h"
#include "trip/riding/KLOrderStatusNotice.h"
#include "ui/KLPalette.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/media/UIImage+Size.h"
#include "ui/overlays/KLFloatingAdsController.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLDriverRidingMainController) {}

namespace {

constexpr const char* kGrabPath = "/BookingDriver/bidBookingRide";
constexpr const char* kGrabInterCityPath = "/BookingDriver/bidBookingInterCityRide";
constexpr const char* kFollowPath = "/BookingDriver/addWatchedPassenger";
constexpr const char* kUnfollowPath = "/BookingDriver/removeWatchedPassenger";

UIColorRef driverContentLightGrey() { return UIColor::colorWithRed(236 / 255.0, 236 / 255.0, 236 / 255.0, 1); }

// Clipping is needed for the rounded corners, because the background images set later would cover
// them.
std::shared_ptr<UIButton> driverContentButton(const CGRect& frame) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->initWithFrame(frame);
    button->layer()->setCornerRadius(4);
    button->setClipsToBounds(true);
    return button;
}

// The insert ride's first passenger, when the detail brought one.
const Json* insertPassenger(const Json& orderInfos) {
    // Each level is tested, so callers need one null check. The result points into orderInfos and
    // must not outlive it.
    const Json* insertRide = platform::jsonMember(orderInfos, "insert_ride_info");
    if (!insertRide || !insertRide->is_object()) return nullptr;
    const Json* passenger = platform::jsonMember(*insertRide, "passenger_user_info");
    return passenger && passenger->is_object() ? passenger : nullptr;
}

}  // namespace

// Holds null JSON from the start, so the lookups below work before any details are set and find no
// ride.
KLDriverRidingMainController::KLDriverRidingMainController() : orderInfos_(std::make_shared<Json>()) {}

// Storing new details draws nothing; reloadSubControllers has to follow. Pointers got earlier from
// rideRecord() may dangle after this call.
void KLDriverRidingMainController::setOrderInfos(const Json& orderInfos) { orderInfos_ = std::make_shared<Json>(orderInfos); }

const Json* KLDriverRidingMainController::rideRecord() const {
    const Json* found = platform::jsonMember(*orderInfos_, "ride");
    return found && found->is_object() ? found : nullptr;
}

// The steps follow UIKit's containment order: the parent is set first, then the view is added,
// then the child is told that the move is done.
void KLDriverRidingMainController::addChild(const UIViewControllerRef& child) {
    addChildViewController(child);
    contentView()->addSubview(child->view());
    child->didMoveToParentViewController(self<UIViewController>());
}

void KLDriverRidingMainController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    routeController_ = alloc<KLOrderRouteController>();
    routeController_->init();
    // The route controller's settings are made before addChild, which asks for its view and so may
    // load it.
    if (const Json* ride = rideRecord()) routeController_->setOrder(*ride);
    routeController_->setShowLocate(true);
    if (accessoryLine_) routeController_->setAccessoryLine(accessoryLine_);
    // Values 1 and 2 mirror each other: 2 passes 2 for home and 1 for work, 1 passes the reverse.
    // Other values outside 1 to 4 leave the route controller's defaults.
    switch (fromType_) {
    case 3:
    case 4: routeController_->setShowCurrent(1); break;
    case 2:
        routeController_->setShowHome(2);
        routeController_->setShowWork(1);
        break;
    case 1:
        routeController_->setShowHome(1);
        routeController_->setShowWork(2);
        break;
    default: break;
    }
    addChild(routeController_);
    // Must come after the route controller exists, since the bars built there are attached to it
    // as its bottom view.
    reloadSubControllers();
}

// Safe to run when nothing has been built: each part is tested first, as on the first call from
// viewDidLoad.
void KLDriverRidingMainController::cleanSubControllers() {
    if (bidContainer_) {
        // The route controller lets go of the bar before it is dropped here, so no old bar stays
        // under the map.
        routeController_->setBottomView(nullptr);
        bidContainer_.reset();
    }
    for (UIViewControllerRef child : std::vector<UIViewControllerRef>{actionController_, adsController_}) {
        if (!child) continue;
        // UIKit expects a child to be told of its removal before its view goes, and to leave the
        // parent last.
        child->willMoveToParentViewController(nullptr);
        child->view()->removeFromSuperview();
        child->removeFromParentViewController();
    }
    actionController_.reset();
    adsController_.reset();
}

void KLDriverRidingMainController::buildBidButton(const Json& ride) {
    // With a content width of 375 the button is 355 by 40, with a margin of 10 on each side inside
    // a bar 60 high.
    const CGFloat width = contentView()->bounds().size.width;
    auto button = driverContentButton(CGRectMake(10, 10, width - 20, 40));
    button->setBackgroundImage(UIImage_Size::imageWithColorSize(KLPalette::accent(), CGSizeMake(1, 1)), UIControlStateNormal);
    button->setTitle("抢单", UIControlStateNormal);
    const Json* passenger = insertPassenger(*orderInfos_);
    // A shared grab needs both the first passenger from the details and a ride type of 6 or less.
    // The attributed title then takes the place of the plain "抢单".
    if (passenger && platform::intValue(ride, "type") <= 6) {
        auto title = std::make_shared<NSMutableAttributedString>();
        title->appendAttributedString(NSAttributedString("1+1抢单", ValueDictionary{{NSForegroundColorAttributeName, Value(UIColor::whiteColor())}}));
        title->appendAttributedString(NSAttributedString(
            "(与" + platform::stringValue(*passenger, "name").value_or("") + "合拼)",
            ValueDictionary{{NSForegroundColorAttributeName, Value(UIColor::whiteColor())}, {NSFontAttributeName, Value(UIFont::systemFontOfSize(15))}}));
        button->setAttributedTitle(title, UIControlStateNormal);
    }
    button->addTarget(self<NSObject>(), SEL("bidOrder", &KLDriverRidingMainController::bidOrder), UIControlEventTouchUpInside);
    bidContainer_ = alloc<UIView>();
    bidContainer_->initWithFrame(CGRectMake(0, 0, width, 60));
    bidContainer_->addSubview(button);
    routeController_->setBottomView(bidContainer_);
}

// With a content width of 375 the notice runs from 10 to 255 and the follow button from 265 to
// 355, which leaves a gap of 10 between them.
void KLDriverRidingMainController::buildTakenNotice(const Json& ride) {
    const CGFloat width = contentView()->bounds().size.width;
    bidContainer_ = alloc<UIView>();
    bidContainer_->initWithFrame(CGRectMake(0, 0, width, 65));
    auto notice = driverContentButton(CGRectMake(10, 10, width - 130, 40));
    // The grey image is set for the disabled state because the notice is a button that is switched
    // off just below. The title set for the normal state serves the disabled one too.
    notice->setBackgroundImage(UIImage_Size::imageWithColorSize(driverContentLightGrey(), CGSizeMake(1, 1)), UIControlStateDisabled);
    notice->setTitle(KLOrderRoles::hasStatus(ride, "cancelled") ? "订单已取消，下次要快哦" : "他人已抢，下次要快哦", UIControlStateNormal);
    notice->setEnabled(false);
    auto follow = driverContentButton(CGRectMake(width - 110, 10, 90, 40));
    // The presence of "watch_time" decides between the two buttons. Nothing is switched here on a
    // tap: a successful request asks for an order update, and the button follows the record on the
    // next rebuild.
    if (platform::hasKey(ride, "watch_time")) {
        follow->setBackgroundColor(driverContentLightGrey());
        follow->setTitle("已关注", UIControlStateNormal);
        follow->addTarget(self<NSObject>(), SEL("unfollowUser", &KLDriverRidingMainController::unfollowUser), UIControlEventTouchUpInside);
    } else {
        follow->setBackgroundColor(KLPalette::accent());
        follow->setTitle("关注Ta", UIControlStateNormal);
        follow->addTarget(self<NSObject>(), SEL("followUser", &KLDriverRidingMainController::followUser), UIControlEventTouchUpInside);
    }
    bidContainer_->addSubview(notice);
    bidContainer_->addSubview(follow);
    routeController_->setBottomView(bidContainer_);
}

void KLDriverRidingMainController::buildStatusNotice(const Json& ride) {
    auto notice = alloc<KLOrderStatusNotice>();
    notice->initWithFrame(CGRectMake(0, 0, contentView()->bounds().size.width, 60));
    notice->showStatusOfRide(ride);
    notice->refreshButton()->addTarget(self<NSObject>(), SEL("reloadOrderScreen", &KLDriverRidingMainController::reloadOrderScreen),
                                       UIControlEventTouchUpInside);
    // The notice itself serves as the bar, so cleanSubControllers removes it like the other two
    // kinds.
    bidContainer_ = notice;
    routeController_->setBottomView(bidContainer_);
}

void KLDriverRidingMainController::reloadSubControllers() {
    cleanSubControllers();
    const Json* ride = rideRecord();
    if (ride) {
        // The order of the tests matters. A new order gets the grab button whoever looks at it; a
        // status without actions gets the plain notice; only then does it count whether the order
        // is this driver's own or was lost to someone else.
        if (KLOrderRoles::hasStatus(*ride, "new")) {
            buildBidButton(*ride);
        } else if (!KLOrderRoles::hasActionsForStatus(*ride)) {
            buildStatusNotice(*ride);
        } else if (KLOrderRoles::isDriverOwn(*ride, KLAuth::userCid())) {
            actionController_ = alloc<KLDriverRidingActionController>();
            actionController_->init();
            actionController_->setRideInfo(*ride);
            addChild(actionController_);
            CGRect bar = actionController_->view()->frame();
            // layoutSubcontrollers takes the bar's height from its frame, so it has to be set
            // here.
            bar.size.height = kActionHeight;
            actionController_->view()->setFrame(bar);
            if (platform::hasKey(*ride, "plan_start_time") && KLOrderRoles::hasStatus(*ride, "paid")) {
                auto start = NSDate_Stringfied::dateFromStringWithFormatter(platform::stringValue(*ride, "plan_start_time").value_or(""),
                                                                            "yyyyMMddHHmmss");
                // The interval is negative once the start time has passed, so with a positive lead
                // a paid ride already under way shows the position too.
                if (start && start->timeIntervalSinceDate(NSDate::date()) < kPositionLeadSeconds) routeController_->setHidePostion(false);
            }
        } else {
            buildTakenNotice(*ride);
        }
    }

    // The panel is built on each reload, even without a ride, in which case it gets no message or
    // voice.
    adsController_ = alloc<KLFloatingAdsController>();
    adsController_->init();
    if (platform::hasKey(*orderInfos_, "ad_entity")) adsController_->setAds((*orderInfos_)["ad_entity"]);
    if (ride) {
        adsController_->setMessage(panelMessage(*ride));
        if (platform::hasKey(*ride, "voice_msg")) adsController_->setVoiceMsg((*ride)["voice_msg"]);
    }
    addChild(adsController_);
    // The panel lies over the map, so it must be the front view.
    contentView()->bringSubviewToFront(adsController_->view());
}

// Joins the price text and the passenger's comment: "20元" and "有行李" give "20元；有行李", while a lone
// comment gets no separator. "content" is set even when empty; "url" is added only beside a price
// text and when the configuration has a rule address.
Json KLDriverRidingMainController::panelMessage(const Json& ride) {
    Json message = Json::object();
    std::string text;
    if (platform::hasKey(ride, "priceText")) {
        text += platform::stringValue(ride, "priceText").value_or("");
        auto configs = KLCommonConfigsManager::sharedInstance()->configs();
        if (configs && !configs->review_award_rule_url.empty()) message["url"] = configs->review_award_rule_url;
    }
    if (platform::hasKey(ride, "initiator_comment")) {
        if (!text.empty()) text += "；";
        text += platform::stringValue(ride, "initiator_comment").value_or("");
    }
    message["content"] = text;
    return message;
}

void KLDriverRidingMainController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    layoutSubcontrollers();
}

void KLDriverRidingMainController::layoutSubcontrollers() {
    // A layout pass may come before viewDidLoad has made the route controller.
    if (!routeController_) return;
    const CGRect bounds = view()->bounds();
    if (actionController_) {
        // In a view 600 high with a bar of 80, the map gets the upper 520 and the bar starts at
        // 520. Without a bar the map fills the view.
        const CGFloat actions = actionController_->view()->frame().size.height;
        routeController_->view()->setFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height - actions));
        actionController_->view()->setFrame(CGRectMake(0, bounds.size.height - actions, bounds.size.width, actions));
    } else {
        routeController_->view()->setFrame(bounds);
    }
    // Runs after the frame is set, so the map is reloaded at its new size.
    routeController_->reloadMapview();
}

// Rests on the stored id in insert_ and not on the details, so it stays true after a reload that
// no longer brings the insert ride.
bool KLDriverRidingMainController::multiGrab() const {
    const Json* ride = rideRecord();
    return !insert_.empty() && ride && platform::intValue(*ride, "type") <= 6;
}

void KLDriverRidingMainController::bidOrder() {
    auto alert = alloc<KLAlertView>();
    alert->init();
    auto confirm = alloc<KLDriverConfirmView>();
    confirm->initWithFrame(CGRectMake(0, 0, KLDriverConfirmView::kWidth, KLDriverConfirmView::kHeight));
    const Json* ride = rideRecord();
    // The conditional yields a temporary whose life the reference extends to the end of the
    // method. Without a ride it is null JSON and the dialog's ride texts stay mostly blank.
    const Json& record = ride ? *ride : Json();
    if (multiGrab()) {
        CGRect frame = confirm->frame();
        frame.size.height = KLDriverConfirmView::kMultiHeight;
        confirm->setFrame(frame);
        // A reload does not bring the insert ride again: then the taller dialog keeps the
        // ordinary texts.
        const Json* insertRide = platform::jsonMember(*orderInfos_, "insert_ride_info");
        confirm->setRideWithInsertRide(record, insertRide && insertRide->is_object() ? *insertRide : Json());
    } else {
        confirm->setRideWithInsertRide(record, Json());
    }
    // Must follow the texts, which it measures, and precede the hand-over to the alert, so that
    // the alert receives the final height.
    confirm->growToFit();
    alert->setCustomContentView(confirm);
    alert->setCancelText(std::string("取消"));
    alert->setConfirmText(std::string("确认"));
    // The answer comes back through alertDissmissedBy; nothing is sent to the server from here.
    alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self<UIViewController>()));
    alert->show();
}

// Type 7 takes the intercity path; other types, and a missing ride, take the ordinary one.
std::string KLDriverRidingMainController::grabPath() const {
    const Json* ride = rideRecord();
    return ride && platform::intValue(*ride, "type") == 7 ? kGrabInterCityPath : kGrabPath;
}

ValueDictionary KLDriverRidingMainController::grabParams() const {
    ValueDictionary params;
    params.set("user_cid", Value(KLAuth::userCid().value_or("")));
    if (const Json* ride = rideRecord()) {
        params.set("ride_id", Value(KLOrderRoles::rideIdText(*ride)));
        params.set("from_type", Value(static_cast<long long>(fromType_)));
    }
    // The earlier ride is sent whenever its id is known, whatever the ride's type; multiGrab()
    // also looks at the type.
    if (!insert_.empty()) params.set("last_ride_id", Value(insert_));
    return params;
}

void KLDriverRidingMainController::alertDissmissedBy(const std::shared_ptr<KLAlertView>&, long index) {
    // Only index 1 sends the grab; any other answer ends here.
    if (index != 1) return;
    // The request can outlast this screen, so the callback holds it weakly and does nothing once
    // it is gone.
    std::weak_ptr<KLDriverRidingMainController> weak = weakSelf<KLDriverRidingMainController>();
    KLPhpClient::request(
        grabPath(), grabParams(),
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            auto me = weak.lock();
            if (!me) return;
            auto order = std::dynamic_pointer_cast<KLOrderInfoBaseController>(me->parentViewController());
            auto navigation = order ? order->navigationController() : nullptr;
            // The update is asked for before the navigation test, so the order screen refreshes
            // even when it is in no stack.
            if (order) order->setNeedsUpdate();
            if (!navigation) return;
            const auto stack = navigation->viewControllers();
            // Back from the taken order leads straight to the first screen.
            if (stack.size() > 2) navigation->setViewControllers({stack.front(), stack.back()}, true);
        },
        nullptr);
}

void KLDriverRidingMainController::reloadOrderScreen() {
    // Works only as a direct child of an order screen; under any other parent the call does
    // nothing.
    if (auto order = std::dynamic_pointer_cast<KLOrderInfoBaseController>(parentViewController())) order->setNeedsUpdate();
}

void KLDriverRidingMainController::followUser() { addWatchedList(); }

// Shared by following and unfollowing. Without a passenger record there is nobody to name, and
// both callers then send nothing.
std::optional<ValueDictionary> KLDriverRidingMainController::watchParams() const {
    const Json* ride = rideRecord();
    const Json* passenger = ride ? platform::jsonMember(*ride, "passenger_user_info") : nullptr;
    if (!passenger || !passenger->is_object()) return std::nullopt;
    ValueDictionary params;
    params.set("user_cid", Value(KLAuth::userCid().value_or("")));
    params.set("passenger_cid", Value(platform::stringValue(*passenger, "cid").value_or("")));
    return params;
}

void KLDriverRidingMainController::addWatchedList() {
    const auto params = watchParams();
    if (!params) return;
    std::weak_ptr<KLDriverRidingMainController> weak = weakSelf<KLDriverRidingMainController>();
    KLPhpClient::request(
        kFollowPath, *params,
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            // The reload needs this screen to be alive, but the notice is shown even if the driver
            // has left it.
            if (auto me = weak.lock()) me->reloadOrderScreen();
            KLNotifyView::showMessage("关注成功");
        },
        [](const NSErrorPtr& error, const std::optional<Json>& reply) {
            // The server's own message comes first, then the error's description; with neither,
            // nothing is shown.
            const auto message = reply && reply->is_object() ? platform::stringValue(*reply, "message") : std::nullopt;
            if (message) KLNotifyView::showMessage(*message);
            else if (error) KLNotifyView::showMessage(error->localizedDescription());
        });
}

void KLDriverRidingMainController::unfollowUser() {
    const auto params = watchParams();
    if (!params) return;
    std::weak_ptr<KLDriverRidingMainController> weak = weakSelf<KLDriverRidingMainController>();
    KLPhpClient::request(kUnfollowPath, *params, [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
        // The reply is needed to tell success from refusal, so one that is missing or not an
        // object ends here without a notice or a reload.
        if (!reply || !reply->is_object()) return;
        // Only the server's yes is a success; a refusal says why and changes nothing.
        if (!KLPhpClient::replyHasCode(reply, 0)) {
            if (auto message = platform::stringValue(*reply, "message")) KLNotifyView::showMessage(*message);
            return;
        }
        if (auto me = weak.lock()) me->reloadOrderScreen();
        KLNotifyView::showMessage("取消关注成功");
    });
}
