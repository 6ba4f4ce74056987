/*
 * Builds the friend row in code, fills it with a person and keeps the icons close behind the name.
 * The registered builder lays the views out for a width of 375 and hands them to the cell, which
 * refers to them weakly while the content view owns them. Both setters keep their record and end
 * in showPerson, which writes the name, icons and photo and then requests a layout. layoutSubviews
 * measures the new name and places the visible icons after it, so a change to the name or to an
 * icon's visibility needs a layout pass to show properly.
 */
#include "social/friends/KLFriendInfoViewCell.h"

#include <algorithm>

#include "core/model/ChatUserEntity.h"
#include "core/model/KLRealmUserInfo.h"
#include "core/model/SimpleUserEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLFriendInfoViewCell) {}

namespace {

// 12 points above and below centre the photo in the 70-point row; from x 15 it ends at 61, 10
// points before the text.
constexpr CGFloat kPhotoSide = 46;
// The builder and layoutSubviews both use these values, so a change here moves the starting frames
// and the computed ones together.
constexpr CGFloat kTextLeft = 71;
constexpr CGFloat kButtonWidth = 66;
constexpr CGFloat kIconSide = 14;

// Photo on the left; name, gender icon and badge on the first line; the two description lines
// under it; the operation button on the right, kept there when the row grows.
[[maybe_unused]] const bool kFriendInfoViewCellNibRegistered = [] {
    platform::registerNib(KLFriendInfoViewCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLFriendInfoViewCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, KLFriendInfoViewCell::kRowHeight));
        auto photo = alloc<UIImageView>();
        photo->initFromNib(CGRectMake(15, 12, kPhotoSide, kPhotoSide));
        auto name = alloc<UILabel>();
        name->initFromNib(CGRectMake(kTextLeft, 13, 150, 20));
        name->setFont(UIFont::systemFontOfSize(15));
        name->setTextColor(KLPalette::textMain());
        auto gender = alloc<UIImageView>();
        gender->initFromNib(CGRectMake(kTextLeft + 155, 16, kIconSide, kIconSide));
        auto certified = alloc<UIImageView>();
        certified->initFromNib(CGRectMake(kTextLeft + 173, 16, kIconSide, kIconSide));
        certified->setImage(UIImage::imageNamed("icon_vip"));
        certified->setHidden(true);
        auto line1 = alloc<UILabel>();
        // The 25 is the button's right margin of 15 plus a gap of 10: the line is 375 - 71 - 66 -
        // 25 = 213 wide and ends at 284, and the button starts at 294.
        line1->initFromNib(CGRectMake(kTextLeft, 37, 375 - kTextLeft - kButtonWidth - 25, 17));
        line1->setFont(UIFont::systemFontOfSize(13));
        line1->setTextColor(KLPalette::textSecondary());
        line1->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto line2 = alloc<UILabel>();
        line2->initFromNib(CGRectMake(kTextLeft, 57, 375 - kTextLeft - kButtonWidth - 25, 17));
        line2->setFont(UIFont::systemFontOfSize(11));
        line2->setTextColor(KLPalette::textPlaceholder());
        line2->setNumberOfLines(2);
        line2->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->initFromNib(CGRectMake(375 - 15 - kButtonWidth, 21, kButtonWidth, 28));
        button->titleLabel()->setFont(UIFont::systemFontOfSize(13));
        button->setTitleColor(KLPalette::accent(), UIControlStateNormal);
        button->setTitleColor(KLPalette::textPlaceholder(), UIControlStateDisabled);
        button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 3, 0, 0));
        button->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin |
                                    UIViewAutoresizingFlexibleBottomMargin);
        // Hidden until the screen that shows the row needs it; showPerson touches neither the
        // button nor the two description lines, so a reused row needs them set by that screen.
        button->setHidden(true);
        for (const UIViewRef& view : {UIViewRef(photo), UIViewRef(name), UIViewRef(gender), UIViewRef(certified),
                                      UIViewRef(line1), UIViewRef(line2), UIViewRef(button)}) {
            cell->contentView()->addSubview(view);
        }
        cell->setPhotoImageView(photo);
        cell->setNameLabel(name);
        cell->setGenderImageView(gender);
        cell->setCertifiedImageView(certified);
        cell->setDescLabel1(line1);
        cell->setDescLabel2(line2);
        cell->setOperationBtn(button);
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

void KLFriendInfoViewCell::awakeFromNib() {
    KLTableViewCell::awakeFromNib();
    if (auto photo = photoImageView()) {
        // A radius of 23 for the 46-point photo makes it round.
        photo->layer()->setCornerRadius(photo->bounds().size.width / 2);
        photo->setClipsToBounds(true);
    }
    for (const auto& small : {genderImageView(), certifiedImageView()}) {
        if (!small) continue;
        small->layer()->setCornerRadius(2);
        small->setClipsToBounds(true);
    }
    if (auto button = operationBtn()) button->titleLabel()->setTextAlignment(NSTextAlignmentCenter);
}

void KLFriendInfoViewCell::layoutSubviews() {
    KLTableViewCell::layoutSubviews();
    // The icons follow the name as long as it is.
    auto name = nameLabel();
    if (!name) return;
    // Space for both icons is reserved even when they are hidden. At 375 the name gets 213 - 2 *
    // 18 = 177 points, so the longest name ends at 248 and the second icon at 284, level with the
    // description lines. The lower bound of 0 covers a content view still too narrow for the fixed
    // parts.
    const CGFloat room = std::max<CGFloat>(0, contentView()->bounds().size.width - kTextLeft - kButtonWidth - 25 - 2 * (kIconSide + 4));
    CGRect frame = name->frame();
    frame.size.width = std::min(room, name->sizeThatFits(CGSizeMake(room, frame.size.height)).width);
    name->setFrame(frame);
    CGFloat x = CGRectGetMaxX(frame) + 4;
    for (const auto& icon : {genderImageView(), certifiedImageView()}) {
        // A skipped icon takes no space: after a name 60 points wide the gender icon sits at 135
        // and the badge at 153, but without a gender icon the badge moves up to 135.
        if (!icon || icon->isHidden() || !icon->image()) continue;
        icon->setFrame(CGRectMake(x, CGRectGetMidY(frame) - kIconSide / 2, kIconSide, kIconSide));
        x += kIconSide + 4;
    }
}

std::string KLFriendInfoViewCell::genderImageName(long long gender) {
    if (gender == 1) return "icon_male";
    if (gender == 2) return "icon_female";
    return {};
}

std::string KLFriendInfoViewCell::placeholderImageName(long long gender) {
    // Unlike the icon, the photo needs some picture for an unknown gender, so this has no empty
    // result.
    return gender == 2 ? "F0_default_female_colour" : "F0_default_male_colour";
}

void KLFriendInfoViewCell::setChatUser(const std::shared_ptr<ChatUserEntity>& entry) {
    chatUser_ = entry;
    // The conditional yields a temporary, which the const reference keeps alive to the end of the
    // method. An entry without user_info is shown like no entry at all.
    const auto& user = entry ? entry->user_info : nullptr;
    if (!user) return showPerson({}, 0, {}, 0);
    showPerson(user->name, user->gender, user->logourl, user->driver_state);
}

void KLFriendInfoViewCell::setRealmUserInfo(const std::shared_ptr<KLRealmUserInfo>& record) {
    realmUserInfo_ = record;
    if (!record) return showPerson({}, 0, {}, 0);
    showPerson(record->name(), record->gender(), record->logourl(), record->driver_state());
}

void KLFriendInfoViewCell::showPerson(const std::string& name, long long gender, const std::string& logourl,
                                      long long driverState) {
    if (auto label = nameLabel()) label->setText(name);
    if (auto icon = genderImageView()) {
        // An empty name means no icon, and hiding the view as well lets layoutSubviews close the
        // gap.
        const std::string image = genderImageName(gender);
        icon->setImage(image.empty() ? nullptr : UIImage::imageNamed(image));
        icon->setHidden(image.empty());
    }
    if (auto photo = photoImageView()) {
        UIImageView_WebCache::setImageWithURL(photo, logourl, UIImage::imageNamed(placeholderImageName(gender)));
    }
    // Driver state 3 is the one that shows the badge.
    if (auto badge = certifiedImageView()) badge->setHidden(driverState != 3);
    // The name's width and the icons' visibility may have changed, so their frames have to be
    // computed again.
    setNeedsLayout();
}
