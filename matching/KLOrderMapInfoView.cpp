/*
 * Shows one order as a compact card, placed by hand from measured text widths, and turns taps into
 * app links. buildFromNib creates the subviews, awakeFromNib styles them, and configWithOrder
 * fills them from the order's JSON and requests a layout. Besides the texts, layoutSubviews
 * depends on two widths that configWithOrder stores: certifiedSpace_ for the name row and
 * businessTrailing_ for the destination row. The ids kept by configWithOrder are what a tap later
 * opens: the passenger on the avatar, the order elsewhere.
 */
#include "matching/KLOrderMapInfoView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "core/model/KLReplyMoney.h"
#include "core/util/ApplicationUtils.h"
#include "matching/MatchingLinks.h"
#include "matching/MatchingViewParts.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "shell/session/KLFriendManger.h"
#include "ui/KLLabel.h"
#include "ui/KLPalette.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLOrderMapInfoView) {}

namespace {

using KLPalette::rgb;

// The constant exists for the side effect of its initialiser, which registers the builder under
// kNibName with a 331 by 100 frame. Nothing reads the value, hence the attribute.
[[maybe_unused]] const bool kKLOrderMapInfoViewNibRegistered = MatchingViewParts::registerBuiltNib<KLOrderMapInfoView>(KLOrderMapInfoView::kNibName, CGRectMake(0, 0, 331, 100));

// The object under a key, or an empty object.
const Json& mapCardObject(const Json& object, const char* key) {
    // Static because the function returns a reference, which must outlive the call. A missing key
    // and a value that is not an object both read as empty, so nested lookups can be chained
    // without checks.
    static const Json empty = Json::object();
    const Json* member = platform::jsonMember(object, key);
    return member && member->is_object() ? *member : empty;
}

// "今天" / "明天" / nothing, then "(周X)" and "HH:mm".
std::string mapCardTime(const std::string& planned) {
    // A text that does not parse gives an empty string, which leaves the time label blank.
    auto date = NSDate_Stringfied::dateFromStringWithFormatter(planned, "yyyyMMddHHmmss");
    if (!date) return "";
    const std::string day = NSDate_Stringfied::stringWithFormatter(*date, "yyyyMMdd");
    const NSDate now = NSDate::date();
    std::string word;
    // Calendar days are compared as text, not elapsed hours: at 23:50, a ride at 00:10 is already
    // "明天". For a ride today, a Tuesday, at 08:30 the result is "今天(周二)08:30"; two days ahead,
    // only the weekday and time remain.
    if (day == NSDate_Stringfied::stringWithFormatter(now, "yyyyMMdd")) word = "今天";
    else if (day == NSDate_Stringfied::stringWithFormatter(now.dateByAddingTimeInterval(86400), "yyyyMMdd")) word = "明天";
    return word + "(" + NSDate_Stringfied::weekString(*date) + ")" + NSDate_Stringfied::stringWithFormatter(*date, "HH:mm");
}

}  // namespace

std::shared_ptr<KLOrderMapInfoView> KLOrderMapInfoView::loadFromNib() { return loadLastNibObject<KLOrderMapInfoView>(kNibName); }

// Subviews are made without positions, as their frames come from layoutSubviews. All of them sit
// in background_, which is added first and fills the card from its origin, so coordinates inside
// it equal those of the card.
void KLOrderMapInfoView::buildFromNib() {
    setBackgroundColor(UIColor::clearColor());
    background_ = alloc<UIView>();
    background_->initFromNib(CGRectZero);
    background_->setBackgroundColor(UIColor::whiteColor());
    addSubview(background_);
    avatar_ = MatchingViewParts::image(background_);
    avatar_->setContentMode(UIViewContentModeScaleAspectFill);
    name_ = UILabel_Plain::label(background_, 14);
    gender_ = MatchingViewParts::image(background_);
    certified_ = MatchingViewParts::image(background_);
    friendTag_ = MatchingViewParts::friendTag(background_);
    voice_ = MatchingViewParts::image(background_);
    voice_->setImage(UIImage::imageNamed("icon_avatar_voice"));
    stamp_ = UILabel_Plain::label(background_, 11);
    stamp_->setTextAlignment(NSTextAlignmentRight);
    time_ = UILabel_Plain::label(background_, 13);
    timeIcon_ = MatchingViewParts::image(background_);
    startIcon_ = MatchingViewParts::image(background_);
    start_ = UILabel_Plain::label(background_, 12);
    startDistance_ = UILabel_Plain::label(background_, 10);
    startDistance_->setTextAlignment(NSTextAlignmentCenter);
    startDistance_->setTextColor(rgb(153, 153, 153));
    endIcon_ = MatchingViewParts::image(background_);
    end_ = UILabel_Plain::label(background_, 12);
    business_ = alloc<KLLabel>();
    business_->initFromNib(CGRectZero);
    business_->setFont(UIFont::systemFontOfSize(10));
    business_->setTextColor(UIColor::whiteColor());
    background_->addSubview(business_);
    multi_ = MatchingViewParts::image(background_);
    price_ = UILabel_Plain::label(background_, 14);
    price_->setTextAlignment(NSTextAlignmentRight);
}

void KLOrderMapInfoView::awakeFromNib() {
    UIView::awakeFromNib();
    // background_ stands for the whole set of subviews: if it was not built, none of the members
    // below may be used. layoutSubviews has the same guard.
    if (!background_) return;
    for (const UIViewRef& view : {UIViewRef(gender_), UIViewRef(certified_)}) {
        view->layer()->setCornerRadius(2);
        view->setClipsToBounds(true);
    }
    // Half of the 55-point side set in layoutSubviews, which makes the avatar a circle. Changing
    // one of the two numbers requires changing the other.
    avatar_->layer()->setCornerRadius(27.5);
    avatar_->setClipsToBounds(true);
    avatar_->layer()->setBorderWidth(2);
    avatar_->layer()->setBorderColor(UIColor::whiteColor()->CGColor());
    background_->layer()->setCornerRadius(4);
    startDistance_->setBackgroundColor(UIColor::clearColor());
    startDistance_->layer()->setBorderWidth(0.5);
    startDistance_->layer()->setBorderColor(rgb(236, 236, 236)->CGColor());
    startDistance_->layer()->setCornerRadius(3);
    business_->setBackgroundColor(rgb(97, 178, 235));
    business_->layer()->setCornerRadius(3);
    business_->setClipsToBounds(true);
    business_->setEdgeInsets(UIEdgeInsetsMake(2, 5, 2, 5));
}

void KLOrderMapInfoView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!background_) return;
    const CGFloat width = bounds().size.width;
    background_->setFrame(bounds());
    avatar_->setFrame(CGRectMake(10, 10, 55, 55));
    // Measured before the address rows because its width limits them. The minimum of 60 keeps a
    // column reserved even when no price is shown.
    const CGFloat priceWidth = std::max<CGFloat>(price_->sizeThatFits({0, 0}).width, 60);
    price_->setFrame(CGRectMake(width - 10 - priceWidth, 40, priceWidth, 26));
    stamp_->setFrame(CGRectMake(width - 110, 10, 100, 14));
    // The name is capped at the card width less 245, so on a 331-point card it gets at most 86
    // points and the badges after it keep their room.
    name_->setFrame(CGRectMake(75, 8, std::min<CGFloat>(name_->sizeThatFits({0, 0}).width, width - 75 - 170), 18));
    // x runs along the badges. With a name 40 wide, gender starts at 119; for a certified
    // passenger the badge is at 137 and x becomes 119 + 14 + 22 = 155, otherwise 119 + 14 + 5 =
    // 138. A visible friend tag moves the voice icon 33 further.
    CGFloat x = CGRectGetMaxX(name_->frame()) + 4;
    gender_->setFrame(CGRectMake(x, 10, 14, 14));
    certified_->setFrame(CGRectMake(x + 18, 9, 16, 16));
    x += 14 + certifiedSpace_;
    friendTag_->setFrame(CGRectMake(x, 9, 28, 16));
    if (!friendTag_->isHidden()) x += 33;
    voice_->setFrame(CGRectMake(x, 9, 16, 16));
    time_->setFrame(CGRectMake(75, 28, std::min<CGFloat>(time_->sizeThatFits({0, 0}).width, width - 75 - 100), 17));
    timeIcon_->setFrame(CGRectMake(CGRectGetMaxX(time_->frame()) + 4, 29, 14, 14));
    // On a 331-point card with the minimum price width this is 331 - 75 - 60 - 20 = 176, shared by
    // an address and whatever follows it on the row.
    const CGFloat textRoom = width - 75 - priceWidth - 20;
    startIcon_->setFrame(CGRectMake(75, 54, 8, 8));
    // An empty text collapses the box to zero width, giving the address that room. Otherwise 8
    // points are added so the text does not touch the border.
    const CGFloat distanceWidth = startDistance_->text().empty() ? 0 : startDistance_->sizeThatFits({0, 0}).width + 8;
    start_->setFrame(CGRectMake(88, 50, std::min<CGFloat>(start_->sizeThatFits({0, 0}).width, textRoom - distanceWidth - 5), 16));
    startDistance_->setFrame(CGRectMake(CGRectGetMaxX(start_->frame()) + 5, 50, distanceWidth, 16));
    endIcon_->setFrame(CGRectMake(75, 76, 8, 8));
    const CGFloat businessWidth = business_->text().empty() ? 0 : business_->sizeThatFits({0, 0}).width;
    // The address gives way to the label and mark behind it. With room 176, a business label 50
    // wide and a trailing space of 40, it is cut to 86 at most; without either it may take the
    // full 176.
    end_->setFrame(CGRectMake(88, 72, std::min<CGFloat>(end_->sizeThatFits({0, 0}).width, textRoom - businessWidth - businessTrailing_), 16));
    business_->setFrame(CGRectMake(CGRectGetMaxX(end_->frame()) + 5, 72, businessWidth, 16));
    multi_->setFrame(CGRectMake(CGRectGetMaxX(business_->frame()) + 5, 73, 28, 14));
}

void KLOrderMapInfoView::configWithOrder(const Json& order) {
    const Json& passenger = mapCardObject(order, "passenger_user_info");
    // The card can be configured again for another order, so the recogniser is added once. A
    // second one would open the link twice for a single tap.
    if (!tap_) {
        tap_ = alloc<UITapGestureRecognizer>();
        tap_->initWithTarget(self<NSObject>(), SEL("tapOnView:", &KLOrderMapInfoView::tapOnView));
        addGestureRecognizer(tap_);
        avatar_->setUserInteractionEnabled(true);
    }
    const Json& voice = mapCardObject(passenger, "voice_msg");
    voice_->setHidden(!platform::hasKey(voice, "url"));
    // Only 2 selects the female icon and placeholder; every other value falls to the male pair.
    const bool female = platform::intValue(passenger, "gender") == 2;
    gender_->setImage(UIImage::imageNamed(female ? "icon_female" : "icon_male"));
    UIImageView_WebCache::setImageWithURL(avatar_, MatchingViewParts::text(passenger, "logourl"),
                                          UIImage::imageNamed(female ? "F0_default_female_colour" : "F0_default_male_colour"));
    name_->setText(MatchingViewParts::text(passenger, "name"));
    const bool certified = platform::intValue(mapCardObject(passenger, "driverinfo"), "allVerified") == 3;
    certified_->setHidden(!certified);
    // Read by layoutSubviews as the step past the gender icon. 22 covers the badge, which starts 4
    // after that icon and is 16 wide, plus a gap of 2; 5 is just a gap.
    certifiedSpace_ = certified ? 22 : 5;
    friendTag_->setHidden(!KLFriendManger::isMyFriend(MatchingViewParts::text(passenger, "cid")));
    time_->setText(mapCardTime(MatchingViewParts::text(order, "plan_start_time")));
    const int timeType = platform::intValue(order, "time_type");
    if (timeType == 2) timeIcon_->setImage(UIImage::imageNamed("e12_icon_minutes"));
    else if (timeType == 1) timeIcon_->setImage(UIImage::imageNamed("e12_icon_whenever"));
    timeIcon_->setHidden(timeType == 0);
    // Cleared first, so an absent or unparsable create_time leaves the stamp empty instead of
    // showing the previous order's age.
    stamp_->setText("");
    if (platform::hasKey(order, "create_time")) {
        if (auto created = NSDate_Stringfied::dateFromStringWithFormatter(MatchingViewParts::text(order, "create_time"), "yyyyMMddHHmmss"))
            stamp_->setText(NSDate_Stringfied::generalTimeIntervalToNow(*created));
    }
    const Json& from = mapCardObject(order, "from_poi");
    const Json& to = mapCardObject(order, "to_poi");
    start_->setText(MatchingViewParts::text(from, "short_address"));
    end_->setText(MatchingViewParts::text(to, "short_address"));

    // An order counts as taken once its driver has a non-empty cid. This one flag greys the price,
    // texts, icons and mark below, so the card looks inactive as a whole.
    const bool taken = !MatchingViewParts::text(mapCardObject(order, "driver_user_info"), "cid").empty();
    const UIColorRef grey = rgb(216, 216, 216);
    const UIColorRef priceColour = taken ? grey : rgb(255, 139, 15);
    if (const auto yuan = KLReplyMoney::yuan(platform::doubleValue(order, "driver_received_price"))) {
        const std::string amount = NSString::stringWithFormat("%.2f", {*yuan});
        auto price = alloc<NSMutableAttributedString>("¥" + amount);
        // The ranges need lengths in characters, not bytes, as "¥" takes two bytes in UTF-8. For
        // "¥12.50" the length is 6 and dot is 1 + 2 = 3, so the sign is (0, 1), the large whole
        // part (1, 2) and ".50" (3, 3).
        const NSUInteger length = NSString::length("¥" + amount);
        const NSUInteger dot = 1 + NSString::length(amount.substr(0, amount.find('.')));
        price->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(14)), NSMakeRange(0, 1));
        price->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(22)), NSMakeRange(1, dot - 1));
        price->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(14)), NSMakeRange(dot, length - dot));
        price->addAttribute(NSForegroundColorAttributeName, Value(priceColour), NSMakeRange(0, length));
        price_->setAttributedText(price);
    } else {
        // Without an amount the old price is removed, so a reused card does not show another
        // order's figure.
        price_->setAttributedText(nullptr);
    }

    if (auto here = KLLocationService::defaultService()->currentLocation()) {
        const CLLocationCoordinate2D point{platform::doubleValue(from, "latitude"), platform::doubleValue(from, "longitude")};
        startDistance_->setText(NSString::stringWithFormat("%.1fkm", {ApplicationUtils::distanceByKmBetweenA(point, here->coordinate())}));
    }
    business_->setText(MatchingViewParts::text(to, "business"));
    // An order without an id stores an empty string, which goAction treats as nothing to open.
    orderId_ = platform::stringValue(order, "id").value_or("");
    passengerId_ = MatchingViewParts::text(passenger, "cid");

    // The first mark that applies: goods, then return, then 1+1.
    multi_->setHidden(true);
    // Reset before a mark is chosen, so a card that goes from a marked order to a plain one gives
    // the space back to the destination address.
    businessTrailing_ = 0;
    std::string mark;
    if (platform::boolValue(order, "pkg_ride")) mark = "icon_transport";
    else if (!MatchingViewParts::text(mapCardObject(order, "tourism_info"), "plan_return_time").empty()) mark = "icon_round_trip";
    else if (platform::hasKey(mapCardObject(order, "mride_price_info"), "mride_price")) mark = "icon_list_1+1";
    if (!mark.empty()) {
        // Every mark has a grey twin under the same name plus a suffix: a taken goods order uses
        // "icon_transport_gray".
        multi_->setImage(UIImage::imageNamed(taken ? mark + "_gray" : mark));
        multi_->setHidden(false);
        // Covers the mark's 28 points and the two gaps of 5 around the business label, 38 in all,
        // with 2 to spare.
        businessTrailing_ = 40;
    }
    time_->setTextColor(taken ? grey : rgb(51, 51, 51));
    for (const auto& label : {start_, end_, name_, stamp_}) label->setTextColor(taken ? grey : rgb(132, 132, 132));
    startIcon_->setImage(UIImage::imageNamed(taken ? "f5_icon_start_gray" : "f5_icon_start"));
    endIcon_->setImage(UIImage::imageNamed(taken ? "f5_icon_start_gray" : "f5_icon_end"));
    certified_->setImage(UIImage::imageNamed(taken ? "f0_icon_v_gray_small" : "f0_icon_v_orange_small"));
    // Must come after the texts and both stored widths are set, since the frames are computed from
    // them; without it the new content would sit in the old order's frames.
    setNeedsLayout();
}

void KLOrderMapInfoView::tapOnView(const std::shared_ptr<UITapGestureRecognizer>& recognizer) {
    // The point is taken in the avatar's superview because the frame it is tested against is in
    // those coordinates. With the avatar at 10, 10 and 55 wide, a tap at (30, 30) opens the
    // passenger and one at (100, 30) opens the order. A call without a recogniser opens the order.
    const CGPoint point = recognizer ? recognizer->locationInView(avatar_->superview()) : CGPointZero;
    if (recognizer && CGRectContainsPoint(avatar_->frame(), point)) onAvatar();
    else goAction();
}

void KLOrderMapInfoView::goAction() {
    // Covers a tap before any order was configured as well as an order without an id. The link
    // carries the driver role, 2.
    if (orderId_.empty()) return;
    UIApplication::sharedApplication()->openURL(
        NSURL::URLWithString(MatchingLinks::link("kelorusomi://Order?rid=%@&fromType=4&role=2", {orderId_})));
}

void KLOrderMapInfoView::onAvatar() {
    // The avatar shows the passenger, so the link asks for that person in role 1. With no cid the
    // tap does nothing; it does not fall back to opening the order.
    if (passengerId_.empty()) return;
    UIApplication::sharedApplication()->openURL(
        NSURL::URLWithString(MatchingLinks::link("kelorusomi://User?checkid=%@&checkrole=1", {passengerId_})));
}
