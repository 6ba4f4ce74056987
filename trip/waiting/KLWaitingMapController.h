#pragma once
// The map of a waiting same-city order: the passenger's start (with the user's own callout)
// and end, and the drivers the order was pushed to, each at the start of that driver's route.
// The drivers are asked once per page ("/BookingPassenger/getRideDrivers": "user_cid",
// "ride_id", page 1 of 20, read as RideDriversEntityInfo; the request holds the page weakly
// and a failure is the API client's toast); later appearances reuse them. Every appearance draws the start and end
// again, selects the first of them and centres the map there at zoom 17. Drivers are drawn
// only while this page holds the shared map (otherwise on its next appearance); a record
// without "driver_start_point" is left out rather than drawn at (0, 0).

#include <memory>
#include <optional>
#include <vector>

#include "map/KLMapController.h"
#include "platform/foundation/values/Json.h"

class KLMapPoint;
class SimpleDriverEntity;

class KLWaitingMapController : public KLMapController {
public:
    static constexpr float kZoomLevel = 17;
    static constexpr int kPageSize = 20;

    KLWaitingMapController();

    const Json& ride() const { return *ride_; }
    void setRide(const Json& ride);
    // The drivers of the reply; nullopt until a reply with a "drivers" list came.
    const std::optional<std::vector<std::shared_ptr<SimpleDriverEntity>>>& nearbyDrivers() const { return nearbyDrivers_; }
    // The driver points drawn last, and the start and end.
    const std::vector<std::shared_ptr<KLMapPoint>>& driverPoints() const { return driverPoints_; }
    const std::vector<std::shared_ptr<KLMapPoint>>& routePoints() const { return routePoints_; }

    void showDrivers();
    void showRoute();
    void viewWillAppear(bool animated) override;

private:
    std::shared_ptr<Json> ride_;
    std::optional<std::vector<std::shared_ptr<SimpleDriverEntity>>> nearbyDrivers_;
    std::vector<std::shared_ptr<KLMapPoint>> driverPoints_;
    std::vector<std::shared_ptr<KLMapPoint>> routePoints_;
};
