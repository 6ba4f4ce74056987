/*
 * Makes the card's views in code, styles them, places them and fills them from a driver's data.
 * Initialising a namespace constant registers the class under its nib name, and loadFromNib asks
 * for that name. buildFromNib has to come first: awakeFromNib, layoutSubviews and the filling
 * method touch the views only once photoImageView_ is set. setRideEntity and configWithRouteDriver
 * reduce their different sources to the same plain values and pass them to one long config method,
 * which requests a new layout. That method also stores phoneNum_, which callPhoneToDriver reads
 * when the call button is tapped.
 */
#include "matching/KLInviteDriverView.h"

#include <nlohmann/json.hpp>

#include "core/model/DriverEntity.h"
#include "core/model/PersonalityEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "core/util/ApplicationUtils.h"
#include "matching/MatchingViewParts.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"
#include "ui/KLPhoneCall.h"
#include "ui/UILabel+Plain.h"
#include "ui/media/UIImage+Size.h"

KELO_CLASS(KLInviteDriverView) {}

namespace {

constexpr CGFloat kInviteCardPhotoSide = 50;
constexpr CGFloat kInviteCardTopHeight = 75;

// The flag itself is not read; initialising it performs the registration, so it must stay although
// it looks unused. The height of 163 equals KLInviteDriverBottomController::kTallHeight.
[[maybe_unused]] const bool kInviteDriverNibRegistered =
    MatchingViewParts::registerBuiltNib<KLInviteDriverView>(KLInviteDriverView::kNibName, CGRectMake(0, 0, 375, 163));

std::shared_ptr<UIButton> inviteCardButton(const UIViewRef& parent) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    parent->addSubview(button);
    return button;
}

}  // namespace

// Gives null when nothing was loaded or when the first object is of another class, so callers have
// to check the result.
std::shared_ptr<KLInviteDriverView> KLInviteDriverView::loadFromNib() {
    auto objects = loadNibNamed(nullptr, kNibName, nullptr);
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<KLInviteDriverView>(objects.front());
}

// The parent chosen for each view matters twice. Children of topPanel_ are placed relative to the
// panel, 20 points below the card's top, while the avatar, gender mark, grab label and invite
// button use the card's own coordinates. Views added later lie on top, so photoBtn_ must follow
// photoImageView_ to receive the taps. The avatar, chat and invite buttons get no action here;
// their owner adds it through the accessors.
void KLInviteDriverView::buildFromNib() {
    auto self = this->self<UIView>();
    setBackgroundColor(UIColor::clearColor());
    topPanel_ = MatchingViewParts::view(self);
    topPanel_->setBackgroundColor(UIColor::whiteColor());
    photoImageView_ = MatchingViewParts::image(self);
    photoBtn_ = inviteCardButton(self);
    photoBtn_->setAccessibilityLabel("车主头像");
    genderImageView_ = MatchingViewParts::image(self);
    nameLabel_ = UILabel_Plain::label(topPanel_, 16, KLPalette::rgb(51, 51, 51));
    certifiedImageView_ = MatchingViewParts::image(topPanel_, "f0_icon_v_orange_small");
    iconImageView_ = MatchingViewParts::image(topPanel_, "icon_avatar_voice");
    carInfoLabel_ = UILabel_Plain::label(topPanel_, 13, KLPalette::rgb(153, 153, 153));
    driverGrabLabel_ = UILabel_Plain::label(self, 11, UIColor::whiteColor());
    driverGrabLabel_->setBackgroundColor(KLPalette::accent());
    driverGrabLabel_->setTextAlignment(NSTextAlignmentCenter);
    callPhoneBtn_ = inviteCardButton(topPanel_);
    callPhoneBtn_->setAccessibilityLabel("打电话");
    chatBtn_ = inviteCardButton(topPanel_);
    chatBtn_->setImage(UIImage::imageNamed("b22_icon_chat"), UIControlStateNormal);
    chatBtn_->setAccessibilityLabel("聊天");
    intviteDriverBtn_ = inviteCardButton(self);
    intviteDriverBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    intviteDriverBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
}

void KLInviteDriverView::awakeFromNib() {
    UIView::awakeFromNib();
    if (!photoImageView_) return;
    // Half the side, 50 / 2 = 25, turns the square photo into a circle.
    photoImageView_->layer()->setCornerRadius(kInviteCardPhotoSide / 2);
    photoImageView_->layer()->setBorderWidth(2);
    photoImageView_->layer()->setBorderColor(UIColor::whiteColor()->CGColor());
    driverGrabLabel_->layer()->setCornerRadius(4);
    intviteDriverBtn_->layer()->setCornerRadius(3);
    // One-point images stretch to fill the button. Giving one to each state lets the colour follow
    // setEnabled without further code.
    intviteDriverBtn_->setBackgroundImage(UIImage_Size::imageWithColorSize(KLPalette::rgb(255, 139, 15), CGSizeMake(1, 1)),
                                          UIControlStateNormal);
    intviteDriverBtn_->setBackgroundImage(UIImage_Size::imageWithColorSize(KLPalette::rgb(236, 236, 236), CGSizeMake(1, 1)),
                                          UIControlStateDisabled);
    genderImageView_->layer()->setCornerRadius(2);
    certifiedImageView_->layer()->setCornerRadius(2);
    // A corner radius alone does not cut an image or a button's background image; clipping makes
    // the rounding visible on them.
    for (const UIViewRef& view : std::initializer_list<UIViewRef>{photoImageView_, driverGrabLabel_, intviteDriverBtn_,
                                                                   genderImageView_, certifiedImageView_})
        view->setClipsToBounds(true);
    iconImageView_->setHidden(true);
}

void KLInviteDriverView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!photoImageView_) return;
    const CGFloat width = bounds().size.width;
    const CGFloat top = 20;  // the avatar stands out of the white panel by this much
    topPanel_->setFrame(CGRectMake(0, top, width, kInviteCardTopHeight));
    photoImageView_->setFrame(CGRectMake(15, 0, kInviteCardPhotoSide, kInviteCardPhotoSide));
    photoBtn_->setFrame(photoImageView_->frame());
    // Puts the 14-point mark in the photo's lower right corner: x = 15 + 50 - 14 = 51 and y = 36,
    // so both end at 65 and 50.
    genderImageView_->setFrame(CGRectMake(15 + kInviteCardPhotoSide - 14, kInviteCardPhotoSide - 14, 14, 14));
    const CGFloat textX = 15 + kInviteCardPhotoSide + 10;
    nameLabel_->sizeToFit();
    // Limits a long name so that the marks placed after it stay on the card. At width 375, textX
    // is 75 and the name gets at most 375 - 75 - 140 = 160 points.
    const CGFloat nameWidth = std::min(nameLabel_->frame().size.width, width - textX - 140);
    nameLabel_->setFrame(CGRectMake(textX, 8, nameWidth, 22));
    certifiedImageView_->setFrame(CGRectMake(textX + nameWidth + 5, 11, 16, 16));
    iconImageView_->setFrame(CGRectMake(textX + nameWidth + 25, 11, 16, 16));
    carInfoLabel_->setFrame(CGRectMake(textX, 38, width - textX - 110, 20));
    callPhoneBtn_->setFrame(CGRectMake(width - 100, 15, 44, 44));
    chatBtn_->setFrame(CGRectMake(width - 54, 15, 44, 44));
    // Measuring afresh drops the 10 points of padding added by the previous layout; without it the
    // label would grow at each pass. A 40-point text at width 375 gives x = 310 and width 50, so
    // the right edge stays 15 points from the card's edge.
    driverGrabLabel_->sizeToFit();
    driverGrabLabel_->setFrame(CGRectMake(width - 15 - driverGrabLabel_->frame().size.width - 10, 0,
                                          driverGrabLabel_->frame().size.width + 10, 18));
    const CGFloat buttonY = top + kInviteCardTopHeight + 14;
    // The button takes what height is left, between 0 and 40. buttonY is 20 + 75 + 14 = 109: a
    // card 163 high leaves 163 - 109 - 14 = 40, while one 105 high leaves -18, which becomes 0,
    // and the button collapses.
    intviteDriverBtn_->setFrame(CGRectMake(15, buttonY, width - 30, std::max<CGFloat>(0, std::min<CGFloat>(40, bounds().size.height - buttonY - 14))));
}

// Keeps the ride even when it has no driver; in that case the views are left as they were. A
// driver without a car record is shown with empty car texts and colour number 0.
void KLInviteDriverView::setRideEntity(const std::shared_ptr<RideEntity>& ride) {
    rideEntity_ = ride;
    const auto& driver = ride ? ride->driver_user_info : nullptr;
    if (!driver) return;
    const auto& car = driver->driverInfo;
    Json voice;
    if (driver->personality && driver->personality->voice_msg) voice = driver->personality->voice_msg->toDictionary();
    configWithAvatarUrlGenderNamePhoneCarTypeNameCarPlateCarColorVoiceMsg(
        driver->logoUrl, platform::longLongValue(Json(driver->gender)), driver->name, driver->phone, car ? car->carTypeName : "",
        car ? car->carPlate : "", car ? platform::longLongValue(Json(car->carColor)) : 0, voice);
}

void KLInviteDriverView::configWithRouteDriver(const Json& driver) {
    // A missing or non-object car_info becomes an empty object, so the car fields below are always
    // read from an object.
    const Json* car = platform::jsonMember(driver, "car_info");
    const Json carInfo = car && car->is_object() ? *car : Json::object();
    const Json* voice = platform::jsonMember(driver, "voice_msg");
    configWithAvatarUrlGenderNamePhoneCarTypeNameCarPlateCarColorVoiceMsg(
        MatchingViewParts::text(driver, "img_url"), platform::longLongValue(driver, "gender"), MatchingViewParts::text(driver, "name"),
        MatchingViewParts::text(driver, "phone"), MatchingViewParts::text(carInfo, "cartypename"),
        MatchingViewParts::text(carInfo, "carplate"), platform::longLongValue(carInfo, "carcolor"),
        voice && voice->is_object() ? *voice : Json());
}

void KLInviteDriverView::configWithAvatarUrlGenderNamePhoneCarTypeNameCarPlateCarColorVoiceMsg(
    const std::string& avatarUrl, std::int64_t gender, const std::string& name, const std::string& phone, const std::string& carTypeName,
    const std::string& carPlate, std::int64_t carColor, const Json& voiceMsg) {
    if (!photoImageView_) return;
    // Gender 1 selects the male pictures; any other number, 0 included, selects the female ones.
    UIImageView_WebCache::setImageWithURL(photoImageView_, avatarUrl,
                                          UIImage::imageNamed(gender == 1 ? "F0_default_male_colour" : "F0_default_female_colour"));
    genderImageView_->setImage(UIImage::imageNamed(gender == 1 ? "icon_male" : "icon_female"));
    nameLabel_->setText(name);
    callPhoneBtn_->setImage(UIImage::imageNamed("b22_icon_phone"), UIControlStateNormal);
    callPhoneBtn_->setImage(UIImage::imageNamed("b22_icon_phone_grey"), UIControlStateDisabled);
    // The card can be filled repeatedly, so old targets are cleared before the one action is
    // added. This also drops any target that other code put on the button.
    callPhoneBtn_->removeTarget(nullptr, SEL(), UIControlEventAllEvents);
    callPhoneBtn_->addTarget(self<NSObject>(), SEL("callPhoneToDriver", &KLInviteDriverView::callPhoneToDriver), UIControlEventTouchUpInside);
    callPhoneBtn_->setEnabled(!phone.empty());
    phoneNum_ = phone;
    std::string car = carTypeName;
    // An empty plate leaves out the brackets too, giving just the type, a space and the colour.
    if (!carPlate.empty()) car += " [" + ApplicationUtils::formatCarNumber(carPlate) + "]";
    car += " " + ApplicationUtils::getColorWithNum(carColor);
    carInfoLabel_->setText(car);
    if (voiceMsg.is_object()) iconImageView_->setHidden(MatchingViewParts::text(voiceMsg, "url").empty());
    // The marks sit right after the name, so a new name has to move them.
    setNeedsLayout();
}

void KLInviteDriverView::callPhoneToDriver() {
    // The button is disabled without a number, but this method is public and can be called
    // directly.
    if (!phoneNum_.empty()) KLPhoneCall::call(phoneNum_);
}
