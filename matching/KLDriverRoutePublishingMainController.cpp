/*
 * Assembles the route page from three child controllers: the map, the invite bar and the floating
 * panel. viewDidLoad creates them and passes on copies of the route, ride and ad.
 * viewDidLayoutSubviews then places the map and the bar and tells the map how far the panel
 * reaches, so the route is fitted to the part left uncovered.
 */
#include "matching/KLDriverRoutePublishingMainController.h"

#include <nlohmann/json.hpp>

#include "matching/KLDriverRouteInviteController.h"
#include "matching/KLDriverRouteMapController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "ui/overlays/KLFloatingAdsController.h"

KELO_CLASS(KLDriverRoutePublishingMainController) {}

namespace {
// Gives a shared null Json for a value never set, so the getters can return a reference in either
// case.
const Json& routeMainOr(const std::shared_ptr<Json>& value) {
    static const Json none;
    return value ? *value : none;
}
}  // namespace

void KLDriverRoutePublishingMainController::setRoute(const Json& route) { route_ = std::make_shared<Json>(route); }
const Json& KLDriverRoutePublishingMainController::route() const { return routeMainOr(route_); }
void KLDriverRoutePublishingMainController::setAdInfo(const Json& adInfo) { adInfo_ = std::make_shared<Json>(adInfo); }
const Json& KLDriverRoutePublishingMainController::adInfo() const { return routeMainOr(adInfo_); }

void KLDriverRoutePublishingMainController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    map_ = alloc<KLDriverRouteMapController>();
    map_->init();
    map_->setShowNavigation(true);
    // Route and ride go in before view() is first asked for, since that loads the child's view and
    // runs its viewDidLoad.
    map_->setRoute(route());
    map_->setFromRide(fromRide_);
    map_->setShowLocate(true);
    content->addSubview(map_->view());
    addChildViewController(map_);

    invite_ = alloc<KLDriverRouteInviteController>();
    invite_->init();
    invite_->setRoute(route());
    invite_->setFromRide(fromRide_);
    content->addSubview(invite_->view());
    addChildViewController(invite_);

    floating_ = alloc<KLFloatingAdsController>();
    floating_->init();
    if (adInfo().is_object()) floating_->setAds(adInfo());
    const Json* found = platform::jsonMember(route(), "route_info");
    // From here the local name hides the route() method. A missing or malformed record becomes an
    // empty object, so the lookups below find nothing.
    const Json route = found && found->is_object() ? *found : Json::object();
    // The key is checked first because operator[] on a const Json must not be used with a missing
    // key.
    if (platform::hasKey(route, "voice_msg") && route["voice_msg"].is_object()) floating_->setVoiceMsg(route["voice_msg"]);
    // Stays an empty object without a comment, and is still handed to the panel.
    Json message = Json::object();
    const std::string comment = platform::stringValue(route, "initiator_comment").value_or("");
    if (!comment.empty()) message["content"] = comment;
    floating_->setMessage(message);
    content->addSubview(floating_->view());
    addChildViewController(floating_);
    content->bringSubviewToFront(floating_->view());
}

void KLDriverRoutePublishingMainController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    // A layout pass may come before viewDidLoad has made the children.
    if (!map_ || !invite_) return;
    const CGRect bounds = view()->bounds();
    // With a page height of 667 the map takes 667 - 163 = 504 points and the bar starts at 504.
    map_->view()->setFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height - kInviteBarHeight));
    invite_->view()->setFrame(CGRectMake(0, CGRectGetMaxY(map_->view()->frame()), bounds.size.width, kInviteBarHeight));
    map_->reloadMapview();
    // The route shows whole below the floating panel (the map starts at the page's top).
    if (floating_) map_->setPanelBottom(CGRectGetMaxY(floating_->view()->frame()) - map_->view()->frame().origin.y);
    // Comes after the new frame and panel bottom are set, because it compares both with the last
    // fit.
    map_->keepRouteInView();
}
