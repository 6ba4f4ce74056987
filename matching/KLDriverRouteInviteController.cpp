/*
 * Shows the driver of a route with buttons for chat, profile and invitation, and provides the
 * screen that sends an invitation for an existing ride. The panel reads the driver and the route
 * from one stored JSON record and decides by fromRide_ and the current role what the invite button
 * does: open the invite screen, start a chat, or book a ride that copies the route. The invite
 * screen receives the driver record and the ride before it is presented, and refuses to send
 * without a driver object.
 */
#include "matching/KLDriverRouteInviteController.h"

#include <nlohmann/json.hpp>

#include "core/model/MapPointEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/util/ApplicationUtils.h"
#include "matching/KLInviteDriverView.h"
#include "matching/MatchingViewParts.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/text/KLTextInputView.h"

KELO_CLASS(KLDriverRouteInviteController) {}
KELO_CLASS(KLDriverRouteInviteDetailController) {}

namespace {

constexpr const char* kRouteInviteText = "您好，我的行程与您非常顺路，是否可以接上我？";
constexpr const char* kRouteInviteDescription = "发送邀请后，您的订单信息将会通知给车主，车主可自行决定是否同时把您接上。";

// Registers the invite screen during static initialisation. The storyboard and scene names have to
// match those used in inviteDriver, which finds the screen by them.
[[maybe_unused]] const bool kRouteInviteSceneRegistered = [] {
    platform::registerStoryboard("KLOrderInfo").scene("KLDriverRouteInviteDetailController",
                                                      [] { return alloc<KLDriverRouteInviteDetailController>(); });
    return true;
}();

// Returns a copy of the member, or a null JSON value when it is missing or is not an object, so
// callers test is_object() before using it.
Json routeInviteMember(const Json& object, const char* key) {
    const Json* member = platform::jsonMember(object, key);
    return member && member->is_object() ? *member : Json();
}


// Gives the getters below something to refer to when nothing has been set.
const Json& routeInviteOr(const std::shared_ptr<Json>& value) {
    static const Json none;
    return value ? *value : none;
}

}  // namespace

const Json& KLDriverRouteInviteController::route() const { return routeInviteOr(route_); }
void KLDriverRouteInviteController::setRoute(const Json& route) { route_ = std::make_shared<Json>(route); }
const Json& KLDriverRouteInviteDetailController::routeDriverInfo() const { return routeInviteOr(routeDriverInfo_); }
void KLDriverRouteInviteDetailController::setRouteDriverInfo(const Json& driver) { routeDriverInfo_ = std::make_shared<Json>(driver); }

// Builds a new copy on each call from the current route, so changing the result does not change
// the stored record.
Json KLDriverRouteInviteController::driverRecord() const { return routeInviteMember(route(), "driver_user_info"); }

void KLDriverRouteInviteController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    // Clipping is off on both levels, so parts of the panel that reach beyond its bounds stay
    // visible.
    view()->setClipsToBounds(false);
    contentView()->setClipsToBounds(false);
    driverView_ = KLInviteDriverView::loadFromNib();
    // Without the nib view there are no buttons to connect, and the panel stays empty.
    if (!driverView_) return;
    driverView_->chatBtn()->addTarget(self<NSObject>(), SEL("chatWithDriver", &KLDriverRouteInviteController::chatWithDriver),
                                      UIControlEventTouchUpInside);
    driverView_->photoBtn()->addTarget(self<NSObject>(), SEL("viewDriverInfo", &KLDriverRouteInviteController::viewDriverInfo),
                                       UIControlEventTouchUpInside);
    driverView_->intviteDriverBtn()->addTarget(self<NSObject>(), SEL("inviteDriver", &KLDriverRouteInviteController::inviteDriver),
                                               UIControlEventTouchUpInside);
    // A missing driver is replaced by an empty object, so the view receives an object in either
    // case.
    driverView_->configWithRouteDriver(driverRecord().is_object() ? driverRecord() : Json::object());
    driverView_->setFrame(contentView()->bounds());
    driverView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(driverView_);
    driverView_->driverGrabLabel()->setText("顺路车主");
    driverView_->driverGrabLabel()->setHidden(fromRide_.empty());
    // The title follows the branches of inviteDriver: with a ride, or in the passenger role, the
    // button invites; a driver without a ride gets the contact wording because the button then
    // opens a chat.
    const char* title = !fromRide_.empty() || !ApplicationUtils::isCurrentRoleDriver() ? "邀请车主接单" : "联系车主";
    // UIKit keeps a title per button state, so both are set to hold the same text during a press.
    for (auto state : {UIControlStateNormal, UIControlStateHighlighted}) driverView_->intviteDriverBtn()->setTitle(title, state);
}

// Collects the driver, the route id and, if there is one, the viewer's ride into a chat target.
// Without a ride the fate fields and the ride keep their defaults.
void KLDriverRouteInviteController::chatWithDriver() {
    const Json ride = fromRide_.empty() ? Json() : Value(fromRide_).toJson();
    InviteDriverParts::ChatTarget target;
    if (driverRecord().is_object()) target.driver = std::make_shared<Json>(driverRecord());
    target.avatarKey = "img_url";
    target.tripId = MatchingViewParts::text(routeInviteMember(route(), "route_info"), "id");
    if (ride.is_object()) {
        target.fateScore = platform::intValue(ride, "fate_score");
        target.fateUrl = MatchingViewParts::text(ride, "fate_url");
        target.ride = RideEntity::fromDictionary(ride);
    }
    // Goes with tripId above, which holds the id of the route and not that of the viewer's ride.
    target.idType = "route";
    InviteDriverParts::chatWithDriver(navigationController(), target);
}

void KLDriverRouteInviteController::viewDriverInfo() {
    InviteDriverParts::viewDriverProfile(navigationController(), MatchingViewParts::text(driverRecord(), "cid"));
}

void KLDriverRouteInviteController::inviteDriver() {
    // Checked before the role, so a user in the driver role who came with a ride still gets the
    // invite screen.
    if (!fromRide_.empty()) {
        UsageAnalytics::primary()->event("p_invitedriver_send");
        auto board = UIStoryboard::storyboardWithName("KLOrderInfo", nullptr);
        auto screen = std::dynamic_pointer_cast<KLDriverRouteInviteDetailController>(
            board->instantiateViewControllerWithIdentifier("KLDriverRouteInviteDetailController"));
        // The cast gives null if the storyboard returns nothing or a different class; the tap then
        // ends here, although the event has already been logged.
        if (!screen) return;
        // Both values are set before presenting, so the screen has them when it appears.
        screen->setRouteDriverInfo(driverRecord());
        screen->setMyRideEntity(InviteDriverParts::rideOf(fromRide_));
        InviteDriverParts::presentInNavigation(navigationController(), screen);
        return;
    }
    if (ApplicationUtils::isCurrentRoleDriver()) {
        chatWithDriver();
        return;
    }
    UsageAnalytics::primary()->event("p_nearby_outside_invite_driver");
    const Json found = routeInviteMember(route(), "route_info");
    // Falls back to an empty object so that the lookups below still have an object to read; a
    // missing point then stays unset on the ride.
    const Json routeRecord = found.is_object() ? found : Json::object();
    // Drafts a ride that copies the driver's departure time and both end points, for one person,
    // and passes it on to booking.
    auto ride = std::make_shared<RideEntity>();
    ride->plan_start_time = MatchingViewParts::text(routeRecord, "plan_start_time");
    const Json start = routeInviteMember(routeRecord, "start_point");
    const Json end = routeInviteMember(routeRecord, "end_point");
    if (start.is_object()) ride->from_poi = MapPointEntity::fromDictionary(start);
    if (end.is_object()) ride->to_poi = MapPointEntity::fromDictionary(end);
    ride->person_num = 1;
    ride->origin_initiator_comment.clear();
    const Json driver = driverRecord();
    if (driver.is_object()) {
        ride->driver_user_info = UserInfoEntity::fromDictionary(driver);
        // The picture is copied by hand from "img_url", and only if the driver entity could be
        // made.
        if (ride->driver_user_info) ride->driver_user_info->logoUrl = MatchingViewParts::text(driver, "img_url");
    }
    // Any return time value makes it a tourism booking, whatever its length.
    std::optional<std::string> returnTime;
    // A missing or null value leaves the optional unset, whereas an empty string still sets it.
    if (const Json* value = platform::jsonMember(routeRecord, "plan_return_time"); value && !value->is_null())
        returnTime = MatchingViewParts::text(routeRecord, "plan_return_time");
    InviteDriverParts::bookSameRide(navigationController(), ride, returnTime);
}

// ---- The route invite screen ----

void KLDriverRouteInviteDetailController::viewDidLoad() {
    KLInviteDriverController::viewDidLoad();
    // The base class loads first, then the preset message goes in, and the button is updated last
    // so that it reflects that text.
    textInputView()->setText(kRouteInviteText);
    updateSendButton();
}

void KLDriverRouteInviteDetailController::configWithMyRideEntity(const std::shared_ptr<RideEntity>& ride) {
    KLInviteDriverController::configWithMyRideEntity(ride);
    // Runs after the base method so that the route wording is what remains in the label; the check
    // covers a label that does not exist.
    if (extraDescriptionLabel()) extraDescriptionLabel()->setText(kRouteInviteDescription);
}

// Passes the click on to inviteDriver, so both entry points share the same driver check.
void KLDriverRouteInviteDetailController::clickInviteDriver() { inviteDriver(); }

void KLDriverRouteInviteDetailController::inviteDriver() {
    // An unset or malformed driver record ends the call silently, with nothing sent.
    if (!routeDriverInfo().is_object()) return;
    sendInvitation(routeDriverInfo(), "img_url", "0");
}
