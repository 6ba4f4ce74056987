#pragma once
// The passenger's 80-point action bar of a taken order (view file "Pay"), in one of two
// sections.
//
// Pay section ("等待支付", "立即支付"): the clock of the time left to pay and the countdown ring.
// Given the seconds left, the clock shows them after one tick at once (so it starts a second
// below) and then one tick a second until zero (or `stop`), where it stays at "00秒":
//   t >= 86400 "%02d天%02d时"; t >= 3600 "%02d时%02d分"; a minute or more "%02d分%02d秒";
//   otherwise "%02d秒" (never a negative count). Reaching zero changes nothing else.
// Boarding section ("预订成功，等待搭乘", "确认搭乘"): the button is enabled from the planned
// departure on (the tourism return time when the ride has one; a missing or unreadable time
// counts as reached), re-checked every 10 s until the view leaves; before it, grey with the
// two lines "确认搭乘" / "（未到出发时间）". A priced 1+1 order adds the note
// "若“拼车1+1”成功，再返%.1f元" with the amount in orange.
//
// Both timers end when the view leaves its superview.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class KLTripCountDownView;
class NSTimer;
class RideEntity;
class UIButton;
class UILabel;

class payViewDelegate {
public:
    virtual ~payViewDelegate() = default;
    virtual void backTheCurrentTime(std::int64_t secondsLeft) { (void)secondsLeft; }
};

class PayView : public UIView {
public:
    static constexpr const char* kNibName = "Pay";
    static constexpr double kBoardingRecheckSeconds = 10;

    ~PayView() override;
    // The view of its view file, looked.
    static std::shared_ptr<PayView> payView();

    void showWaitingForPaying();
    void showTimeleaveAndTotalTimeIsWaitingDriverReply(std::int64_t left, std::int64_t total, bool waitingDriverReply);
    void showWaitingForRiding(const std::shared_ptr<RideEntity>& ride);
    static bool canGetRide(const std::shared_ptr<RideEntity>& ride);
    void setConfirmRideState(bool allowed);
    void checkCanGetRideOrNot();
    void deallocTimerForCanGetRideOrNot();
    void showMultiOrderDesc();
    void timeCountdown();
    void updateWaitingTime();
    void stopTime();
    static std::string clockText(std::int64_t seconds);

    std::int64_t time() const { return time_; }
    bool stopped() const { return stop_; }
    bool payTimerRunning() const;
    bool boardingTimerRunning() const;
    std::shared_ptr<payViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<payViewDelegate>& delegate) { delegate_ = delegate; }

    // The view file's outlets.
    struct Outlets {
        std::weak_ptr<UIView> payBack;
        std::weak_ptr<KLTripCountDownView> countdownView;
        std::weak_ptr<UIButton> payBtn;
        std::weak_ptr<UILabel> timeLabel;
        std::weak_ptr<UILabel> stateTitleLabel;
        std::weak_ptr<UILabel> stateDescLabel;
        std::weak_ptr<UIView> getCarBack;
        std::weak_ptr<UIButton> getCarBtn;
        std::weak_ptr<UILabel> bookSuccessInfoLabel;
    };
    const Outlets& outlets() const { return outlets_; }
    void setOutlets(Outlets outlets) { outlets_ = std::move(outlets); }
    std::shared_ptr<UIButton> payBtn() const { return outlets_.payBtn.lock(); }
    std::shared_ptr<UIButton> getCarBtn() const { return outlets_.getCarBtn.lock(); }
    std::shared_ptr<UILabel> timeLabel() const { return outlets_.timeLabel.lock(); }
    std::shared_ptr<UILabel> bookSuccessInfoLabel() const { return outlets_.bookSuccessInfoLabel.lock(); }
    std::shared_ptr<KLTripCountDownView> countdownView() const { return outlets_.countdownView.lock(); }
    std::shared_ptr<UIView> payBack() const { return outlets_.payBack.lock(); }
    std::shared_ptr<UIView> getCarBack() const { return outlets_.getCarBack.lock(); }

    void awakeFromNib() override;
    void willMoveToSuperview(const UIViewRef& newSuperview) override;

private:
    void loadMainView();

    Outlets outlets_;
    std::int64_t time_ = 0;
    bool stop_ = false;
    std::shared_ptr<NSTimer> payTimer_;
    std::shared_ptr<NSTimer> boardingTimer_;
    std::shared_ptr<RideEntity> ride_;
    std::weak_ptr<payViewDelegate> delegate_;
};
