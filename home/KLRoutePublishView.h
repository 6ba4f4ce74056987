#pragma once
// Two views of the route publishing road that order lists show:
//
// KLRoutePublishView, the commute header of the driver's order hall: the usual on-work (1) or
// off-work (2) time with the home and work addresses of the profile, an edit and a publish
// button; while publishing (any state but 0) a rotating picture and the searching text take
// the buttons' place. Its labels follow the profile every time it enters a window.
//
// KLRoutePublishForTipView: a one-line tip with a publish button above an order list.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/Value.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImageView;
class UILabel;

class KLRoutePublishView : public UIView {
public:
    static constexpr double kRotationSeconds = 1.25;
    static std::shared_ptr<KLRoutePublishView> publishView();

    void initWithFrame(const CGRect& frame) override;
    void willMoveToWindow(const std::shared_ptr<UIWindow>& window) override;

    // Stores the type and fills the labels from the profile; types other than 1 and 2 change
    // nothing.
    void configViewByOrderType(std::int64_t orderType);
    void updateAddress() { configViewByOrderType(orderType_); }
    const std::string& startTime() const { return startTime_; }
    std::int64_t orderType() const { return orderType_; }
    // A route record: its "plan_start_time", when there is one, becomes the time shown.
    void setRoute(const Value& route);
    const Value& route() const { return route_; }

    std::int64_t publishState() const { return publishState_; }
    void setPublishState(std::int64_t state);
    void animatePublish(bool on);

    void setEditBlock(std::function<void()> block) { editBlock_ = std::move(block); }
    void setPublishBlock(std::function<void()> block) { publishBlock_ = std::move(block); }
    void edit();
    void publish();

    const std::shared_ptr<UILabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<UILabel>& startAddrLabel() const { return startAddrLabel_; }
    const std::shared_ptr<UILabel>& endAddrLabel() const { return endAddrLabel_; }
    const std::shared_ptr<UIImageView>& loadingImageView() const { return loadingImageView_; }
    const std::shared_ptr<UILabel>& searchingLabel() const { return searchingLabel_; }
    const std::shared_ptr<UIButton>& editeBtn() const { return editeBtn_; }
    const std::shared_ptr<UIButton>& publishBtn() const { return publishBtn_; }

private:
    std::shared_ptr<UILabel> timeLabel_, startAddrLabel_, endAddrLabel_, searchingLabel_;
    std::shared_ptr<UIImageView> loadingImageView_;
    std::shared_ptr<UIButton> editeBtn_, publishBtn_;
    std::string startTime_;
    std::int64_t publishState_ = 0;
    std::int64_t orderType_ = 0;
    Value route_;
    std::function<void()> editBlock_, publishBlock_;
};

class KLRoutePublishForTipView : public UIView {
public:
    static std::shared_ptr<KLRoutePublishForTipView> publishView();

    void initWithFrame(const CGRect& frame) override;
    // nullopt keeps the tip as it is.
    void setText(const std::optional<std::string>& text);
    void setPublishBlock(std::function<void()> block) { publishBlock_ = std::move(block); }
    void publishRoute();

    const std::shared_ptr<UILabel>& tipLabel() const { return tipLabel_; }
    const std::shared_ptr<UIButton>& publishBtn() const { return publishBtn_; }

private:
    std::shared_ptr<UILabel> tipLabel_;
    std::shared_ptr<UIButton> publishBtn_;
    std::function<void()> publishBlock_;
};
