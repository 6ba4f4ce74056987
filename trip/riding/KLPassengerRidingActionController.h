#pragma once
// The passenger's pay and boarding bar under the riding content (PayView). A "replied" order
// gets the pay section: its countdown of "order_remaining_seconds" of "order_total_seconds",
// and "立即支付", which asks "/BookingPassenger/queryBookingRideOrderPayInfo" ("user_cid",
// "ride_id", "request_type" "1") and opens the payment page when "pay_state" is non-zero, or has
// the order reloaded when it is 0 (nothing to pay any more); a refusal shows only its
// "pay_message" (a transport failure shows nothing, and the button can be tapped again); an
// answer that lands after the order page rebuilt its children is the bar's it shows now. Each
// appearance of a "replied" order whose window has passed (negative seconds) shows "支付已超时";
// closing it leaves the order screen. A "paid" order gets the boarding section; "确认搭乘"
// asks "确认搭乘?" and then sends "/BookingPassenger/confirmGettingOn" ("user_cid", "ride_id"),
// after which the order screen gives its place to a new entry for the ride (its own place: a
// screen opened over it meanwhile stays on top; a closed one is not brought back). A status with no
// actions ("offride", a word the app does not know) gets neither: the status notice, whose
// "刷新" asks for a reload. Every change is reported to the action delegate, which reloads the
// order screen.

#include <memory>

#include "platform/foundation/values/Json.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class KLOrderInfoBaseController;
class KLOrderStatusNotice;
class PayView;

class RidingActionDelegate {
public:
    virtual ~RidingActionDelegate() = default;
    virtual void orderInfoNeedsUpdate() = 0;
};

class KLPassengerRidingActionController : public KLBaseController, public KLAlertDelegate {
public:
    static constexpr CGFloat kHeight = 80;

    KLPassengerRidingActionController();

    const Json& rideInfo() const { return *ride_; }
    void setRideInfo(const Json& ride);
    std::shared_ptr<RidingActionDelegate> actionDelegate() const { return actionDelegate_.lock(); }
    void setActionDelegate(const std::shared_ptr<RidingActionDelegate>& delegate) { actionDelegate_ = delegate; }
    const std::shared_ptr<PayView>& payView() const { return payView_; }
    // Only for a status with no actions (then there is no pay view).
    const std::shared_ptr<KLOrderStatusNotice>& statusNotice() const { return statusNotice_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void goPay();
    // The pay state's answer: the payment page when there is something to pay, else a reload.
    void payInformationArrived(const Json& reply);
    void confirmGetCar();
    void _confirmGetCar();
    void expired();
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;
    // Told by the payment page once the payment is confirmed.
    void PayFinished();
    // The bar a controller shows, itself or among its children's children.
    static std::shared_ptr<KLPassengerRidingActionController> barShownBy(const UIViewControllerRef& controller);
    // The order page this bar is part of, through its parents; none once the page dropped it.
    std::shared_ptr<KLOrderInfoBaseController> enclosingOrderPage() const;
    // The status notice's "刷新".
    void refresh();

private:
    bool isReplied() const;

    std::shared_ptr<Json> ride_;
    std::weak_ptr<RidingActionDelegate> actionDelegate_;
    std::shared_ptr<PayView> payView_;
    std::shared_ptr<KLOrderStatusNotice> statusNotice_;
    // The payment page holds its delegate weakly; this is it.
    std::shared_ptr<NSObject> payPageDelegate_;
};
