#pragma once
// The driver's map of bookable orders around the current location ("终点地图"): each order a
// marker at its destination titled with its planned "HH:mm" ("bg_time", or "bg_time_tomorrow"
// for tomorrow). Selecting a marker draws that order's route and raises the strip of order
// cards on its card; paging the strip selects the matching marker; a tap on the empty map puts
// everything back. The refresh button loads again ("/BookingDriver/getNearbyBookingRideList"
// with "filter_by" "map", page "1", size "40", the centre and the login token); without a
// location it does nothing. Until a load has completed, every borrowing of the map loads. Only
// the newest load's reply is shown: an earlier one landing late is dropped.

#include <memory>
#include <vector>

#include "core/api/NewestReply.h"
#include "map/KLMapController.h"
#include "platform/foundation/values/Json.h"
#include "ui/LoopScrollView.h"

class KLOrderInfoScrollView;

class KLBookOrderMapController : public KLMapController, public UIScrollViewDelegate {
public:
    void viewDidLoad() override;
    void reloadMapview() override;
    void loadOrderList();
    void reloadPoints();
    void resetSelected();

    void mapObjectDidSelected(const std::shared_ptr<KLMapObject>& map, const KLMapPointRef& point) override;
    void mapObjectDidTapedOn(const std::shared_ptr<KLMapObject>& map, const BMKMapPoi& poi) override;
    void mapObjectDidTapedBlank(const std::shared_ptr<KLMapObject>& map, CLLocationCoordinate2D coordinate) override;
    void scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) override;

    const std::vector<Json>& orderList() const { return orders_; }
    const std::vector<KLMapPointRef>& orderPoints() const { return points_; }
    const KLMapPointRef& selectedPoint() const { return selectedPoint_; }
    const KLMapRouteRef& selectedRoute() const { return selectedRoute_; }
    const std::shared_ptr<KLOrderInfoScrollView>& cardStrip() const { return strip_; }
    bool hasLoaded() const { return loaded_; }

private:
    void selectPage();

    std::vector<Json> orders_;
    std::vector<KLMapPointRef> points_;
    KLMapPointRef selectedPoint_;
    KLMapRouteRef selectedRoute_;
    std::shared_ptr<KLOrderInfoScrollView> strip_;
    bool loaded_ = false;
    NewestReply orderReplies_;
};
