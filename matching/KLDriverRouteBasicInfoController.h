#pragma once
// The route page's header: for a tourism round trip the go and return time rows, then the
// route's two addresses ("city short-address" for an intercity route). Any other route collapses
// the time rows to nothing. The view comes from the nib "KLDriverRouteBasicInfoView"; the
// controller pins it to its content and configures it with its route ("info" record).

#include <memory>

#include "platform/foundation/values/Json.h"
#include "ui/screens/KLBaseController.h"

class KLOrderAddressView;
class UILabel;

class KLDriverRouteBasicInfoView : public UIView {
public:
    static constexpr const char* kNibName = "KLDriverRouteBasicInfoView";
    static constexpr CGFloat kTimeRowsHeight = 45;

    void buildFromNib();
    void awakeFromNib() override;
    void layoutSubviews() override;
    void configWithRoute(const Json& info);

    // The time rows' height: kTimeRowsHeight, or 0 when collapsed.
    CGFloat headerHeight() const { return headerHeight_; }
    const std::shared_ptr<UILabel>& planStartTimeTagLabel() const { return planStartTimeTagLabel_; }
    const std::shared_ptr<UILabel>& planEndTimeTagLabel() const { return planEndTimeTagLabel_; }
    const std::shared_ptr<UILabel>& planStartTimeLabel() const { return planStartTimeLabel_; }
    const std::shared_ptr<UILabel>& planEndTimeLabel() const { return planEndTimeLabel_; }
    const std::shared_ptr<KLOrderAddressView>& addressView() const { return addressView_; }

private:
    std::shared_ptr<UILabel> planStartTimeTagLabel_, planEndTimeTagLabel_, planStartTimeLabel_, planEndTimeLabel_;
    UIViewRef timeRows_;
    std::shared_ptr<KLOrderAddressView> addressView_;
    CGFloat headerHeight_ = kTimeRowsHeight;
};

class KLDriverRouteBasicInfoController : public KLBaseController {
public:
    void setRoute(const Json& route);
    const Json& route() const;
    const std::shared_ptr<KLDriverRouteBasicInfoView>& infoView() const { return infoView_; }

    void viewDidLoad() override;

private:
    std::shared_ptr<Json> route_;
    std::shared_ptr<KLDriverRouteBasicInfoView> infoView_;
};
