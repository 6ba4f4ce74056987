#pragma once
// The carpool 1+1 offer at the foot of an order's map: "拼车1+1" over "拼成可返20%" and an
// orange switch, off at first. Flipping it tells the observer (multiSwithChanged); setSwitch
// changes it without telling anyone.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/uikit/view/UIView.h"

class KLAlertDelegate;
class KLMultiSwitchView;
class UILabel;
class UISwitch;

class MultiSwithDelegate {
public:
    virtual ~MultiSwithDelegate() = default;
    virtual void multiSwithChanged(const std::shared_ptr<KLMultiSwitchView>& view) = 0;
};

class KLMultiSwitchView : public UIView {
public:
    void initWithFrame(const CGRect& frame) override;

    bool swithInOn() const;
    void setSwitch(bool on);
    std::shared_ptr<MultiSwithDelegate> valueObserver() const { return valueObserver_.lock(); }
    void setValueObserver(const std::shared_ptr<MultiSwithDelegate>& observer) { valueObserver_ = observer; }

    // The offer's dialogue ("确认接受”拼车1+1“", the default buttons), answered to the delegate.
    static void showOfferAlert(const std::shared_ptr<KLAlertDelegate>& delegate);
    // Accepts the offer for the ride: "/BookingPassenger/updateBookingRide" with "multi_ride" 1;
    // `accepted` on code 0, the API client's toast otherwise.
    static void acceptOffer(const std::string& rideId, std::function<void()> accepted);

    // The switch's value-changed action.
    void switchChanged();

    const std::shared_ptr<UISwitch>& switchControl() const { return switch_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& subtitleLabel() const { return subtitleLabel_; }

    void layoutSubviews() override;
    // The offer's 50 points, or more where its two lines need it: 10 above the title, 5 between
    // the lines and 5 under the subtitle.
    CGSize sizeThatFits(CGSize size) const override;

private:
    void initViews();
    // The heights of the two lines at the view's width.
    std::pair<CGFloat, CGFloat> lineHeights(CGFloat width) const;

    std::weak_ptr<MultiSwithDelegate> valueObserver_;
    std::shared_ptr<UISwitch> switch_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> subtitleLabel_;
};
