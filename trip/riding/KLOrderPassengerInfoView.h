#pragma once
// The passenger's info block on an order that someone else looks at (110 points): name with
// the gender mark, the score box ("%.1f分" of the passenger score) beside the ride count, and
// below them the start and end addresses. Built from the nib "KLOrderPassengerInfoView" (its
// first top-level object).
//
// A name that is empty shows the masked phone; any gender but 2 gets the male mark. The box
// holding score and count is as wide as the count's one-line text plus the score box plus 3
// (startimeViewConswidth).

#include <memory>

#include "platform/uikit/view/UIView.h"

class UIImageView;
class UILabel;
class UserInfoEntity;

class KLOrderPassengerInfoView : public UIView {
public:
    static constexpr const char* kNibName = "KLOrderPassengerInfoView";
    static constexpr CGFloat kHeight = 110;

    static std::shared_ptr<KLOrderPassengerInfoView> loadFromNib();

    void buildFromNib();
    void awakeFromNib() override;
    void layoutSubviews() override;

    void setOrderUserInfo(const std::shared_ptr<UserInfoEntity>& user);

    const std::shared_ptr<UILabel>& userNameLabel() const { return userNameLabel_; }
    const std::shared_ptr<UIImageView>& sexIcon() const { return sexIcon_; }
    const UIViewRef& startimeView() const { return startimeView_; }
    CGFloat startimeViewConswidth() const { return startimeViewConswidth_; }
    void setStartimeViewConswidth(CGFloat width);
    const UIViewRef& starView() const { return starView_; }
    const std::shared_ptr<UILabel>& starNumLabel() const { return starNumLabel_; }
    const std::shared_ptr<UILabel>& timesLabel() const { return timesLabel_; }
    const UIViewRef& bottomView() const { return bottomView_; }
    const UIViewRef& startEndView() const { return startEndView_; }
    const std::shared_ptr<UILabel>& startAddrLabel() const { return startAddrLabel_; }
    const std::shared_ptr<UILabel>& endAddrLabel() const { return endAddrLabel_; }

private:
    std::shared_ptr<UILabel> userNameLabel_, starNumLabel_, timesLabel_, startAddrLabel_, endAddrLabel_;
    std::shared_ptr<UIImageView> sexIcon_, startDot_, endDot_;
    UIViewRef startimeView_, starView_, bottomView_, startEndView_;
    CGFloat startimeViewConswidth_ = 0;
};
