#pragma once
// The me tab's two prototype rows.
// - KLHeadCell ("head"): logged in, the avatar (placeholder by gender), the gender icon, the
//   name, the certified mark (state 3 only), the signature or "暂无签名", a disclosure arrow;
//   logged out, "default_head" and the prompt "登录/注册" and nothing else.
// - KLMenuCell ("menu"): an icon, a title (which carries the wallet's red dot) and an optional
//   grey text at the right.

#include <memory>

#include "ui/KLTableViewCell.h"

class UIImageView;
class UILabel;

class KLHeadCell : public KLTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "head";

    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void layoutSubviews() override;

    void configHeadCell();

    const std::shared_ptr<UILabel>& notLoginlab() const { return notLoginlab_; }
    const std::shared_ptr<UIImageView>& headImg() const { return headImg_; }
    const std::shared_ptr<UIImageView>& genderIcon() const { return genderIcon_; }
    const std::shared_ptr<UIImageView>& certifiedIcon() const { return certifiedIcon_; }
    const std::shared_ptr<UILabel>& nameLab() const { return nameLab_; }
    const std::shared_ptr<UILabel>& signatureLab() const { return signatureLab_; }

private:
    std::shared_ptr<UILabel> notLoginlab_;
    std::shared_ptr<UIImageView> headImg_;
    std::shared_ptr<UIImageView> genderIcon_;
    std::shared_ptr<UIImageView> certifiedIcon_;
    std::shared_ptr<UILabel> nameLab_;
    std::shared_ptr<UILabel> signatureLab_;
};

class KLMenuCell : public KLTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "menu";

    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void layoutSubviews() override;

    const std::shared_ptr<UIImageView>& menuIcon() const { return menuIcon_; }
    const std::shared_ptr<UILabel>& titleLab() const { return titleLab_; }
    const std::shared_ptr<UILabel>& accessoryLabel() const { return accessoryLabel_; }

private:
    std::shared_ptr<UIImageView> menuIcon_;
    std::shared_ptr<UILabel> titleLab_;
    std::shared_ptr<UILabel> accessoryLabel_;
};
