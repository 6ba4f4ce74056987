/*
 * Shows the live waiting line for a ride and raises an alert when its window runs out.
 * viewDidLoad() fixes the end of the window as a clock time, so setRide() must come before the
 * view loads; a later ride is stored but not shown. Appearing arms a one-shot timer for the time
 * left, and disappearing drops it. The timer and a late return both lead to expire(), whose alert
 * answers through alertDissmissedBy().
 */
#include "trip/waiting/KLWaitingBroadCastController.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "trip/waiting/KLWaitingHeaderView.h"

KELO_CLASS(KLWaitingBroadCastController) {
    cls.readonly("expiryScheduled", &Self::expiryScheduled);
}

KLWaitingBroadCastController::KLWaitingBroadCastController() : ride_(std::make_shared<Json>()) {}

void KLWaitingBroadCastController::setRide(const Json& ride) {
    ride_ = std::make_shared<Json>(ride);
}

bool KLWaitingBroadCastController::expiryScheduled() const {
    return expiry_ && expiry_->isValid();
}

void KLWaitingBroadCastController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    // Without a ride object header_ stays null and hasExpiry_ false, so viewDidAppear() schedules
    // nothing.
    if (!ride_->is_object()) return;
    auto content = contentView();
    header_ = alloc<KLWaitingHeaderView>();
    header_->initWithFrame(content->bounds());
    content->addSubview(header_);
    cb::make(header_, [&](cb::Maker& m) { m.edges().equalTo(content); });
    const std::int32_t countDown = platform::intValue(*ride_, "count_down");
    header_->setNotifyDriver(platform::intValue(*ride_, "notify_drivers_quantity"));
    header_->setCountdownAndTotalCount(countDown, platform::intValue(*ride_, "orign_count_down"));
    hasExpiry_ = platform::hasKey(*ride_, "count_down");
    // A clock time lets the seconds spent off screen count: 300 left at clock 1000 gives 1300, and
    // a return at 1200 finds 100 left. The key test keeps a missing countdown apart from a real 0.
    if (hasExpiry_) expiredTime_ = platform::Clock::wallTime() + countDown;
}

void KLWaitingBroadCastController::viewDidAppear(bool animated) {
    KLBaseController::viewDidAppear(animated);
    if (!hasExpiry_) return;
    // A second appearance with no disappearance between would otherwise leave two timers running,
    // and two alerts.
    cancelExpiry();
    const double left = expiredTime_ - platform::Clock::wallTime();
    if (left < 0) {
        expire();
        return;
    }
    // The weak capture keeps a pending timer from holding a closed screen alive.
    std::weak_ptr<KLWaitingBroadCastController> weak = weakSelf<KLWaitingBroadCastController>();
    expiry_ = NSTimer::scheduledTimerWithTimeInterval(left, false, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto me = weak.lock()) me->expire();
    });
}

void KLWaitingBroadCastController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    cancelExpiry();
}

void KLWaitingBroadCastController::cancelExpiry() {
    if (expiry_) expiry_->invalidate();
    expiry_.reset();
}

void KLWaitingBroadCastController::expire() {
    // expire() is public and may be called before the timer fires; dropping the timer first
    // prevents a second alert.
    cancelExpiry();
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTitle(std::string("无人抢单"));
    alert->setContent(std::string("你的订单没有车主响应，系统已帮您自动取消订单。"));
    alert->setCancelText(std::string("我知道了"));
    alert->setHideConfirm(true);
    alert->setTag(kExpiryAlertTag);
    alert->setAlertDelegate(self<KLWaitingBroadCastController>());
    alert->show();
}

void KLWaitingBroadCastController::alertDissmissedBy(const std::shared_ptr<KLAlertView>&, long) {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
