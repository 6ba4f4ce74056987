#pragma once
// The driver's card on a passenger's order: name with the gender mark and the certified mark,
// the score box ("%.1f分" of the driver score) beside the ride count, and the car line
// ("type [plate masked] colour"). Built from the nib "KLOrderDriverInfoView" (its first
// top-level object).
//
// Without a user record the name reads "匹配车主中...", the car "暂无车辆信息", and the score
// box and certified mark are hidden. A name that is empty shows the masked phone. A driver
// with no car type and no plate also shows "暂无车辆信息" rather than a bare colour. Any gender
// but 2 gets the male mark.

#include <memory>

#include "platform/uikit/view/UIView.h"

class UIImageView;
class UILabel;
class UserInfoEntity;

class KLOrderDriverInfoView : public UIView {
public:
    static constexpr const char* kNibName = "KLOrderDriverInfoView";
    static constexpr const char* kNoDriverText = "匹配车主中...";
    static constexpr const char* kNoCarText = "暂无车辆信息";

    static std::shared_ptr<KLOrderDriverInfoView> loadFromNib();

    void buildFromNib();
    void awakeFromNib() override;
    void layoutSubviews() override;

    void setOrderUserInfo(const std::shared_ptr<UserInfoEntity>& user);
    // The car line of a driver record.
    static std::string carText(const UserInfoEntity& user);

    const std::shared_ptr<UILabel>& userNameLabel() const { return userNameLabel_; }
    const std::shared_ptr<UIImageView>& sexIcon() const { return sexIcon_; }
    const UIViewRef& startimeView() const { return startimeView_; }
    const UIViewRef& starView() const { return starView_; }
    const std::shared_ptr<UILabel>& starNumLabel() const { return starNumLabel_; }
    const std::shared_ptr<UILabel>& timesLabel() const { return timesLabel_; }
    const std::shared_ptr<UILabel>& carInfoLabel() const { return carInfoLabel_; }
    const std::shared_ptr<UIImageView>& certifiedImageView() const { return certifiedImageView_; }

private:
    std::shared_ptr<UILabel> userNameLabel_, starNumLabel_, timesLabel_, carInfoLabel_;
    std::shared_ptr<UIImageView> sexIcon_, certifiedImageView_;
    UIViewRef startimeView_, starView_;
};
