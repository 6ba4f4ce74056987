#pragma once
// The large countdown of a waiting intercity or tourism order (view file "KLCityTripTimeView"):
// the countdown ring (KLTripCountDownView) over the time left in big orange digits, whose unit
// words ("天", "小时", "分", "秒") are grey (102, 102, 102), over the hint
// "小提示：等待2-12小时更容易被接单哦". The time is KLTripWaitingTime's text of a countdown label
// that starts at the seconds left; with less than one second left it does not run and shows
// "00分00秒". At zero the delegate, when one is set, hears timeUp.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/extras/CountdownLabel.h"
#include "platform/uikit/view/UIView.h"
#include "trip/waiting/KLTripWaitingTimerProtocol.h"

class KLTripCountDownView;
class UILabel;

class KLCityTripTimeView : public UIView, public KLTripWaitingTimerProtocol, public CountdownLabelDelegate {
public:
    static constexpr const char* kNibName = "KLCityTripTimeView";

    ~KLCityTripTimeView() override;
    // The view from its view file for a ride type.
    static std::shared_ptr<KLCityTripTimeView> initWithRideType(long type);

    static std::string interCityDescription() { return "小提示：等待2-12小时更容易被接单哦"; }
    static std::string senceDescription() { return "小提示：等待2-12小时更容易被接单哦"; }
    static std::string zeroCountDownFormat() { return KLTripWaitingTime::kZeroText; }
    // The time text with its unit words ("天", "小时", "分", "秒", first of each) in grey.
    static NSAttributedStringRef attributedTime(const std::string& text);

    void updateViewByTimeLeftAndTotalTime(std::int32_t left, std::int32_t total);
    double getTimeRemaining() override;
    void stopTimeTicking();
    void updateTimeLabel(const std::string& text);

    long type() const { return type_; }
    std::shared_ptr<KLTripWaitingTimerProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLTripWaitingTimerProtocol>& delegate) { delegate_ = delegate; }

    // The view file's outlets.
    std::shared_ptr<CountdownLabel> timeLeftLabel() const { return timeLeftLabel_.lock(); }
    std::shared_ptr<UILabel> desLabel() const { return desLabel_.lock(); }
    std::shared_ptr<KLTripCountDownView> countdownView() const { return countdownView_.lock(); }
    void setOutlets(const std::shared_ptr<CountdownLabel>& time, const std::shared_ptr<UILabel>& des,
                    const std::shared_ptr<KLTripCountDownView>& ring);

    void awakeFromNib() override;
    NSAttributedStringRef countdownLabelTextForTimeRemaining(const std::shared_ptr<CountdownLabel>& label,
                                                              double secondsLeft) override;
    void countdownLabelDidFinish(const std::shared_ptr<CountdownLabel>& label) override;

private:
    long type_ = 0;
    std::weak_ptr<CountdownLabel> timeLeftLabel_;
    std::weak_ptr<UILabel> desLabel_;
    std::weak_ptr<KLTripCountDownView> countdownView_;
    std::weak_ptr<KLTripWaitingTimerProtocol> delegate_;
};
