/*
 * Turns one route record into a table row and keeps the frames in step with the text. buildFromNib
 * makes the subviews, awakeFromNib styles them and hides the optional marks,
 * configWithRouteHasFromRide copies the JSON into labels and icons, and layoutSubviews computes
 * frames from the measured text and the hidden flags. Distances and the end's business area arrive
 * through separate calls that go straight to the address block. Between two routes prepareForReuse
 * blanks the texts and the driver's cid, which the avatar tap depends on.
 */
#include "matching/KLDriverRouteCell.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/location/KLCityManagner.h"
#include "core/model/BasicRouteEntity.h"
#include "core/util/ApplicationUtils.h"
#include "matching/KLOrderAddressView.h"
#include "matching/MatchingLinks.h"
#include "matching/MatchingViewParts.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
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

KELO_CLASS(KLDriverRouteCell) {}

namespace {

using KLPalette::rgb;

// The constant exists so that the registration runs during static initialisation. The height
// matches layoutSubviews: 8 above the card, 118 for the card, 27 for the strip below and 8 left
// over make 161.
[[maybe_unused]] const bool kKLDriverRouteCellNibRegistered = MatchingViewParts::registerBuiltNib<KLDriverRouteCell>(KLDriverRouteCell::kNibName, CGRectMake(0, 0, 375, 161));

}  // namespace

// Creates the subviews and their fixed looks without placing them; positions come from
// layoutSubviews. awakeFromNib and the other overrides use middleView_ as the sign that this has
// run.
void KLDriverRouteCell::buildFromNib() {
    middleView_ = MatchingViewParts::view(contentView());
    bottomView_ = MatchingViewParts::view(contentView());

    userIcon_ = MatchingViewParts::image(middleView_);
    userIcon_->setContentMode(UIViewContentModeScaleAspectFill);
    nameLabel_ = UILabel_Plain::label(middleView_, 14, rgb(102, 102, 102));
    sexIcon_ = MatchingViewParts::image(middleView_);
    certifiedDriverIcon_ = MatchingViewParts::image(middleView_, "f0_icon_v_orange_small");
    friendLabel_ = MatchingViewParts::friendTag(middleView_);
    voiceIcon_ = MatchingViewParts::image(middleView_, "icon_avatar_voice");
    createTimeLabel_ = UILabel_Plain::label(middleView_, 11, rgb(179, 179, 179));
    // The label has a fixed 100-point frame, so right alignment keeps short and long times flush
    // with the same edge.
    createTimeLabel_->setTextAlignment(NSTextAlignmentRight);
    driverCarInfoLabel_ = UILabel_Plain::label(middleView_, 12, rgb(153, 153, 153));
    startTimeLabel_ = UILabel_Plain::label(middleView_, 13, rgb(68, 68, 68));
    routeImg_ = MatchingViewParts::image(middleView_, "icon_round_trip");
    addressView_ = alloc<KLOrderAddressView>();
    // The width of 300 is provisional; layoutSubviews replaces it with the card width less 20.
    addressView_->initFromNib(CGRectMake(0, 0, 300, KLOrderAddressView::kHeight));
    middleView_->addSubview(addressView_);

    descriptionLabel_ = alloc<KLLabel>();
    descriptionLabel_->initFromNib(CGRectZero);
    descriptionLabel_->setFont(UIFont::systemFontOfSize(11));
    descriptionLabel_->setTextColor(UIColor::whiteColor());
    descriptionLabel_->setBackgroundColor(rgb(255, 139, 15));
    descriptionLabel_->setText("顺路车主，可邀请Ta接你的订单");
    bottomView_->addSubview(descriptionLabel_);
}

void KLDriverRouteCell::awakeFromNib() {
    KLTableViewCell::awakeFromNib();
    // Without the subviews there is nothing to style, and the lines below would dereference null
    // pointers.
    if (!middleView_) return;
    setBackgroundColor(rgb(245, 245, 245));
    contentView()->setBackgroundColor(rgb(245, 245, 245));
    middleView_->setBackgroundColor(UIColor::whiteColor());
    middleView_->layer()->setCornerRadius(4);
    middleView_->setClipsToBounds(true);
    bottomView_->setBackgroundColor(rgb(250, 250, 250));
    // The list converts an icon, another icon and a label to the common view type so that one loop
    // can round them.
    for (const UIViewRef& view : {UIViewRef(sexIcon_), UIViewRef(certifiedDriverIcon_), UIViewRef(friendLabel_)}) {
        view->layer()->setCornerRadius(2);
        view->setClipsToBounds(true);
    }
    // Half of the 40-point side set in layoutSubviews, which makes the avatar a circle. Change
    // both together.
    userIcon_->layer()->setCornerRadius(20);
    userIcon_->setClipsToBounds(true);
    descriptionLabel_->layer()->setCornerRadius(4);
    descriptionLabel_->setClipsToBounds(true);
    descriptionLabel_->setEdgeInsets(UIEdgeInsetsMake(4, 5, 4, 5));
    // UIKit image views ignore touches by default, so the tap recognizer below would not fire
    // without this.
    userIcon_->setUserInteractionEnabled(true);
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("userProfile", &KLDriverRouteCell::userProfile));
    userIcon_->addGestureRecognizer(tap);
    // Press feedback comes from setHighlighted, which recolours the two cards, so the platform's
    // own selection background is turned off.
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    setLineColor(UIColor::clearColor());
    // These marks start hidden because they depend on route data; configWithRouteHasFromRide
    // reveals them when the record calls for it.
    friendLabel_->setHidden(true);
    voiceIcon_->setHidden(true);
    routeImg_->setHidden(true);
}

void KLDriverRouteCell::layoutSubviews() {
    KLTableViewCell::layoutSubviews();
    if (!middleView_) return;
    // The card keeps a 10-point margin on both sides, so a 375-point row gives 355. The widths
    // below derive from this value.
    const CGFloat cardWidth = contentView()->bounds().size.width - 20;
    middleView_->setFrame(CGRectMake(10, 8, cardWidth, 118));
    bottomView_->setFrame(CGRectMake(10, 126, cardWidth, 27));
    userIcon_->setFrame(CGRectMake(10, 10, 40, 40));
    createTimeLabel_->setFrame(CGRectMake(cardWidth - 110, 12, 100, 14));
    // The name takes its natural width up to a cap that reserves 190 points for the marks and the
    // time. With a 355-point card the cap is 355 - 58 - 190 = 107. The inner max stops a very
    // narrow card from giving a negative width.
    const CGFloat nameWidth = std::min(nameLabel_->sizeThatFits({0, 0}).width, std::max<CGFloat>(0, cardWidth - 58 - 190));
    nameLabel_->setFrame(CGRectMake(58, 10, nameWidth, 18));
    CGFloat x = CGRectGetMaxX(nameLabel_->frame()) + 4;
    sexIcon_->setFrame(CGRectMake(x, 12, 14, 14));
    certifiedDriverIcon_->setFrame(CGRectMake(x + 18, 11, 16, 16));
    // Moves past the gender icon (14 + 4 = 18) and, when the certified icon is visible, past that
    // too (16 + 4 more, so 38). A visible friend tag then adds 28 + 5 = 33, so hidden marks leave
    // no gap before the voice icon.
    x += certifiedDriverIcon_->isHidden() ? 18 : 38;
    friendLabel_->setFrame(CGRectMake(x, 11, 28, 16));
    if (!friendLabel_->isHidden()) x += 33;
    voiceIcon_->setFrame(CGRectMake(x, 11, 16, 16));
    driverCarInfoLabel_->setFrame(CGRectMake(58, 32, cardWidth - 68, 16));
    // The cap leaves room for the return-trip mark. On a 355-point card the label is at most 295
    // wide and ends at 305, so the mark spans 310 to 338.
    startTimeLabel_->setFrame(CGRectMake(10, 56, std::min<CGFloat>(startTimeLabel_->sizeThatFits({0, 0}).width, cardWidth - 60), 16));
    routeImg_->setFrame(CGRectMake(CGRectGetMaxX(startTimeLabel_->frame()) + 5, 57, 28, 14));
    // The address block ends with the white card, so the end address is never cut.
    addressView_->setFrame(CGRectMake(10, 118 - KLOrderAddressView::kHeight, cardWidth - 20, KLOrderAddressView::kHeight));
    // The line hugs its text but never outgrows the strip's 10-point side margins. Its frame is
    // computed even while it is hidden, which lets showInviteDesc reveal it without a new layout
    // pass.
    const CGFloat descriptionWidth = std::min(descriptionLabel_->sizeThatFits({0, 0}).width, cardWidth - 20);
    descriptionLabel_->setFrame(CGRectMake(10, 3, descriptionWidth, 21));
}

void KLDriverRouteCell::setHighlighted(bool highlighted, bool animated) {
    KLTableViewCell::setHighlighted(highlighted, animated);
    if (!middleView_) return;
    // The resting colours repeat those in awakeFromNib; if one place changes, the row would switch
    // colour after its first press.
    middleView_->setBackgroundColor(highlighted ? rgb(231, 231, 231) : UIColor::whiteColor());
    bottomView_->setBackgroundColor(highlighted ? rgb(231, 231, 231) : rgb(250, 250, 250));
}

void KLDriverRouteCell::prepareForReuse() {
    KLTableViewCell::prepareForReuse();
    if (!middleView_) return;
    // The fill writes the publish time only when it parses, and skips the driver texts when there
    // is no driver, so old text would otherwise show for the next route.
    for (const auto& label : {nameLabel_, startTimeLabel_, createTimeLabel_, driverCarInfoLabel_}) label->setText("");
    friendLabel_->setHidden(true);
    // With the cid empty, userProfile ignores taps until the next fill supplies a driver.
    driverCid_.clear();
    addressView_->configWithStartAddressEndAddress("", "");
    addressView_->configWithStartDistance(std::nullopt);
    addressView_->configWithEndDistanceEndBusiness(std::nullopt, std::nullopt);
}

// Copies the record, fills the parts whose sub-objects are present and leaves the other labels as
// they were. The invitation line and the layout request are handled even when there is no route.
void KLDriverRouteCell::configWithRouteHasFromRide(const std::optional<Json>& route, bool hasFromRide) {
    // The row owns this copy, so a pointer obtained from route() stays valid only until the next
    // fill replaces it.
    route_ = route ? std::make_shared<const Json>(*route) : nullptr;
    if (route && route->is_object()) {
        if (const Json* driver = platform::jsonMember(*route, "driver_user_info"); driver && driver->is_object()) {
            driverCid_ = MatchingViewParts::text(*driver, "cid");
            nameLabel_->setText(MatchingViewParts::text(*driver, "name"));
            // Only the value 2 selects the female images; any other value gets the male ones.
            const bool female = platform::intValue(*driver, "gender") == 2;
            UIImageView_WebCache::setImageWithURL(userIcon_, MatchingViewParts::text(*driver, "img_url"),
                                                  UIImage::imageNamed(female ? "F0_default_female_colour" : "F0_default_male_colour"));
            sexIcon_->setImage(UIImage::imageNamed(female ? "icon_female" : "icon_male"));
            // Reads driverCid_, so the cid has to be stored before this line.
            friendLabel_->setHidden(!KLFriendManger::isMyFriend(driverCid_));
            const Json* voice = platform::jsonMember(*driver, "voice_msg");
            voiceIcon_->setHidden(!(voice && !MatchingViewParts::text(*voice, "url").empty()));
        }
        if (const Json* info = platform::jsonMember(*route, "route_info"); info && info->is_object()) {
            if (auto entity = BasicRouteEntity::fromDictionary(*info)) {
                if (auto created = NSDate_Stringfied::dateFromStringWithFormatter(entity->create_time, "yyyyMMddHHmmss"))
                    createTimeLabel_->setText(NSDate_Stringfied::generalTimeIntervalToNow(*created));
                addressView_->configWithStartAddressEndAddress(KLCityManagner_Formatter::startAddressOfBasicRouteEntity(*entity),
                                                               KLCityManagner_Formatter::endAddressOfBasicRouteEntity(*entity));
                // The mark needs both the key in the record and a non-empty time in the parsed
                // entity.
                routeImg_->setHidden(!(platform::containsKey(*info, "plan_return_time") && !entity->plan_return_time.empty()));
            }
            const Json* driver = platform::jsonMember(*route, "driver_user_info");
            const Json* car = driver ? platform::jsonMember(*driver, "car_info") : nullptr;
            // Without car details the label still shows its prefix, with nothing after it.
            driverCarInfoLabel_->setText("Ta的车 " + (car ? MatchingViewParts::text(*car, "cartypename") : std::string()));
            // Taken from the raw record instead of the entity, so the departure is written even if
            // the entity could not be made.
            startTimeLabel_->setText(ApplicationUtils::staticDateFormatWithTimeString(MatchingViewParts::text(*info, "plan_start_time")));
        }
    }
    descriptionLabel_->setHidden(!hasFromRide);
    // Text widths and hidden flags drive the frames, so new content needs a new layout pass.
    setNeedsLayout();
}

void KLDriverRouteCell::showInviteDesc() { descriptionLabel_->setHidden(false); }

// prepareForReuse resets the distance, so a caller has to supply it again for a reused row.
void KLDriverRouteCell::configStartDistance(const std::optional<std::string>& distance) {
    addressView_->configWithStartDistance(distance);
}

void KLDriverRouteCell::configEndDistanceEndBusiness(const std::optional<std::string>& distance,
                                                     const std::optional<std::string>& business) {
    addressView_->configWithEndDistanceEndBusiness(distance, business);
}

void KLDriverRouteCell::configWithEndBusiness(const std::optional<std::string>& business) {
    addressView_->configWithEndBusiness(business);
}

void KLDriverRouteCell::userProfile() {
    if (driverCid_.empty()) return;
    UIApplication::sharedApplication()->openURL(
        NSURL::URLWithString(MatchingLinks::userLink("kelorusomi://user?ignoreRole=1&checkid=%@", driverCid_)));
}
