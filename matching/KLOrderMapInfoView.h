#pragma once
// The order card of the nearby orders map: the passenger (avatar, name, gender, certification,
// friend tag, voice mark), the planned time ("今天"/"明天", weekday, "HH:mm") with its time-type
// icon, how long ago it was placed, start (with its distance from the driver) and end (with
// its business area), the 1+1 / return / goods mark, and the price; a taken order is grey
// throughout. A tap on the avatar opens the passenger's profile, any other tap the order.
// Built from the nib "KLOrderMapInfoView".

#include <memory>
#include <string>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/view/UIView.h"

class KLLabel;
class UIImageView;
class UILabel;
class UITapGestureRecognizer;

class KLOrderMapInfoView : public UIView {
public:
    static constexpr const char* kNibName = "KLOrderMapInfoView";

    static std::shared_ptr<KLOrderMapInfoView> loadFromNib();

    void configWithOrder(const Json& order);
    void tapOnView(const std::shared_ptr<UITapGestureRecognizer>& recognizer);
    void goAction();
    void onAvatar();

    const std::string& orderId() const { return orderId_; }
    const std::string& passengerId() const { return passengerId_; }

    const UIViewRef& backgroundView() const { return background_; }
    const std::shared_ptr<UIImageView>& avatarView() const { return avatar_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return name_; }
    const std::shared_ptr<UIImageView>& genderIcon() const { return gender_; }
    const std::shared_ptr<UIImageView>& certifiedImage() const { return certified_; }
    const std::shared_ptr<UILabel>& friendTagLabel() const { return friendTag_; }
    const std::shared_ptr<UIImageView>& voiceIcon() const { return voice_; }
    const std::shared_ptr<UILabel>& timeLabel() const { return time_; }
    const std::shared_ptr<UIImageView>& timeIcon() const { return timeIcon_; }
    const std::shared_ptr<UILabel>& stampLabel() const { return stamp_; }
    const std::shared_ptr<UIImageView>& startIcon() const { return startIcon_; }
    const std::shared_ptr<UILabel>& startLabel() const { return start_; }
    const std::shared_ptr<UILabel>& startDistanceLabel() const { return startDistance_; }
    const std::shared_ptr<UIImageView>& endIcon() const { return endIcon_; }
    const std::shared_ptr<UILabel>& endLabel() const { return end_; }
    const std::shared_ptr<KLLabel>& businessLabel() const { return business_; }
    const std::shared_ptr<UIImageView>& multiIcon() const { return multi_; }
    const std::shared_ptr<UILabel>& priceLabel() const { return price_; }
    CGFloat certifiedSpace() const { return certifiedSpace_; }
    CGFloat businessTrailing() const { return businessTrailing_; }

    void buildFromNib();
    void awakeFromNib() override;
    void layoutSubviews() override;

private:
    std::string orderId_;
    std::string passengerId_;
    std::shared_ptr<UITapGestureRecognizer> tap_;
    UIViewRef background_;
    std::shared_ptr<UIImageView> avatar_, gender_, certified_, voice_, timeIcon_, startIcon_, endIcon_, multi_;
    std::shared_ptr<UILabel> name_, friendTag_, time_, stamp_, start_, startDistance_, end_, price_;
    std::shared_ptr<KLLabel> business_;
    CGFloat certifiedSpace_ = 5;
    CGFloat businessTrailing_ = 0;
};
