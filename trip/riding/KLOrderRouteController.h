#pragma once
// One order on the shared map, pushed as "路线地图" or embedded at the top of an order's content:
// the driving route from the order's start to its end; dashed legs from the viewer's current
// position, home or company (each by its choice: 1 a leg to the start, with the distance on the
// start's callout; 2 a leg from the end, with the distance on the end's) or, instead, from the
// viewer's own line (a 1+1 order's other passenger's line replaces the one given); the other
// party's last position with how long ago it was seen there, shown by the position button; and
// the navigation chooser for the start or the end. It asks the server nothing and runs no
// timer: route and position are built once, on the first appearance that has an order, and
// shown again on every appearance.
//
// Distances are ApplicationUtils::distanceByKmBetweenA ((|dlat| + |dlon|) x pi / 180 x
// 6378.138 km) with one decimal: "距离我%.1fkm", "距离我家%.1fkm", "距离我公司%.1fkm". The viewer
// is the passenger when the order's "initiator_user_cid" is the user's cid, else the driver; a
// last position counts only with both coordinates non-zero, the passenger's over the driver's.

#include <memory>
#include <optional>
#include <string>

#include "map/KLMapController.h"
#include "platform/foundation/values/Json.h"

class KLMapPoint;
class KLMapRoute;
class MapLineEntity;
class UILabel;

class KLOrderRouteController : public KLMapController {
public:
    KLOrderRouteController();

    const Json& order() const { return *order_; }
    void setOrder(const Json& order);
    long showCurrent() const { return showCurrent_; }
    void setShowCurrent(long choice) { showCurrent_ = choice; }
    long showHome() const { return showHome_; }
    void setShowHome(long choice) { showHome_ = choice; }
    long showWork() const { return showWork_; }
    void setShowWork(long choice) { showWork_ = choice; }
    const std::shared_ptr<MapLineEntity>& accessoryLine() const { return accessoryLine_; }
    void setAccessoryLine(std::shared_ptr<MapLineEntity> line) { accessoryLine_ = std::move(line); }
    void setHidePostion(bool hide);

    const std::shared_ptr<KLMapRoute>& route() const { return route_; }
    const std::shared_ptr<KLMapPoint>& userPoint() const { return userPoint_; }
    const std::shared_ptr<UIButton>& positionBtn() const { return positionBtn_; }
    // The viewer is the order's passenger.
    bool viewerIsPassenger() const;
    // The caption of the position point ("" without one).
    std::string captionText() const;

    void showRoute();
    void showUser();
    void showUserPoint();
    void navigationAction() override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;

private:
    void placePositionButton();

    std::shared_ptr<Json> order_;
    long showCurrent_ = 0;
    long showHome_ = 0;
    long showWork_ = 0;
    std::shared_ptr<MapLineEntity> accessoryLine_;
    std::shared_ptr<KLMapRoute> route_;
    std::shared_ptr<KLMapPoint> userPoint_;
    std::shared_ptr<UIButton> positionBtn_;
    std::shared_ptr<UILabel> caption_;
    std::optional<bool> hidePosition_;
};
