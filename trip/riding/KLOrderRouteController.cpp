/*
 * Shows an order's route on the shared map, together with the last known position of the other
 * party. viewDidLoad sets up the position button and, for a shared ride, picks the other ride's
 * line; each appearance then runs showRoute and showUser. Both build their map objects from the
 * order JSON the first time and keep them in route_ and userPoint_, so later appearances only put
 * them back on the map. The order and the display choices therefore have to be set before the page
 * first appears.
 */
#include "trip/riding/KLOrderRouteController.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "core/model/MapPointEntity.h"
#include "core/model/MultiRideEntity.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "core/util/ApplicationUtils.h"
#include "map/KLMapObject.h"
#include "map/KLMapPaopaoView.h"
#include "map/KLMapPoint.h"
#include "map/KLMapRoute.h"
#include "map/KLNavigationSheetController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/map/BMKMapView.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "trip/detail/KLOrderRoles.h"
#include "ui/KLPalette.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLOrderRouteController) {
    // Exposes the callout text by name as a read-only property, computed by captionText at each
    // read.
    cls.readonly("caption", &Self::captionText);
}

namespace {

// Gives no place when the key is absent, null or not an object, so callers can skip the extra
// point.
std::optional<CLLocationCoordinate2D> routePlace(const Json& object, const char* key) {
    const Json* place = platform::jsonMember(object, key);
    if (!place || !place->is_object() || !platform::hasKey(object, key)) return std::nullopt;
    return CLLocationCoordinate2D{platform::doubleValue(*place, "latitude"), platform::doubleValue(*place, "longitude")};
}

// Missing addresses become empty strings, so a place with coordinates alone still makes a point.
std::shared_ptr<KLMapPoint> routePoint(const Json& place) {
    auto point = KLMapPoint::initWithCoordinate({platform::doubleValue(place, "latitude"), platform::doubleValue(place, "longitude")});
    point->setAddress(platform::stringValue(place, "long_address").value_or(""), platform::stringValue(place, "short_address").value_or(""));
    return point;
}

// Side 1 gets the start icon and other values the end icon, the same numbering that showRoute uses
// for its choices.
std::shared_ptr<KLMapPoint> routeSmallPoint(CLLocationCoordinate2D at, long side) {
    auto point = KLMapPoint::initWithCoordinate(at);
    point->setBackImage(UIImage::imageNamed(side == 1 ? "icon_map_start_small" : "icon_map_end_small"));
    return point;
}

std::optional<CLLocationCoordinate2D> lineEnd(const std::shared_ptr<MapPointEntity>& place) {
    if (!place) return std::nullopt;
    return CLLocationCoordinate2D{platform::doubleValue(Json(place->latitude)), platform::doubleValue(Json(place->longitude))};
}

// Does nothing if the point has no callout or one of another class.
void setCalloutDetails(const KLMapPointRef& point, const std::string& text) {
    if (auto callout = std::dynamic_pointer_cast<KLMapNavigationPaopaoView>(point->paopaoView())) callout->setDetails(text);
}

}  // namespace

// Starts with a JSON null instead of a null pointer, so order_ can be dereferenced before setOrder
// is called.
KLOrderRouteController::KLOrderRouteController() : order_(std::make_shared<Json>()) {}

// Takes a copy, so later changes to the caller's JSON are not seen here. A route or user point
// already built is not rebuilt.
void KLOrderRouteController::setOrder(const Json& order) {
    order_ = std::make_shared<Json>(order);
}

// The passenger is the user who initiated the order. Everyone else, including a viewer without a
// cid, is treated as the driver.
bool KLOrderRouteController::viewerIsPassenger() const {
    const auto me = KLAuth::userCid();
    return me && platform::stringValue(*order_, "initiator_user_cid") == *me;
}

void KLOrderRouteController::viewDidLoad() {
    KLMapController::viewDidLoad();
    positionBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    // The button leads to the other party, so a passenger sees the driver icon and a driver the
    // passenger icon.
    if (viewerIsPassenger()) {
        positionBtn_->setImage(UIImage::imageNamed("icon_driver"), UIControlStateNormal);
        positionBtn_->setImage(UIImage::imageNamed("icon_driver_press"), UIControlStateHighlighted);
        positionBtn_->setImage(UIImage::imageNamed("icon_driver_unavailable"), UIControlStateDisabled);
    } else {
        positionBtn_->setImage(UIImage::imageNamed("icon_passenger"), UIControlStateNormal);
    }
    // Must come before placePositionButton, which uses the button's height.
    positionBtn_->sizeToFit();
    positionBtn_->addTarget(self<NSObject>(), SEL("showUserPoint", &KLOrderRouteController::showUserPoint),
                            UIControlEventTouchUpInside);
    // Hidden unless setHidePostion(false) was called; a choice made before the view loaded was
    // kept in hidePosition_ and takes effect here.
    positionBtn_->setHidden(hidePosition_.value_or(true));
    view()->addSubview(positionBtn_);
    placePositionButton();
    setShowLocate(true);
    setTitle("路线地图");
    contentView()->setBackgroundColor(KLPalette::pageBackground());
    // A shared ride joins the order to the other passenger's line.
    const Json* multi = platform::jsonMember(*order_, "multi_ride");
    if (multi && multi->is_object() && platform::hasKey(*multi, "ride_id1") && platform::hasKey(*multi, "ride_id2")) {
        // Selects the line of the other ride. If this order's id is 12 and ride_id1 is 12,
        // map_line2 is used, otherwise map_line1.
        const bool first = platform::longLongValue(*multi, "ride_id1") == platform::longLongValue(*order_, "id");
        const char* key = first ? "map_line2" : "map_line1";
        if (platform::hasKey(*multi, key) && (*multi)[key].is_object()) {
            // Replaces the line only if the JSON could be turned into one. showRoute reads it on
            // the first appearance, after this has run.
            if (auto line = MapLineEntity::fromDictionary((*multi)[key])) accessoryLine_ = line;
        }
    }
}

void KLOrderRouteController::viewDidLayoutSubviews() {
    KLMapController::viewDidLayoutSubviews();
    // The base class may have moved the navigation button during layout, so the position button
    // has to follow it.
    placePositionButton();
}

void KLOrderRouteController::placePositionButton() {
    if (!positionBtn_ || !navigationButton()) return;
    CGRect frame = positionBtn_->frame();
    // The navigation button's frame belongs to its own parent, so it is converted to this page's
    // view before the two are lined up.
    const CGRect navigation = navigationButton()->convertRectToView(navigationButton()->bounds(), view());
    // Places the button 10 points above the navigation button: with that one at y = 500 and a
    // height of 40, y becomes 450.
    frame.origin = CGPointMake(15, navigation.origin.y - frame.size.height - 10);
    positionBtn_->setFrame(frame);
}

// Works before and after loading: the value is stored for viewDidLoad and applied at once if the
// button exists.
void KLOrderRouteController::setHidePostion(bool hide) {
    hidePosition_ = hide;
    if (positionBtn_) positionBtn_->setHidden(hide);
}

// The map object is shared, so this page's route and point are handed to it on each appearance and
// not just once.
void KLOrderRouteController::viewWillAppear(bool animated) {
    KLMapController::viewWillAppear(animated);
    showRoute();
    showUser();
}

// The first run needs both from_poi and to_poi. Without them route_ stays null, navigation stays
// hidden, and the next appearance tries again.
void KLOrderRouteController::showRoute() {
    auto mapObject = KLMapObject::shareInstance();
    if (route_) {
        mapObject->setMapRoute(route_);
    } else if (order_->is_object() && platform::hasKey(*order_, "from_poi") && platform::hasKey(*order_, "to_poi")) {
        const Json& from = (*order_)["from_poi"];
        const Json& to = (*order_)["to_poi"];
        route_ = KLMapRoute::initWithStartAndEnd(routePoint(from), routePoint(to));
        const CLLocationCoordinate2D start = route_->start()->coordinate();
        const CLLocationCoordinate2D end = route_->end()->coordinate();
        // Adds a small point beside one end of the route and writes its distance into that end's
        // callout. Choice 1 means before the start, 2 after the end, and other values are ignored.
        // A current location 3.2 km from the start with choice 1 gives "距离我3.2km" on the start
        // callout.
        auto extra = [&](long choice, CLLocationCoordinate2D at, const char* format) {
            if (choice != 1 && choice != 2) return;
            char text[64];
            // The size limit cuts an overlong text instead of writing past the buffer.
            std::snprintf(text, sizeof text, format, ApplicationUtils::distanceByKmBetweenA(at, choice == 1 ? start : end));
            if (choice == 1) {
                route_->setBeforeStart(routeSmallPoint(at, 1));
                setCalloutDetails(route_->start(), text);
            } else {
                route_->setAfterEnd(routeSmallPoint(at, 2));
                setCalloutDetails(route_->end(), text);
            }
        };
        if (showCurrent_ > 0) {
            if (auto location = KLLocationService::defaultService()->currentLocation()) {
                extra(showCurrent_, location->coordinate(), "距离我%.1fkm");
            }
        }
        const Value profile = KLUser::currentUser()->profileInfo();
        const Json profileJson = profile.toJson();
        // Home and work are handled after the current location, so when several share a choice the
        // last one found sets that end's point and text.
        if (showHome_ > 0) {
            if (auto home = routePlace(profileJson, "living_point")) extra(showHome_, *home, "距离我家%.1fkm");
        }
        if (showWork_ > 0) {
            if (auto work = routePlace(profileJson, "working_point")) extra(showWork_, *work, "距离我公司%.1fkm");
        }
        // Runs after the choices above, so for a shared ride the other passenger's ends are set
        // last. Unlike extra, it writes no distance into the callouts.
        if (accessoryLine_) {
            if (auto at = lineEnd(accessoryLine_->from_poi)) route_->setBeforeStart(routeSmallPoint(*at, 1));
            if (auto at = lineEnd(accessoryLine_->to_poi)) route_->setAfterEnd(routeSmallPoint(*at, 2));
        }
        mapObject->setMapRoute(route_);
    }
    // Navigation is offered only with a route, which matches the check in navigationAction.
    setShowNavigation(static_cast<bool>(route_));
}

// Builds the marker from the last active positions in the order and keeps it; if none is found,
// the next appearance looks again.
void KLOrderRouteController::showUser() {
    auto mapObject = KLMapObject::shareInstance();
    if (userPoint_) {
        mapObject->addPoints({userPoint_});
        return;
    }
    if (!order_->is_object()) return;
    struct Party {
        const char* lat;
        const char* lon;
        const char* time;
        const char* image;
        const char* word;
    };
    // The order decides which marker stays: the loop keeps one point, so if both positions are
    // present the passenger's replaces the driver's.
    const Party parties[] = {
        {"driver_last_active_lat", "driver_last_active_lon", "driver_last_active_time", "icon_car_owner", "车主"},
        {"passenger_last_active_lat", "passenger_last_active_lon", "passenger_last_active_time", "icon_people", "乘客"},
    };
    for (const auto& party : parties) {
        const double lat = platform::doubleValue(*order_, party.lat);
        const double lon = platform::doubleValue(*order_, party.lon);
        // A 0 in either coordinate counts as no position.
        if (lat == 0 || lon == 0) continue;
        auto point = KLMapPoint::initWithCoordinate({lat, lon});
        point->setBackImage(UIImage::imageNamed(party.image));
        // Uses the image name as the reuse key, so car and person markers are not mixed up when
        // the map reuses annotation views.
        point->setReuseIndentify(party.image);
        // Drops the caption of a party handled earlier, so captionText matches the point that is
        // kept even if this one has no time.
        caption_.reset();
        const auto time = platform::stringValue(*order_, party.time);
        if (time && !time->empty()) {
            // A time that cannot be parsed leaves the point without this callout, but the point is
            // still shown.
            if (auto date = NSDate_Stringfied::dateFromStringWithFormatter(*time, "yyyyMMddHHmmss")) {
                // The text has three parts: the party's word, the time passed since the last
                // activity in the accent colour, and "在此".
                auto text = std::make_shared<NSMutableAttributedString>();
                const auto font = UIFont::systemFontOfSize(12);
                text->appendAttributedString(NSAttributedString(party.word, {{NSFontAttributeName, Value(font)},
                                                                             {NSForegroundColorAttributeName, Value(KLPalette::textMain())}}));
                text->appendAttributedString(NSAttributedString(NSDate_Stringfied::generalTimeIntervalToNow(*date),
                                                                {{NSFontAttributeName, Value(font)},
                                                                 {NSForegroundColorAttributeName, Value(KLPalette::accent())}}));
                text->appendAttributedString(NSAttributedString("在此", {{NSFontAttributeName, Value(font)}}));
                caption_ = alloc<UILabel>();
                caption_->init();
                caption_->setNumberOfLines(2);
                caption_->setTextAlignment(NSTextAlignmentCenter);
                caption_->setAttributedText(text);
                // The label has to be fitted first, as the callout's size is derived from it.
                caption_->sizeToFit();
                const CGSize size = caption_->frame().size;
                auto callout = alloc<KLMapPaopaoView>();
                callout->initWithFrame(CGRectMake(0, 0, size.width + 12, size.height + 7));
                callout->panelContainerView()->addSubview(caption_);
                // For a label of 80 by 29 the callout is 92 by 36 and the centre is (46, 18.5),
                // which leaves 6 points at each side, 4 above and 3 below.
                caption_->setCenter(CGPointMake((size.width + 12) * 0.5, size.height * 0.5 + 4));
                point->setPaopaoView(callout);
            }
        }
        userPoint_ = point;
    }
    if (userPoint_) mapObject->addPoints({userPoint_});
}

// Returns an empty string when the marker has no caption, so readers need no null check.
std::string KLOrderRouteController::captionText() const {
    auto text = caption_ ? caption_->attributedText() : nullptr;
    return text ? text->string() : std::string();
}

// Records the tap by role, then centres the map on the other party. Without a known position it
// shows a message suited to the role instead and leaves the map alone.
void KLOrderRouteController::showUserPoint() {
    const bool passenger = viewerIsPassenger();
    UsageAnalytics::primary()->event(passenger ? "p_map_location" : "d_map_location");
    if (!userPoint_) {
        KLNotifyView::showMessage(passenger ? "暂时未获取到对方的位置，若您准备好出发了，尽快联络车主吧!"
                                            : "暂时未获取到对方的位置，若您已到达起点附近，尽快联络乘客吧!");
        return;
    }
    auto mapView = KLMapObject::shareInstance()->mapView();
    mapView->setCenterCoordinate(userPoint_->coordinate());
    // Deselecting first lets a marker that is already selected be selected afresh, so its callout
    // is brought up again.
    mapView->deselectAnnotation(userPoint_, false);
    mapView->selectAnnotation(userPoint_, true);
}

void KLOrderRouteController::navigationAction() {
    if (!route_) return;
    // The sheet reads the route only while this page is still there to hold it.
    KLNavigationSheetController::chooseRouteEnd(self<UIViewController>(), [this] { return route_; });
}
