#pragma once
// A self-contained waiting header: the car line "已通知%@辆车，剩余时间%@" (orange, 15 points)
// with a ramping count (KLCarNumberAnimatorManager) and a countdown, over the hint
// "车主们都是热心的上班族，请给他们5-30分钟" (grey, 12 points), on white. The countdown label is
// not placed: it is the ticking clock and the formatter of the time text
// (KLTripWaitingTime::text); the car line is rebuilt on every tick of it and every report of
// the ramp. At the end of the countdown the delegate hears timeUp once.
//
// No screen places it yet: it is a component with its own interface. Going away, it pauses its
// countdown, leaves the label and stops the shared ramp if the ramp still reports to it.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/extras/CountdownLabel.h"
#include "platform/uikit/view/UIView.h"
#include "trip/waiting/KLCarNumberAnimatorManager.h"
#include "trip/waiting/KLTripWaitingTimerProtocol.h"

class UILabel;

class KLWaitingTripBroadcastView : public UIView,
                                   public KLCarNumberAnimatorManagerDelegate,
                                   public KLTripWaitingTimerProtocol,
                                   public CountdownLabelDelegate {
public:
    ~KLWaitingTripBroadcastView() override;
    void initWithFrame(const CGRect& frame) override;

    void updateViewByCarNumWholeTimeLeftTimeCarNumAnimated(std::uint64_t carNum, std::int32_t wholeTime,
                                                           std::int32_t leftTime, bool animated);
    void updateViewByTimeLeft(std::int32_t leftTime);
    void carNumberAnimating(std::int64_t count) override;

    double getTimeRemaining() override;
    std::string timeLeft() const;
    static std::string zeroCountDownFormat() { return KLTripWaitingTime::kZeroText; }
    void updateCarNumInfoLabelTimeLeft(std::uint64_t carNum, const std::string& timeLeft);
    void stopCarNumAnimating();
    void stopTimeTicking();

    std::uint64_t carNum() const { return carNum_; }
    std::uint64_t carNumAnimating() const { return carNumAnimating_; }
    std::shared_ptr<KLTripWaitingTimerProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLTripWaitingTimerProtocol>& delegate) { delegate_ = delegate; }

    std::shared_ptr<UILabel> carNumInfoLabel();
    std::shared_ptr<UILabel> extraInfoLabel();
    const std::shared_ptr<CountdownLabel>& timeLeftLabel() const { return timeLeftLabel_; }

    NSAttributedStringRef countdownLabelTextForTimeRemaining(const std::shared_ptr<CountdownLabel>& label,
                                                              double secondsLeft) override;
    void countdownLabelDidFinish(const std::shared_ptr<CountdownLabel>& label) override;

private:
    std::uint64_t carNum_ = 0;
    std::uint64_t carNumAnimating_ = 0;
    std::weak_ptr<KLTripWaitingTimerProtocol> delegate_;
    std::shared_ptr<UILabel> carNumInfoLabel_;
    std::shared_ptr<UILabel> extraInfoLabel_;
    std::shared_ptr<CountdownLabel> timeLeftLabel_;
};
