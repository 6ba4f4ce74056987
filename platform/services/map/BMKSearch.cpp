/*
 * Turns each search option into a SearchRequest, submits it, and builds the SDK's result object
 * when the answer comes. The three searches share one pattern: check the option, capture the
 * searcher weakly, then on the answer find the delegate and report a result with an error code. An
 * answer's mode decides whether the result stays bare, is filled from scripted places or is
 * computed from the shared MapWorld.
 */
#include "platform/services/map/BMKSearch.h"

#include "platform/services/map/MapSearchEngine.h"
#include "platform/services/map/MapStandIn.h"
#include "platform/services/map/MapWorld.h"

namespace {

using platform::map::AnswerMode;
using platform::map::GeoPoint;

// Used for scripted and for computed places alike, so both reach the delegate in the same form.
BMKPoiInfoRef searchPoiInfo(const platform::map::PlaceResult& p) {
    auto info = alloc<BMKPoiInfo>();
    info->name = p.name;
    info->uid = p.uid;
    info->address = p.address;
    info->city = p.city;
    info->pt = {p.at.lat, p.at.lon};
    return info;
}

}  // namespace

bool BMKGeoCodeSearch::reverseGeoCode(const std::shared_ptr<BMKReverseGeoCodeOption>& option) {
    if (!option || !CLLocationCoordinate2DIsValid(option->reverseGeoPoint)) return false;
    platform::map::SearchRequest request;
    request.kind = platform::map::SearchKind::ReverseGeocode;
    request.point = {option->reverseGeoPoint.latitude, option->reverseGeoPoint.longitude};
    // Weak, so a pending request does not keep its searcher alive; once the searcher is gone the
    // callback returns without reporting.
    std::weak_ptr<BMKGeoCodeSearch> weak = self<BMKGeoCodeSearch>();
    const GeoPoint point = request.point;
    platform::map::submitSearch(request, [weak, point](const platform::map::ScriptedAnswer& answer) {
        auto me = weak.lock();
        if (!me) return;
        // Looked up when the answer arrives, not when the request is sent, so a delegate changed
        // in between is the one that counts.
        auto delegate = me->delegate();
        if (!delegate) return;
        auto result = alloc<BMKReverseGeoCodeResult>();
        // The point that was asked about, set before the mode is looked at, so failed answers
        // carry it too.
        result->location = {point.lat, point.lon};
        BMKSearchErrorCode error = BMK_SEARCH_NO_ERROR;
        if (answer.mode == AnswerMode::Error) {
            // The scripted code is passed on as a number; the delegate still gets a non-null
            // result, with no address and no places.
            error = static_cast<BMKSearchErrorCode>(answer.errorCode);
        } else if (answer.mode == AnswerMode::Empty) {
            error = BMK_SEARCH_RESULT_NOT_FOUND;
        } else {
            const auto found = platform::map::reverseGeocode(*platform::map::MapWorld::shared(), point);
            if (found.found) {
                result->addressDetail = {found.province, found.city, found.district, found.street, found.streetNumber};
                result->address = found.address;
            }
            // Scripted places replace only the list of places; the address above still comes from
            // the world.
            const auto& places = answer.places ? *answer.places : found.places;
            for (const auto& p : places) result->poiList.push_back(searchPoiInfo(p));
            // A point without an address still counts as a success when the answer brought its own
            // places, even an empty list of them.
            if (!found.found && !answer.places) error = BMK_SEARCH_RESULT_NOT_FOUND;
        }
        delegate->onGetReverseGeoCodeResult(me, result, error);
    });
    return true;
}

bool BMKPoiSearch::poiSearchInCity(const std::shared_ptr<BMKCitySearchOption>& option) {
    if (!option) return false;
    platform::map::SearchRequest request;
    request.kind = platform::map::SearchKind::PlaceSearch;
    request.keyword = option->keyword;
    request.city = option->city;
    request.pageIndex = option->pageIndex;
    // A capacity of zero or less falls back to 10, the option's own default.
    request.pageCapacity = option->pageCapacity > 0 ? option->pageCapacity : 10;
    std::weak_ptr<BMKPoiSearch> weak = self<BMKPoiSearch>();
    platform::map::submitSearch(request, [weak, request](const platform::map::ScriptedAnswer& answer) {
        auto me = weak.lock();
        if (!me) return;
        auto delegate = me->delegate();
        if (!delegate) return;
        auto result = alloc<BMKPoiResult>();
        result->pageIndex = request.pageIndex;
        BMKSearchErrorCode error = BMK_SEARCH_NO_ERROR;
        if (answer.mode == AnswerMode::Error) {
            error = static_cast<BMKSearchErrorCode>(answer.errorCode);
        } else if (answer.mode == AnswerMode::Empty) {
            error = BMK_SEARCH_RESULT_NOT_FOUND;
        } else if (answer.places) {
            for (const auto& p : *answer.places) result->poiInfoList.push_back(searchPoiInfo(p));
            // A scripted list is delivered whole, without regard to the page asked for: 3 places
            // give a total of 3 on 1 page, and an empty list gives 0 pages but no error.
            result->totalPoiNum = static_cast<int>(answer.places->size());
            result->pageNum = answer.places->empty() ? 0 : 1;
        } else {
            const auto found = platform::map::searchPlaces(*platform::map::MapWorld::shared(), request.keyword, request.city,
                                                           request.pageIndex, request.pageCapacity);
            for (const auto& p : found.places) result->poiInfoList.push_back(searchPoiInfo(p));
            result->totalPoiNum = found.total;
            result->pageNum = found.pageCount;
            // The total decides, not this page's list, so a page that comes back empty while other
            // pages have hits is not an error.
            if (found.total == 0) error = BMK_SEARCH_RESULT_NOT_FOUND;
        }
        result->currPoiNum = static_cast<int>(result->poiInfoList.size());
        delegate->onGetPoiResult(me, result, error);
    });
    return true;
}

bool BMKRouteSearch::drivingSearch(const std::shared_ptr<BMKDrivingRoutePlanOption>& option) {
    if (!option || !option->from || !option->to) return false;
    platform::map::SearchRequest request;
    request.kind = platform::map::SearchKind::Route;
    // Only the coordinates of the two nodes go into the request; their names and cities play no
    // part in the route.
    request.point = {option->from->pt.latitude, option->from->pt.longitude};
    request.to = {option->to->pt.latitude, option->to->pt.longitude};
    std::weak_ptr<BMKRouteSearch> weak = self<BMKRouteSearch>();
    platform::map::submitSearch(request, [weak, request](const platform::map::ScriptedAnswer& answer) {
        auto me = weak.lock();
        if (!me) return;
        auto delegate = me->delegate();
        if (!delegate) return;
        auto result = alloc<BMKDrivingRouteResult>();
        BMKSearchErrorCode error = BMK_SEARCH_NO_ERROR;
        if (answer.mode == AnswerMode::Error) {
            error = static_cast<BMKSearchErrorCode>(answer.errorCode);
        } else if (answer.mode == AnswerMode::Empty) {
            error = BMK_SEARCH_RESULT_NOT_FOUND;
        } else {
            const auto found = platform::map::drivingRoute(*platform::map::MapWorld::shared(), request.point, request.to);
            if (found.found) {
                auto line = alloc<BMKDrivingRouteLine>();
                for (const auto& s : found.steps) {
                    auto step = alloc<BMKDrivingStep>();
                    for (const auto& p : s.points) step->points.push_back(BMKMapPointForCoordinate({p.lat, p.lon}));
                    step->pointsCount = static_cast<int>(step->points.size());
                    // Adding 0.5 before the cut rounds to the nearest whole number: 619.6 metres
                    // become 620.
                    step->distance = static_cast<int>(s.metres + 0.5);
                    step->duration = static_cast<int>(s.seconds + 0.5);
                    // Uses the rounded distance, so the text and the distance field agree.
                    step->instruction = "沿" + s.roadName + "行驶" + std::to_string(step->distance) + "米";
                    line->steps.push_back(step);
                }
                // Rounded from the route's own total, not summed from the steps, so the two can
                // differ: two steps of 10.4 metres show 10 each, while a total of 20.8 shows 21.
                line->distance = static_cast<int>(found.metres + 0.5);
                line->duration = static_cast<int>(found.seconds + 0.5);
                // A successful search yields exactly one route; otherwise the list stays empty.
                result->routes.push_back(line);
            } else {
                error = BMK_SEARCH_RESULT_NOT_FOUND;
            }
        }
        delegate->onGetDrivingRouteResult(me, result, error);
    });
    return true;
}
