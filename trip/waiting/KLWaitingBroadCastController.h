#pragma once
// The header of a passenger's waiting same-city (or goods) order: the live line of
// KLWaitingHeaderView filled from the ride's "notify_drivers_quantity", "count_down" and
// "orign_count_down" (32-bit integers). When the waiting window ends while the screen is
// visible (or has ended when it appears again), the alert "无人抢单" / "你的订单没有车主响应，
// 系统已帮您自动取消订单。" with the one button "我知道了" tells the passenger; dismissing it
// pops the top screen, closing the order screen. The client sends no cancel of its own: the
// server cancels the order at the window's end.
//
// The expiry is scheduled only between appearing and disappearing, and only for a ride that
// has "count_down" (0 included): a ride without the key, or no ride, shows nothing and never
// claims that the order was cancelled.

#include <memory>

#include "platform/foundation/values/Json.h"
#include "trip/detail/KLOrderInfoChild.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class KLWaitingHeaderView;
class NSTimer;

class KLWaitingBroadCastController : public KLBaseController, public KLOrderInfoChild, public KLAlertDelegate {
public:
    static constexpr long kExpiryAlertTag = 1;

    KLWaitingBroadCastController();

    void setRide(const Json& ride) override;
    const Json& ride() const { return *ride_; }
    // Seconds since 1970 when the window ends; 0 without a countdown.
    double expiredTime() const { return expiredTime_; }
    bool hasExpiry() const { return hasExpiry_; }
    const std::shared_ptr<KLWaitingHeaderView>& headerView() const { return header_; }
    bool expiryScheduled() const;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void expire();
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

private:
    void cancelExpiry();

    std::shared_ptr<Json> ride_;
    std::shared_ptr<KLWaitingHeaderView> header_;
    std::shared_ptr<NSTimer> expiry_;
    double expiredTime_ = 0;
    bool hasExpiry_ = false;
};
