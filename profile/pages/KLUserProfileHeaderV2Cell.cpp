/*
 * Builds and fills the profile header row. The registered nib builder creates the subviews and
 * hands them over as outlets, and awakeFromNib adds the voice bubble and the avatar's look and
 * zoom blocks. Each config method turns its own record into one flat info struct, which
 * updateCellWithUserBasicProfile shows before asking for a new layout, since the positions depend
 * on the name's width and on which parts are hidden. Voice playback goes through the shared record
 * manager, with one file-wide flag that decides whether a tap starts or stops it.
 */
#include "profile/pages/KLUserProfileHeaderV2Cell.h"

#include <cstdlib>

#include "core/model/DriverEntity.h"
#include "core/model/IndustryEntity.h"
#include "core/model/MapPointEntity.h"
#include "core/model/PersonalityEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserProfileEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "core/model/UserStatEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/services/webimage/WebImageManager.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"
#include "ui/media/KLImageViewForCheck.h"
#include "ui/media/KLVoiceRecordManager.h"
#include "ui/media/KLVoiceRecordView.h"

KELO_CLASS(KLUserProfileHeaderV2Cell) {}

namespace {

// Shared by all header cells because the manager they play through is shared too. Set when
// playVoice starts a playback; cleared by the stopping tap, by the end callback and by the
// destructor.
bool gHeaderVoicePlaying = false;

constexpr CGFloat kHeaderAvatarSize = 80;
constexpr CGFloat kHeaderAvatarTop = 25;
// Measured from the avatar's top, not its bottom: 25 + 96.5 puts the next row at 121.5, which is
// 16.5 below the avatar's lower edge at 105.
constexpr CGFloat kHeaderVoiceBelowAvatar = 96.5;

// The initialiser runs during static initialisation, so the nib name is registered without any
// explicit call. The bool exists only to trigger it.
[[maybe_unused]] const bool kProfileHeaderNibRegistered = [] {
    platform::registerNib(KLUserProfileHeaderV2Cell::kNibName, [](const id&, const ValueDictionary&) {
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
        auto cell = alloc<KLUserProfileHeaderV2Cell>();
        // The screen width is only a starting size. layoutSubviews works again from the content
        // view's real width, which is why the labels here can start with an empty frame.
        cell->initFromNib(CGRectMake(0, 0, width, 270));
        auto content = cell->contentView();
        auto avatar = alloc<KLImageViewForCheck>();
        avatar->initFromNib(CGRectMake((width - kHeaderAvatarSize) / 2, kHeaderAvatarTop, kHeaderAvatarSize, kHeaderAvatarSize));
        avatar->setAccessibilityLabel("头像");
        content->addSubview(avatar);
        auto name = UILabel_Plain::label(CGRectZero, 17, KLPalette::textMain(), NSTextAlignmentCenter);
        content->addSubview(name);
        auto gender = alloc<UIImageView>();
        gender->initFromNib(CGRectMake(0, 0, 14, 14));
        content->addSubview(gender);
        auto vip = alloc<UIImageView>();
        vip->initFromNib(CGRectMake(0, 0, 14, 14));
        vip->setImage(UIImage::imageNamed("icon_vip"));
        content->addSubview(vip);
        auto count = UILabel_Plain::label(CGRectZero, 13, KLPalette::textSecondary(), NSTextAlignmentCenter);
        content->addSubview(count);
        auto industry = UILabel_Plain::label(CGRectZero, 13, KLPalette::textSecondary(), NSTextAlignmentCenter);
        content->addSubview(industry);
        // The outlets have to be in place before awakeFromNib runs, because it skips the avatar's
        // border, rounding and zoom blocks when there is no avatar view.
        cell->setOutlets(avatar, gender, vip, name, count, industry);
        return std::vector<id>{cell};
    });
    return true;
}();

// Both records keep the same personality record.
void copyPersonality(const std::shared_ptr<PersonalityEntity>& p, UserBasicProfileV2Info& info) {
    // Without a personality record the fields keep their defaults. The empty voice address then
    // hides the bubble, and the empty profession leaves the industry name alone on its line.
    if (!p) return;
    info.profession = p->profession;
    info.stylish = p->stylishes;
    info.ageSection = p->ageSection;
    info.homeTown = p->homeTown;
    info.appearArea = p->appearArea;
    info.company_name = p->company_name;
    info.company_logo = p->company_logo;
    if (p->voice_msg) {
        info.voice_msg_url = p->voice_msg->url;
        info.voice_msg_duration = p->voice_msg->duration_seconds;
    }
}

}  // namespace

KLUserProfileHeaderV2Cell::~KLUserProfileHeaderV2Cell() {
    // The manager is touched only while the flag is set, so releasing a header when no header
    // voice is playing leaves the manager's other playback alone.
    if (gHeaderVoicePlaying) KLVoiceRecordManager::sharedManager()->stopPlay();
    gHeaderVoicePlaying = false;
}

bool KLUserProfileHeaderV2Cell::isPlaying() { return gHeaderVoicePlaying; }

void KLUserProfileHeaderV2Cell::setOutlets(std::shared_ptr<KLImageViewForCheck> avatar, std::shared_ptr<UIImageView> gender,
                                           std::shared_ptr<UIImageView> vip, std::shared_ptr<UILabel> name,
                                           std::shared_ptr<UILabel> count, std::shared_ptr<UILabel> industry) {
    avatarImageView_ = std::move(avatar);
    genderImageView_ = std::move(gender);
    vipImageView_ = std::move(vip);
    nameLabel_ = std::move(name);
    countLabel_ = std::move(count);
    industryLabel_ = std::move(industry);
}

void KLUserProfileHeaderV2Cell::awakeFromNib() {
    KLTableViewCell::awakeFromNib();
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    voiceRecordView_ = alloc<KLVoiceRecordView>();
    voiceRecordView_->initWithStyle(KLVoiceRecordView::Small);
    voiceRecordView_->setAccessibilityLabel("语音介绍");
    voiceRecordView_->addTarget(self(), SEL("playVoice", &KLUserProfileHeaderV2Cell::playVoice), UIControlEventTouchUpInside);
    // Hidden until a profile with a voice address arrives; layoutSubviews reserves no room for it
    // while it is hidden.
    voiceRecordView_->setHidden(true);
    contentView()->addSubview(voiceRecordView_);
    if (avatarImageView_) {
        avatarImageView_->setRoundedCornerFrom(true);
        // Half the side, 40 for the 80 point square, makes a circle. The clipping set below is
        // what cuts the picture itself to that shape.
        avatarImageView_->layer()->setCornerRadius(kHeaderAvatarSize / 2);
        avatarImageView_->layer()->setBorderWidth(3);
        avatarImageView_->layer()->setBorderColor(KLPalette::rgb(236, 236, 236)->CGColor());
        avatarImageView_->setClipsToBounds(true);
        // The blocks are stored in a view this cell owns, so holding the cell strongly in them
        // would form a cycle, and the destructor that stops the voice would never run.
        std::weak_ptr<KLUserProfileHeaderV2Cell> weak = weakSelf<KLUserProfileHeaderV2Cell>();
        avatarImageView_->showBlock = [weak] {
            if (auto me = weak.lock())
                if (auto d = me->delegate()) d->avatarViewShow(me->avatarImageView_, true);
        };
        avatarImageView_->dismissBlock = [weak] {
            if (auto me = weak.lock())
                if (auto d = me->delegate()) d->avatarViewShow(me->avatarImageView_, false);
        };
    }
}

// Name, gender and mark in one centred row; the ride count and the industry under it.
void KLUserProfileHeaderV2Cell::layoutSubviews() {
    KLTableViewCell::layoutSubviews();
    if (!avatarImageView_) return;
    const CGFloat width = contentView()->bounds().size.width;
    const CGRect avatar = CGRectMake((width - kHeaderAvatarSize) / 2, kHeaderAvatarTop, kHeaderAvatarSize, kHeaderAvatarSize);
    avatarImageView_->setFrame(avatar);
    // Running top edge for everything under the avatar. With no bubble it moves on by 4, so the
    // name row starts at 125.5; with one it moves on by the bubble's height plus 8.
    CGFloat y = avatar.origin.y + kHeaderVoiceBelowAvatar;
    if (voiceRecordView_ && !voiceRecordView_->isHidden()) {
        const CGSize size = voiceRecordView_->sizeThatFits(CGSizeZero);
        voiceRecordView_->setFrame(CGRectMake(CGRectGetMidX(avatar) - size.width / 2, y, size.width, size.height));
        y += size.height + 8;
    } else {
        y += 4;
    }
    nameLabel_->sizeToFit();
    const CGSize name = nameLabel_->bounds().size;
    // The name, a gap of 4 and the 14 point gender icon, plus another 18 when the mark shows. For
    // a width of 375, a name 60 wide and the mark visible, the row is 96 wide and starts at 139.5,
    // the gender icon sits at 203.5 and the mark at 221.5, ending at 235.5.
    CGFloat rowWidth = name.width + 4 + 14;
    if (!vipImageView_->isHidden()) rowWidth += 4 + 14;
    CGFloat x = (width - rowWidth) / 2;
    nameLabel_->setFrame(CGRectMake(x, y, name.width, name.height));
    x += name.width + 4;
    genderImageView_->setFrame(CGRectMake(x, y + (name.height - 14) / 2, 14, 14));
    vipImageView_->setFrame(CGRectMake(x + 18, y + (name.height - 14) / 2, 14, 14));
    y += name.height + 6;
    countLabel_->setFrame(CGRectMake(15, y, width - 30, 18));
    industryLabel_->setFrame(CGRectMake(15, y + 22, width - 30, 18));
}

std::string KLUserProfileHeaderV2Cell::tripTimesText(const std::shared_ptr<UserStatEntity>& stat) {
    // The first count is widened so that the addition is done in 64 bits. A missing record counts
    // as 0. Paid and served rides add up: 400 and 599 give "拼车999次", 400 and 600 give "拼车999+次".
    const std::int64_t n = stat ? static_cast<std::int64_t>(stat->booking_pay_num) + stat->booking_serve_num : 0;
    return "拼车" + (n < 1000 ? std::to_string(n) : std::string("999+")) + "次";
}

UserBasicProfileV2Info KLUserProfileHeaderV2Cell::basicProfileOfUser(const UserSimpleEntity& user) {
    UserBasicProfileV2Info info;
    info.gender = user.gender;
    info.avatarUrl = user.logourl;
    info.bigAvatarUrl = user.bigLogourl;
    // Without driver info the value is 0, which keeps the certified mark hidden.
    info.driverAllVerified = user.driverInfo ? user.driverInfo->allVerified : 0;
    info.userName = user.name;
    info.phone = user.phone;
    info.tripTimes = tripTimesText(user.stat_info);
    if (user.user_profile_info) {
        info.industryId = user.user_profile_info->industry_id;
        info.signature = user.user_profile_info->signature;
    }
    copyPersonality(user.personality, info);
    info.watch_time = user.watch_time;
    info.living_business = user.living_business;
    info.working_business = user.working_business;
    return info;
}

UserBasicProfileV2Info KLUserProfileHeaderV2Cell::basicProfileOfCurrentUser(const UserInfoEntity& user) {
    UserBasicProfileV2Info info;
    // This record keeps the gender as text. Empty or non-numeric text becomes 0, and everything
    // but 1 is shown with the female images.
    info.gender = static_cast<std::int32_t>(std::atoi(user.gender.c_str()));
    info.avatarUrl = user.logoUrl;
    info.bigAvatarUrl = user.bigLogoUrl;
    info.driverAllVerified = user.driverInfo ? user.driverInfo->allVerified : 0;
    info.userName = user.name;
    info.phone = user.phone;
    info.tripTimes = tripTimesText(user.stat_info);
    if (const auto& profile = user.user_profile_info) {
        info.industryId = profile->industry_id;
        info.signature = profile->signature;
        // The two business areas come from the profile's map points here, while the other record
        // carries them directly. Either point may be missing, which leaves its field empty.
        if (profile->living_point) info.living_business = profile->living_point->business;
        if (profile->working_point) info.working_business = profile->working_point->business;
    }
    copyPersonality(user.personality, info);
    return info;
}

void KLUserProfileHeaderV2Cell::configCellWithUserEntityRoleTypeIndustryCacheArr(const std::shared_ptr<UserSimpleEntity>& user,
                                                                                 std::int64_t roleType,
                                                                                 const Industries& industries) {
    // A null user leaves the cell showing what it had, and the stored user, role and industries
    // stay unchanged as well.
    if (!user) return;
    userEntity_ = user;
    roleType_ = roleType;
    industryCacheArr_ = industries;
    updateCellWithUserBasicProfile(basicProfileOfUser(*user));
}

void KLUserProfileHeaderV2Cell::configCellWithCurrentUserIndustryCacheArr(const std::shared_ptr<UserInfoEntity>& user,
                                                                         const Industries& industries) {
    // Stored before the update, which looks the industry name up in this list. It is kept even
    // when there is no user to show.
    industryCacheArr_ = industries;
    if (!user) return;
    updateCellWithUserBasicProfile(basicProfileOfCurrentUser(*user));
}

std::string KLUserProfileHeaderV2Cell::getTripTimesDes() const {
    // Works from the stored user and not from the label, so it gives "拼车0次" until a user has been
    // configured through the role-type method.
    return tripTimesText(userEntity_ ? userEntity_->stat_info : nullptr);
}

void KLUserProfileHeaderV2Cell::updateCellWithUserBasicProfile(const UserBasicProfileV2Info& info) {
    auto placeholder = UIImage::imageNamed(info.gender == 1 ? "F0_default_male_colour" : "F0_default_female_colour");
    UIImageView_WebCache::setImageWithURL(avatarImageView_, info.avatarUrl, placeholder, WebImageRetryFailed);
    // The zoomed view gets the large picture's address, or the ordinary one when the record has no
    // large picture.
    avatarImageView_->setImageUrl(info.bigAvatarUrl.empty() ? info.avatarUrl : info.bigAvatarUrl);
    genderImageView_->setImage(UIImage::imageNamed(info.gender == 1 ? "icon_male" : "icon_female"));
    genderImageView_->setHidden(false);
    vipImageView_->setHidden(info.driverAllVerified != 3);
    nameLabel_->setText(!info.userName.empty() ? info.userName : ApplicationUtils::getBasicPhoneNum(info.phone));
    countLabel_->setText(info.tripTimes);
    if (info.industryId == 0) {
        industryLabel_->setText("行业未设置");
    } else {
        for (const auto& industry : industryCacheArr_) {
            // Null entries in the list are skipped. On a match the profession, if there is one,
            // follows the industry name after two spaces.
            if (!industry || industry->_id != info.industryId) continue;
            industryLabel_->setText(info.profession.empty() ? industry->name : industry->name + "  " + info.profession);
            break;
        }
    }
    if (!info.voice_msg_url.empty()) {
        voiceURL_ = info.voice_msg_url;
        voiceRecordView_->setHidden(false);
        voiceRecordView_->setRecordDuration(info.voice_msg_duration);
    } else {
        voiceRecordView_->setHidden(true);
    }
    // The new name's width and the visibility of the mark and the bubble all shift the rows, so
    // the frames have to be computed again.
    setNeedsLayout();
}

void KLUserProfileHeaderV2Cell::playVoice() {
    if (!voiceRecordView_) return;
    // Counted before the branch, so a tap that stops the voice is reported as well as one that
    // starts it.
    UsageAnalytics::primary()->event("homepage_voice");
    auto manager = KLVoiceRecordManager::sharedManager();
    if (gHeaderVoicePlaying) {
        manager->stopPlay();
        voiceRecordView_->stopPlayingBlink();
        gHeaderVoicePlaying = false;
        return;
    }
    // Set before playback is requested, so a second tap that comes before the sound starts already
    // takes the stop branch.
    gHeaderVoicePlaying = true;
    // The callbacks hold the bubble weakly and do not capture the cell, so a pending playback
    // keeps neither alive. The end callback clears the flag even when the bubble is gone.
    std::weak_ptr<KLVoiceRecordView> bubble = voiceRecordView_;
    manager->playWithURL(
        NSURL::URLWithString(voiceURL_),
        [bubble](auto&&...) {
            if (auto b = bubble.lock()) b->showPlayingBlink();
        },
        [bubble](auto&&...) {
            if (auto b = bubble.lock()) b->stopPlayingBlink();
            gHeaderVoicePlaying = false;
        });
}
