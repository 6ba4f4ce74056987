#pragma once
// The passenger's payment page of one order, titled "支付". The opener sets the ride and a
// delegate (held weakly) and pushes it; the delegate hears PayFinished once the server says
// the order is paid.
//
// It loads the pay information, shows the breakdown and the way chooser, lets the passenger
// pick a coupon and switch the balance, submits, and hands what is left to the chosen channel:
// the chat app, the payment app, the card page (in-app web page) or the wallet app. The
// payment apps' own results are never read: after a hand-over the page asks the server for
// the pay state, 5.0 s after a trigger (the app becoming active, the page appearing again, the
// payment app's callback). At most one such confirmation is pending: a trigger while one is
// scheduled or its query runs does nothing; the delay holds the page weakly. A paid reply
// shows "支付成功", pops the page only while it is the top screen of its navigation, and tells
// the delegate once. A code-0 reply without a numeric pay state is no confirmation: it takes
// the not-paid road ("提示", "暂未查询到支付结果，请稍后再试" unless the reply says more). An
// order left at 0 (balance or coupon) closes on the submission's success without a query.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "payment/coupon/KLDiscountViewController.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class KLPayListView;
class KLRidePayInfoBackEntity;
class KLTripPayChooseView;
class NSNotification;
class PayBackEntity;
class PayBackInfoEntity;
class RideEntity;
class UIScrollView;
class UserCouponEntity;

class PayControllerDelegate {
public:
    virtual ~PayControllerDelegate() = default;
    virtual void PayFinished() = 0;
};

class KLPayChooseViewController : public KLBaseController, public KLAlertDelegate, public discountDelegate {
public:
    static constexpr long kAllBalanceAlertTag = 200;
    static constexpr double kConfirmationDelay = 5.0;
    static constexpr double kChooserDuration = 0.5;

    ~KLPayChooseViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    const std::shared_ptr<RideEntity>& rideEntity() const { return rideEntity_; }
    void setRideEntity(const std::shared_ptr<RideEntity>& ride) { rideEntity_ = ride; }
    std::shared_ptr<PayControllerDelegate> payDelegate() const { return payDelegate_.lock(); }
    void setPayDelegate(const std::shared_ptr<PayControllerDelegate>& delegate) { payDelegate_ = delegate; }

    void discountChooseBack(const std::shared_ptr<KLDiscountViewController>& controller) override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

    // ---- Actions ----
    void payAction();
    void balanceToggle();
    void couponClick();
    void appBack(std::shared_ptr<NSNotification> notification);

    // ---- State ----
    double sum() const { return sum_; }
    double totalBalance() const { return totalBalance_; }
    const std::shared_ptr<UserCouponEntity>& couponEntity() const { return couponEntity_; }
    std::int64_t coupon_id() const { return coupon_id_; }
    double coupon_credit() const { return coupon_credit_; }
    double balance_credit() const { return balance_credit_; }
    double money() const { return money_; }
    bool willUseBalance() const { return willUseBalance_; }
    bool willUseOtherPay() const { return willUseOtherPay_; }
    bool isPayBack() const { return isPayBack_; }
    bool confirmationPending() const { return confirmationPending_; }
    bool payFinishedSent() const { return payFinishedSent_; }
    const std::shared_ptr<UIScrollView>& mainScrollerView() const { return mainScrollerView_; }
    const std::shared_ptr<KLPayListView>& payListView() const { return payListView_; }
    const std::shared_ptr<KLTripPayChooseView>& payChooseView() const { return payChooseView_; }
    const std::shared_ptr<KLRidePayInfoBackEntity>& bookPayInfoEntity() const { return bookPayInfoEntity_; }
    const std::shared_ptr<PayBackEntity>& payBackEntity() const { return payBackEntity_; }

    // The submission's parameters as they would be sent now (for the request and its tests).
    ValueDictionary submissionParameters() const;
    // The pay information was read and every figure the submission sends passes the money
    // check.
    bool amountsSendable() const;

private:
    void requestPayInfo();
    void buildMainView();
    void refresh();
    void showChooser(bool show, bool animated = true);
    void submit();
    void handOver();
    void startConfirmation();
    void queryPayState();
    void takePayState(const std::shared_ptr<PayBackInfoEntity>& reply);
    void showNotPaid(const std::string& title, const std::string& message);
    void finishPaid(bool popAnimated);
    void observeAppBack(bool on);
    void resignStrayKeyWindow();
    std::string rideIdText() const;

    std::shared_ptr<RideEntity> rideEntity_;
    std::weak_ptr<PayControllerDelegate> payDelegate_;
    double sum_ = 0;
    double totalBalance_ = 0;
    std::shared_ptr<UserCouponEntity> couponEntity_;
    std::int64_t coupon_id_ = 0;
    double coupon_credit_ = 0;
    double balance_credit_ = 0;
    double money_ = 0;
    bool willUseBalance_ = false;
    bool willUseOtherPay_ = false;
    bool isPayBack_ = false;
    bool confirmationPending_ = false;
    bool payFinishedSent_ = false;
    bool observingAppBack_ = false;
    std::shared_ptr<UIScrollView> mainScrollerView_;
    std::shared_ptr<KLPayListView> payListView_;
    std::shared_ptr<KLTripPayChooseView> payChooseView_;
    std::shared_ptr<KLRidePayInfoBackEntity> bookPayInfoEntity_;
    std::shared_ptr<PayBackEntity> payBackEntity_;
};
