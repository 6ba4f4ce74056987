/*
 * Registers a nib factory that allocates the cell and creates its five subviews, then fills that
 * cell for two kinds of person. Both setters reduce their model to the same five plain values and
 * pass them to showPerson, so the visible rules live in one place. showPerson ends by asking for
 * layout, because the icons sit right after the name and move with its width.
 */
#include "social/friends/KLConnectedCell.h"

#include <algorithm>

#include "core/model/ChatUserEntity.h"
#include "core/model/KLRealmUserInfo.h"
#include "core/model/SimpleUserEntity.h"
#include "core/model/UserStatEntity.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "social/friends/KLPersonLooks.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLConnectedCell) {}

namespace {

constexpr CGFloat kConnectedAvatarSide = 40;
constexpr CGFloat kConnectedLeft = 15;
// The avatar ends at 15 + 40 = 55, which leaves a gap of 20 before the text column.
constexpr CGFloat kConnectedTextLeft = 75;

// The flag exists to run the lambda during static initialisation. The 375 width is provisional,
// since layoutSubviews measures contentView again.
[[maybe_unused]] const bool kKLConnectedCellNibRegistered = [] {
    platform::registerNib(KLConnectedCell::kNibName, [](const std::shared_ptr<NSObject>&, const ValueDictionary&) {
        auto cell = alloc<KLConnectedCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, KLConnectedCell::kRowHeight));
        cell->buildFromNib();
        return std::vector<std::shared_ptr<NSObject>>{cell};
    });
    return true;
}();

std::shared_ptr<UIImageView> connectedImage(const UIViewRef& parent) {
    auto view = alloc<UIImageView>();
    view->initFromNib(CGRectZero);
    parent->addSubview(view);
    return view;
}


}  // namespace

void KLConnectedCell::buildFromNib() {
    avatarView_ = connectedImage(contentView());
    avatarView_->setContentMode(UIViewContentModeScaleAspectFill);
    nameLabel_ = UILabel_Plain::label(contentView(), 15, KLPalette::rgb(51, 51, 51));
    genderView_ = connectedImage(contentView());
    certifiedView_ = connectedImage(contentView());
    certifiedView_->setImage(UIImage::imageNamed("f0_icon_v_orange_small"));
    descLabel_ = UILabel_Plain::label(contentView(), 13, KLPalette::rgb(179, 179, 179));
}

void KLConnectedCell::awakeFromNib() {
    KLTableViewCell::awakeFromNib();
    // buildFromNib sets all the subviews together, so this one pointer answers for them all.
    if (!avatarView_) return;
    avatarView_->setFrame(CGRectMake(kConnectedLeft, (kRowHeight - kConnectedAvatarSide) / 2, kConnectedAvatarSide, kConnectedAvatarSide));
    avatarView_->layer()->setCornerRadius(kConnectedAvatarSide / 2);
    avatarView_->setClipsToBounds(true);
    certifiedView_->layer()->setCornerRadius(2);
    certifiedView_->setClipsToBounds(true);
    if (bottomLine()) bottomLine()->setHidden(true);
}

void KLConnectedCell::layoutSubviews() {
    KLTableViewCell::layoutSubviews();
    if (!nameLabel_) return;
    const CGFloat width = contentView()->bounds().size.width;
    const CGFloat height = contentView()->bounds().size.height;
    nameLabel_->sizeToFit();
    // The 60 kept free holds both icons. At a width of 375 the name stops at 240 wide and ends at
    // 315; the icons then start at 320 and 339 and end at 353.
    const CGFloat nameWidth = std::min(nameLabel_->frame().size.width, width - kConnectedTextLeft - 60);
    nameLabel_->setFrame(CGRectMake(kConnectedTextLeft, height / 2 - 22, nameWidth, 22));
    CGFloat x = kConnectedTextLeft + nameWidth + 5;
    for (const auto& icon : {genderView_, certifiedView_}) {
        // A hidden icon takes no space, so the badge slides into the first place when there is no
        // gender icon.
        if (icon->isHidden()) continue;
        icon->setFrame(CGRectMake(x, height / 2 - 18, 14, 14));
        x += 19;
    }
    descLabel_->setFrame(CGRectMake(kConnectedTextLeft, height / 2 + 2, width - kConnectedTextLeft - kConnectedLeft, 18));
}

void KLConnectedCell::showPerson(const std::string& name, std::int64_t gender, const std::string& logourl, bool certified,
                                 const std::string& line) {
    if (!nameLabel_) return;
    nameLabel_->setText(name);
    KLPersonLooks::setGenderIcon(genderView_, gender);
    genderView_->setHidden(KLPersonLooks::genderIconName(gender).empty());
    KLPersonLooks::loadAvatar(avatarView_, logourl, gender);
    certifiedView_->setHidden(!certified);
    descLabel_->setText(line);
    setNeedsLayout();
}

void KLConnectedCell::setChatUser(const std::shared_ptr<ChatUserEntity>& partner) {
    // Stands in when the partner or its user_info is missing. The reference below may bind to it,
    // so it must live until showPerson returns.
    const SimpleUserEntity none;
    const SimpleUserEntity& user = partner && partner->user_info ? *partner->user_info : none;
    const std::string time = partner ? partner->last_ride_time : std::string();
    const std::string day = time.empty() ? std::string() : ApplicationUtils::formatBasicTime(time, "MM月dd日");
    // The prefix is tied to the formatted day, not the raw time, so a time that formats to nothing
    // leaves the line empty.
    showPerson(user.name, user.gender, user.logourl, user.driver_state == 3, day.empty() ? std::string() : "最近拼车:" + day);
}

void KLConnectedCell::setRealmUserInfo(const std::shared_ptr<KLRealmUserInfo>& record) {
    if (!record) {
        showPerson({}, 0, {}, false, {});
        return;
    }
    showPerson(record->name(), record->gender(), record->logourl(), record->driver_state() == 3,
               "拼车" + std::to_string(record->times()) + "次");
}
