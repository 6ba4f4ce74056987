#pragma once
// The rows of the profile pages besides the header.
// - UserBasicInfo: a user's seven display texts.
// - KLUserInfoDetailCell (nib and reuse "KLUserInfoDetailCell"): a title on the left and a
//   text on the right, addressed by item type (section × 10 + row): 10 家乡, 11 常出没地,
//   12 年龄层, 13 公司, 14 情感状态, 20 个性签名, 21 我的范儿; any other type shows no text. A right
//   text of more than one line gets a line spacing of 8; the row is 45 pt, or taller for such.
// - KLPersonalHomePageInfoCell (nib "KLPersonalHomePageInfoCell"): rides, kilometres (whole,
//   cut) and kilograms (kilometres × 0.27, rounded), the units small and grey.
// - KLUserDynamicInfoCell (nib "KLUserDynamicInfoCell"): up to four post pictures.

#include <memory>
#include <string>
#include <vector>

#include "ui/KLTableViewCell.h"

class UIImageView;
class UILabel;
class UserInfoEntity;
class UserSimpleEntity;

struct UserBasicInfo {
    std::string signature;
    std::string stylish;
    std::string ageSection;
    std::string homeTown;
    std::string appearArea;
    std::string marriedStatus;
    std::string companyName;
};

class KLUserInfoDetailCell : public KLTableViewCell {
public:
    static constexpr const char* kNibName = "KLUserInfoDetailCell";
    static constexpr CGFloat kMinimumHeight = 45;
    static constexpr CGFloat kLineSpacing = 8;

    // "" for a type without a title.
    static std::string titleForItemType(long itemType);
    static std::string textForItemType(const UserBasicInfo& info, long itemType);
    static UserBasicInfo basicInfoOfCurrentUser(const UserInfoEntity& user);
    static UserBasicInfo basicInfoOfUser(const UserInfoEntity& user);
    static UserBasicInfo basicInfoOfUser(const UserSimpleEntity& user);

    void configWithCurrentUserEntityItemType(const std::shared_ptr<UserInfoEntity>& user, long itemType);
    void configWithUserEntityItemType(const std::shared_ptr<UserInfoEntity>& user, long itemType);
    void configWithUserEntityItemType(const std::shared_ptr<UserSimpleEntity>& user, long itemType);
    void updateCellWithUserBasicInfoItemType(const UserBasicInfo& info, long itemType);
    CGFloat heightOfCellByCurrentUserEntityItemType(const std::shared_ptr<UserInfoEntity>& user, long itemType);
    CGFloat heightOfCellByUserEntityItemType(const std::shared_ptr<UserInfoEntity>& user, long itemType);
    CGFloat heightOfCellByUserEntityItemType(const std::shared_ptr<UserSimpleEntity>& user, long itemType);

    const std::shared_ptr<UILabel>& leftLabel() const { return leftLabel_; }
    const std::shared_ptr<UILabel>& rightLabel() const { return rightLabel_; }
    void setOutlets(std::shared_ptr<UILabel> left, std::shared_ptr<UILabel> right);
    void layoutSubviews() override;

private:
    // The right text's height at the label's width and its whole lines.
    CGFloat measuredHeight(long* lines) const;
    CGFloat heightForCurrentConfiguration();

    std::shared_ptr<UILabel> leftLabel_;
    std::shared_ptr<UILabel> rightLabel_;
};

class KLPersonalHomePageInfoCell : public KLTableViewCell {
public:
    static constexpr const char* kNibName = "KLPersonalHomePageInfoCell";

    struct Figures {
        int rides = 0;
        int kilometres = 0;
        int kilograms = 0;
    };
    // From the stored user's statistics.
    static Figures figuresOf(const UserInfoEntity& user);

    void getInfo();

    const std::shared_ptr<UILabel>& number() const { return number_; }
    const std::shared_ptr<UILabel>& kilometre() const { return kilometre_; }
    const std::shared_ptr<UILabel>& kilogram() const { return kilogram_; }
    void setOutlets(std::shared_ptr<UILabel> number, std::shared_ptr<UILabel> kilometre, std::shared_ptr<UILabel> kilogram);

private:
    std::shared_ptr<UILabel> number_;
    std::shared_ptr<UILabel> kilometre_;
    std::shared_ptr<UILabel> kilogram_;
};

class KLUserDynamicInfoCell : public KLTableViewCell {
public:
    static constexpr const char* kNibName = "KLUserDynamicInfoCell";

    void awakeFromNib() override;
    void configCellWithImgs(const std::vector<std::string>& addresses);
    const std::vector<std::shared_ptr<UIImageView>>& avatarImageViews() const { return imageViews_; }
    void setOutlets(std::vector<std::shared_ptr<UIImageView>> views) { imageViews_ = std::move(views); }

private:
    std::vector<std::shared_ptr<UIImageView>> imageViews_;
};
