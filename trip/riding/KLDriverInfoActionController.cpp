/*
 * Shows the driver of a passenger's order and passes taps on to the contact helpers. The order
 * must be set before the view loads, because viewDidLoad fills the avatar and the card once from
 * the driver record. The tap handlers look the record up again, so they use the order held at that
 * moment. Views are created in viewDidLoad and initActions, while their final places come from
 * viewDidLayoutSubviews.
 */
#include "trip/riding/KLDriverInfoActionController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/model/UserInfoEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "trip/riding/KLOrderDriverInfoView.h"
#include "trip/riding/KLRiderContact.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLDriverInfoActionController) {}

// Starts with a null JSON value rather than an empty pointer, so the methods can dereference
// rideInfo_ before an order arrives.
KLDriverInfoActionController::KLDriverInfoActionController() : rideInfo_(std::make_shared<Json>()) {}

// Stores a copy and redraws nothing: once the view has loaded, a new order reaches the tap
// handlers but not the avatar, the card or the call button's state.
void KLDriverInfoActionController::setRideInfo(const Json& ride) { rideInfo_ = std::make_shared<Json>(ride); }

// Callers use the result at once and don't keep it, since setRideInfo replaces the JSON it was
// looked up in.
const Json* KLDriverInfoActionController::driverRecord() const {
    return KLRiderContact::recordOf(*rideInfo_, "driver_user_info");
}

void KLDriverInfoActionController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());

    avatar_ = alloc<KLAvatar>();
    // The avatar is centred in the card: (85 - 55) / 2 puts its top at 15.
    avatar_->initWithFrame(CGRectMake(15, (kCardHeight - kAvatarSide) / 2, kAvatarSide, kAvatarSide));
    // Half the side, 27.5, turns the square into a circle.
    avatar_->setCornerRadius(kAvatarSide / 2);
    avatar_->setDelegate(std::dynamic_pointer_cast<KLAvatarViewDelegate>(self<UIViewController>()));
    avatar_->setAccessibilityLabel("车主头像");
    content->addSubview(avatar_);

    // Loading may give no view, so each later use of the card tests for it.
    driverInfoView_ = KLOrderDriverInfoView::loadFromNib();
    if (driverInfoView_) content->addSubview(driverInfoView_);

    if (const Json* driver = driverRecord()) {
        if (driverInfoView_) driverInfoView_->setOrderUserInfo(UserInfoEntity::fromDictionary(*driver));
        if (platform::hasKey(*driver, "gender"))
            avatar_->configWithGenderAvatarUrl(platform::intValue(*driver, "gender"),
                                               platform::stringValue(*driver, "logourl").value_or(""));
        const Json* personality = KLRiderContact::recordOf(*driver, "personality");
        // The key is tested first because reading an absent key of a const JSON object with [] is
        // undefined.
        if (personality && platform::hasKey(*personality, "voice_msg"))
            avatar_->configureWithVoiceMsg(VoiceMsgEntity::fromDictionary((*personality)["voice_msg"]));
    }

    initActions();

    routeButton_ = KLRiderContact::imageButton("bg_route_detail", nullptr, "路线地图");
    routeButton_->imageView()->setContentMode(UIViewContentModeScaleAspectFit);
    routeButton_->addTarget(self<NSObject>(), SEL("viewRoute", &KLDriverInfoActionController::viewRoute), UIControlEventTouchUpInside);
    content->addSubview(routeButton_);

    bottomLine_ = alloc<UIView>();
    bottomLine_->initWithFrame(CGRectZero);
    bottomLine_->setBackgroundColor(KLPalette::separator());
    content->addSubview(bottomLine_);
}

void KLDriverInfoActionController::initActions() {
    auto content = contentView();
    callButton_ = KLRiderContact::imageButton("b22_icon_phone", "b22_icon_phone_grey", "打电话");
    callButton_->addTarget(self<NSObject>(), SEL("callDirver", &KLDriverInfoActionController::callDirver), UIControlEventTouchUpInside);
    callButton_->setEnabled(false);
    const Json* driver = driverRecord();
    // The button needs both a driver record and a "phone" key; the record is tested first because
    // it may be null.
    callButton_->setEnabled(driver && platform::hasKey(*driver, "phone"));
    content->addSubview(callButton_);
    messageButton_ = KLRiderContact::imageButton("icon_message_orange", nullptr, "聊天");
    messageButton_->addTarget(self<NSObject>(), SEL("sendMessageToDriver", &KLDriverInfoActionController::sendMessageToDriver),
                              UIControlEventTouchUpInside);
    content->addSubview(messageButton_);
}

void KLDriverInfoActionController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    // The avatar is the first view viewDidLoad makes, so without it there is nothing to place yet.
    if (!avatar_) return;
    const CGRect bounds = contentView()->bounds();
    const CGFloat width = bounds.size.width;
    const CGFloat middle = kCardHeight / 2;
    avatar_->setFrame(CGRectMake(15, middle - kAvatarSide / 2, kAvatarSide, kAvatarSide));
    const CGFloat cardX = CGRectGetMaxX(avatar_->frame()) + 5;
    // The buttons keep the size they were created with; only their position is worked out here.
    const CGSize call = callButton_->frame().size;
    callButton_->setFrame(CGRectMake(width - 15 - call.width, middle - call.height / 2, call.width, call.height));
    const CGSize message = messageButton_->frame().size;
    messageButton_->setFrame(
        CGRectMake(callButton_->frame().origin.x - 10 - message.width, middle - message.height / 2, message.width, message.height));
    // The card's lines stop before the buttons (the car line ends in its own "…").
    const CGFloat cardEnd = messageButton_->frame().origin.x - 10;
    // On a very narrow screen the buttons could pass the card's start, so its width is held at 0
    // or more.
    if (driverInfoView_) driverInfoView_->setFrame(CGRectMake(cardX, 0, std::max<CGFloat>(0, cardEnd - cardX), kCardHeight));
    // The full height is passed along with the strip's frame, 30 high and directly under the card.
    KLRiderContact::placeRouteButton(*routeButton_, CGRectMake(cardX, kCardHeight, std::max<CGFloat>(0, width - 15 - cardX), 30),
                                     bounds.size.height);
    // The line lies inside the bounds, its lower edge on the bottom.
    bottomLine_->setFrame(CGRectMake(0, bounds.size.height - 0.5, width, 0.5));
}

void KLDriverInfoActionController::viewDriverProfile() {
    KLRiderContact::viewProfile(navigationController(), driverRecord(), 2, false);
}

void KLDriverInfoActionController::avatarViewDidClicked() { viewDriverProfile(); }

void KLDriverInfoActionController::sendMessageToDriver() {
    KLRiderContact::chat(navigationController(), driverRecord(), *rideInfo_);
}

void KLDriverInfoActionController::callDirver() { KLRiderContact::call(driverRecord()); }

void KLDriverInfoActionController::viewRoute() { KLRiderContact::viewRoute(navigationController(), *rideInfo_); }
