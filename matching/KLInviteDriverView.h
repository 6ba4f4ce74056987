#pragma once
// The card of a driver a passenger can invite: the round avatar (white 2-point ring) with the
// gender mark, the name, the certified mark, the car ("type [plate masked] colour"), the voice
// note mark (shown when the note has an address), a call button (enabled only with a phone
// number; it opens the call-or-text sheet), a chat button, the grab label and the invite
// button (orange, light grey while disabled). Built from the nib "KLInviteDriverView" (its
// first top-level object). Filled from a ride's driver (setRideEntity) or from a route's
// driver record (configWithRouteDriver).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/view/UIView.h"

class RideEntity;
class UIButton;
class UIImageView;
class UILabel;

class KLInviteDriverView : public UIView {
public:
    static constexpr const char* kNibName = "KLInviteDriverView";

    static std::shared_ptr<KLInviteDriverView> loadFromNib();

    void buildFromNib();
    void awakeFromNib() override;
    void layoutSubviews() override;

    const std::shared_ptr<RideEntity>& rideEntity() const { return rideEntity_; }
    void setRideEntity(const std::shared_ptr<RideEntity>& ride);
    void configWithRouteDriver(const Json& driver);
    // voiceMsg: a record {"url", ...} or null (the mark keeps its state).
    void configWithAvatarUrlGenderNamePhoneCarTypeNameCarPlateCarColorVoiceMsg(const std::string& avatarUrl, std::int64_t gender,
                                                                             const std::string& name, const std::string& phone,
                                                                             const std::string& carTypeName,
                                                                             const std::string& carPlate, std::int64_t carColor,
                                                                             const Json& voiceMsg);
    void callPhoneToDriver();

    const std::string& phoneNum() const { return phoneNum_; }
    const std::shared_ptr<UIImageView>& photoImageView() const { return photoImageView_; }
    const std::shared_ptr<UIButton>& photoBtn() const { return photoBtn_; }
    const std::shared_ptr<UIImageView>& genderImageView() const { return genderImageView_; }
    const std::shared_ptr<UIImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UIImageView>& certifiedImageView() const { return certifiedImageView_; }
    const std::shared_ptr<UILabel>& carInfoLabel() const { return carInfoLabel_; }
    const std::shared_ptr<UIButton>& intviteDriverBtn() const { return intviteDriverBtn_; }
    const std::shared_ptr<UILabel>& driverGrabLabel() const { return driverGrabLabel_; }
    const std::shared_ptr<UIButton>& chatBtn() const { return chatBtn_; }
    const std::shared_ptr<UIButton>& callPhoneBtn() const { return callPhoneBtn_; }

private:
    std::shared_ptr<UIImageView> photoImageView_, genderImageView_, iconImageView_, certifiedImageView_;
    std::shared_ptr<UIButton> photoBtn_, intviteDriverBtn_, chatBtn_, callPhoneBtn_;
    std::shared_ptr<UILabel> nameLabel_, carInfoLabel_, driverGrabLabel_;
    UIViewRef topPanel_;
    std::shared_ptr<RideEntity> rideEntity_;
    std::string phoneNum_;
};
