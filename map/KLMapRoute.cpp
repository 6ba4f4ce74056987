/*
 * Requests driving routes leg by leg and hands each answer to the handler as a polyline.
 * getRouteLine stores the handler and starts one search per leg with this route as the delegate;
 * onGetDrivingRouteResult picks the line style for the leg, passes the line on and lets the search
 * go. The optional outer points must be set before getRouteLine, which reads them when it sends
 * the searches.
 */
#include "map/KLMapRoute.h"

#include <cmath>

#include "map/KLMapPaopaoView.h"

std::shared_ptr<KLMapPolyline> KLMapPolyline::polylineWithPoints(const std::vector<BMKMapPoint>& points, std::size_t count) {
    auto line = alloc<KLMapPolyline>();
    line->setPolylineWithPoints(points, count);
    return line;
}

std::shared_ptr<KLMapPolyline> KLMapPolyline::polylineWithPoints(const std::vector<BMKMapPoint>& points, std::size_t count,
                                                                 const std::vector<int>& textureIndex) {
    auto line = polylineWithPoints(points, count);
    line->setTextureIndex(textureIndex);
    return line;
}

std::shared_ptr<KLMapRoute> KLMapRoute::initWithStartAndEnd(const KLMapPointRef& start, const KLMapPointRef& end) {
    auto route = alloc<KLMapRoute>();
    route->start_ = start;
    route->end_ = end;
    // Either end may be null and is then skipped. The caller's own point is changed, so its
    // earlier image, reuse id and callout are replaced.
    if (start) {
        start->setBackImage(UIImage::imageNamed("icon_start"));
        start->setReuseIndentify("route_start");
        start->setPaopaoView(KLMapNavigationPaopaoView::initWithMapPoint(start));
    }
    if (end) {
        end->setBackImage(UIImage::imageNamed("icon_end"));
        end->setReuseIndentify("route_end");
        end->setPaopaoView(KLMapNavigationPaopaoView::initWithMapPoint(end));
    }
    return route;
}

std::shared_ptr<BMKRouteSearch> KLMapRoute::searchLeg(const KLMapPointRef& from, const KLMapPointRef& to) {
    auto search = alloc<BMKRouteSearch>();
    // Set before the search starts, so the answer has a receiver. Both points must be non-null,
    // which getRouteLine checks, and it also keeps the returned search alive.
    search->setDelegate(self<KLMapRoute>());
    auto option = alloc<BMKDrivingRoutePlanOption>();
    option->from = alloc<BMKPlanNode>();
    option->from->pt = from->coordinate();
    option->to = alloc<BMKPlanNode>();
    option->to->pt = to->coordinate();
    search->drivingSearch(option);
    return search;
}

void KLMapRoute::getRouteLine(LineHandler handler) {
    handler_ = std::move(handler);
    // The new handler has already replaced the old one by now, even though no search goes out when
    // an end is missing.
    if (!start_ || !end_) return;
    if (!mainSearch_) {
        mainSearch_ = alloc<BMKRouteSearch>();
        mainSearch_->setDelegate(self<KLMapRoute>());
    }
    // The extra legs go out first, then the main one.
    if (beforeStart_) extraSearches_.push_back(searchLeg(beforeStart_, start_));
    if (afterEnd_) extraSearches_.push_back(searchLeg(end_, afterEnd_));
    auto option = alloc<BMKDrivingRoutePlanOption>();
    option->from = alloc<BMKPlanNode>();
    option->from->pt = start_->coordinate();
    option->to = alloc<BMKPlanNode>();
    option->to->pt = end_->coordinate();
    mainSearch_->drivingSearch(option);
}

void KLMapRoute::onGetDrivingRouteResult(const std::shared_ptr<BMKRouteSearch>& searcher,
                                         const std::shared_ptr<BMKDrivingRouteResult>& result, BMKSearchErrorCode) {
    // The searcher's identity is what tells the legs apart; one that is not mainSearch_ counts as
    // an extra leg and is drawn dashed.
    const bool main = searcher == mainSearch_;
    if (result && !result->routes.empty()) {
        // Joins the steps of the first route only. The count is capped by the array's real size: a
        // pointsCount of 10 with 8 points copies 8.
        std::vector<BMKMapPoint> points;
        for (const auto& step : result->routes.front()->steps)
            points.insert(points.end(), step->points.begin(),
                          step->points.begin() + std::min<std::size_t>(static_cast<std::size_t>(step->pointsCount), step->points.size()));
        auto line = KLMapPolyline::polylineWithPoints(points, points.size());
        line->setIsDash(!main);
        if (handler_) handler_(line, self<KLMapRoute>());
    }
    // An empty or failed answer also gets here, so its search is released although the handler was
    // not called.
    searcher->setDelegate(nullptr);
    if (main) mainSearch_.reset();
    else std::erase(extraSearches_, searcher);
}

BMKCoordinateRegion KLMapRoute::routeRegion() const {
    if (!start_ || !end_) return {};
    const auto a = start_->coordinate(), b = end_->coordinate();
    // Latitudes 30.0 and 30.2 give a centre of 30.1 and a span of about 0.29, which leaves a
    // margin beyond both ends.
    const double factor = static_cast<double>(1.45f);
    return {{(a.latitude + b.latitude) / 2, (a.longitude + b.longitude) / 2},
            {std::fabs(a.latitude - b.latitude) * factor, std::fabs(a.longitude - b.longitude) * factor}};
}
