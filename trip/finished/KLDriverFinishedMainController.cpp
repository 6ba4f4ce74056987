/*
 * Adds to the finished page a button with which the driver can waive the fare, for rides whose
 * record allows it. installConstraints() shows or hides the button from the record. A tap runs
 * freeRide(), which only asks; the alert's answer comes back through alertDissmissedBy(), and
 * _freeRide() then sends the request. When the server accepts, the button disappears and the fee
 * detail button changes its image.
 */
#include "trip/finished/KLDriverFinishedMainController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/detail/KLOrderRoles.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLDriverFinishedMainController) {}

// A record without the key counts as not free, and so does a state other than 1.
bool KLDriverFinishedMainController::isFreeRide() const {
    return platform::hasKey(rideInfo(), "free_ride_state") && platform::intValue(rideInfo(), "free_ride_state") == 1;
}

// Created on first use and then reused, so addOwnViews(), installConstraints() and the reply
// handler all work on the same button.
const std::shared_ptr<UIButton>& KLDriverFinishedMainController::freeRideButton() {
    if (!freeRideButton_) {
        freeRideButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
        freeRideButton_->initWithFrame(CGRectZero);
        freeRideButton_->setImage(UIImage::imageNamed("icon_free"), UIControlStateNormal);
        freeRideButton_->setAccessibilityLabel("免单");
        freeRideButton_->addTarget(self<NSObject>(), SEL("freeRide", &KLDriverFinishedMainController::freeRide),
                                   UIControlEventTouchUpInside);
    }
    return freeRideButton_;
}

void KLDriverFinishedMainController::addOwnViews(const std::shared_ptr<UIScrollView>& scroll) {
    scroll->addSubview(freeRideButton());
}

void KLDriverFinishedMainController::installConstraints() {
    KLFinishedMainController::installConstraints();
    // The button is in the scroll view for every ride, so it has to be hidden explicitly when the
    // ride is not free; it then gets no constraints either.
    freeRideButton()->setHidden(!isFreeRide());
    if (!isFreeRide()) return;
    auto content = contentView();
    cb::make(freeRideButton(), [&](cb::Maker& m) {
        // Negative offsets move inward from the right and bottom edges: -15 puts the button's
        // right edge 15 points left of the content's.
        m.right().equalTo(content).offset(-15);
        m.bottom().equalTo(content).offset(-kFreeRideBottom);
    });
}

// Asks the enclosing order page to reload; under a parent of another class, or with none, it does
// nothing.
void KLDriverFinishedMainController::judgeSuccess() {
    auto parent = parentViewController();
    if (parent && parent->isKindOfClass(NSClassFromString("KLDriverOrderController"))) {
        if (auto order = std::dynamic_pointer_cast<KLOrderInfoBaseController>(parent)) order->reloadInfos();
    }
}

void KLDriverFinishedMainController::freeRide() {
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTitleImageName(std::string("icon_free"));
    alert->setCancelText(std::string("取消"));
    alert->setConfirmText(std::string("确定"));
    // The text names the passenger who gets the fare back, so it is set only when the record holds
    // a passenger object; a missing name leaves a gap in the sentence.
    if (const Json* passenger = platform::jsonMember(rideInfo(), "passenger_user_info"); passenger && passenger->is_object()) {
        alert->setContent("若您同意免单，我们会将车费退回至" + platform::stringValue(*passenger, "name").value_or("") +
                          "的账户，并告知Ta您的善举，您虽不会收到任何车费和补贴奖励，但能收获满满的感谢哦。");
    }
    alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self<UIViewController>()));
    alert->show();
}

void KLDriverFinishedMainController::alertDissmissedBy(const std::shared_ptr<KLAlertView>&, long index) {
    // Index 1 alone sends the request; with another index the ride stays as it is.
    if (index == 1) _freeRide();
}

void KLDriverFinishedMainController::_freeRide() {
    ValueDictionary params;
    params.set("ride_id", Value(KLOrderRoles::rideIdText(rideInfo())));
    if (KLAuth::isLoggedIn()) params.set("user_cid", Value(KLAuth::userCid().value_or("")));
    // The handler holds the page weakly, so a pending request does not keep it alive. A refusal
    // message needs no page and is shown even after it has gone.
    std::weak_ptr<KLDriverFinishedMainController> weak = weakSelf<KLDriverFinishedMainController>();
    KLPhpClient::request(kFreeRidePath, params, [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
        // A failed request or a reply that is not an object ends silently, with the button still
        // there for another try.
        if (error || !reply || !reply->is_object()) return;
        if (!KLPhpClient::replyHasCode(reply, 0)) {
            const std::string message = platform::stringValue(*reply, "message").value_or("");
            if (!message.empty()) KLNotifyView::showMessage(message);
            return;
        }
        auto me = weak.lock();
        if (!me) return;
        me->freeRideButton()->setHidden(true);
        me->feeDetailButton()->setImage(UIImage::imageNamed("icon_small_free"), UIControlStateNormal);
    });
}
