/*
 * Builds, lays out and fills the table row for one driver, whose data arrives as a JSON record.
 * The subviews are created in buildFromNib, styled and wired for taps in awakeFromNib, and placed
 * by layoutSubviews. Each configWithSameWayDriverEntity call copies the record, fills the labels
 * and images and asks for a new layout, because the positions after the name depend on text widths
 * and on which marks are hidden. The friend flag and driver id kept from that call decide what the
 * button and the avatar do later.
 */
#include "matching/KLSameWayDriverCell.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "core/util/ApplicationUtils.h"
#include "matching/MatchingLinks.h"
#include "matching/MatchingViewParts.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "shell/session/KLFriendManger.h"
#include "ui/KLPalette.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLSameWayDriverCell) {}

namespace {

using KLPalette::rgb;

// Exists for the call that initialises it: the nib name is tied to this class while the program's
// static objects are set up. Nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool kKLSameWayDriverCellNibRegistered = MatchingViewParts::registerBuiltNib<KLSameWayDriverCell>(KLSameWayDriverCell::kNibName, CGRectMake(0, 0, 375, 130));

}  // namespace

// Creates the subviews without placing them; their frames come from layoutSubviews.
void KLSameWayDriverCell::buildFromNib() {
    coreView_ = MatchingViewParts::view(contentView());
    userIcon_ = MatchingViewParts::image(coreView_);
    userIcon_->setContentMode(UIViewContentModeScaleAspectFill);
    nameLabel_ = UILabel_Plain::label(coreView_, 15, rgb(51, 51, 51));
    sexIcon_ = MatchingViewParts::image(coreView_);
    certifiedDriverIcon_ = MatchingViewParts::image(coreView_, "f0_icon_v_orange_small");
    friendTagLabel_ = MatchingViewParts::friendTag(coreView_);
    voiceIcon_ = MatchingViewParts::image(coreView_, "icon_avatar_voice");
    timeAgoLabel_ = UILabel_Plain::label(coreView_, 11, rgb(179, 179, 179));
    timeAgoLabel_->setTextAlignment(NSTextAlignmentRight);
    generalTimeLabel_ = UILabel_Plain::label(coreView_, 12, rgb(153, 153, 153));
    distanceLabel_ = UILabel_Plain::label(coreView_, 12, rgb(153, 153, 153));
    distanceLabel_->setTextAlignment(NSTextAlignmentRight);
    homeLabel_ = UILabel_Plain::label(coreView_, 13, rgb(102, 102, 102));
    workLabel_ = UILabel_Plain::label(coreView_, 13, rgb(102, 102, 102));
    requestFriendButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    requestFriendButton_->initFromNib(CGRectZero);
    requestFriendButton_->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    requestFriendButton_->setTitleColor(rgb(255, 139, 15), UIControlStateNormal);
    requestFriendButton_->layer()->setBorderColor(rgb(255, 139, 15)->CGColor());
    requestFriendButton_->layer()->setBorderWidth(0.5);
    requestFriendButton_->layer()->setCornerRadius(4);
    coreView_->addSubview(requestFriendButton_);
}

void KLSameWayDriverCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    // Without buildFromNib there are no subviews, and the lines below would dereference null
    // pointers. layoutSubviews has the same guard.
    if (!coreView_) return;
    contentView()->setBackgroundColor(rgb(245, 245, 245));
    coreView_->setBackgroundColor(UIColor::whiteColor());
    // A corner radius alone doesn't cut off an image or other content, so clipping is switched on
    // with it.
    for (const UIViewRef& view : {coreView_, UIViewRef(friendTagLabel_)}) {
        view->layer()->setCornerRadius(4);
        view->setClipsToBounds(true);
    }
    for (const UIViewRef& view : {UIViewRef(sexIcon_), UIViewRef(certifiedDriverIcon_)}) {
        view->layer()->setCornerRadius(2);
        view->setClipsToBounds(true);
    }
    // Half of the 44-point side set in layoutSubviews, which makes the avatar a circle. Change
    // both together.
    userIcon_->layer()->setCornerRadius(22);
    userIcon_->setClipsToBounds(true);
    // Image views ignore touches by default, so the tap below would never arrive without this.
    userIcon_->setUserInteractionEnabled(true);
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("userProfile", &KLSameWayDriverCell::userProfile));
    userIcon_->addGestureRecognizer(tap);
    requestFriendButton_->addTarget(self<NSObject>(), SEL("requestFriendBtnClick", &KLSameWayDriverCell::requestFriendBtnClick),
                                    UIControlEventTouchUpInside);
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    friendTagLabel_->setHidden(true);
    voiceIcon_->setHidden(true);
}

void KLSameWayDriverCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    if (!coreView_) return;
    // The card is inset by 10 points on both sides, so a 375-point row gives 355. The other frames
    // are relative to the card.
    const CGFloat width = contentView()->bounds().size.width - 20;
    coreView_->setFrame(CGRectMake(10, 0, width, contentView()->bounds().size.height));
    userIcon_->setFrame(CGRectMake(10, 12, 44, 44));
    timeAgoLabel_->setFrame(CGRectMake(width - 110, 12, 100, 14));
    // The name takes what the marks after it and the time at the right leave: a fixed share
    // cut short names on a narrow screen even with no time and no friend mark shown.
    const std::string timeAgo = timeAgoLabel_->text();
    // The right limit for the name and its marks. With a width of 355 and a time text 40 points
    // wide it is 355 - 10 - 40 - 8 = 297; with no time it is 345.
    const CGFloat timeLeft = timeAgo.empty() ? width - 10 : width - 10 - timeAgoLabel_->sizeThatFits({0, 0}).width - 8;
    // Room kept after the name: a gap of 4, 38 for the sex and certified icons (14 + 4 + 16 + 4),
    // 33 for a visible friend tag and 20 for a visible voice icon. With both shown that is 95, so
    // a limit of 297 leaves the name 297 - 95 - 64 = 138 points. The sums must match the steps of
    // x below.
    const CGFloat marks = 4 + 38 + (friendTagLabel_->isHidden() ? 0 : 33) + (voiceIcon_->isHidden() ? 0 : 20);
    nameLabel_->setFrame(
        CGRectMake(64, 12, std::min(nameLabel_->sizeThatFits({0, 0}).width, std::max<CGFloat>(0, timeLeft - marks - 64)), 18));
    CGFloat x = CGRectGetMaxX(nameLabel_->frame()) + 4;
    sexIcon_->setFrame(CGRectMake(x, 14, 14, 14));
    certifiedDriverIcon_->setFrame(CGRectMake(x + 18, 13, 16, 16));
    x += 38;
    friendTagLabel_->setFrame(CGRectMake(x, 13, 28, 16));
    // A hidden tag takes no room, so the voice icon moves into its place.
    if (!friendTagLabel_->isHidden()) x += 33;
    voiceIcon_->setFrame(CGRectMake(x, 13, 16, 16));
    generalTimeLabel_->setFrame(CGRectMake(64, 36, width - 64 - 90, 16));
    distanceLabel_->setFrame(CGRectMake(width - 90, 36, 80, 16));
    homeLabel_->setFrame(CGRectMake(64, 62, width - 64 - 100, 18));
    workLabel_->setFrame(CGRectMake(64, 84, width - 64 - 100, 18));
    requestFriendButton_->setFrame(CGRectMake(width - 90, 68, 80, 30));
}

void KLSameWayDriverCell::configWithSameWayDriverEntity(const Json& driver) {
    // The row keeps its own copy, so driver() stays valid for the delegate whatever happens to the
    // caller's record.
    driver_ = std::make_shared<const Json>(driver);
    if (const Json* info = platform::jsonMember(driver, "driver_info"); info && info->is_object()) {
        driverCid_ = MatchingViewParts::text(*info, "cid");
        requestFriendButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentCenter);
        // Looked up on every call, so redrawing the row after a friendship is made changes its
        // icon, title and tag.
        isMyFriend_ = KLFriendManger::isMyFriend(driverCid_);
        requestFriendButton_->setImage(UIImage::imageNamed(isMyFriend_ ? "icon_initiate_conversation_small" : "icon_add_friends"),
                                       UIControlStateNormal);
        requestFriendButton_->setTitle(isMyFriend_ ? "发起私聊" : " 打招呼", UIControlStateNormal);
        friendTagLabel_->setHidden(!isMyFriend_);
        nameLabel_->setText(MatchingViewParts::text(*info, "name"));
        // Only 2 selects the female pictures; other values get the male ones.
        const bool female = platform::intValue(*info, "gender") == 2;
        UIImageView_WebCache::setImageWithURL(userIcon_, MatchingViewParts::text(*info, "img_url"),
                                              UIImage::imageNamed(female ? "F0_default_female_colour" : "F0_default_male_colour"));
        sexIcon_->setImage(UIImage::imageNamed(female ? "icon_female" : "icon_male"));
        const Json* voice = platform::jsonMember(*info, "voice_msg");
        const Json* url = voice ? platform::jsonMember(*voice, "url") : nullptr;
        // No voice message, no url or a null url hides the icon.
        voiceIcon_->setHidden(!(url && !url->is_null()));
    }
    if (const Json* home = platform::jsonMember(driver, "start_point"); home && home->is_object())
        homeLabel_->setText(MatchingViewParts::text(*home, "short_address"));
    if (const Json* work = platform::jsonMember(driver, "end_point"); work && work->is_object())
        workLabel_->setText(MatchingViewParts::text(*work, "short_address"));
    if (const Json* latest = platform::jsonMember(driver, "latest_point"); latest && latest->is_object()) {
        if (auto here = KLLocationService::defaultService()->currentLocation()) {
            const CLLocationCoordinate2D point{platform::doubleValue(*latest, "latitude"), platform::doubleValue(*latest, "longitude")};
            distanceLabel_->setText(
                NSString::stringWithFormat("%.1fkm", {ApplicationUtils::distanceByKmBetweenA(point, here->coordinate())}));
        }
    }
    generalTimeLabel_->setText("通常出发时间 " + MatchingViewParts::text(driver, "general_start_time"));
    // The time is fourteen digits, year down to second. Text that can't be parsed empties the
    // label, so a reused row doesn't keep an earlier driver's time and the name gains the space.
    if (auto updated = NSDate_Stringfied::dateFromStringWithFormatter(MatchingViewParts::text(driver, "update_time"), "yyyyMMddHHmmss")) {
        timeAgoLabel_->setText(NSDate_Stringfied::generalTimeIntervalToNow(*updated));
    } else {
        timeAgoLabel_->setText("");
    }
    // New texts and hidden flags change the widths that layoutSubviews measures.
    setNeedsLayout();
}

// Acts on the same flag that chose the button's title, so the action matches what the user reads.
// The delegate is held weakly; once it is gone the tap does nothing.
void KLSameWayDriverCell::requestFriendBtnClick() {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (isMyFriend_) delegate->startChat(self<KLSameWayDriverCell>());
    else delegate->requestFriend(self<KLSameWayDriverCell>());
}

void KLSameWayDriverCell::userProfile() {
    // The id is empty until a record with driver_info has been shown, and there is no profile to
    // open before that.
    if (driverCid_.empty()) return;
    UIApplication::sharedApplication()->openURL(
        NSURL::URLWithString(MatchingLinks::userLink("kelorusomi://user?ignoreRole=1&checkid=%@", driverCid_)));
}
