#pragma once
// The friend row of the friend screens (nib "KLFriendInfoViewCell", also its reuse
// identifier): a round photo, the nickname, a gender icon, the certified-driver badge, two
// description lines and an operation button on the right. The person comes from a stored
// record or from a partner record of the server; the lines and the button belong to the
// screen that shows the row.
//
// Gender 1 shows "icon_male" and the male placeholder, 2 "icon_female" and the female one;
// any other value shows no gender icon and the male placeholder. Every fill sets the icon,
// the photo and the badge again, so a reused row never keeps the previous person's.

#include <memory>
#include <string>

#include "ui/KLTableViewCell.h"

class ChatUserEntity;
class KLRealmUserInfo;
class UIButton;
class UIImageView;
class UILabel;

class KLFriendInfoViewCell : public KLTableViewCell {
public:
    static constexpr const char* kNibName = "KLFriendInfoViewCell";
    static constexpr CGFloat kRowHeight = 70;

    void awakeFromNib() override;
    void layoutSubviews() override;

    std::shared_ptr<UIImageView> photoImageView() const { return photoImageView_.lock(); }
    std::shared_ptr<UIImageView> genderImageView() const { return genderImageView_.lock(); }
    std::shared_ptr<UILabel> nameLabel() const { return nameLabel_.lock(); }
    std::shared_ptr<UIImageView> certifiedImageView() const { return certifiedImageView_.lock(); }
    std::shared_ptr<UIButton> operationBtn() const { return operationBtn_.lock(); }
    std::shared_ptr<UILabel> descLabel1() const { return descLabel1_.lock(); }
    std::shared_ptr<UILabel> descLabel2() const { return descLabel2_.lock(); }
    void setPhotoImageView(const std::shared_ptr<UIImageView>& view) { photoImageView_ = view; }
    void setGenderImageView(const std::shared_ptr<UIImageView>& view) { genderImageView_ = view; }
    void setNameLabel(const std::shared_ptr<UILabel>& label) { nameLabel_ = label; }
    void setCertifiedImageView(const std::shared_ptr<UIImageView>& view) { certifiedImageView_ = view; }
    void setOperationBtn(const std::shared_ptr<UIButton>& button) { operationBtn_ = button; }
    void setDescLabel1(const std::shared_ptr<UILabel>& label) { descLabel1_ = label; }
    void setDescLabel2(const std::shared_ptr<UILabel>& label) { descLabel2_ = label; }

    const std::shared_ptr<ChatUserEntity>& chatUser() const { return chatUser_; }
    const std::shared_ptr<KLRealmUserInfo>& realmUserInfo() const { return realmUserInfo_; }
    // Keep the person and show it; nullptr shows an empty row.
    void setChatUser(const std::shared_ptr<ChatUserEntity>& entry);
    void setRealmUserInfo(const std::shared_ptr<KLRealmUserInfo>& record);

    // The gender icon a gender shows ("" for none) and the photo's placeholder.
    static std::string genderImageName(long long gender);
    static std::string placeholderImageName(long long gender);

private:
    void showPerson(const std::string& name, long long gender, const std::string& logourl, long long driverState);

    std::weak_ptr<UIImageView> photoImageView_;
    std::weak_ptr<UIImageView> genderImageView_;
    std::weak_ptr<UILabel> nameLabel_;
    std::weak_ptr<UIImageView> certifiedImageView_;
    std::weak_ptr<UIButton> operationBtn_;
    std::weak_ptr<UILabel> descLabel1_;
    std::weak_ptr<UILabel> descLabel2_;
    std::shared_ptr<ChatUserEntity> chatUser_;
    std::shared_ptr<KLRealmUserInfo> realmUserInfo_;
};
