/*
 * Carries the passenger's next step on a ride order, all from one ride record: paying while the
 * order is "replied", confirming boarding for other statuses with actions, or a notice with a
 * reload. The section is picked once, when the view loads, so the ride has to be set before that.
 * A tap starts a server request whose answer may come after the order page has rebuilt its
 * children or closed, so the callbacks hold weak references and look up again who should act.
 * Results go to the action delegate, or straight to the order page when this bar has been dropped.
 */
#include "trip/riding/KLPassengerRidingActionController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/model/RideEntity.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "shell/links/KLLinks.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/KLOrderInfoGKController.h"
#include "trip/detail/KLOrderRoles.h"
#include "trip/riding/KLOrderStatusNotice.h"
#include "trip/riding/PayView.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLPassengerRidingActionController) {}

// The record starts as a JSON null inside a real pointer, so ride_ can be dereferenced before
// setRideInfo and the is_object checks turn an unset ride away.
KLPassengerRidingActionController::KLPassengerRidingActionController() : ride_(std::make_shared<Json>()) {}

// Swaps in a fresh copy and leaves the views alone: a ride set after viewDidLoad changes what the
// handlers read, not the section on screen. A reference taken from rideInfo() is good only until
// the next call.
void KLPassengerRidingActionController::setRideInfo(const Json& ride) {
    ride_ = std::make_shared<Json>(ride);
}

// The object test comes first because viewWillAppear also runs for a ride that was not set, where
// viewDidLoad has stopped early.
bool KLPassengerRidingActionController::isReplied() const {
    return ride_->is_object() && KLOrderRoles::hasStatus(*ride_, "replied");
}

// Ends with a status notice, a pay view or nothing, not with both, so payView_ and statusNotice_
// may each be null afterwards.
void KLPassengerRidingActionController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    if (!ride_->is_object()) return;
    auto content = contentView();
    if (!KLOrderRoles::hasActionsForStatus(*ride_)) {
        // Neither pay nor boarding: the order's state and a reload.
        statusNotice_ = alloc<KLOrderStatusNotice>();
        statusNotice_->initWithFrame(content->bounds());
        statusNotice_->showStatusOfRide(*ride_);
        statusNotice_->refreshButton()->addTarget(self<NSObject>(), SEL("refresh", &KLPassengerRidingActionController::refresh),
                                                  UIControlEventTouchUpInside);
        content->addSubview(statusNotice_);
        cb::make(statusNotice_, [&](cb::Maker& m) { m.edges().equalTo(content); });
        return;
    }
    payView_ = PayView::payView();
    if (!payView_) return;
    payView_->setFrame(content->bounds());
    content->addSubview(payView_);
    cb::make(payView_, [&](cb::Maker& m) { m.edges().equalTo(content); });
    if (isReplied()) {
        payView_->showWaitingForPaying();
        payView_->showTimeleaveAndTotalTimeIsWaitingDriverReply(platform::intValue(*ride_, "order_remaining_seconds"),
                                                                platform::intValue(*ride_, "order_total_seconds"), false);
        payView_->payBtn()->addTarget(self<NSObject>(), SEL("goPay", &KLPassengerRidingActionController::goPay),
                                      UIControlEventTouchUpInside);
    } else {
        payView_->showWaitingForRiding(RideEntity::fromDictionary(*ride_));
        payView_->getCarBtn()->addTarget(self<NSObject>(), SEL("confirmGetCar", &KLPassengerRidingActionController::confirmGetCar),
                                         UIControlEventTouchUpInside);
    }
}

void KLPassengerRidingActionController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    // Zero seconds still counts as payable: 0 raises no alert, -1 does. The number is the record's
    // own and is not counted down here.
    if (isReplied() && platform::intValue(*ride_, "order_remaining_seconds") < 0) expired();
}

void KLPassengerRidingActionController::expired() {
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setContent(std::string("支付已超时"));
    alert->setCancelText(std::string("知道了"));
    // With the confirm button hidden, closing is the only way out, and alertDissmissedBy then
    // leaves the screen because the order is "replied".
    alert->setHideConfirm(true);
    alert->setAlertDelegate(self<KLPassengerRidingActionController>());
    alert->show();
}

// Searches depth first and returns the first bar it meets, testing the controller itself before
// its children. A null controller or a tree without a bar gives null.
std::shared_ptr<KLPassengerRidingActionController> KLPassengerRidingActionController::barShownBy(const UIViewControllerRef& controller) {
    if (!controller) return nullptr;
    if (auto bar = std::dynamic_pointer_cast<KLPassengerRidingActionController>(controller)) return bar;
    for (const auto& child : controller->childViewControllers()) {
        if (auto bar = barShownBy(child)) return bar;
    }
    return nullptr;
}

void KLPassengerRidingActionController::goPay() {
    ValueDictionary params;
    params.set("user_cid", Value(KLAuth::userCid().value_or("")));
    params.set("ride_id", Value(KLOrderRoles::rideIdText(*ride_)));
    params.set("request_type", Value("1"));
    std::weak_ptr<KLPassengerRidingActionController> weak = weakSelf<KLPassengerRidingActionController>();
    // Taken at the tap, while the parents still lead to the page: a bar that has been dropped
    // could not find it when the answer comes.
    std::weak_ptr<KLOrderInfoBaseController> order = enclosingOrderPage();
    KLPhpClient::request(
        "/BookingPassenger/queryBookingRideOrderPayInfo", params,
        [weak, order](const NSErrorPtr&, const std::optional<Json>& reply) {
            if (!reply || !platform::hasKey(*reply, "pay_state")) return;
            // A reload's reply crossing this one rebuilds the order's children: the bar that
            // asked is gone, and the one the order shows now answers for it.
            auto me = weak.lock();
            auto page = order.lock();
            // The asking bar answers only if it still sits in that page. If the page is gone but
            // the bar lives, the bar answers itself; if both are gone, the answer is dropped.
            if (page && (!me || me->enclosingOrderPage() != page)) me = barShownBy(page);
            if (me) me->payInformationArrived(*reply);
        },
        [](const NSErrorPtr& error, const std::optional<Json>& reply) {
            if (reply && platform::hasKey(*reply, "pay_message")) {
                KLNotifyView::showMessage(platform::stringValue(*reply, "pay_message").value_or(""));
            } else if (!reply) {
                // Unreachable server: say so, or the button looks dead.
                KLPhpClient::showFailure(error, reply);
            }
        });
}

void KLPassengerRidingActionController::payInformationArrived(const Json& reply) {
    if (platform::intValue(reply, "pay_state") == 0) {
        if (auto delegate = actionDelegate()) delegate->orderInfoNeedsUpdate();
        return;
    }
    auto navigation = navigationController();
    if (!navigation) return;
    std::weak_ptr<KLPassengerRidingActionController> bar = weakSelf<KLPassengerRidingActionController>();
    // The order page may rebuild its children while the payment page covers it (a reload's
    // reply crossing the tap): the paid order is then the page's to reload.
    std::weak_ptr<KLOrderInfoBaseController> order = enclosingOrderPage();
    // The payment page gets this closure, so it holds both ends weakly and keeps neither the bar
    // nor the order page alive.
    auto paid = [bar, order] {
        auto owner = bar.lock();
        auto orderPage = order.lock();
        // A bar shown outside an order page compares null with null here, so it too reports
        // through PayFinished.
        if (owner && owner->enclosingOrderPage() == orderPage) {
            owner->PayFinished();
        } else if (orderPage) {
            orderPage->setNeedsUpdate();
        }
    };
    auto page = KLLinks::payPage({.ride = RideEntity::fromDictionary(*ride_), .paid = paid, .listener = &payPageDelegate_});
    if (!page) {
        platform::logProblem("pay bar: no payment page to open");
        return;
    }
    navigation->pushViewController(page, true);
}

void KLPassengerRidingActionController::refresh() {
    if (auto delegate = actionDelegate()) delegate->orderInfoNeedsUpdate();
}

std::shared_ptr<KLOrderInfoBaseController> KLPassengerRidingActionController::enclosingOrderPage() const {
    for (auto parent = parentViewController(); parent; parent = parent->parentViewController()) {
        if (auto page = std::dynamic_pointer_cast<KLOrderInfoBaseController>(parent)) return page;
    }
    return nullptr;
}

void KLPassengerRidingActionController::PayFinished() {
    if (auto delegate = actionDelegate()) delegate->orderInfoNeedsUpdate();
}

void KLPassengerRidingActionController::confirmGetCar() {
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTitle(std::string("确认搭乘?"));
    alert->setContent(std::string("确认搭乘后，车费将转账给车主，请于拼车服务结束后确认。"));
    alert->setAlertDelegate(self<KLPassengerRidingActionController>());
    alert->show();
}

void KLPassengerRidingActionController::_confirmGetCar() {
    ValueDictionary params;
    params.set("user_cid", Value(KLAuth::userCid().value_or("")));
    const std::string rideId = KLOrderRoles::rideIdText(*ride_);
    params.set("ride_id", Value(rideId));
    // The screen that holds the bar, as it is now: the reply replaces it, not whatever was opened
    // over it meanwhile, and not once it has been closed.
    std::weak_ptr<UIViewController> screen;
    // Climbs from the bar until the parent is a navigation controller; that child is the one
    // listed in the stack, which the reply needs to find its place. With no navigation controller
    // above, screen stays empty and the reply does nothing.
    for (UIViewControllerRef c = self<UIViewController>(); c; c = c->parentViewController()) {
        if (std::dynamic_pointer_cast<UINavigationController>(c->parentViewController())) {
            screen = c;
            break;
        }
    }
    KLPhpClient::request(
        "/BookingPassenger/confirmGettingOn", params,
        [screen, rideId](const NSErrorPtr&, const std::optional<Json>&) {
            auto order = screen.lock();
            auto navigation = order ? order->navigationController() : nullptr;
            if (!navigation) return;
            auto stack = navigation->viewControllers();
            auto at = std::find(stack.begin(), stack.end(), order);
            if (at == stack.end()) return;
            // Only a visible swap is animated. With a stack of list, order, chat the order is at
            // index 1 and not last, so it is exchanged unanimated under the chat; with list, order
            // it is last and the change is animated.
            const bool onTop = at + 1 == stack.end();
            auto entry = alloc<KLOrderInfoGKController>();
            entry->init();
            entry->setRid(rideId);
            *at = entry;
            navigation->setViewControllers(stack, onTop);
        },
        nullptr);
}

// Serves both alerts without looking at which one closed: index 1 sends the boarding request, and
// the "replied" status marks the expiry alert, since the boarding button is wired only for other
// statuses.
void KLPassengerRidingActionController::alertDissmissedBy(const std::shared_ptr<KLAlertView>&, long index) {
    if (index == 1) _confirmGetCar();
    if (isReplied()) {
        if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
    }
}
