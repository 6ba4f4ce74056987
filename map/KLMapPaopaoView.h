#pragma once
// Callouts shown above a selected point of the map:
// - KLMapPaopaoView: a white rounded panel with a small triangle hanging under it, for content
//   of the caller's;
// - KLMapNavigationPaopaoView: 240 x 59, the point's title and subtitle (and an optional detail
//   line) beside an orange "导航" button that the map point wires to its navigation sheet;
// - KLUserPaopaoView: the passenger's own start: avatar, "我(name)", the profile's completeness
//   and a tip; a tap reaches the delegate and then the app's own URL "kelorusomi://profile";
// - KLDriversNearbyPaopaoView: a nearby driver: avatar with the certification mark, name, age
//   range, trade, car; a tap runs the tap block with the driver's user id.
// The last two are 185 x 58.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImageView;
class UILabel;
class KLLabel;
class KLMapPoint;
class UserInfoEntity;
class SimpleDriverEntity;

class KLMapPaopaoView : public UIView {
public:
    // The person callouts (the user's own start, a nearby driver): 185 wide, as high as their
    // three lines of 14, 11 and 9 points need (each label a line of its font, 1 point apart,
    // at least 5 points from the panel's edges), and never below 58.
    static constexpr CGFloat kPersonCalloutWidth = 185;
    static CGFloat personCalloutHeight();

    void initWithFrame(const CGRect& frame) override;
    const UIViewRef& panelContainerView() const { return panel_; }
    const std::shared_ptr<UIImageView>& arrowDownImageView() const { return arrow_; }
    void layoutSubviews() override;

private:
    UIViewRef panel_;
    std::shared_ptr<UIImageView> arrow_;
};

class KLMapNavigationPaopaoView : public UIView {
public:
    static constexpr CGFloat kWidth = 240;
    static constexpr CGFloat kHeight = 59;
    static constexpr CGFloat kPanelHeight = 55;

    // A 240 x 59 callout showing the point's title and subtitle.
    static std::shared_ptr<KLMapNavigationPaopaoView> initWithMapPoint(const std::shared_ptr<KLMapPoint>& point);
    std::shared_ptr<CALayer> makeBackingLayer() const override;

    // A third line; the other two move up.
    void setDetails(const std::string& details);
    // Right after creation: the title in the vertical middle (a point without a subtitle).
    void setIsCenterTitleLabel(bool centred);
    bool isCenterTitleLabel() const { return centred_; }
    const std::shared_ptr<UIButton>& navBtn() const { return navBtn_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<UILabel>& detailsLabel() const { return detailsLabel_; }

private:
    void build(const std::string& title, const std::string& subtitle);

    std::shared_ptr<UIButton> navBtn_;
    std::shared_ptr<UILabel> titleLabel_, subtitleLabel_, detailsLabel_;
    bool centred_ = false;
};

class KLUserPaopaoDelegate {
public:
    virtual ~KLUserPaopaoDelegate() = default;
    virtual void checkUserProfile() {}
};

class KLUserPaopaoView : public KLMapPaopaoView {
public:
    // Built for the current user.
    void initWithFrame(const CGRect& frame) override;
    void updateViewByUser(const std::shared_ptr<UserInfoEntity>& user);
    void setFullLevelLabelWithLevel(int level);
    void checkUserProfile();

    std::shared_ptr<KLUserPaopaoDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLUserPaopaoDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<UIImageView>& avatarView() const { return avatarView_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UILabel>& fullLevelLabel() const { return fullLevelLabel_; }
    const std::shared_ptr<UILabel>& tipLabel() const { return tipLabel_; }

private:
    std::shared_ptr<UserInfoEntity> userInfo_;
    std::shared_ptr<UIImageView> avatarView_, naviArrowView_;
    std::shared_ptr<UILabel> nameLabel_, fullLevelLabel_, tipLabel_;
    std::weak_ptr<KLUserPaopaoDelegate> delegate_;
};

class KLDriversNearbyPaopaoView : public KLMapPaopaoView {
public:
    static constexpr CGFloat kNameMaxWidth = 85;

    void initWithFrameDriverEntity(const CGRect& frame, const std::shared_ptr<SimpleDriverEntity>& driver);
    void setDriverEntity(const std::shared_ptr<SimpleDriverEntity>& driver);
    const std::shared_ptr<SimpleDriverEntity>& driverEntity() const { return driver_; }
    void setDriverPaopaoTapBlock(std::function<void(const std::string& userCid)> block) { tapBlock_ = std::move(block); }
    void checkUserProfile();

    const std::shared_ptr<UIImageView>& driverAvatarImageView() const { return avatarView_; }
    const std::shared_ptr<UIImageView>& vipIconImageView() const { return vipView_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<KLLabel>& ageLabel() const { return ageLabel_; }
    const std::shared_ptr<UILabel>& jobLabel() const { return jobLabel_; }
    const std::shared_ptr<UILabel>& carInfoLabel() const { return carLabel_; }

private:
    void build();
    void fill();

    std::shared_ptr<SimpleDriverEntity> driver_;
    std::shared_ptr<UIImageView> avatarView_, vipView_, arrowView_;
    std::shared_ptr<UILabel> nameLabel_, jobLabel_, carLabel_;
    std::shared_ptr<KLLabel> ageLabel_;
    std::function<void(const std::string&)> tapBlock_;
};
