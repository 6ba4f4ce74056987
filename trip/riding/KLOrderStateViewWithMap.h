#pragma once
// Where a taken order stands, for its driver (view file "KLOrderStateViewWithMap", 80 high),
// filled once from the order:
//
//   "replied"   "等待乘客支付" / "乘客支付后即可出发" (the app's string table), no icon, the
//               clock of the pay window as text and ring
//   "paid"      "乘客已支付" / "请按时到达上车地点", the grey check, no clock and no ring
//   with "mride_price_info" (a 1+1 price):
//     "paid"             the title becomes "等待乘客确认搭乘"
//     pair formed        "拼车成功后，车费按%.1f元计算，剩余返还乘客" with the price in orange, the
//                        other passenger's photo (passenger2 when this order is ride_id1, else
//                        passenger1; gender placeholder) and "切换订单": the button area 90 wide
//     not formed         "%@接受“拼车1+1”，还可再接一单哦！" with the passenger's name and
//                        "再接一单": 105 wide
//   otherwise the 1+1 buttons are hidden and the area has no width.
//
// The clock counts the seconds left down once a second from the filling: the first text, a
// second later, reads one second less than "order_remaining_seconds" (the pay countdown's
// texts: "%02d天%02d时", "%02d时%02d分", "%02d分%02d秒", "%02d秒"), and it stops at "00秒",
// telling the delegate. Without a positive time the ring does not start and the first tick
// shows "00秒". The timer ends when the panel leaves its superview.
//
// The badge shows the order's one-more-order count: hidden for 0, the number below 100, "···"
// from 100; a white-bordered circle as wide as its text and 6 more.

#include <cstdint>
#include <memory>

#include "platform/uikit/view/UIView.h"

class NSTimer;
class RideEntity;
class KLTripCountDownView;
class UIButton;
class UIImageView;
class UILabel;
namespace cb {
class Constraint;
}

class KLOrderStateViewWithMapDelegate {
public:
    virtual ~KLOrderStateViewWithMapDelegate() = default;
    virtual void clickSwitchButton() {}
    virtual void clickAnotherBtn() {}
    virtual void backTheCurrentTime(std::int64_t secondsLeft) { (void)secondsLeft; }
};

class KLOrderStateViewWithMap : public UIView {
public:
    static constexpr const char* kNibName = "KLOrderStateViewWithMap";
    static constexpr CGFloat kSwitchAreaWidth = 90;
    static constexpr CGFloat kAnotherAreaWidth = 105;

    ~KLOrderStateViewWithMap() override;

    // The first object of its view file.
    static std::shared_ptr<KLOrderStateViewWithMap> stateView();

    void initViewWithRideEntityRoleType(const std::shared_ptr<RideEntity>& ride, long roleType);
    void showOneMoreOrderViewWithNum(long count);
    void showOrderStateViewDesc();
    void initCircleView();
    void updateTime();
    void updateWaitingTime();

    void clickSwitchButton(std::shared_ptr<UIButton> sender);
    void clickAnotherBtn(std::shared_ptr<UIButton> sender);

    const std::shared_ptr<RideEntity>& rideEntity() const { return rideEntity_; }
    void setRideEntity(const std::shared_ptr<RideEntity>& ride) { rideEntity_ = ride; }
    long roleType() const { return roleType_; }
    void setRoleType(long role) { roleType_ = role; }
    std::shared_ptr<KLOrderStateViewWithMapDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLOrderStateViewWithMapDelegate>& delegate) { delegate_ = delegate; }
    std::int64_t secondsLeft() const { return secondsLeft_; }
    bool clockRunning() const;
    // The button area's width as its constraint holds it.
    CGFloat buttonViewWidth() const;

    // The view file's outlets.
    struct Outlets {
        std::weak_ptr<UIImageView> orderPayStatusImage;
        std::weak_ptr<KLTripCountDownView> countdownView;
        std::weak_ptr<UILabel> orderPayStatusTitleLable;
        std::weak_ptr<UILabel> orderPayStatusDescLable;
        std::weak_ptr<UILabel> tiemDownLable;
        std::weak_ptr<UIView> buttonView;
        std::shared_ptr<cb::Constraint> buttonViewConsWidth;
        std::weak_ptr<UIView> switchOrderView;
        std::weak_ptr<UIButton> switchButton;
        std::weak_ptr<UIImageView> userPhotoImageView;
        std::weak_ptr<UIView> anotherView;
        std::weak_ptr<UIButton> anotherOrderBtn;
        std::weak_ptr<UILabel> oneMoreOrderNumsLabel;
    };
    void setOutlets(Outlets outlets) { outlets_ = std::move(outlets); }
    std::shared_ptr<UIImageView> orderPayStatusImage() const { return outlets_.orderPayStatusImage.lock(); }
    std::shared_ptr<KLTripCountDownView> countdownView() const { return outlets_.countdownView.lock(); }
    std::shared_ptr<UILabel> orderPayStatusTitleLable() const { return outlets_.orderPayStatusTitleLable.lock(); }
    std::shared_ptr<UILabel> orderPayStatusDescLable() const { return outlets_.orderPayStatusDescLable.lock(); }
    std::shared_ptr<UILabel> tiemDownLable() const { return outlets_.tiemDownLable.lock(); }
    std::shared_ptr<UIView> buttonView() const { return outlets_.buttonView.lock(); }
    std::shared_ptr<UIView> switchOrderView() const { return outlets_.switchOrderView.lock(); }
    std::shared_ptr<UIButton> switchButton() const { return outlets_.switchButton.lock(); }
    std::shared_ptr<UIImageView> userPhotoImageView() const { return outlets_.userPhotoImageView.lock(); }
    std::shared_ptr<UIView> anotherView() const { return outlets_.anotherView.lock(); }
    std::shared_ptr<UIButton> anotherOrderBtn() const { return outlets_.anotherOrderBtn.lock(); }
    std::shared_ptr<UILabel> oneMoreOrderNumsLabel() const { return outlets_.oneMoreOrderNumsLabel.lock(); }

    void awakeFromNib() override;
    void willMoveToSuperview(const UIViewRef& newSuperview) override;
    void layoutSubviews() override;

private:
    void sizeBadge();

    Outlets outlets_;
    std::shared_ptr<RideEntity> rideEntity_;
    long roleType_ = 0;
    std::weak_ptr<KLOrderStateViewWithMapDelegate> delegate_;
    std::int64_t secondsLeft_ = 0;
    std::shared_ptr<NSTimer> clock_;
};
