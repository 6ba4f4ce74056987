/*
 * Builds and fills the two kinds of row in the me tab: the user's head row and the plain menu row.
 * Each creates its subviews once at fixed frames, and layoutSubviews then adjusts what depends on
 * text or row width. The head row takes its content from the current user each time configHeadCell
 * is called, while the menu row is filled from outside through its getters.
 */
#include "profile/me/KLMyMenuCells.h"

#include <algorithm>

#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/services/webimage/WebImageManager.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLHeadCell) {}
KELO_CLASS(KLMenuCell) {}

namespace {

constexpr CGFloat kMeHeadAvatarSize = 56;
// Where the texts start: left margin 15, avatar 56 and a gap of 12 give 83.
constexpr CGFloat kMeHeadTextX = 15 + kMeHeadAvatarSize + 12;
constexpr CGFloat kMeIconSize = 20;


std::shared_ptr<UIImageView> meImageView(const CGRect& frame) {
    auto view = alloc<UIImageView>();
    view->initWithFrame(frame);
    return view;
}

// A text field of the current user, "" when missing or not a text.
std::string meUserText(const Value& value) {
    if (auto text = value.stringValue()) return *text;
    return {};
}

}  // namespace

// The name, gender icon and mark all start at the same x here; layoutSubviews moves the icons once
// the name's width is known. Vertical places are fixed for a row 80 high, so the avatar sits at
// (80 - 56) / 2 = 12.
void KLHeadCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    KLTableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    auto content = contentView();
    headImg_ = meImageView(CGRectMake(15, (80 - kMeHeadAvatarSize) / 2, kMeHeadAvatarSize, kMeHeadAvatarSize));
    nameLab_ = UILabel_Plain::label(CGRectMake(kMeHeadTextX, 18, 150, 21), 16, KLPalette::textMain());
    genderIcon_ = meImageView(CGRectMake(kMeHeadTextX, 21, 15, 15));
    certifiedIcon_ = meImageView(CGRectMake(kMeHeadTextX, 20, 17, 17));
    certifiedIcon_->setImage(UIImage::imageNamed("icon_vip"));
    signatureLab_ = UILabel_Plain::label(CGRectMake(kMeHeadTextX, 44, 200, 18), 13, KLPalette::textSecondary());
    notLoginlab_ = UILabel_Plain::label(CGRectMake(kMeHeadTextX, 25, 90, 30), 15, KLPalette::accent());
    notLoginlab_->setText("登录/注册");
    notLoginlab_->setTextAlignment(NSTextAlignmentCenter);
    for (const UIViewRef& view : std::initializer_list<UIViewRef>{headImg_, nameLab_, genderIcon_, certifiedIcon_, signatureLab_, notLoginlab_})
        content->addSubview(view);
    // Once, as the cell loads.
    headImg_->layer()->setCornerRadius(kMeHeadAvatarSize / 2);
    headImg_->setClipsToBounds(true);
    notLoginlab_->layer()->setBorderWidth(1);
    notLoginlab_->layer()->setBorderColor(KLPalette::accent()->CGColor());
    notLoginlab_->layer()->setCornerRadius(4);
    notLoginlab_->setClipsToBounds(true);
    genderIcon_->layer()->setCornerRadius(2);
    genderIcon_->setClipsToBounds(true);
}

// Can be called again on a reused row, so both branches set the visibility or content of every
// subview; a value set in one only would linger after a login or logout.
void KLHeadCell::configHeadCell() {
    if (KLAuth::isLoggedIn()) {
        auto user = KLUser::currentUser();
        notLoginlab_->setHidden(true);
        genderIcon_->setHidden(false);
        // 1 is male; any other number gets the female placeholder and icon.
        const bool male = user->valueForProperty("gender").integerValue() == 1;
        UIImageView_WebCache::setImageWithURL(headImg_, meUserText(user->valueForProperty("logourl")),
                                              UIImage::imageNamed(male ? "F0_default_male_colour" : "F0_default_female_colour"),
                                              WebImageRetryFailed);
        genderIcon_->setImage(UIImage::imageNamed(male ? "icon_male" : "icon_female"));
        nameLab_->setText(meUserText(user->valueForProperty("name")));
        // Held in a local because dictionary() points into the value; the same goes for the
        // profile below.
        const Value driver = user->driverInfo();
        const ValueDictionary* driverRecord = driver.dictionary();
        certifiedIcon_->setHidden(!(driverRecord && (*driverRecord)["allVerified"].integerValue() == 3));
        const Value profile = user->profileInfo();
        const ValueDictionary* profileRecord = profile.dictionary();
        const std::string signature = profileRecord ? meUserText((*profileRecord)["signature"]) : std::string();
        signatureLab_->setText(signature.empty() ? "暂无签名" : signature);
        setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    } else {
        // An avatar still loading from the logged-in state would otherwise arrive later and
        // replace the default picture.
        UIImageView_WebCache::cancelCurrentImageLoad(headImg_);
        headImg_->setImage(UIImage::imageNamed("default_head"));
        nameLab_->setText("");
        signatureLab_->setText("");
        notLoginlab_->setHidden(false);
        genderIcon_->setHidden(true);
        certifiedIcon_->setHidden(true);
        setAccessoryType(UITableViewCellAccessoryNone);
    }
    // The name may have a new width, and the icons are placed after it only in layoutSubviews.
    setNeedsLayout();
}

void KLHeadCell::layoutSubviews() {
    KLTableViewCell::layoutSubviews();
    // The name as wide as its text (within the row), the gender icon and the mark after it.
    const CGFloat limit = contentView()->bounds().size.width - kMeHeadTextX - 60;
    const CGSize name = nameLab_->sizeThatFits(CGSizeMake(limit, 21));
    CGRect nameFrame = nameLab_->frame();
    nameFrame.size.width = std::min(name.width, limit);
    nameLab_->setFrame(nameFrame);
    // The two icons are placed in a chain, each from the frame before it. A name 60 wide ends at
    // 143, so the gender icon goes to 149 and, being 15 wide, ends at 164; the mark goes to 170.
    CGRect gender = genderIcon_->frame();
    gender.origin.x = CGRectGetMaxX(nameFrame) + 6;
    genderIcon_->setFrame(gender);
    CGRect mark = certifiedIcon_->frame();
    mark.origin.x = CGRectGetMaxX(gender) + 6;
    certifiedIcon_->setFrame(mark);
    CGRect signature = signatureLab_->frame();
    signature.size.width = contentView()->bounds().size.width - kMeHeadTextX - 15;
    signatureLab_->setFrame(signature);
}

// Vertical places suit a row 45 high: the icon sits at (45 - 20) / 2 = 12.5, and the title starts
// at 15 + 20 + 12 = 47.
void KLMenuCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    KLTableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    auto content = contentView();
    menuIcon_ = meImageView(CGRectMake(15, (45 - kMeIconSize) / 2, kMeIconSize, kMeIconSize));
    titleLab_ = UILabel_Plain::label(CGRectMake(15 + kMeIconSize + 12, 12, 120, 21), 15, KLPalette::textMain());
    accessoryLabel_ = UILabel_Plain::label(CGRectMake(0, 12, 150, 21), 13, KLPalette::rgb(153, 153, 153));
    accessoryLabel_->setTextAlignment(NSTextAlignmentRight);
    content->addSubview(menuIcon_);
    content->addSubview(titleLab_);
    content->addSubview(accessoryLabel_);
    setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
}

void KLMenuCell::layoutSubviews() {
    KLTableViewCell::layoutSubviews();
    // The title as wide as its text, so its red dot sits just after it.
    CGRect title = titleLab_->frame();
    title.size.width = titleLab_->sizeThatFits(CGSizeMake(200, 21)).width;
    titleLab_->setFrame(title);
    // Keeps its width of 150 and moves so that it ends 5 before the content's right edge: at a
    // content width of 290 it starts at 135. The text is right-aligned, so short texts end there
    // too.
    CGRect accessory = accessoryLabel_->frame();
    accessory.origin.x = contentView()->bounds().size.width - accessory.size.width - 5;
    accessoryLabel_->setFrame(accessory);
}
