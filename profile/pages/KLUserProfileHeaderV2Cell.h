#pragma once
// The top row of the profile pages (nib "KLUserProfileHeaderV2Cell"): the avatar (a tap zooms
// it), the gender icon, the certified-driver mark (allVerified 3 only), the name (else the
// masked phone), "拼车n次" ("999+" from 1000 on), the industry with the profession
// ("行业未设置" for id 0, nothing for an id the list lacks) and the voice introduction, which a
// tap plays and a second tap stops. Both paths copy their record into UserBasicProfileV2Info
// and show that. One playing flag is shared by every header cell; a released cell stops the
// playback and clears it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/KLTableViewCell.h"

class IndustryEntity;
class KLImageViewForCheck;
class KLVoiceRecordView;
class UIImageView;
class UILabel;
class UserInfoEntity;
class UserSimpleEntity;
class UserStatEntity;

struct UserBasicProfileV2Info {
    std::int32_t gender = 0;
    std::string avatarUrl;
    std::string bigAvatarUrl;
    std::int32_t driverAllVerified = 0;
    std::string userName;
    std::string phone;
    std::string tripTimes;
    std::int32_t industryId = 0;
    std::string profession;
    std::string signature;
    std::string stylish;
    std::string ageSection;
    std::string homeTown;
    std::string appearArea;
    std::string watch_time;
    std::string living_business;
    std::string working_business;
    std::string company_name;
    std::string company_logo;
    std::string voice_msg_url;
    std::int32_t voice_msg_duration = 0;
};

// Every operation is optional.
class KLUserProfileHeaderV2CellDelegate {
public:
    virtual ~KLUserProfileHeaderV2CellDelegate() = default;
    virtual void avatarViewShow(const std::shared_ptr<KLImageViewForCheck>&, bool) {}
};

class KLUserProfileHeaderV2Cell : public KLTableViewCell {
public:
    static constexpr const char* kNibName = "KLUserProfileHeaderV2Cell";
    using Industries = std::vector<std::shared_ptr<IndustryEntity>>;

    ~KLUserProfileHeaderV2Cell() override;
    void awakeFromNib() override;

    // "拼车n次", "999+" from 1000 on.
    static std::string tripTimesText(const std::shared_ptr<UserStatEntity>& stat);
    static UserBasicProfileV2Info basicProfileOfUser(const UserSimpleEntity& user);
    static UserBasicProfileV2Info basicProfileOfCurrentUser(const UserInfoEntity& user);

    void configCellWithUserEntityRoleTypeIndustryCacheArr(const std::shared_ptr<UserSimpleEntity>& user, std::int64_t roleType,
                                                          const Industries& industries);
    void configCellWithCurrentUserIndustryCacheArr(const std::shared_ptr<UserInfoEntity>& user, const Industries& industries);
    void updateCellWithUserBasicProfile(const UserBasicProfileV2Info& info);
    std::string getTripTimesDes() const;
    void playVoice();
    static bool isPlaying();

    std::shared_ptr<KLUserProfileHeaderV2CellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLUserProfileHeaderV2CellDelegate>& delegate) { delegate_ = delegate; }
    bool willIgnoreRole() const { return willIgnoreRole_; }
    void setWillIgnoreRole(bool on) { willIgnoreRole_ = on; }
    std::int64_t roleType() const { return roleType_; }
    const std::shared_ptr<UserSimpleEntity>& userEntity() const { return userEntity_; }
    const std::string& voiceURL() const { return voiceURL_; }

    const std::shared_ptr<KLImageViewForCheck>& avatarImageView() const { return avatarImageView_; }
    const std::shared_ptr<UIImageView>& genderImageView() const { return genderImageView_; }
    const std::shared_ptr<UIImageView>& vipImageView() const { return vipImageView_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UILabel>& countLabel() const { return countLabel_; }
    const std::shared_ptr<UILabel>& industryLabel() const { return industryLabel_; }
    const std::shared_ptr<KLVoiceRecordView>& voiceRecordView() const { return voiceRecordView_; }

    void setOutlets(std::shared_ptr<KLImageViewForCheck> avatar, std::shared_ptr<UIImageView> gender,
                    std::shared_ptr<UIImageView> vip, std::shared_ptr<UILabel> name, std::shared_ptr<UILabel> count,
                    std::shared_ptr<UILabel> industry);
    void layoutSubviews() override;

private:
    std::shared_ptr<KLImageViewForCheck> avatarImageView_;
    std::shared_ptr<UIImageView> genderImageView_;
    std::shared_ptr<UIImageView> vipImageView_;
    std::shared_ptr<UILabel> nameLabel_;
    std::shared_ptr<UILabel> countLabel_;
    std::shared_ptr<UILabel> industryLabel_;
    std::shared_ptr<UserSimpleEntity> userEntity_;
    std::int64_t roleType_ = 0;
    std::weak_ptr<KLUserProfileHeaderV2CellDelegate> delegate_;
    Industries industryCacheArr_;
    bool willIgnoreRole_ = false;
    std::shared_ptr<KLVoiceRecordView> voiceRecordView_;
    std::string voiceURL_;
};
