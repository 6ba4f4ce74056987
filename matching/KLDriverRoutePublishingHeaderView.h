#pragma once
// The header of a driver's route while it is searched for orders: the departure ("去程") and,
// for a tourism round trip, the return ("返程") time rows, the route's two addresses and a
// rotating "searching" picture. A one-way route hides the return row, the line between the rows
// and the start tag, and moves the departure time to 15 points from the left edge.
// Addresses of an intercity route (type 7) read "city short-address"; others the short address.
// Built from the nib "KLDriverRoutePublishingHeaderView".

#include <memory>

#include "platform/uikit/view/UIView.h"

class BasicRouteEntity;
class CABasicAnimation;
class KLOrderAddressView;
class UIImageView;
class UILabel;

class KLDriverRoutePublishingHeaderView : public UIView {
public:
    static constexpr const char* kNibName = "KLDriverRoutePublishingHeaderView";
    static constexpr CGFloat kHeight = 90;
    static constexpr double kRotationSeconds = 1.25;
    static constexpr float kRotationRepeats = 99999;

    static std::shared_ptr<KLDriverRoutePublishingHeaderView> loadFromNib();

    void buildFromNib();
    void awakeFromNib() override;
    void layoutSubviews() override;

    // None leaves the rows empty.
    void configWithRoute(const std::shared_ptr<BasicRouteEntity>& route);
    void startLoadingImageViewAnimation();

    // The constant of the departure time's leading constraint: 10 after the tag, 0 at 15 from
    // the edge (one-way).
    CGFloat planStartTimeLeading() const { return planStartTimeLeading_; }
    const std::shared_ptr<UILabel>& planStartTimeTagLabel() const { return planStartTimeTagLabel_; }
    const std::shared_ptr<UILabel>& planEndTimeTagLabel() const { return planEndTimeTagLabel_; }
    const std::shared_ptr<UILabel>& planStartTimeLabel() const { return planStartTimeLabel_; }
    const std::shared_ptr<UILabel>& planEndTimeLabel() const { return planEndTimeLabel_; }
    const UIViewRef& vLineView() const { return vLineView_; }
    const std::shared_ptr<UIImageView>& loadingImageView() const { return loadingImageView_; }
    const std::shared_ptr<KLOrderAddressView>& addressView() const { return addressView_; }

private:
    std::shared_ptr<UILabel> planStartTimeTagLabel_, planEndTimeTagLabel_, planStartTimeLabel_, planEndTimeLabel_;
    UIViewRef vLineView_;
    std::shared_ptr<UIImageView> loadingImageView_;
    std::shared_ptr<KLOrderAddressView> addressView_;
    std::shared_ptr<CABasicAnimation> rotation_;
    CGFloat planStartTimeLeading_ = 10;
    bool oneWay_ = false;
};
