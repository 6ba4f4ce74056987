#pragma once
// A driving route between two map points, shown on the shared map: the main leg from the
// start to the end as a solid line, and optional legs from a point before the start and to a
// point after the end drawn dashed and lighter. The start and end are dressed as the route's
// markers with navigation callouts. Each leg's line reaches the handler when its search
// answers (in any order); the latest handler only. The searches of the extra legs are kept
// until they answer.

#include <functional>
#include <memory>
#include <vector>

#include "map/KLMapPoint.h"
#include "platform/services/map/BMKOverlay.h"
#include "platform/services/map/BMKSearch.h"
#include "platform/services/map/BMKTypes.h"

class KLMapRoute;

class KLMapPolyline : public BMKPolyline {
public:
    static std::shared_ptr<KLMapPolyline> polylineWithPoints(const std::vector<BMKMapPoint>& points, std::size_t count);
    static std::shared_ptr<KLMapPolyline> polylineWithPoints(const std::vector<BMKMapPoint>& points, std::size_t count,
                                                             const std::vector<int>& textureIndex);
    bool isDash() const { return isDash_; }
    void setIsDash(bool dash) { isDash_ = dash; }

private:
    bool isDash_ = false;
};
using KLMapPolylineRef = std::shared_ptr<KLMapPolyline>;

class KLMapRoute : public NSObject, public BMKRouteSearchDelegate {
public:
    using LineHandler = std::function<void(const KLMapPolylineRef& line, const std::shared_ptr<KLMapRoute>& route)>;

    static std::shared_ptr<KLMapRoute> initWithStartAndEnd(const KLMapPointRef& start, const KLMapPointRef& end);

    const KLMapPointRef& start() const { return start_; }
    const KLMapPointRef& end() const { return end_; }
    const KLMapPointRef& beforeStart() const { return beforeStart_; }
    void setBeforeStart(KLMapPointRef point) { beforeStart_ = std::move(point); }
    const KLMapPointRef& afterEnd() const { return afterEnd_; }
    void setAfterEnd(KLMapPointRef point) { afterEnd_ = std::move(point); }

    void getRouteLine(LineHandler handler);
    // Centre between start and end; spans their differences times 1.45 (single precision).
    BMKCoordinateRegion routeRegion() const;

    void onGetDrivingRouteResult(const std::shared_ptr<BMKRouteSearch>& searcher,
                                 const std::shared_ptr<BMKDrivingRouteResult>& result, BMKSearchErrorCode error) override;

    // Searches in flight (the main one and the extra legs').
    std::size_t searchesInFlight() const { return (mainSearch_ ? 1 : 0) + extraSearches_.size(); }

private:
    std::shared_ptr<BMKRouteSearch> searchLeg(const KLMapPointRef& from, const KLMapPointRef& to);

    KLMapPointRef start_, end_, beforeStart_, afterEnd_;
    std::shared_ptr<BMKRouteSearch> mainSearch_;
    std::vector<std::shared_ptr<BMKRouteSearch>> extraSearches_;
    LineHandler handler_;
};
using KLMapRouteRef = std::shared_ptr<KLMapRoute>;
