/*
 * Lets a passenger ask a driver who already has a ride to take them along. The bottom bar works
 * from two ride dictionaries, the shown ride and optionally the user's own, and chooses its button
 * from them. With an own ride it opens the invite screen and hands it both rides; otherwise it
 * opens a chat or a booking through the helpers in InviteDriverParts. The invite screen first
 * makes the user's ride a shared one on the server where that is needed, then sends a ride card
 * and a text through a chat session and closes.
 */
#include "matching/KLInviteDriverController.h"

#include <nlohmann/json.hpp>

#include "booking/KLProxyChooseController.h"
#include "shell/links/KLOrderEntry.h"

#include "chat/session/KLChatFriendSession.h"
#include "core/api/KLPhpClient.h"
#include "core/model/MapPointEntity.h"
#include "core/model/MultiRideEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ApplicationUtils.h"
#include "matching/KLInviteDriverView.h"
#include "matching/KLOrderAddressView.h"
#include "matching/MatchingViewParts.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/links/KLLinks.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLBaseNavigationController.h"
#include "ui/screens/ZBNavigationController.h"
#include "ui/text/KLTextInputView.h"

KELO_CLASS(KLInviteDriverController) {}
KELO_CLASS(KLInviteDriverBottomController) {}

namespace {

constexpr const char* kInviteDescription = "发送邀请后，您的订单信息将会通知给车主，车主可自行决定是否同时把您接上。";
constexpr const char* kInviteMultiRideNote = "一旦邀请发送，您的本次行程将会由系统默认接受拼车“1+1”。";
constexpr const char* kInviteSuccessText = "邀请成功，你可以在“消息”页面跟车主继续沟通";
constexpr std::int64_t kTextMessageStyle = 1;
constexpr std::int64_t kRideCardMessageStyle = 8;

// The initialiser runs for its side effect: it makes the scene known by name at start-up, so that
// the bottom bar can instantiate "InviteDriver" from the "KLOrderInfo" storyboard. The constant
// itself is not read.
[[maybe_unused]] const bool kInviteDriverSceneRegistered = [] {
    platform::registerStoryboard("KLOrderInfo").scene("InviteDriver", [] { return alloc<KLInviteDriverController>(); });
    return true;
}();

// A missing place gives an empty text, so callers can pass a ride's end points without checking
// them.
std::string inviteShortAddress(const std::shared_ptr<MapPointEntity>& place) { return place ? place->short_address : std::string(); }

// Gives a null Json when the ride or its driver is missing; sendInvitation takes that as nothing
// to send. The keys are the ones sendInvitation reads, with "logourl" passed to it as the avatar
// key.
Json inviteDriverRecord(const std::shared_ptr<RideEntity>& ride) {
    if (!ride || !ride->driver_user_info) return Json();
    const auto& driver = ride->driver_user_info;
    return Json{{"cid", driver->cid}, {"gender", driver->gender}, {"logourl", driver->logoUrl}, {"name", driver->name}};
}

Json inviteJsonOf(const ValueDictionary& dictionary) { return Value(dictionary).toJson(); }

}  // namespace

// ---- Shared steps of the invite bars ----

namespace InviteDriverParts {

// An empty dictionary stands for no ride and gives null. Otherwise each call builds a new entity,
// so changes to it do not reach the dictionary.
std::shared_ptr<RideEntity> rideOf(const ValueDictionary& ride) {
    if (ride.empty()) return nullptr;
    return RideEntity::fromDictionary(inviteJsonOf(ride));
}

// Returns to a chat with this driver if one is already open, and otherwise builds a link from the
// target and pushes a new chat. A driver that is not a JSON object leaves the person's fields of
// the link unset.
void chatWithDriver(const std::shared_ptr<UINavigationController>& nav, const ChatTarget& target) {
    const Json driver = target.driver && target.driver->is_object() ? *target.driver : Json();
    const std::string cid = driver.is_object() ? MatchingViewParts::text(driver, "cid") : std::string();
    auto window = UIWindow::keyWindow();
    // The search runs through the root navigation controller of the key window, which need not be
    // nav; nav is used only to push a new chat.
    if (auto root = window ? std::dynamic_pointer_cast<UINavigationController>(window->rootViewController()) : nullptr) {
        for (const auto& screen : root->viewControllers()) {
            if (KLLinks::chatPeer(screen) == cid) {
                root->popToViewController(screen, true);
                // The open chat keeps the trip it was opened with: nothing of the target is passed
                // to it, and no analytics event is sent.
                return;
            }
        }
    }
    KLChatLink link;
    if (driver.is_object()) {
        link.otherCid = cid;
        // The key of the picture is chosen by the caller, while the other keys are fixed.
        link.otherAvatar = MatchingViewParts::text(driver, target.avatarKey.c_str());
        link.otherName = MatchingViewParts::text(driver, "name");
        const Json* gender = platform::jsonMember(driver, "gender");
        // The gender is passed on in whatever JSON type it came, and an absent one becomes an
        // empty Value.
        link.otherGender = gender ? Value::fromJson(*gender) : Value();
        link.otherPhone = MatchingViewParts::text(driver, "phone");
    }
    link.tripId = target.tripId;
    link.fateScore = target.fateScore;
    link.fateUrl = target.fateUrl;
    link.idType = target.idType;
    link.ride = target.ride;
    link.tripIdInserted = target.tripIdInserted;
    auto chat = KLLinks::chatScreen(link);
    if (!chat) return;
    // Counted only once a new chat screen exists, so returning to an open chat does not add to it.
    UsageAnalytics::primary()->event("taxi_driver_chat");
    if (nav) nav->pushViewController(chat, true);
}

void viewDriverProfile(const std::shared_ptr<UINavigationController>& nav, const std::string& cid) {
    auto profile = KLLinks::profileScreen({.cid = cid, .ignoreRole = true});
    if (nav) nav->pushViewController(profile, true);
}

// Wraps the controller in a navigation controller of its own, which gives it a bar for its cancel
// and send buttons. Does nothing when either argument is null.
void presentInNavigation(const std::shared_ptr<UINavigationController>& nav, const UIViewControllerRef& controller) {
    if (!nav || !controller) return;
    auto wrapper = alloc<KLBaseNavigationController>();
    wrapper->initWithRootViewController(controller);
    nav->presentViewController(wrapper, true);
}

// Opens a booking modelled on the given ride. The presence of a return time, even an empty one,
// makes it a round trip of type 21; without one it is a shared ride of type 3. The ride is changed
// in place and must not be null, so callers should pass an entity they own.
void bookSameRide(const std::shared_ptr<UINavigationController>& nav, const std::shared_ptr<RideEntity>& ride,
                  const std::optional<std::string>& returnTime) {
    auto host = alloc<KLProxyChooseController>();
    host->init();
    if (returnTime) {
        host->setType(21);
        if (!ride->tourism_info) ride->tourism_info = std::make_shared<RideTourismEntity>();
        ride->tourism_info->plan_return_time = *returnTime;
        // A ride counts as shared when this record is present, so the round trip drops it and the
        // other branch creates an empty one.
        ride->mride_price_info = nullptr;
    } else {
        host->setType(3);
        ride->mride_price_info = std::make_shared<MRidePriceInfoEntity>();
    }
    host->setSameRideEntity(ride);
    if (nav) nav->pushViewController(host, true);
}

}  // namespace InviteDriverParts

// ---- The invite screen ----

void KLInviteDriverController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("邀请车主接单");
    ZBNavigationController::setNavigationBarLeftItemWithTitle("取消", self<UIViewController>(),
                                                              SEL("closeView", &KLInviteDriverController::closeView));
    sendBtn_ = alloc<KLBarButtonItem>();
    sendBtn_->initWithTitle("发送", KLBarButtonItem::kFilledStyle, self<NSObject>(),
                            SEL("clickInviteDriver", &KLInviteDriverController::clickInviteDriver));
    setRightItem(sendBtn_);
    // Creates the input field, the box and the labels, so it has to run before the styling and
    // filling below.
    buildViews();
    inputView_->layer()->setCornerRadius(3);
    inputView_->layer()->setBorderWidth(0.5);
    inputView_->layer()->setBorderColor(KLPalette::rgb(236, 236, 236)->CGColor());
    inputView_->setClipsToBounds(true);
    inputView_->setMaxTextNumber(kMaxMessageLength);
    inputView_->setInputDelegate(std::dynamic_pointer_cast<UITextViewDelegate>(self<NSObject>()));
    // Without a passenger the name is empty and the sentence still reads on:
    // "您好，我的行程与您已接的行程顺路，是否愿意接上我？".
    const std::string passenger = rideEntity_ && rideEntity_->passenger_user_info ? rideEntity_->passenger_user_info->name : "";
    inputView_->setText("您好，我的行程与您已接" + passenger + "的行程顺路，是否愿意接上我？");
    // UIKit reports the user's edits to the delegate, not text set from code, so the button is
    // matched to the preset text here.
    updateSendButton();
    coreView_->layer()->setCornerRadius(4);
    coreView_->setClipsToBounds(true);
    configWithMyRideEntity(myRideEntity_);
}

// Stacks three blocks with gaps of 8: the box from 10 to 130, the note from 138 to 174 and the
// input field from 182 to 312. Positions of views inside the box count from the box's own corner.
void KLInviteDriverController::buildViews() {
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    coreView_ = MatchingViewParts::view(content);
    coreView_->setBackgroundColor(UIColor::whiteColor());
    coreView_->setFrame(CGRectMake(10, 10, width - 20, 120));
    coreView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    timeTypeImageView_ = MatchingViewParts::image(coreView_);
    timeTypeImageView_->setFrame(CGRectMake(15, 14, 14, 14));
    startTimeLabel_ = UILabel_Plain::label(coreView_, 15, KLPalette::rgb(51, 51, 51));
    startTimeLabel_->setFrame(CGRectMake(35, 10, width - 120, 22));
    rideTypeTagImageView_ = MatchingViewParts::image(coreView_);
    // The box is 20 narrower than the content, and the tag keeps 15 from its right edge. For a
    // width of 375 the tag runs from 312 to 340 in a box of 355, and the time label, from 35 to
    // 290, ends before it.
    rideTypeTagImageView_->setFrame(CGRectMake(width - 20 - 15 - 28, 14, 28, 14));
    addressView_ = alloc<KLOrderAddressView>();
    // In line with the time icon, as far in from the box's right as the ride tag: the address
    // dots sit inside the box, not on its edge.
    addressView_->initFromNib(CGRectMake(15, 38, width - 20 - 30, KLOrderAddressView::kHeight));
    coreView_->addSubview(addressView_);
    extraDescriptionLabel_ = UILabel_Plain::label(content, 12, KLPalette::rgb(153, 153, 153));
    extraDescriptionLabel_->setNumberOfLines(0);
    extraDescriptionLabel_->setFrame(CGRectMake(15, 138, width - 30, 36));
    inputView_ = alloc<KLTextInputView>();
    inputView_->initWithFrame(CGRectMake(10, 182, width - 20, 130));
    inputView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    inputView_->setBackgroundColor(UIColor::whiteColor());
    content->addSubview(inputView_);
}

void KLInviteDriverController::viewDidAppear(bool animated) {
    KLBaseController::viewDidAppear(animated);
    // The keyboard is asked for only now because a view has to be in a window to become first
    // responder.
    if (inputView_) inputView_->becomeFirstResponder();
}

void KLInviteDriverController::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    KLBaseController::touchesEnded(touches, event);
    // A touch that reaches the screen itself closes the keyboard.
    view()->endEditing(true);
}

// Fills the box from the user's own ride; a null ride gives empty texts and no icons.
void KLInviteDriverController::configWithMyRideEntity(const std::shared_ptr<RideEntity>& ride) {
    // Before the view has loaded there are no labels to fill. Nothing is lost by returning, as
    // viewDidLoad calls this again with the stored ride.
    if (!startTimeLabel_) return;
    startTimeLabel_->setText(ApplicationUtils::staticDateFormatWithTimeString(ride ? ride->plan_start_time : ""));
    const std::int32_t timeType = ride ? ride->time_type : 0;
    // Only time types 1 and 2 have an icon. For others, including the 0 used for a null ride, the
    // icon is hidden and its image left as it was.
    timeTypeImageView_->setHidden(timeType != 1 && timeType != 2);
    if (timeType == 1 || timeType == 2) timeTypeImageView_->setImage(UIImage::imageNamed(timeType == 1 ? "e12_icon_whenever" : "e12_icon_minutes"));
    addressView_->configWithStartAddressEndAddress(inviteShortAddress(ride ? ride->from_poi : nullptr),
                                                   inviteShortAddress(ride ? ride->to_poi : nullptr));
    std::string description = kInviteDescription;
    // Cleared first, because not every branch below sets a tag and the one of an earlier ride
    // would stay.
    rideTypeTagImageView_->setImage(nullptr);
    // The first match wins, so a ride of type 3 or lower without a shared price gets the extra
    // note and no tag, even if it has a return time. A type 21 ride without a shared price passes
    // on to the round-trip check.
    if (ride && !ride->mride_price_info && ride->type <= 3) {
        description += kInviteMultiRideNote;
    } else if (ride && ride->mride_price_info) {
        rideTypeTagImageView_->setImage(UIImage::imageNamed("icon_list_1+1"));
    } else if (ride && ride->tourism_info && !ride->tourism_info->plan_return_time.empty()) {
        rideTypeTagImageView_->setImage(UIImage::imageNamed("icon_round_trip"));
    } else if (ride && ride->pkg_info) {
        rideTypeTagImageView_->setImage(UIImage::imageNamed("icon_transport"));
    }
    extraDescriptionLabel_->setText(description);
}

void KLInviteDriverController::updateSendButton() {
    if (!sendBtn_ || !inputView_) return;
    // The length is in characters and not in UTF-8 bytes: "你好" counts as 2, not 6.
    const std::size_t length = NSString::length(inputView_->text());
    sendBtn_->setEnable(length >= 1 && length <= static_cast<std::size_t>(kMaxMessageLength));
}

void KLInviteDriverController::textViewDidChange(const UITextViewRef&) { updateSendButton(); }

void KLInviteDriverController::clickInviteDriver() {
    // Only when the driver's ride is shared and the user's is not does the user's ride have to be
    // switched first. In other cases, also without an own ride, the invitation goes out at once.
    if (rideEntity_ && rideEntity_->mride_price_info && myRideEntity_ && !myRideEntity_->mride_price_info) {
        openMultiRide();
        return;
    }
    inviteDriver();
}

// Asks the server to make the user's ride a shared one and then invites. Both outcomes end in
// inviteDriver(), so a failed switch shows a message but does not hold back the invitation.
void KLInviteDriverController::openMultiRide() {
    ValueDictionary params;
    auto me = GlobalObj::userInfoEntity();
    params.set("user_cid", me ? me->cid : std::string());
    params.set("multi_ride", "1");
    params.set("ride_id", std::to_string(myRideEntity_ ? myRideEntity_->_id : 0));
    // The callbacks hold the screen weakly, so a pending request does not keep a closed screen
    // alive. If it is gone when the reply comes, no invitation is sent.
    std::weak_ptr<KLInviteDriverController> weak = self<KLInviteDriverController>();
    KLPhpClient::request(
        "/BookingPassenger/updateBookingRide", params,
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            auto screen = weak.lock();
            if (!screen) return;
            // Set before inviting, so that the session receives the ride in its shared state. An
            // empty record is enough for the checks in this screen, which look only at whether it
            // is present.
            if (screen->myRideEntity_) screen->myRideEntity_->mride_price_info = std::make_shared<MRidePriceInfoEntity>();
            screen->inviteDriver();
            NSNotificationCenter::defaultCenter()->postNotificationName(kOrderNeedsUpdateNotification, screen);
        },
        [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
            // A reply takes precedence over the error: if it has no "message", nothing is shown,
            // even when the error has a description. The error's text is used only when there is
            // no reply.
            const std::string message = reply ? platform::stringValue(*reply, "message").value_or("")
                                              : (error ? error->localizedDescription() : std::string());
            if (!message.empty()) KLNotifyView::showMessage(message);
            if (auto screen = weak.lock()) screen->inviteDriver();
        });
}

void KLInviteDriverController::inviteDriver() {
    // The id of the driver's ride goes along as the inserted one. Without a ride it is "0", but
    // then the driver record is null as well and nothing is sent.
    sendInvitation(inviteDriverRecord(rideEntity_), "logourl", std::to_string(rideEntity_ ? rideEntity_->_id : 0));
}

void KLInviteDriverController::sendInvitation(const Json& driver, const std::string& avatarKey, const std::string& insertedRideId) {
    // Leaves without sending or closing, so the screen stays open with the text the user typed.
    if (!driver.is_object()) return;
    auto session = alloc<KLChatFriendSession>();
    session->init();
    session->setReceiverCID(MatchingViewParts::text(driver, "cid"));
    session->setReceiverGender(platform::intValue(driver, "gender"));
    session->setReceiverLogourl(MatchingViewParts::text(driver, avatarKey.c_str()));
    session->setReceiverName(MatchingViewParts::text(driver, "name"));
    auto me = GlobalObj::userInfoEntity();
    session->setSenderCID(me ? me->cid : std::string());
    session->setRideEntity(myRideEntity_);
    const auto& mine = myRideEntity_;
    const std::string card = session->rideInfoJsonFromRideIdPlanStartTimeStartShorAddressEndAddressRideIdInserted(
        std::to_string(mine ? mine->_id : 0), mine ? mine->plan_start_time : std::string(),
        inviteShortAddress(mine ? mine->from_poi : nullptr), inviteShortAddress(mine ? mine->to_poi : nullptr), insertedRideId);
    // The card goes first, so the trip precedes the words about it. Only the text message is given
    // the success notice, so the notice is not passed twice for one invitation.
    session->sendMessage(card, kRideCardMessageStyle, std::nullopt);
    session->sendMessage(inputView_ ? inputView_->text() : std::string(), kTextMessageStyle, std::string(kInviteSuccessText));
    // Closes as soon as both messages are handed over, without waiting for a result.
    closeView();
}

void KLInviteDriverController::closeView() {
    // Inside a presented navigation controller, as presentInNavigation sets it up, the whole
    // wrapper has to be dismissed; otherwise the screen dismisses itself.
    if (auto nav = navigationController(); nav && nav->presentingViewController()) {
        nav->dismissViewControllerAnimated(true);
    } else {
        dismissViewControllerAnimated(true);
    }
}

// ---- The bar under another user's order ----

void KLInviteDriverBottomController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    view()->setClipsToBounds(false);
    contentView()->setClipsToBounds(false);
    driverView_ = KLInviteDriverView::loadFromNib();
    if (!driverView_) return;
    if (!ride_.empty()) driverView_->setRideEntity(InviteDriverParts::rideOf(ride_));
    driverView_->setFrame(contentView()->bounds());
    driverView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(driverView_);
    driverView_->chatBtn()->addTarget(self<NSObject>(), SEL("chatWithDriver", &KLInviteDriverBottomController::chatWithDriver),
                                      UIControlEventTouchUpInside);
    driverView_->photoBtn()->addTarget(self<NSObject>(), SEL("viewDriverInfo", &KLInviteDriverBottomController::viewDriverInfo),
                                       UIControlEventTouchUpInside);
    driverView_->intviteDriverBtn()->addTarget(self<NSObject>(), SEL("inviteDriver", &KLInviteDriverBottomController::inviteDriver),
                                               UIControlEventTouchUpInside);
    // Without a ride the bar keeps the button and height it was loaded with, and barHeight_ is not
    // set here.
    if (ride_.empty()) return;
    const Json ride = inviteJsonOf(ride_);
    const long type = platform::intValue(ride, "type");
    const long join = platform::intValue(ride, "multi_ride_join");
    const bool multi = platform::hasKey(ride, "mride_price_info");
    std::optional<std::string> title;
    bool hidden = false;
    // With an own ride, types above 3 can be invited to, and lower ones only if they are shared
    // and have join 1, as a lift along the way. A type 3 ride with a shared price but join 0 hides
    // the button.
    if (!fromRide_.empty()) {
        if (type > 3) {
            title = "邀请车主接单";
        } else if (multi && join == 1) {
            title = "捎上我";
        } else {
            hidden = true;
        }
    } else if (join != 0 || platform::stringValue(ride, "status").value_or("") == "new") {
        title = ApplicationUtils::isCurrentRoleDriver() ? "联系车主" : "邀请车主接单";
    } else if (type == 21) {
        title = "邀请车主接单";
    } else {
        // Nothing to invite to: the button goes as it does with my ride.
        hidden = true;
    }
    // Each branch above sets either a title or hidden, so the tall bar goes with a visible button
    // and the short one with a hidden button.
    barHeight_ = title ? kTallHeight : kShortHeight;
    auto button = driverView_->intviteDriverBtn();
    button->setHidden(hidden);
    // Set for both states so that the text stays the same while the button is pressed.
    for (auto state : {UIControlStateNormal, UIControlStateHighlighted}) button->setTitle(title.value_or(""), state);
    CGRect frame = view()->frame();
    frame.size.height = *barHeight_;
    view()->setFrame(frame);
}

// The driver comes from the shown ride, but the trip is the user's own when there is one. With own
// ride 5 and shown ride 9, tripId is 5 and tripIdInserted 9; without an own ride both are 9.
void KLInviteDriverBottomController::chatWithDriver() {
    const Json ride = inviteJsonOf(ride_);
    const Json trip = fromRide_.empty() ? ride : inviteJsonOf(fromRide_);
    InviteDriverParts::ChatTarget target;
    const Json* driver = platform::jsonMember(ride, "driver_user_info");
    if (driver && driver->is_object()) target.driver = std::make_shared<Json>(*driver);
    target.avatarKey = "logourl";
    target.tripId = MatchingViewParts::text(trip, "id");
    target.fateScore = platform::intValue(trip, "fate_score");
    target.fateUrl = MatchingViewParts::text(trip, "fate_url");
    target.ride = RideEntity::fromDictionary(trip);
    target.tripIdInserted = MatchingViewParts::text(ride, "id");
    InviteDriverParts::chatWithDriver(navigationController(), target);
}

void KLInviteDriverBottomController::viewDriverInfo() {
    const Json ride = inviteJsonOf(ride_);
    const Json* driver = platform::jsonMember(ride, "driver_user_info");
    InviteDriverParts::viewDriverProfile(navigationController(), driver ? MatchingViewParts::text(*driver, "cid") : std::string());
}

// Has three outcomes: with an own ride the invite screen, for a user in the driver role a chat,
// and otherwise a booking of the same ride.
void KLInviteDriverBottomController::inviteDriver() {
    if (!fromRide_.empty()) {
        auto board = UIStoryboard::storyboardWithName("KLOrderInfo", nullptr);
        auto screen = std::dynamic_pointer_cast<KLInviteDriverController>(board->instantiateViewControllerWithIdentifier("InviteDriver"));
        if (!screen) return;
        // Both rides are set before the screen is presented, because its viewDidLoad reads them
        // for the preset text and the box.
        screen->setRideEntity(InviteDriverParts::rideOf(ride_));
        screen->setMyRideEntity(InviteDriverParts::rideOf(fromRide_));
        InviteDriverParts::presentInNavigation(navigationController(), screen);
        return;
    }
    if (ApplicationUtils::isCurrentRoleDriver()) {
        chatWithDriver();
        return;
    }
    UsageAnalytics::primary()->event("p_nearby_outside_invite_passenger");
    // A new entity is built from the dictionary because bookSameRide changes the ride it gets, and
    // ride_ has to stay as shown.
    auto ride = InviteDriverParts::rideOf(ride_);
    if (!ride) return;
    const Json shown = inviteJsonOf(ride_);
    const Json* tourism = platform::jsonMember(shown, "tourism_info");
    std::optional<std::string> returnTime;
    // The key's presence, not its text, makes the booking a round trip.
    if (tourism && tourism->is_object() && platform::hasKey(*tourism, "plan_return_time"))
        returnTime = MatchingViewParts::text(*tourism, "plan_return_time");
    InviteDriverParts::bookSameRide(navigationController(), ride, returnTime);
}
