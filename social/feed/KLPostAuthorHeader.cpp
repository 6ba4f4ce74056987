/*
 * Builds, fills and lays out the row of views that names a post's author and destination. build
 * creates the views once and fixes the frames that depend on the width alone. show then writes a
 * post into them, and layoutName places the name and its marks, so it has to run after show has
 * set the text it measures. A row can be shown again with another post, which is why show sets
 * both outcomes of each choice.
 */
#include "social/feed/KLPostAuthorHeader.h"

#include <algorithm>

#include "core/model/MapPointEntity.h"
#include "core/model/ProvinceCityEntity.h"
#include "core/util/ApplicationUtils.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "social/feed/PostEntity.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"


std::shared_ptr<UIImageView> postViewImage(const UIViewRef& parent) {
    auto view = alloc<UIImageView>();
    view->initWithFrame(CGRectZero);
    parent->addSubview(view);
    return view;
}

KLPostAuthorHeader KLPostAuthorHeader::build(CGFloat width, CGFloat height) {
    KLPostAuthorHeader header;
    header.view = alloc<UIView>();
    header.view->initWithFrame(CGRectMake(0, 0, width, height));
    const UIViewRef& row = header.view;

    header.icon = postViewImage(row);
    header.icon->setFrame(CGRectMake(15, 12, 40, 40));
    header.icon->setContentMode(UIViewContentModeScaleAspectFill);
    // Half of the 40-point side makes the portrait a circle; masksToBounds is what cuts the image
    // to it.
    header.icon->layer()->setCornerRadius(20);
    header.icon->layer()->setMasksToBounds(true);
    // An image view ignores touches by default, so a tap on the portrait needs this.
    header.icon->setUserInteractionEnabled(true);
    header.name = UILabel_Plain::label(row, 15, KLPalette::textMain());
    header.sex = postViewImage(row);
    header.sex->layer()->setCornerRadius(2);
    header.sex->layer()->setMasksToBounds(true);
    header.verified = postViewImage(row);
    header.verified->setImage(UIImage::imageNamed("f0_icon_v_orange_small"));
    header.time = UILabel_Plain::label(row, 12, KLPalette::rgb(179, 179, 179));
    header.time->setTextAlignment(NSTextAlignmentRight);
    // With a width of 320 the label starts at 320 - 15 - 100 = 205 and ends at 305, the right
    // margin.
    header.time->setFrame(CGRectMake(width - kRightMargin - 100, 14, 100, 16));

    header.wantTo = UIButton::buttonWithType(UIButtonTypeCustom);
    header.wantTo->setTitle("想去", UIControlStateNormal);
    header.wantTo->setTitleColor(KLPalette::textMain(), UIControlStateNormal);
    header.wantTo->titleLabel()->setFont(UIFont::boldSystemFontOfSize(13));
    header.wantTo->setFrame(CGRectMake(kTextLeft, 36, 30, 20));
    // This button serves as plain text, so it takes no touches.
    header.wantTo->setUserInteractionEnabled(false);
    row->addSubview(header.wantTo);
    header.destination = UIButton::buttonWithType(UIButtonTypeCustom);
    header.destination->setTitleColor(KLPalette::rgb(255, 139, 15), UIControlStateNormal);
    // The disabled colour is only prepared here: show does not change the enabled state but
    // returns whether there is a destination.
    header.destination->setTitleColor(KLPalette::textSecondary(), UIControlStateDisabled);
    header.destination->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    header.destination->titleLabel()->setLineBreakMode(NSLineBreakByTruncatingTail);
    header.destination->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    // With a width of 320 this starts at 100 and is 320 - 66 - 34 - 15 = 205 wide.
    header.destination->setFrame(CGRectMake(kTextLeft + 34, 36, width - kTextLeft - 34 - kRightMargin, 20));
    row->addSubview(header.destination);
    return header;
}

bool KLPostAuthorHeader::show(const PostEntity& post) const {
    // The author may be absent; the name is then empty, the placeholder stands in for the portrait
    // and the driver mark is hidden.
    const auto& author = post.post_user_info;
    const bool female = post.isAuthorFemale();
    auto placeholder = UIImage::imageNamed(female ? "F0_default_female_colour" : "F0_default_male_colour");
    name->setText(author ? author->name : std::string());
    if (author && !author->logourl.empty()) {
        UIImageView_WebCache::setImageWithURL(icon, author->logourl, placeholder);
    } else {
        // A load begun for the previous post could otherwise finish later and replace the
        // placeholder.
        UIImageView_WebCache::cancelCurrentImageLoad(icon);
        icon->setImage(placeholder);
    }
    sex->setImage(UIImage::imageNamed(female ? "icon_female" : "icon_male"));
    verified->setHidden(!(author && author->isVerifiedDriver()));
    time->setText(ApplicationUtils::getTimeIntervalWithBeforeTimeString(post.create_time));

    const std::string shortAddress = post.destinationShortAddress();
    if (shortAddress.empty()) {
        destination->setTitle("还没想好", UIControlStateNormal);
        return false;
    }
    const auto& dest = post.dest_location;
    const std::string city = dest && dest->city ? dest->city->city_name : std::string();
    destination->setTitle(city + "·" + shortAddress, UIControlStateNormal);
    return true;
}

void KLPostAuthorHeader::layoutName(CGFloat width) const {
    name->sizeToFit();
    // With a width of 320 the name gets at most 320 - 66 - 150 = 104 points; a longer one is cut
    // to that.
    const CGFloat nameWidth = std::min<CGFloat>(name->frame().size.width, width - kTextLeft - 150);
    name->setFrame(CGRectMake(kTextLeft, 12, nameWidth, 20));
    sex->setFrame(CGRectMake(kTextLeft + nameWidth + 5, 15, 14, 14));
    // 23 is the 5-point gap, the 14-point sex mark and 4 more points.
    verified->setFrame(CGRectMake(kTextLeft + nameWidth + 23, 15, 14, 14));
}
