#pragma once
// The adapters of the matching lists: each asks its own path with its own keys (in place of
// the base's "ride_type") and has its own empty-list text; paging, options and replies are the
// base's (KLOrderListAdapter.h). Coordinates go as "%f" texts; "when located" means that the
// location service has a current location.
//
//   KLNearbyListAdapter               "/BookingDriver/getNearbyBookingRideList"  ride_type 3, centre when located
//   KLNearbyPassengerAdapter          "/BookingPassenger/getNearbyRideList"
//   KLNearbyDriverDriverAdapter       "/Route/searchRouteList"                   route_type 3
//   KLSceneDriverRouteListAdapter     "/Route/searchRouteList"                   route_type 21
//   KLScenePassengerOrderListAdapter  "/BookingDriver/getTourismRideList"        the scene as end, the place as start
//   KLAttentionListAdapter            "/BookingDriver/getWatchedRideOrderList"
//   KLMultiRideListAdapter            "/BookingDriver/getMultiRideList"          last_ride_id
//   KLInterCityListAdapter            "/BookingDriver/getRideListByRoute"        route_id, route_type 7
//   KLRouteSearchingListAdapter       "/BookingDriver/getRideListByRoute"        route_id, route_type; keeps "route_info"
//   KLSameWayRouteListAdapter         "/Route/getSameWayRouteList"               ride_id of my ride
//   KLSameWayPassengerListAdapter     "/BookingPassenger/getSameWayRides"        ride_id of my ride
//   KLSameWayDriverListAdapter        "/BookingPassenger/getSameWayDriverList"   ride_id of my ride

#include <memory>
#include <optional>
#include <string>

#include "matching/KLOrderListAdapter.h"

class BasicRouteEntity;
class RideEntity;
class SceneEntity;

class KLNearbyListAdapter : public KLOrderListAdapter {
public:
    void request(Callback callback) override;
    std::string emptyListTip() const override;
};

class KLNearbyPassengerAdapter : public KLOrderListAdapter {
public:
    void request(Callback callback) override;
    std::string emptyListTip() const override;
};

class KLNearbyDriverDriverAdapter : public KLOrderListAdapter {
public:
    void request(Callback callback) override;
    std::string emptyListTip() const override;
};

class KLSceneDriverRouteListAdapter : public KLOrderListAdapter {
public:
    void request(Callback callback) override;
    std::string emptyListTip() const override;
};

class KLScenePassengerOrderListAdapter : public KLOrderListAdapter {
public:
    const std::shared_ptr<SceneEntity>& scene() const { return scene_; }
    void setScene(std::shared_ptr<SceneEntity> scene) { scene_ = std::move(scene); }
    void request(Callback callback) override;
    std::string emptyListTip() const override;

private:
    std::shared_ptr<SceneEntity> scene_;
};

// The empty-list text is the base's.
class KLAttentionListAdapter : public KLOrderListAdapter {
public:
    void request(Callback callback) override;
};

class KLMultiRideListAdapter : public KLOrderListAdapter {
public:
    const std::optional<std::string>& rideId() const { return rideId_; }
    void setRideId(std::optional<std::string> id) { rideId_ = std::move(id); }
    void request(Callback callback) override;
    std::string emptyListTip() const override;

private:
    std::optional<std::string> rideId_;
};

class KLInterCityListAdapter : public KLOrderListAdapter {
public:
    const std::optional<std::string>& routeId() const { return routeId_; }
    void setRouteId(std::optional<std::string> id) { routeId_ = std::move(id); }
    void request(Callback callback) override;
    std::string emptyListTip() const override;

private:
    std::optional<std::string> routeId_;
};

// Its one caller sets both keys; a missing one is left out (the server refuses the request).
class KLRouteSearchingListAdapter : public KLOrderListAdapter {
public:
    const std::optional<std::string>& routeId() const { return routeId_; }
    void setRouteId(std::optional<std::string> id) { routeId_ = std::move(id); }
    const std::optional<std::string>& routeType() const { return routeType_; }
    void setRouteType(std::optional<std::string> type) { routeType_ = std::move(type); }
    // The route of the last reply that carried "route_info"; a reply without keeps it.
    const std::shared_ptr<BasicRouteEntity>& routeEntity() const { return routeEntity_; }
    void request(Callback callback) override;
    std::string emptyListTip() const override;

protected:
    void takeReply(const Json& reply) override;

private:
    std::optional<std::string> routeId_;
    std::optional<std::string> routeType_;
    std::shared_ptr<BasicRouteEntity> routeEntity_;
};

// The three same-way lists are matched against the user's own ride ("ride_id", when set).
class KLSameWayListAdapter : public KLOrderListAdapter {
public:
    const std::shared_ptr<RideEntity>& lastRideEntity() const { return lastRideEntity_; }
    void setLastRideEntity(std::shared_ptr<RideEntity> ride) { lastRideEntity_ = std::move(ride); }

protected:
    void postWithRide(const std::string& path, Callback callback);

private:
    std::shared_ptr<RideEntity> lastRideEntity_;
};

class KLSameWayRouteListAdapter : public KLSameWayListAdapter {
public:
    void request(Callback callback) override;
    std::string emptyListTip() const override;
};

class KLSameWayPassengerListAdapter : public KLSameWayListAdapter {
public:
    void request(Callback callback) override;
    std::string emptyListTip() const override;
};

class KLSameWayDriverListAdapter : public KLSameWayListAdapter {
public:
    void request(Callback callback) override;
    std::string emptyListTip() const override;
};
