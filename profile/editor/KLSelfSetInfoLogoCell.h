#pragma once
// Two further rows of the profile area. KLSelfSetInfoLogoCell: the current user's avatar
// (round, 80 high) and phone number with the four characters from the fourth masked
// ("138****0000"), grey 231 while highlighted. KLCompanyCell: "公司" with the company name and
// logo of the current user's personality record, when it holds both; otherwise unchanged.

#include <memory>
#include <string>

#include "platform/uikit/table/UITableViewCell.h"
#include "ui/KLTableViewCell.h"

class UILabel;
class UIImageView;

class KLSelfSetInfoLogoCell : public UITableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void configCell();
    void setHighlighted(bool highlighted, bool animated) override;

    // The phone with the characters 4 to 7 replaced by "****" (shorter texts: what is there).
    static std::string maskedPhone(const std::string& phone);

    std::shared_ptr<UIImageView> headLogo() const { return headLogo_.lock(); }
    std::shared_ptr<UILabel> phoneLabel() const { return phoneLabel_.lock(); }

private:
    std::weak_ptr<UIImageView> headLogo_;
    std::weak_ptr<UILabel> phoneLabel_;
};

class KLCompanyCell : public KLTableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void configCompanyCell();

    std::shared_ptr<UILabel> leftLab() const { return leftLab_.lock(); }
    std::shared_ptr<UILabel> rightLab() const { return rightLab_.lock(); }
    std::shared_ptr<UIImageView> logoIcon() const { return logoIcon_.lock(); }

private:
    std::weak_ptr<UILabel> leftLab_;
    std::weak_ptr<UILabel> rightLab_;
    std::weak_ptr<UIImageView> logoIcon_;
};
