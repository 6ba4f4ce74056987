#pragma once
// The card of a driver found by shaking: the large avatar (the two top corners rounded), the
// name, the age bracket on a badge (hidden without one; then the name is centred), the home
// town, and the job: the industry's name (looked up in "V3/User/getIndustries", kept a day)
// followed by the profession, or "行业未设置" when the driver has no industry or an unknown one.
// Built from the nib "KLDriverCardView".

#include <memory>

#include "platform/uikit/view/UIView.h"

class KLLabel;
class ShakeDriverEntityInfo;
class UIImageView;
class UILabel;

class KLDriverCardView : public UIView {
public:
    static constexpr const char* kNibName = "KLDriverCardView";
    static constexpr std::int32_t kIndustryCacheSeconds = 86400;

    static std::shared_ptr<KLDriverCardView> loadFromNib();

    void updateViewWithDriverEntity(const std::shared_ptr<ShakeDriverEntityInfo>& info);
    void requestIndustryInfo();
    const std::shared_ptr<ShakeDriverEntityInfo>& driverEntityInfo() const { return info_; }

    const std::shared_ptr<UIImageView>& avatarImageView() const { return avatar_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return name_; }
    const std::shared_ptr<KLLabel>& ageLabel() const { return age_; }
    const UIViewRef& ageLabelContainer() const { return ageContainer_; }
    const std::shared_ptr<UILabel>& homeTownLabel() const { return homeTown_; }
    const std::shared_ptr<UILabel>& jobLabel() const { return job_; }

    void buildFromNib();
    void drawRect(const CGRect& rect) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ShakeDriverEntityInfo> info_;
    std::shared_ptr<UIImageView> avatar_;
    std::shared_ptr<UILabel> name_, homeTown_, job_;
    std::shared_ptr<KLLabel> age_;
    UIViewRef ageContainer_;
};
