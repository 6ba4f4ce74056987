#pragma once
// A person in the friend picker's lists (nib and reuse identifier "KLConnectedCell"): a round
// avatar, the name, a gender icon, the certified-driver badge and one grey line: "拼车%i次"
// for a stored friend, "最近拼车:MM月dd日" for a recent partner (empty without a ride time).
// A person of no known gender gets no gender icon and the male placeholder, so a reused row
// never keeps the previous person's icon or photo.

#include <cstdint>
#include <memory>
#include <string>

#include "ui/KLTableViewCell.h"

class ChatUserEntity;
class KLRealmUserInfo;
class UIImageView;
class UILabel;

class KLConnectedCell : public KLTableViewCell {
public:
    static constexpr const char* kNibName = "KLConnectedCell";
    static constexpr CGFloat kRowHeight = 60;

    void setChatUser(const std::shared_ptr<ChatUserEntity>& partner);
    void setRealmUserInfo(const std::shared_ptr<KLRealmUserInfo>& record);

    void buildFromNib();
    void awakeFromNib() override;
    void layoutSubviews() override;

    const std::shared_ptr<UIImageView>& avatarView() const { return avatarView_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UIImageView>& genderView() const { return genderView_; }
    const std::shared_ptr<UIImageView>& certifiedView() const { return certifiedView_; }
    const std::shared_ptr<UILabel>& descLabel() const { return descLabel_; }

private:
    void showPerson(const std::string& name, std::int64_t gender, const std::string& logourl, bool certified,
                    const std::string& line);

    std::shared_ptr<UIImageView> avatarView_;
    std::shared_ptr<UILabel> nameLabel_;
    std::shared_ptr<UIImageView> genderView_;
    std::shared_ptr<UIImageView> certifiedView_;
    std::shared_ptr<UILabel> descLabel_;
};
