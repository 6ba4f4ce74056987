/*
 * Shows an order's passenger with addresses, call, chat and route buttons, and a strip of two plan
 * times above them when the order has a return time. The ride has to be set before the view loads,
 * because viewDidLoad reads it once to create and fill the views. viewDidLayoutSubviews then gives
 * them their places, moving everything down when the strip exists. Taps look the passenger up in
 * the stored ride again and hand over to KLRiderContact.
 */
#include "trip/riding/KLPassengerInfoActionController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/location/KLCityManagner.h"
#include "core/model/MapPointEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "trip/riding/KLOrderPassengerInfoView.h"
#include "trip/riding/KLRiderContact.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLPassengerInfoActionController) {}

namespace {

// A missing record becomes a null pointer, which viewDidLoad passes on to the address formatters
// as it is.
std::shared_ptr<MapPointEntity> passengerInfoPlace(const Json& ride, const char* key) {
    const Json* place = KLRiderContact::recordOf(ride, key);
    return place ? MapPointEntity::fromDictionary(*place) : nullptr;
}

// The label joins its parent here but has no frame yet; viewDidLayoutSubviews sets it.
std::shared_ptr<UILabel> planTimeLabel(const UIViewRef& parent, const std::string& time) {
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setFont(UIFont::systemFontOfSize(13));
    label->setTextColor(KLPalette::textSecondary());
    label->setText(ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString(time));
    parent->addSubview(label);
    return label;
}

}  // namespace

// Starts with an empty record, so the methods that dereference rideInfo_ also work before a ride
// is set.
KLPassengerInfoActionController::KLPassengerInfoActionController() : rideInfo_(std::make_shared<Json>()) {}

// Keeps its own copy, so later changes to the caller's record do not show here. Setting a ride
// after the view has loaded changes what the taps use, but not the labels already filled.
void KLPassengerInfoActionController::setRideInfo(const Json& ride) { rideInfo_ = std::make_shared<Json>(ride); }

const Json* KLPassengerInfoActionController::passengerRecord() const {
    return KLRiderContact::recordOf(*rideInfo_, "passenger_user_info");
}

// The pointer is tested before it is dereferenced. initPlanTimes indexes "tourism_info" directly
// and relies on this check.
bool KLPassengerInfoActionController::hasReturnTime() const {
    const Json* tourism = platform::jsonMember(*rideInfo_, "tourism_info");
    return platform::hasKey(*rideInfo_, "tourism_info") && tourism && platform::hasKey(*tourism, "plan_return_time");
}

void KLPassengerInfoActionController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());

    avatar_ = alloc<KLAvatar>();
    // A first place only: the layout moves the avatar down by the strip's height when there is
    // one.
    avatar_->initWithFrame(CGRectMake(15, 16, kAvatarSide, kAvatarSide));
    avatar_->setCornerRadius(kAvatarSide / 2);
    avatar_->setUserInteractionEnabled(true);
    avatar_->setDelegate(std::dynamic_pointer_cast<KLAvatarViewDelegate>(self<UIViewController>()));
    avatar_->setAccessibilityLabel("乘客头像");
    content->addSubview(avatar_);

    passengerInfo_ = KLOrderPassengerInfoView::loadFromNib();
    // The passenger view may fail to load, so each later use tests it, and the rest of the screen
    // works without it.
    if (passengerInfo_) content->addSubview(passengerInfo_);

    if (const Json* passenger = passengerRecord()) {
        if (passengerInfo_) passengerInfo_->setOrderUserInfo(UserInfoEntity::fromDictionary(*passenger));
        // The photo address is passed along with the gender, so a passenger without "gender" keeps
        // the unconfigured avatar even when "logourl" is present.
        if (platform::hasKey(*passenger, "gender"))
            avatar_->configWithGenderAvatarUrl(platform::intValue(*passenger, "gender"),
                                               platform::stringValue(*passenger, "logourl").value_or(""));
        const Json* personality = KLRiderContact::recordOf(*passenger, "personality");
        if (personality && platform::hasKey(*personality, "voice_msg"))
            avatar_->configureWithVoiceMsg(VoiceMsgEntity::fromDictionary((*personality)["voice_msg"]));
    }
    if (passengerInfo_) {
        const long type = platform::intValue(*rideInfo_, "type");
        const auto from = passengerInfoPlace(*rideInfo_, "from_poi");
        const auto to = passengerInfoPlace(*rideInfo_, "to_poi");
        passengerInfo_->startAddrLabel()->setText(KLCityManagner_Formatter::startAddressOfMapPointEntity(from.get(), type));
        passengerInfo_->endAddrLabel()->setText(KLCityManagner_Formatter::endAddressOfMapPointEntity(to.get(), type));
    }

    bottomLine_ = alloc<UIView>();
    bottomLine_->initWithFrame(CGRectZero);
    bottomLine_->setBackgroundColor(KLPalette::separator());
    content->addSubview(bottomLine_);

    initActions();
    if (hasReturnTime()) initPlanTimes();

    routeButton_ = KLRiderContact::imageButton("bg_route_detail", nullptr, "路线地图");
    routeButton_->imageView()->setContentMode(UIViewContentModeScaleAspectFit);
    routeButton_->addTarget(self<NSObject>(), SEL("viewRoute", &KLPassengerInfoActionController::viewRoute),
                            UIControlEventTouchUpInside);
    content->addSubview(routeButton_);
}

// Both buttons keep the size they are created with, since the layout reads it back from their
// frames and changes just the origin.
void KLPassengerInfoActionController::initActions() {
    auto content = contentView();
    callButton_ = KLRiderContact::imageButton("b22_icon_phone", "b22_icon_phone_grey", "打电话");
    callButton_->addTarget(self<NSObject>(), SEL("callPassenger", &KLPassengerInfoActionController::callPassenger),
                           UIControlEventTouchUpInside);
    const Json* passenger = passengerRecord();
    // Calling needs a passenger record with a "phone" key; otherwise the button stays visible but
    // disabled. The test is for the key and not for its content.
    callButton_->setEnabled(passenger && platform::hasKey(*passenger, "phone"));
    content->addSubview(callButton_);
    messageButton_ = KLRiderContact::imageButton("icon_message_orange", nullptr, "聊天");
    messageButton_->addTarget(self<NSObject>(), SEL("sendMessageToPassenger", &KLPassengerInfoActionController::sendMessageToPassenger),
                              UIControlEventTouchUpInside);
    content->addSubview(messageButton_);
}

std::shared_ptr<UILabel> KLPassengerInfoActionController::newTipLabel() {
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    const auto grey = KLPalette::rgb(164, 164, 164);
    label->setFont(UIFont::systemFontOfSize(10));
    label->setTextColor(grey);
    label->setTextAlignment(NSTextAlignmentCenter);
    label->layer()->setBorderWidth(0.5);
    label->layer()->setBorderColor(grey->CGColor());
    label->layer()->setCornerRadius(4);
    return label;
}

void KLPassengerInfoActionController::initPlanTimes() {
    // The strip is built at most once. planTimesView_ also tells the layout whether to leave room
    // for it, so it has to stay null without a return time.
    if (!hasReturnTime() || planTimesView_) return;
    planTimesView_ = alloc<UIView>();
    planTimesView_->initWithFrame(CGRectMake(0, 0, contentView()->bounds().size.width, kPlanTimesHeight));
    planTimesView_->setBackgroundColor(UIColor::whiteColor());
    contentView()->addSubview(planTimesView_);
    outboundTag_ = newTipLabel();
    outboundTag_->setText("去程");
    returnTag_ = newTipLabel();
    returnTag_->setText("返程");
    planTimesView_->addSubview(outboundTag_);
    planTimesView_->addSubview(returnTag_);
    startTimeLabel_ = planTimeLabel(planTimesView_, platform::stringValue(*rideInfo_, "plan_start_time").value_or(""));
    returnTimeLabel_ = planTimeLabel(planTimesView_, platform::stringValue((*rideInfo_)["tourism_info"], "plan_return_time").value_or(""));
    // Loops over the addresses of the two fields, so that each new view lands in its field for the
    // layout to use.
    for (UIViewRef* line : {&stripDivider_, &stripLine_}) {
        *line = alloc<UIView>();
        (*line)->initWithFrame(CGRectZero);
        (*line)->setBackgroundColor(KLPalette::separator());
        planTimesView_->addSubview(*line);
    }
}

void KLPassengerInfoActionController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    // Layout can come before viewDidLoad has built the views; the avatar is the first of them and
    // stands for the rest.
    if (!avatar_) return;
    const CGRect bounds = contentView()->bounds();
    const CGFloat width = bounds.size.width;
    const CGFloat top = planTimesView_ ? kPlanTimesHeight : 0;
    avatar_->setFrame(CGRectMake(15, top + 16, kAvatarSide, kAvatarSide));
    const CGFloat blockX = CGRectGetMaxX(avatar_->frame()) + 10;
    // The block ends 100 points before the right edge. After the 15-point margin and the 10
    // between the buttons, 75 points remain for the widths of both. The lower limit of 0 keeps a
    // narrow screen from giving a negative width.
    const CGRect block = CGRectMake(blockX, top, std::max<CGFloat>(0, width - 100 - blockX), KLOrderPassengerInfoView::kHeight);
    if (passengerInfo_) passengerInfo_->setFrame(block);
    const CGFloat middle = CGRectGetMidY(block);
    const CGSize call = callButton_->frame().size;
    // Placed before the chat button, whose position is measured from this one's left edge. Both
    // are centred on the passenger block.
    callButton_->setFrame(CGRectMake(width - 15 - call.width, middle - call.height / 2, call.width, call.height));
    const CGSize message = messageButton_->frame().size;
    messageButton_->setFrame(
        CGRectMake(callButton_->frame().origin.x - 10 - message.width, middle - message.height / 2, message.width, message.height));
    KLRiderContact::placeRouteButton(
        *routeButton_, CGRectMake(blockX, CGRectGetMaxY(block) + 5, std::max<CGFloat>(0, width - 15 - blockX), 30), bounds.size.height);
    bottomLine_->setFrame(CGRectMake(0, bounds.size.height - 0.5, width, 0.5));
    // The line lies on the bottom edge and is created before the buttons, so it is raised lest one
    // of them cover it.
    contentView()->bringSubviewToFront(bottomLine_);

    if (planTimesView_) {
        planTimesView_->setFrame(CGRectMake(0, 0, width, kPlanTimesHeight));
        // Each half repeats the same pattern: a tag at 10, 30 wide, and the time from 50. At a
        // width of 375 the halves are 187.5, so the second tag starts at 197.5 and its time at
        // 237.5, and each time is 137.5 wide.
        const CGFloat half = width / 2;
        outboundTag_->setFrame(CGRectMake(10, (kPlanTimesHeight - 18) / 2, 30, 18));
        returnTag_->setFrame(CGRectMake(half + 10, (kPlanTimesHeight - 18) / 2, 30, 18));
        startTimeLabel_->setFrame(CGRectMake(50, 0, std::max<CGFloat>(0, half - 50), kPlanTimesHeight));
        returnTimeLabel_->setFrame(CGRectMake(half + 50, 0, std::max<CGFloat>(0, half - 50), kPlanTimesHeight));
        stripDivider_->setFrame(CGRectMake(half - 0.25, 10, 0.5, kPlanTimesHeight - 20));
        stripLine_->setFrame(CGRectMake(15, kPlanTimesHeight - 0.5, width - 30, 0.5));
    }
}

// The last argument depends on the user's role at the moment of the tap, not on the one when the
// screen loaded.
void KLPassengerInfoActionController::viewPassengerProfile() {
    UsageAnalytics::primary()->event("d_orderdetail_homepage");
    KLRiderContact::viewProfile(navigationController(), passengerRecord(), 1, !ApplicationUtils::isCurrentRoleDriver());
}

// The avatar reports its tap here as the controller is set as its delegate in viewDidLoad.
void KLPassengerInfoActionController::avatarViewDidClicked() { viewPassengerProfile(); }

void KLPassengerInfoActionController::sendMessageToPassenger() {
    KLRiderContact::chat(navigationController(), passengerRecord(), *rideInfo_);
}

void KLPassengerInfoActionController::callPassenger() { KLRiderContact::call(passengerRecord()); }

void KLPassengerInfoActionController::viewRoute() { KLRiderContact::viewRoute(navigationController(), *rideInfo_); }
