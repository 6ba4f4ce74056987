/*
 * Draws one ride order as a list card: passenger, price, planned time, two addresses and an
 * optional bottom line. buildFromNib creates the views and awakeFromNib gives them their fixed
 * look; configWithRideItem then fills them from an order and hands over to configStatus or
 * configPassengerSceneOrderList, depending on orderFromType_, which therefore has to be set
 * beforehand. Those methods change the stored widths and heights through setters that request a
 * layout, and layoutSubviews turns them into frames. setEnabed switches between the normal and
 * grey looks and relies on isFemale_ from the last passenger shown. prepareForReuse clears the
 * cell between orders.
 */
#include "matching/KLBookOrderTableViewCell.h"

#include <algorithm>
#include <cmath>

#include "core/location/KLCityManagner.h"
#include "core/model/DriverEntity.h"
#include "core/model/KLReplyMoney.h"
#include "core/model/MapPointEntity.h"
#include "core/model/RideItemInfoEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserItemInfoEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ApplicationUtils.h"
#include "matching/MatchingLinks.h"
#include "matching/MatchingViewParts.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/session/KLFriendManger.h"
#include "ui/KLLabel.h"
#include "ui/KLPalette.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLBookOrderTableViewCell) {}

namespace {

using KLPalette::rgb;

constexpr CGFloat kOrderCellMiddleTop = 8;
// The end address row starts at 98 and is 18 high, so it ends at 116, two points inside this
// height. Moving a row in layoutSubviews means checking this value too, because the card clips
// what hangs over its edge.
constexpr CGFloat kOrderCellMiddleHeight = 118;
// The top of the time or match mark under the price.
constexpr CGFloat kOrderCellRightSecondRowY = 36;

// The initialiser runs for its side effect, registering the cell under its nib name during static
// initialisation; the bool itself is not read here, hence maybe_unused. The height of 161 takes
// the top gap of 8, the card's 118 and a bottom line of 27, which leaves 8 points below.
[[maybe_unused]] const bool kKLBookOrderNewCellNibRegistered = MatchingViewParts::registerBuiltNib<KLBookOrderTableViewCell>(KLBookOrderTableViewCell::kNibName, CGRectMake(0, 0, 375, 161));

// The width the label wants for its whole text, with no limit applied. Callers cap it with
// std::min so that a long name or address cannot push its neighbours off the card.
CGFloat orderCellFitWidth(const std::shared_ptr<UILabel>& label) { return label->sizeThatFits({0, 0}).width; }

// Needs both the tourism record and a non-empty return time; a record with an empty return time
// counts as a one-way order.
bool orderCellHasReturn(const RideItemInfoEntity& item) {
    return item.tourism_info && !item.tourism_info->plan_return_time.empty();
}

// "icon_list_1+1" for a 1+1 order, else the return-trip or the parcel mark; grey variants.
std::string orderCellTripMark(const RideItemInfoEntity& item, bool takeable) {
    // The order of the tests matters: a 1+1 order that also has a return time shows the 1+1 mark.
    // If it can no longer be taken, the result is "icon_list_1+1_gray".
    std::string name = item.mride_price_info ? "icon_list_1+1" : orderCellHasReturn(item) ? "icon_round_trip" : "icon_transport";
    return takeable ? name : name + "_gray";
}

}  // namespace

// Creates the view tree without positions; frames come later from layoutSubviews. It has to run
// before awakeFromNib does its styling, since the other methods use these members without checking
// each one and test middleView_ alone as the sign that the tree exists.
void KLBookOrderTableViewCell::buildFromNib() {
    middleView_ = MatchingViewParts::view(contentView());
    bottomView_ = MatchingViewParts::view(contentView());

    photoImage_ = MatchingViewParts::image(middleView_);
    photoImage_->setContentMode(UIViewContentModeScaleAspectFill);
    // A custom button without title or image lies over the photo and takes its taps. It is added
    // after the photo, so it sits in front, and layoutSubviews gives it the same frame.
    photoBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    photoBtn_->initFromNib(CGRectZero);
    middleView_->addSubview(photoBtn_);
    nameLable_ = UILabel_Plain::label(middleView_, 14, rgb(102, 102, 102));
    sexImage_ = MatchingViewParts::image(middleView_);
    certifiedImageView_ = MatchingViewParts::image(middleView_);
    // Its colour follows the cell's look (setEnabed).
    friendTagLabel_ = MatchingViewParts::friendTag(middleView_);
    voiceIcon_ = MatchingViewParts::image(middleView_, "icon_avatar_voice");
    priceLable_ = alloc<KLLabel>();
    priceLable_->initFromNib(CGRectZero);
    priceLable_->setTextAlignment(NSTextAlignmentRight);
    middleView_->addSubview(priceLable_);
    createTimeLable_ = UILabel_Plain::label(middleView_, 11, rgb(179, 179, 179));
    createTimeLable_->setTextAlignment(NSTextAlignmentRight);
    matchLevelView_ = alloc<KLLabel>();
    matchLevelView_->initFromNib(CGRectZero);
    matchLevelView_->setFont(UIFont::systemFontOfSize(11));
    matchLevelView_->setTextAlignment(NSTextAlignmentCenter);
    middleView_->addSubview(matchLevelView_);
    spaceView_ = alloc<UIView>();
    spaceView_->initFromNib(CGRectZero);
    spaceView_->setBackgroundColor(rgb(236, 236, 236));
    middleView_->addSubview(spaceView_);
    startDateLable_ = UILabel_Plain::label(middleView_, 13, rgb(68, 68, 68));
    timeTypeImage_ = MatchingViewParts::image(middleView_);
    togetherImageView_ = MatchingViewParts::image(middleView_);
    startAddrIcon_ = MatchingViewParts::image(middleView_);
    startAddrLable_ = UILabel_Plain::label(middleView_, 13, rgb(102, 102, 102));
    startAddrDistance_ = UILabel_Plain::label(middleView_, 10, rgb(153, 153, 153));
    startAddrDistance_->setTextAlignment(NSTextAlignmentCenter);
    endAddrIcon_ = MatchingViewParts::image(middleView_);
    endAddrLable_ = UILabel_Plain::label(middleView_, 13, rgb(102, 102, 102));
    endAddrDistance_ = UILabel_Plain::label(middleView_, 10, rgb(153, 153, 153));
    endAddrDistance_->setTextAlignment(NSTextAlignmentCenter);
    businessAddrBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    businessAddrBtn_->initFromNib(CGRectZero);
    businessAddrBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(10));
    businessAddrBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    // This button serves as a coloured tag, not a control. With interaction off, a tap on it goes
    // through to the views behind and can still select the row.
    businessAddrBtn_->setUserInteractionEnabled(false);
    middleView_->addSubview(businessAddrBtn_);

    driverTagLabel_ = UILabel_Plain::label(bottomView_, 10, UIColor::whiteColor());
    driverTagLabel_->setText("车主");
    driverTagLabel_->setTextAlignment(NSTextAlignmentCenter);
    driverTagLabel_->setHidden(true);
    priceTextLabel_ = UILabel_Plain::label(bottomView_, 12, rgb(102, 102, 102));
}

// Applies the styling that does not depend on an order. Without the built views it stops after the
// base class call, because everything below dereferences them.
void KLBookOrderTableViewCell::awakeFromNib() {
    KLTableViewCell::awakeFromNib();
    if (!middleView_) return;
    setBackgroundColor(rgb(245, 245, 245));
    contentView()->setBackgroundColor(rgb(245, 245, 245));
    setLineColor(UIColor::clearColor());
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    middleView_->setBackgroundColor(UIColor::whiteColor());
    middleView_->layer()->setCornerRadius(4);
    // Clipping keeps the children within the rounded corners. It also cuts off the part of a tall
    // price label that layoutSubviews places above the card's top, which is padding and not text.
    middleView_->setClipsToBounds(true);
    bottomView_->setBackgroundColor(rgb(250, 250, 250));
    // Half of the 40-point side that layoutSubviews gives the photo, which makes it a circle.
    // Change the two together.
    photoImage_->layer()->setCornerRadius(20);
    photoImage_->setClipsToBounds(true);
    photoImage_->layer()->setBorderColor(UIColor::whiteColor()->CGColor());
    photoImage_->layer()->setBorderWidth(2);
    photoBtn_->addTarget(self<NSObject>(), SEL("viewProfile", &KLBookOrderTableViewCell::viewProfile),
                         UIControlEventTouchUpInside);
    for (const UIViewRef& view : {UIViewRef(sexImage_), UIViewRef(certifiedImageView_), UIViewRef(friendTagLabel_),
                                  UIViewRef(driverTagLabel_)}) {
        view->layer()->setCornerRadius(2);
        view->setClipsToBounds(true);
    }
    priceLable_->setEdgeInsets(UIEdgeInsetsMake(5, 8, 5, 8));
    for (const auto& distance : {startAddrDistance_, endAddrDistance_}) {
        distance->setBackgroundColor(UIColor::clearColor());
        distance->layer()->setBorderWidth(0.5);
        distance->layer()->setBorderColor(rgb(236, 236, 236)->CGColor());
        distance->layer()->setCornerRadius(3);
    }
    businessAddrBtn_->layer()->setCornerRadius(2);
    matchLevelView_->layer()->setCornerRadius(2);
    matchLevelView_->setClipsToBounds(true);
    // The optional marks start hidden, so a cell that has not been configured shows no empty
    // badges. configWithRideItem reveals those the order calls for.
    matchLevelView_->setHidden(true);
    matchLevelView_->setEdgeInsets(UIEdgeInsetsMake(0, 2, 0, 2));
    friendTagLabel_->setHidden(true);
    certifiedImageView_->setHidden(true);
    voiceIcon_->setHidden(true);
    togetherImageView_->setHidden(true);
    timeTypeImage_->setHidden(true);
    // Sets the starting text colours and icons. It touches labels, icons and tags from both halves
    // of the cell, so it has to come after buildFromNib has made them.
    setEnabed(true);
}

// Computes frames from the current texts, hidden flags and stored widths. The order of the steps
// counts: the price is placed first because the name's room depends on it, and each mark after the
// name starts from the frame before it.
void KLBookOrderTableViewCell::layoutSubviews() {
    KLTableViewCell::layoutSubviews();
    if (!middleView_) return;
    const CGFloat width = contentView()->bounds().size.width;
    const CGFloat cardWidth = width - 20;
    middleView_->setFrame(CGRectMake(10, kOrderCellMiddleTop, cardWidth, kOrderCellMiddleHeight));
    bottomView_->setFrame(CGRectMake(10, kOrderCellMiddleTop + kOrderCellMiddleHeight, cardWidth, bottomViewConsHeight_));

    // The user block and the right column.
    photoImage_->setFrame(CGRectMake(10, 10, 40, 40));
    photoBtn_->setFrame(photoImage_->frame());
    const CGSize price = priceLable_->sizeThatFits({0, 0});
    // A tall price (22-point figures) rises so that its text ends a point above the time or
    // match mark under it; the label's own padding may stand over the card's top.
    const CGFloat priceHeight = std::max<CGFloat>(price.height, 30);
    // The label's bottom padding of 5 gives 36 - 1 + 5 = 40 as the lowest allowed bottom edge. A
    // label 30 high stays at y = 6, since 40 - 30 = 10 is larger; one 37 high moves up to 3, and
    // one 42 high to -2.
    const CGFloat priceY = std::min<CGFloat>(6, kOrderCellRightSecondRowY - 1 + priceLable_->edgeInsets().bottom - priceHeight);
    priceLable_->setFrame(CGRectMake(cardWidth - 2 - price.width, priceY, price.width, priceHeight));
    createTimeLable_->setFrame(CGRectMake(cardWidth - 110, kOrderCellRightSecondRowY, 100, 14));
    const CGFloat matchWidth = matchLevelView_->sizeThatFits({0, 0}).width;
    matchLevelView_->setFrame(CGRectMake(cardWidth - 10 - matchWidth, kOrderCellRightSecondRowY, matchWidth, 15));
    // The name starts at 58, and 80 points are kept between it and the price for the marks that
    // follow. On a card 355 wide with a price 90 wide, the price starts at 263 and the name gets
    // at most 263 - 58 - 80 = 125. The floor of 0 prevents a negative width when the price is very
    // wide.
    const CGFloat nameRoom = std::max<CGFloat>(0, priceLable_->frame().origin.x - 58 - 80);
    nameLable_->setFrame(CGRectMake(58, 12, std::min(orderCellFitWidth(nameLable_), nameRoom), 18));
    CGFloat x = CGRectGetMaxX(nameLable_->frame()) + 4;
    sexImage_->setFrame(CGRectMake(x, 14, 14, 14));
    x = CGRectGetMaxX(sexImage_->frame());
    certifiedImageView_->setFrame(CGRectMake(x + 4, 13, 16, 16));
    // certifiedImageSpace_ is the distance from the sex mark to whatever comes next. At 22 it
    // clears the certified mark, which starts 4 points along and is 16 wide, with 2 to spare; at 5
    // the friend tag closes up to the sex mark.
    friendTagLabel_->setFrame(CGRectMake(x + certifiedImageSpace_, 13, 28, 16));
    // The voice mark follows the friend tag when that is shown, and otherwise takes the tag's
    // place, so a hidden tag leaves no hole.
    x = friendTagLabel_->isHidden() ? x + certifiedImageSpace_ : CGRectGetMaxX(friendTagLabel_->frame()) + 5;
    voiceIcon_->setFrame(CGRectMake(x, 13, 16, 16));

    // The route block.
    spaceView_->setFrame(CGRectMake(10, 56, cardWidth - 20, 0.5));
    // Stopping the date 80 points short leaves room for both marks behind it: 10 for the margin, 4
    // for the gap, 18 for the time mark's slot and 28 for the trip mark come to 60, so the row
    // ends at least 20 points before the card's edge.
    startDateLable_->setFrame(CGRectMake(10, 62, std::min<CGFloat>(orderCellFitWidth(startDateLable_), cardWidth - 80), 16));
    x = CGRectGetMaxX(startDateLable_->frame()) + 4;
    timeTypeImage_->setFrame(CGRectMake(x, 63, 14, 14));
    // Without a time mark the trip mark moves left into its place; 18 is that mark's 14 points
    // plus a gap of 4.
    togetherImageView_->setFrame(CGRectMake(x + (timeTypeImage_->isHidden() ? 0 : 18), 63, 28, 14));

    // Lays out one address row and returns its right edge, so that the caller can put something
    // behind it. The distance gets its width first and the address shares what is left: on a card
    // 355 wide, a distance 40 wide leaves 355 - 24 - 10 - 45 = 276 for the address. A hidden
    // distance, or a limit of 0, takes neither width nor gap.
    auto addressLine = [&](const std::shared_ptr<UIImageView>& icon, const std::shared_ptr<UILabel>& label,
                           const std::shared_ptr<UILabel>& distance, CGFloat distanceLimit, CGFloat y) {
        icon->setFrame(CGRectMake(10, y + 5, 8, 8));
        const CGFloat distanceWidth = distance->isHidden() ? 0 : std::min(distanceLimit, orderCellFitWidth(distance) + 8);
        const CGFloat room = cardWidth - 24 - 10 - (distanceWidth > 0 ? distanceWidth + 5 : 0);
        label->setFrame(CGRectMake(24, y, std::min(orderCellFitWidth(label), std::max<CGFloat>(0, room)), 18));
        distance->setFrame(CGRectMake(CGRectGetMaxX(label->frame()) + 5, y + 1, distanceWidth, 16));
        return distanceWidth > 0 ? CGRectGetMaxX(distance->frame()) : CGRectGetMaxX(label->frame());
    };
    addressLine(startAddrIcon_, startAddrLable_, startAddrDistance_, startAddrDistanceConsWidth_, 80);
    const CGFloat endRight = addressLine(endAddrIcon_, endAddrLable_, endAddrDistance_, endAddRdistanceConsWidth_, 98);
    // The tag is as wide as its title plus 10 points of padding, up to businessAddrBtnConsWidth_.
    // It is placed behind the end address row, one point below that row's top.
    const CGFloat businessWidth =
        businessAddrBtn_->isHidden() ? 0
                                     : std::min(businessAddrBtnConsWidth_, businessAddrBtn_->titleLabel()->sizeThatFits({0, 0}).width + 10);
    businessAddrBtn_->setFrame(CGRectMake(endRight + 5, 99, businessWidth, 16));

    // The bottom line.
    driverTagLabel_->setFrame(CGRectMake(10, 5, driverTagConsW_, 17));
    // With the driver tag at 44 and a leading of 5 the text starts at 59; with both at 0 it starts
    // at the left margin of 10.
    const CGFloat textX = 10 + driverTagConsW_ + priceTextToDriverTagLeading_;
    priceTextLabel_->setFrame(CGRectMake(textX, 0, std::max<CGFloat>(0, cardWidth - textX - 10), bottomViewConsHeight_));
}

// Like the setters below, stores the value and asks for a layout; the frames change when
// layoutSubviews next runs. Writing the field directly would leave the old frames standing until
// something else caused a layout.
void KLBookOrderTableViewCell::setCertifiedImageSpace(CGFloat value) {
    certifiedImageSpace_ = value;
    setNeedsLayout();
}
// This is an upper limit, not the final width: the distance label takes its text width plus 8 if
// that is smaller.
void KLBookOrderTableViewCell::setStartAddrDistanceConsWidth(CGFloat value) {
    startAddrDistanceConsWidth_ = value;
    setNeedsLayout();
}
void KLBookOrderTableViewCell::setEndAddRdistanceConsWidth(CGFloat value) {
    endAddRdistanceConsWidth_ = value;
    setNeedsLayout();
}
void KLBookOrderTableViewCell::setBusinessAddrBtnConsWidth(CGFloat value) {
    businessAddrBtnConsWidth_ = value;
    setNeedsLayout();
}
// The height applies to the bottom view and its text alike. The callers here use 27 to show the
// line and 0 to collapse it, and set the view's hidden flag along with it.
void KLBookOrderTableViewCell::setBottomViewConsHeight(CGFloat value) {
    bottomViewConsHeight_ = value;
    setNeedsLayout();
}
void KLBookOrderTableViewCell::setDriverTagConsW(CGFloat value) {
    driverTagConsW_ = value;
    setNeedsLayout();
}
void KLBookOrderTableViewCell::setPriceTextToDriverTagLeading(CGFloat value) {
    priceTextToDriverTagLeading_ = value;
    setNeedsLayout();
}

// Fills the cell from an order; a null order leaves it as it was. The passenger comes first
// because the status methods called near the end reach setEnabed, which picks the sex mark from
// isFemale_. An order without a passenger leaves that block untouched, so a reused cell depends on
// prepareForReuse having cleared the name, photo and user id.
void KLBookOrderTableViewCell::configWithRideItem(const std::shared_ptr<RideItemInfoEntity>& item) {
    if (!item) return;
    // The passenger.
    if (const auto& passenger = item->passenger_user_info) {
        orderUserCid_ = passenger->cid;
        // A passenger without a name is shown by phone number, in the form getBasicPhoneNum
        // returns.
        nameLable_->setText(!passenger->name.empty() ? passenger->name : ApplicationUtils::getBasicPhoneNum(passenger->phone));
        isFemale_ = passenger->gender == "2";
        // The placeholder stands in until the photo has loaded, and stays if the load fails. Any
        // gender value other than "2" gets the male picture and mark.
        auto placeholder = UIImage::imageNamed(isFemale_ ? "F0_default_female_colour" : "F0_default_male_colour");
        UIImageView_WebCache::setImageWithURL(photoImage_, passenger->logourl, placeholder);
        sexImage_->setImage(UIImage::imageNamed(isFemale_ ? "icon_female" : "icon_male"));
        friendTagLabel_->setHidden(!KLFriendManger::isMyFriend(passenger->cid));
        const bool certified = passenger->driverinfo && passenger->driverinfo->allVerified == 3;
        certifiedImageView_->setHidden(!certified);
        // Has to follow the certified mark's visibility: 22 makes room for the mark, 5 is the
        // plain gap.
        setCertifiedImageSpace(certified ? 22 : 5);
        voiceIcon_->setHidden(!(passenger->voice_msg && !passenger->voice_msg->url.empty()));
    }
    // How long ago it was posted.
    if (auto created = NSDate_Stringfied::dateFromStringWithFormatter(item->create_time, "yyyyMMddHHmmss")) {
        // A creation time that does not parse as "yyyyMMddHHmmss" gives an empty label, so the age
        // of an earlier order cannot remain.
        createTimeLable_->setText(NSDate_Stringfied::generalTimeIntervalToNow(*created));
    } else {
        createTimeLable_->setText("");
    }
    // How well it matches, in place of the age.
    if (item->match_level) {
        // The badge and the age share the same spot, so one of them is hidden. A match level that
        // yields no badge text hides both and leaves the spot empty.
        const auto badge = item->matchLevelBadge();
        matchLevelView_->setText(badge.value_or(""));
        matchLevelView_->setHidden(!badge);
        createTimeLable_->setHidden(true);
    } else {
        matchLevelView_->setText("");
        matchLevelView_->setHidden(true);
        createTimeLable_->setHidden(false);
    }
    togetherImageView_->setHidden(!(item->mride_price_info || item->pkg_ride != 0 || orderCellHasReturn(*item)));
    startAddrLable_->setText(KLCityManagner_Formatter::startAddressOfRideItemEntity(*item));
    endAddrLable_->setText(KLCityManagner_Formatter::endAddressOfRideItemEntity(*item));
    businessAddrBtn_->setTitle(item->to_poi ? item->to_poi->business : std::string(), UIControlStateNormal);
    startDateLable_->setText(ApplicationUtils::staticDateFormatWithTimeString(item->plan_start_time));
    timeTypeImage_->setHidden(item->time_type == 0 || item->time_type == 3);
    // orderFromType_ 21 uses the passenger scene's rules for price and bottom line; other values
    // use the order's status.
    if (orderFromType_ == 21) {
        configPassengerSceneOrderList(*item);
    } else {
        configStatus(*item);
    }
    // The texts and hidden flags set above decide the widths, so the frames have to be worked out
    // again even if none of the width setters ran.
    setNeedsLayout();
}

// Treats an order as takeable while its status is "new". Both branches call setEnabed and then
// build the price in the matching colour, since setEnabed(true) does not colour the price itself.
void KLBookOrderTableViewCell::configStatus(const RideItemInfoEntity& item) {
    const bool takeable = item.status == "new";
    if (takeable) {
        priceTextLabel_->setText(item.priceText);
        setEnabed(true);
        configPriceViewWithRide(item, KLPalette::accent());
    } else {
        // Cancelled with nobody on it, or cancelled by this driver: cancelled; any other
        // driver holds (or held) it.
        const auto me = GlobalObj::userInfoEntity();
        const bool noDriver = !item.driver_user_info || item.driver_user_info->cid.empty();
        // The empty-id check keeps a driver who has no id from matching an order whose driver id
        // is empty too.
        const bool mine = item.driver_user_info && me && !me->cid.empty() && item.driver_user_info->cid == me->cid;
        priceTextLabel_->setHidden(false);
        priceTextLabel_->setText(item.status == "cancelled" && (noDriver || mine) ? "订单已被取消啦" : "订单已被抢走啦");
        setEnabed(false);
        configPriceViewWithRide(item, rgb(179, 179, 179));
    }
    togetherImageView_->setImage(UIImage::imageNamed(orderCellTripMark(item, takeable)));
    const std::string timeType = item.time_type == 1 ? "e12_icon_whenever" : "e12_icon_minutes";
    timeTypeImage_->setImage(UIImage::imageNamed(takeable ? timeType : timeType + "_gray"));
    // The line exists for its text: an empty price text on a takeable order hides it and collapses
    // its height to 0. An order that is no longer takeable has one of the two messages, so its
    // line shows.
    const bool hasBottom = !priceTextLabel_->text().empty();
    bottomView_->setHidden(!hasBottom);
    setBottomViewConsHeight(hasBottom ? 27 : 0);
}

// A driver sees the price here, a passenger sees a status text in the same label. The bottom line
// names the driver once the order has one, and is collapsed otherwise.
void KLBookOrderTableViewCell::configPassengerSceneOrderList(const RideItemInfoEntity& item) {
    if (ApplicationUtils::isCurrentRoleDriver()) {
        // The price is built in the accent colour before setEnabed, which repaints it grey if the
        // order is not "new". In the reverse order the accent colour would win on an order that
        // can no longer be taken.
        configPriceViewWithRide(item, KLPalette::accent());
        setEnabed(item.status == "new");
    } else {
        configOrderStatusWithRide(item);
        setEnabed(true);
    }
    if (item.driver_user_info) {
        // The tag's width and the gap after it are set together in both branches, so the text
        // starts at 59 behind the tag and a reused cell without a driver gets neither.
        setDriverTagConsW(44);
        setPriceTextToDriverTagLeading(5);
        driverTagLabel_->setHidden(false);
        const std::string car = item.driver_user_info->driverinfo ? item.driver_user_info->driverinfo->carTypeName : std::string();
        priceTextLabel_->setText(item.driver_user_info->name + " " + car);
        bottomView_->setHidden(false);
        setBottomViewConsHeight(27);
    } else {
        driverTagLabel_->setHidden(true);
        setDriverTagConsW(0);
        setPriceTextToDriverTagLeading(0);
        bottomView_->setHidden(true);
        setBottomViewConsHeight(0);
    }
    std::string mark = item.mride_price_info ? "icon_list_1+1"
                       : orderCellHasReturn(item) ? (item.status == "new" ? "icon_round_trip" : "icon_round_trip_gray")
                                                  : "icon_transport";
    togetherImageView_->setImage(UIImage::imageNamed(mark));
}

// Shows the amount the driver receives, with large figures and small cents. The background and
// corners are reset first because configOrderStatusWithRide may have left the same label as a
// filled button shape. An amount that cannot be read as yuan clears the label.
void KLBookOrderTableViewCell::configPriceViewWithRide(const RideItemInfoEntity& item, const UIColorRef& color) {
    priceLable_->setBackgroundColor(UIColor::clearColor());
    priceLable_->layer()->setCornerRadius(0);
    const auto yuan = KLReplyMoney::yuan(item.driver_received_price);
    if (!yuan) {
        priceLable_->setAttributedText(nullptr);
        return;
    }
    const std::string text = NSString::stringWithFormat("¥%.2f", {*yuan});
    auto price = alloc<NSMutableAttributedString>(text);
    // Attribute ranges count characters as NSString does, not the bytes of the std::string, in
    // which the currency sign takes more than one. "¥12.50" has length 6: the first 4, "¥12.", get
    // 22 points and the last 2, "50", get 11.
    const NSUInteger length = NSString::length(text);
    const NSUInteger cents = std::min<NSUInteger>(2, length);
    price->addAttribute(NSFontAttributeName, Value(UIFont::boldSystemFontOfSize(22)), NSMakeRange(0, length - cents));
    price->addAttribute(NSFontAttributeName, Value(UIFont::boldSystemFontOfSize(11)), NSMakeRange(length - cents, cents));
    price->addAttribute(NSForegroundColorAttributeName, Value(color), NSMakeRange(0, length));
    priceLable_->setAttributedText(price);
}

// Writes a status in place of the price: plain accent text while the order is "new", otherwise
// white text on a filled, rounded background.
void KLBookOrderTableViewCell::configOrderStatusWithRide(const RideItemInfoEntity& item) {
    priceLable_->setFont(UIFont::systemFontOfSize(13));
    if (item.status == "new") {
        priceLable_->setText("待抢单");
        priceLable_->setTextColor(KLPalette::accent());
        priceLable_->setBackgroundColor(UIColor::clearColor());
    } else {
        priceLable_->setText("可加入");
        priceLable_->setTextColor(UIColor::whiteColor());
        priceLable_->setBackgroundColor(KLPalette::accent());
        priceLable_->layer()->setCornerRadius(4);
        priceLable_->setClipsToBounds(true);
    }
}

// Chooses the passenger's status text in order of precedence: a taken 1+1 order that still admits
// others, then an order waiting for a driver, then the ride type. The background is cleared before
// the last two, so a fill from an earlier order does not remain.
void KLBookOrderTableViewCell::configPassengerStatusWithRide(const RideItemInfoEntity& item) {
    priceLable_->setFont(UIFont::systemFontOfSize(13));
    priceLable_->layer()->setCornerRadius(4);
    priceLable_->setClipsToBounds(true);
    const bool taken = item.status == "replied" || item.status == "paid";
    if (taken && item.mride_price_info && item.multi_ride_join != 0) {
        priceLable_->setText("可加入");
        priceLable_->setTextColor(UIColor::whiteColor());
        priceLable_->setBackgroundColor(KLPalette::accent());
        return;
    }
    priceLable_->setBackgroundColor(UIColor::clearColor());
    priceLable_->setTextColor(KLPalette::accent());
    if (item.status == "new") {
        priceLable_->setText("待抢单");
    } else {
        configurePriceLabelWithType(item.type);
    }
}

// Sets text, text colour and background together in each branch, overriding the colours its caller
// has just set.
void KLBookOrderTableViewCell::configurePriceLabelWithType(std::int64_t rideType) {
    if (rideType == 7 || rideType == 21) {
        priceLable_->setText("可加入");
        priceLable_->setTextColor(UIColor::whiteColor());
        priceLable_->setBackgroundColor(KLPalette::accent());
    } else {
        priceLable_->setText("已成行");
        priceLable_->setTextColor(KLPalette::accent());
        priceLable_->setBackgroundColor(UIColor::clearColor());
    }
}

// Repaints texts, icons and tags for the normal or the grey look. Greying includes the price, but
// enabling leaves the price colour alone, so a caller that turns a cell back on has to rebuild the
// price, as configStatus does.
void KLBookOrderTableViewCell::setEnabed(bool enabled) {
    const UIColorRef grey179 = rgb(179, 179, 179);
    const UIColorRef grey216 = rgb(216, 216, 216);
    nameLable_->setTextColor(enabled ? rgb(102, 102, 102) : grey179);
    startDateLable_->setTextColor(enabled ? rgb(68, 68, 68) : grey179);
    startAddrLable_->setTextColor(enabled ? rgb(102, 102, 102) : grey179);
    endAddrLable_->setTextColor(enabled ? rgb(102, 102, 102) : grey179);
    priceTextLabel_->setTextColor(enabled ? rgb(102, 102, 102) : grey179);
    if (!enabled) {
        // A colour set on the label reaches the whole text, an attributed price too.
        priceLable_->setTextColor(grey179);
        if (auto price = priceLable_->attributedText(); price && price->length() > 0) {
            // Works on a copy of the attributed price, so the 22 and 11 point fonts are kept and
            // only the colour changes. A missing or empty price is skipped.
            auto recoloured = alloc<NSMutableAttributedString>(*price);
            recoloured->addAttribute(NSForegroundColorAttributeName, Value(grey179), NSMakeRange(0, price->length()));
            priceLable_->setAttributedText(recoloured);
        }
    }
    startAddrIcon_->setImage(UIImage::imageNamed(enabled ? "f5_icon_start" : "f5_icon_start_gray"));
    endAddrIcon_->setImage(UIImage::imageNamed(enabled ? "f5_icon_end" : "f5_icon_start_gray"));
    const std::string sex = isFemale_ ? "icon_female" : "icon_male";
    sexImage_->setImage(UIImage::imageNamed(enabled ? sex : sex + "_grey"));
    certifiedImageView_->setImage(UIImage::imageNamed(enabled ? "f0_icon_v_orange_small" : "f0_icon_v_gray_small"));
    businessAddrBtn_->setBackgroundColor(enabled ? rgb(98, 200, 254) : grey216);
    friendTagLabel_->setBackgroundColor(enabled ? rgb(254, 114, 82) : grey216);
    driverTagLabel_->setBackgroundColor(enabled ? rgb(254, 114, 82) : grey216);
    matchLevelView_->setBackgroundColor(enabled ? rgb(255, 139, 15, 0.15) : grey216);
    matchLevelView_->setTextColor(enabled ? KLPalette::accent() : grey179);
}

// Recolours the cell for an order without refilling its texts. The grey branch is narrower than
// setEnabed(false): it leaves the sex mark and the friend, driver and match tags as they are.
void KLBookOrderTableViewCell::updateColorWithRideItem(const RideItemInfoEntity& item) {
    const bool takeable = item.status == "new";
    if (takeable) {
        setEnabed(true);
    } else {
        const UIColorRef grey179 = rgb(179, 179, 179);
        for (const auto& label : {nameLable_, startDateLable_, startAddrLable_, endAddrLable_, priceTextLabel_})
            label->setTextColor(grey179);
        priceLable_->setTextColor(grey179);
        startAddrIcon_->setImage(UIImage::imageNamed("f5_icon_start_gray"));
        endAddrIcon_->setImage(UIImage::imageNamed("f5_icon_start_gray"));
        businessAddrBtn_->setBackgroundColor(grey179);
        certifiedImageView_->setImage(UIImage::imageNamed("f0_icon_v_gray_small"));
    }
    togetherImageView_->setImage(UIImage::imageNamed(orderCellTripMark(item, takeable)));
    // Reads the label's colour after the branches above have set it, so the border matches the
    // text in both looks.
    priceTextLabel_->layer()->setBorderColor(priceTextLabel_->textColor()->CGColor());
    if (item.time_type == 0) {
        timeTypeImage_->setHidden(true);
    } else {
        timeTypeImage_->setHidden(false);
        // Type 1 and type 2 have a mark; any other non-zero type clears the image while the view
        // stays visible and keeps its slot in the row.
        std::string name = item.time_type == 1 ? "e12_icon_whenever" : item.time_type == 2 ? "e12_icon_minutes" : std::string();
        timeTypeImage_->setImage(name.empty() ? nullptr : UIImage::imageNamed(takeable ? name : name + "_gray"));
    }
}

// Gives the address rows their full width. Hiding the distances makes layoutSubviews count them as
// 0 wide, so on a card 355 wide each address may take 355 - 24 - 10 = 321 points. The zero limits
// keep them collapsed even if a label is shown again later.
void KLBookOrderTableViewCell::hideDistanceAndBusinessAddr() {
    setStartAddrDistanceConsWidth(0);
    setEndAddRdistanceConsWidth(0);
    setBusinessAddrBtnConsWidth(0);
    startAddrDistance_->setHidden(true);
    endAddrDistance_->setHidden(true);
    businessAddrBtn_->setHidden(true);
}

void KLBookOrderTableViewCell::setHighlighted(bool highlighted, bool animated) {
    KLTableViewCell::setHighlighted(highlighted, animated);
    if (!middleView_) return;
    // The colours for the released state repeat those from awakeFromNib; change them in both
    // places, or a touched cell will look different from an untouched one.
    middleView_->setBackgroundColor(highlighted ? rgb(231, 231, 231) : UIColor::whiteColor());
    bottomView_->setBackgroundColor(highlighted ? rgb(231, 231, 231) : rgb(250, 250, 250));
}

// Removes what the last order left behind, because configWithRideItem skips the passenger block
// when an order has no passenger. Colours and the stored widths are not reset here.
void KLBookOrderTableViewCell::prepareForReuse() {
    KLTableViewCell::prepareForReuse();
    if (!middleView_) return;
    for (const auto& label : {nameLable_, startAddrDistance_, startAddrLable_, endAddrLable_, startDateLable_,
                              std::shared_ptr<UILabel>(priceLable_), priceTextLabel_, std::shared_ptr<UILabel>(matchLevelView_)})
        label->setText("");
    for (const UIViewRef& view : {UIViewRef(matchLevelView_), UIViewRef(friendTagLabel_), UIViewRef(certifiedImageView_),
                                  UIViewRef(togetherImageView_), UIViewRef(timeTypeImage_)})
        view->setHidden(true);
    timeTypeImage_->setImage(nullptr);
    // Stops a photo still loading for the previous passenger from arriving late and appearing on
    // the next order's card.
    UIImageView_WebCache::cancelCurrentImageLoad(photoImage_);
    photoImage_->setImage(nullptr);
    // Until the next passenger is set, a tap on the photo does nothing, since viewProfile returns
    // on an empty id.
    orderUserCid_.clear();
}

// Opens the passenger's profile through an app link. The link carries ignoreRole=1 for
// orderFromType_ 10, and for 21 when the current role is not driver; in other cases it carries
// checkrole=1. The tap is counted before the link is opened, and not at all without a user id.
void KLBookOrderTableViewCell::viewProfile() {
    if (orderUserCid_.empty()) return;
    const bool ignoreRole = orderFromType_ == 10 || (orderFromType_ == 21 && !ApplicationUtils::isCurrentRoleDriver());
    const std::string url = ignoreRole ? MatchingLinks::userLink("kelorusomi://user?ignoreRole=1&checkid=%@", orderUserCid_)
                                       : MatchingLinks::userLink("kelorusomi://user?checkrole=1&checkid=%@", orderUserCid_);
    UsageAnalytics::primary()->event("d_orderlist_homepage");
    UIApplication::sharedApplication()->openURL(NSURL::URLWithString(url));
}
