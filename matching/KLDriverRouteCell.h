#pragma once
// The row of a driver's published route in the passenger-side route lists (the same-way
// routes tab, the nearby and scene route lists): the driver (avatar, name, gender, friend tag,
// voice mark, "Ta的车 %@"), when the route was published, its departure, start and end (an
// address block with distances or the end's business area) and a return-trip mark; under the
// card an invitation line shown where the user has a ride of her own. The avatar opens the
// driver's profile. Layout from the nib "KLDriverRouteCell".

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/Json.h"
#include "ui/KLTableViewCell.h"

class KLLabel;
class KLOrderAddressView;
class UIImageView;
class UILabel;

class KLDriverRouteCell : public KLTableViewCell {
public:
    static constexpr const char* kNibName = "KLDriverRouteCell";

    // Fills the row; `hasFromRide` shows the invitation line (NO hides it).
    void configWithRouteHasFromRide(const std::optional<Json>& route, bool hasFromRide);
    void configStartDistance(const std::optional<std::string>& distance);
    void configEndDistanceEndBusiness(const std::optional<std::string>& distance, const std::optional<std::string>& business);
    void configWithEndBusiness(const std::optional<std::string>& business);
    void showInviteDesc();
    void userProfile();

    // The route shown, or nullptr.
    const Json* route() const { return route_.get(); }
    const std::string& driverCid() const { return driverCid_; }

    const std::shared_ptr<UIImageView>& userIcon() const { return userIcon_; }
    const std::shared_ptr<UIImageView>& voiceIcon() const { return voiceIcon_; }
    const std::shared_ptr<UILabel>& startTimeLabel() const { return startTimeLabel_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UIImageView>& sexIcon() const { return sexIcon_; }
    const std::shared_ptr<UIImageView>& certifiedDriverIcon() const { return certifiedDriverIcon_; }
    const std::shared_ptr<UILabel>& friendLabel() const { return friendLabel_; }
    const std::shared_ptr<UILabel>& createTimeLabel() const { return createTimeLabel_; }
    const std::shared_ptr<UILabel>& driverCarInfoLabel() const { return driverCarInfoLabel_; }
    const std::shared_ptr<KLOrderAddressView>& addressView() const { return addressView_; }
    const UIViewRef& middleView() const { return middleView_; }
    const UIViewRef& bottomView() const { return bottomView_; }
    const std::shared_ptr<KLLabel>& descriptionLabel() const { return descriptionLabel_; }
    const std::shared_ptr<UIImageView>& routeImg() const { return routeImg_; }

    void buildFromNib();
    void awakeFromNib() override;
    void layoutSubviews() override;
    void prepareForReuse() override;
    void setHighlighted(bool highlighted, bool animated) override;

private:
    std::shared_ptr<const Json> route_;
    std::string driverCid_;
    std::shared_ptr<UIImageView> userIcon_;
    std::shared_ptr<UIImageView> voiceIcon_;
    std::shared_ptr<UILabel> startTimeLabel_;
    std::shared_ptr<UILabel> nameLabel_;
    std::shared_ptr<UIImageView> sexIcon_;
    std::shared_ptr<UIImageView> certifiedDriverIcon_;
    std::shared_ptr<UILabel> friendLabel_;
    std::shared_ptr<UILabel> createTimeLabel_;
    std::shared_ptr<UILabel> driverCarInfoLabel_;
    std::shared_ptr<KLOrderAddressView> addressView_;
    UIViewRef middleView_;
    UIViewRef bottomView_;
    std::shared_ptr<KLLabel> descriptionLabel_;
    std::shared_ptr<UIImageView> routeImg_;
};
