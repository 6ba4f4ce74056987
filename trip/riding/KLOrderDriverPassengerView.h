#pragma once
// A sideways pager for a 1+1 ride: page 1 the driver card handed in, page 2 the fellow
// passenger's card, always two page dots, and over the pager, on the first display of this
// installation only, the guide " 左滑可查看同行乘客哦" (shown once whether or not it is tapped;
// a tap removes it). Pages are one screen wide and as high as the driver card.
//
// The fellow passenger's card comes only when the ride has "multi_ride" and
// "mride_price_info": passenger2 when the ride is multi_ride's ride_id1, else passenger1. The
// owner wires that card (getRideOtherPassengerView) to its own actions. The pager gets its
// content width 0.5 s after each initViews (and after the guide is tapped); until then it
// cannot be swiped.

#include <memory>

#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/UIView.h"

class KLMultiRideOtherPassengerView;
class RideEntity;
class UIButton;
class UIPageControl;

class KLOrderDriverPassengerView : public UIView, public UIScrollViewDelegate {
public:
    static constexpr const char* kGuideShownKey = "__first_show_swip_annother_passenger_guide";
    static constexpr const char* kGuideText = " 左滑可查看同行乘客哦";
    static constexpr double kContentSizeDelay = 0.5;

    const std::shared_ptr<RideEntity>& rideEntity() const { return rideEntity_; }
    void setRideEntity(std::shared_ptr<RideEntity> ride) { rideEntity_ = std::move(ride); }

    void addMultiRideOtherPassengerView(const UIViewRef& driverView);
    const std::shared_ptr<KLMultiRideOtherPassengerView>& getRideOtherPassengerView() const { return rideOtherPassenger_; }

    void initViews(CGFloat height);
    void addDriverInfoView(const UIViewRef& view);
    void showSlipPrompt(CGFloat height);
    void clickSlipPromptView(const std::shared_ptr<UIButton>& guide);
    void delaySetScrollView();
    void delaySetScrollViewContentSize();

    void scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) override;

    const UIScrollViewRef& scrollView() const { return scrollView_; }
    const std::shared_ptr<UIPageControl>& pageControl() const { return pageControl_; }
    // The swipe guide while it is shown.
    std::shared_ptr<UIButton> slipPrompt() const;

private:
    std::shared_ptr<RideEntity> rideEntity_;
    UIScrollViewRef scrollView_;
    std::shared_ptr<UIPageControl> pageControl_;
    std::shared_ptr<KLMultiRideOtherPassengerView> rideOtherPassenger_;
    std::weak_ptr<UIButton> slipPrompt_;
};
