/*
 * Shows nearby orders as time bubbles at their destinations on the shared map, with a paged strip
 * of order cards below. The first reloadMapview asks for the list; the reply fills orders_, from
 * which reloadPoints builds points_ and the strip its pages. orders_ and points_ must stay the
 * same length and order, because one index serves both. Tapping a bubble and paging the strip both
 * end in mapObjectDidSelected, which draws the route, and resetSelected undoes it.
 */
#include "matching/KLBookOrderMapController.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "core/session/KLAuth.h"
#include "map/KLMapObject.h"
#include "matching/KLOrderInfoScrollView.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLBookOrderMapController) {}

namespace {

// A missing place gives 0, 0 instead of dropping the order, so every order still gets a point.
CLLocationCoordinate2D orderMapPoint(const Json& order, const char* which) {
    const Json* point = platform::jsonMember(order, which);
    if (!point || !point->is_object()) return {0, 0};
    return {platform::doubleValue(*point, "latitude"), platform::doubleValue(*point, "longitude")};
}

// Compares calendar days as text. At 23:00 on 20160728 the day 86400 seconds later is 20160729, so
// a ride planned for 20160729083000 counts as tomorrow although it is under ten hours away.
bool orderMapIsTomorrow(const NSDate& planned) {
    return NSDate_Stringfied::stringWithFormatter(planned, "yyyyMMdd") ==
           NSDate_Stringfied::stringWithFormatter(NSDate::date().dateByAddingTimeInterval(86400), "yyyyMMdd");
}

KLMapPointRef orderMapPlace(const Json& order, const char* which) {
    auto point = KLMapPoint::initWithCoordinate(orderMapPoint(order, which));
    const Json* place = platform::jsonMember(order, which);
    if (place && place->is_object())
        point->setAddress(platform::stringValue(*place, "long_address").value_or(""),
                          platform::stringValue(*place, "short_address").value_or(""));
    return point;
}

}  // namespace

void KLBookOrderMapController::viewDidLoad() {
    KLMapController::viewDidLoad();
    setShowLocate(true);
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goback", &KLMapController::goback));
    auto refresh = alloc<KLBarButtonItem>();
    refresh->initWithImage(UIImage::imageNamed("icon_map_renovate"), 2, self<NSObject>(),
                           SEL("loadOrderList", &KLBookOrderMapController::loadOrderList));
    setRightItem(refresh);
    setTitle("终点地图");
    contentView()->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    bottomContainer()->setBackgroundColor(UIColor::clearColor());
    // The strip is only built here; it becomes the bottom view with the first selection. On a 320
    // wide view it is 300 wide with 10 left on each side, and since it does not clip, its content
    // can show in those margins.
    strip_ = alloc<KLOrderInfoScrollView>();
    strip_->initWithFrame(CGRectMake(10, 0, contentView()->bounds().size.width - 20, 124));
    strip_->setClipsToBounds(false);
    strip_->setPagingEnabled(true);
    strip_->setLoopScrollDelegate(std::dynamic_pointer_cast<UIScrollViewDelegate>(self<NSObject>()));
}

void KLBookOrderMapController::loadOrderList() {
    auto here = KLLocationService::defaultService()->currentLocation();
    // Without a location there is nothing to centre on: nothing is asked, nothing is said.
    if (!here) return;
    ValueDictionary params;
    if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    if (auto token = KLAuth::token()) params.set("token", *token);
    // "%lf" writes six decimals, so 116.31 is sent as "116.310000".
    params.set("center_longitude", NSString::stringWithFormat("%lf", {here->coordinate().longitude}));
    params.set("center_latitude", NSString::stringWithFormat("%lf", {here->coordinate().latitude}));
    params.set("filter_by", "map");
    params.set("page", "1");
    params.set("page_size", "40");
    // Held weakly so that a pending request does not keep a closed screen alive; a reply that
    // comes after it is gone is dropped.
    std::weak_ptr<KLBookOrderMapController> weak = self<KLBookOrderMapController>();
    KLPhpClient::request("/BookingDriver/getNearbyBookingRideList", params,
                         orderReplies_.newestOnly([weak](const NSErrorPtr&, const std::optional<Json>& reply) {
                             auto me = weak.lock();
                             if (!me) return;
                             // Set on a failed reply too, so reloadMapview does not ask again by
                             // itself; the refresh button still does. The old orders are cleared
                             // either way.
                             me->loaded_ = true;
                             me->orders_.clear();
                             const Json* list = reply ? platform::jsonMember(*reply, "list") : nullptr;
                             if (list && list->is_array()) {
                                 for (const Json& order : *list) {
                                     // Anything that is not an object is left out before the
                                     // points are built, which keeps both lists in step.
                                     if (order.is_object()) me->orders_.push_back(order);
                                 }
                             }
                             me->reloadPoints();
                             me->strip_->reloadDatas(me->orders_);
                         }));
}

void KLBookOrderMapController::reloadPoints() {
    // Must come first: it puts the selected point back and clears the route, so the removal below
    // covers every old point and no selection outlives its order.
    resetSelected();
    auto map = KLMapObject::shareInstance();
    std::vector<BMKAnnotationRef> old(points_.begin(), points_.end());
    map->removePoints(old);
    points_.clear();
    for (const Json& order : orders_) {
        auto point = KLMapPoint::initWithCoordinate(orderMapPoint(order, "to_poi"));
        auto planned = NSDate_Stringfied::dateFromStringWithFormatter(platform::stringValue(order, "plan_start_time").value_or(""),
                                                                      "yyyyMMddHHmmss");
        auto image = UIImage::imageNamed(planned && orderMapIsTomorrow(*planned) ? "bg_time_tomorrow" : "bg_time");
        point->setBackImage(image);
        // Without an image the bubble counts as 50 by 30, and the title then takes 50 by 25. The
        // floor at 0 keeps a very low image from giving a negative height.
        const CGSize size = image ? image->size() : CGSizeMake(50, 30);
        auto title = UIButton::buttonWithType(UIButtonTypeCustom);
        title->initWithFrame(CGRectMake(0, 0, size.width, std::max<CGFloat>(0, size.height - 5)));
        title->setBackgroundColor(UIColor::clearColor());
        title->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        title->titleLabel()->setFont(UIFont::systemFontOfSize(10));
        title->setTitle(planned ? NSDate_Stringfied::stringWithFormatter(*planned, "HH:mm") : std::string(), UIControlStateNormal);
        // The title must not take touches, or it would catch the taps meant for the point.
        title->setUserInteractionEnabled(false);
        point->setCustomView(title);
        points_.push_back(point);
    }
    map->addPoints(std::vector<BMKAnnotationRef>(points_.begin(), points_.end()));
    map->centerAllPoints();
}

void KLBookOrderMapController::reloadMapview() {
    KLMapController::reloadMapview();
    if (!loaded_) {
        loadOrderList();
        return;
    }
    auto map = KLMapObject::shareInstance();
    // The map is one shared instance, so it is cleared and this screen's state is put back from
    // the fields. The selected point goes back with the others and is therefore removed again
    // last.
    map->clearMap();
    map->addPoints(std::vector<BMKAnnotationRef>(points_.begin(), points_.end()));
    if (selectedRoute_) map->setMapRoute(selectedRoute_);
    if (selectedPoint_) map->removePoints({selectedPoint_});
}

void KLBookOrderMapController::mapObjectDidSelected(const std::shared_ptr<KLMapObject>&, const KLMapPointRef& point) {
    if (!point) return;
    auto map = KLMapObject::shareInstance();
    // The ends of the drawn route are points of their own, not members of points_, so tapping them
    // leaves the selection alone.
    if (selectedRoute_ && (point == selectedRoute_->start() || point == selectedRoute_->end())) return;
    if (selectedRoute_) {
        map->removeRoute();
        selectedRoute_.reset();
    }
    // The earlier point was taken off the map while selected, so it returns before the new one is
    // taken off.
    if (selectedPoint_) {
        map->addPoints({selectedPoint_});
        selectedPoint_.reset();
    }
    selectedPoint_ = point;
    map->setMapInsets(UIEdgeInsetsMake(0, 0, 100, 0));
    map->removePoints({point});
    // The position in points_ is also the position in orders_, which gives the strip its card and
    // the route its two places.
    auto it = std::find(points_.begin(), points_.end(), point);
    if (it == points_.end()) return;
    const auto index = static_cast<std::size_t>(it - points_.begin());
    if (!bottomView()) setBottomView(strip_);
    strip_->scrollToIndex(static_cast<long>(index));
    const Json& order = orders_[index];
    selectedRoute_ = KLMapRoute::initWithStartAndEnd(orderMapPlace(order, "from_poi"), orderMapPlace(order, "to_poi"));
    map->setMapRoute(selectedRoute_);
}

void KLBookOrderMapController::resetSelected() {
    auto map = KLMapObject::shareInstance();
    if (selectedPoint_) {
        map->addPoints({selectedPoint_});
        selectedPoint_.reset();
    }
    if (selectedRoute_) {
        map->removeRoute();
        selectedRoute_.reset();
    }
    map->setMapInsets(UIEdgeInsetsZero);
    setBottomView(nullptr);
}

void KLBookOrderMapController::mapObjectDidTapedOn(const std::shared_ptr<KLMapObject>&, const BMKMapPoi&) {}

void KLBookOrderMapController::mapObjectDidTapedBlank(const std::shared_ptr<KLMapObject>&, CLLocationCoordinate2D) {
    // A blank tap ends the selection only when the map itself has no annotation selected.
    auto view = KLMapObject::shareInstance()->existingMapView();
    if (view && view->selectedAnnotations().empty()) resetSelected();
}

void KLBookOrderMapController::selectPage() {
    if (points_.empty()) return;
    const CGFloat width = strip_->bounds().size.width;
    if (width <= 0) return;
    // Rounds to the nearest page: at width 300 an offset of 590 is 1.97, so page 2. The strip then
    // turns the page into an order index, as the two need not be equal, and a negative index
    // selects nothing.
    const long page = std::lround(strip_->contentOffset().x / width);
    const long index = strip_->orderIndexForPage(page);
    if (index >= 0) mapObjectDidSelected(KLMapObject::shareInstance(), points_[static_cast<std::size_t>(index)]);
}

void KLBookOrderMapController::scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef&, bool decelerate) {
    // If the strip is still gliding, its page is not settled yet, and the choice waits for
    // scrollViewDidEndDecelerating.
    if (!decelerate) selectPage();
}

void KLBookOrderMapController::scrollViewDidEndDecelerating(const UIScrollViewRef&) { selectPage(); }
