/*
 * Each search takes an option object and hands its delegate a result object with an error code.
 * The bool a search returns only says whether the request was accepted; whether anything was found
 * is known from the error code later. Results are built fresh for every answer and are never null,
 * so a delegate should read the error before trusting that the lists hold something.
 */
#pragma once
// The map SDK's searches: reverse geocoding (BMKGeoCodeSearch), place search in a city
// (BMKPoiSearch) and driving routes (BMKRouteSearch). Each call starts one request that answers
// on the main run loop, through the searcher's delegate (MapStandIn.h says when and how);
// several may be in flight. A searcher that is released, or whose delegate is cleared, before
// its answer gets nothing.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/services/map/BMKTypes.h"

class BMKReverseGeoCodeOption : public NSObject {
public:
    // In degrees; reverseGeoCode refuses a value that CLLocationCoordinate2DIsValid rejects.
    CLLocationCoordinate2D reverseGeoPoint;
};

struct BMKAddressComponent {
    std::string province, city, district, streetName, streetNumber;
};

class BMKPoiInfo : public NSObject {
public:
    std::string name, uid, address, city;
    CLLocationCoordinate2D pt;
};
using BMKPoiInfoRef = std::shared_ptr<BMKPoiInfo>;

class BMKReverseGeoCodeResult : public NSObject {
public:
    // Stays blank, like address, when the lookup fails or finds no address.
    BMKAddressComponent addressDetail;
    std::string address;
    // Echoes the coordinate of the request, not the position of a place that was found, which
    // helps to tell several answers apart.
    CLLocationCoordinate2D location;
    std::vector<BMKPoiInfoRef> poiList;
};

// Declared ahead because the delegate's callback names the searcher, while the searcher's class
// below needs the delegate.
class BMKGeoCodeSearch;
class BMKGeoCodeSearchDelegate {
public:
    virtual ~BMKGeoCodeSearchDelegate() = default;
    // Does nothing by default, so a delegate overrides only what it needs; the void casts keep the
    // compiler quiet about unused parameters.
    virtual void onGetReverseGeoCodeResult(const std::shared_ptr<BMKGeoCodeSearch>& searcher,
                                           const std::shared_ptr<BMKReverseGeoCodeResult>& result,
                                           BMKSearchErrorCode error) {
        (void)searcher, (void)result, (void)error;
    }
};

class BMKGeoCodeSearch : public NSObject {
public:
    std::shared_ptr<BMKGeoCodeSearchDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<BMKGeoCodeSearchDelegate>& delegate) { delegate_ = delegate; }
    // False (nothing sent) for a missing option or an invalid coordinate.
    bool reverseGeoCode(const std::shared_ptr<BMKReverseGeoCodeOption>& option);

private:
    // Weak, so an object can own a searcher and be its delegate without a reference cycle. Whoever
    // sets the delegate must keep it alive until the answer.
    std::weak_ptr<BMKGeoCodeSearchDelegate> delegate_;
};

class BMKCitySearchOption : public NSObject {
public:
    std::string keyword;
    std::string city;
    int pageIndex = 0;
    // Places per page; zero or a negative value is taken as 10.
    int pageCapacity = 10;
};

class BMKPoiResult : public NSObject {
public:
    // Counts the matches over all pages, while currPoiNum counts those in poiInfoList: 23 matches
    // with a full first page of 10 give 23 and 10.
    int totalPoiNum = 0;
    int currPoiNum = 0;
    // The number of pages, not the current one; pageIndex repeats the page that was asked for.
    int pageNum = 0;
    int pageIndex = 0;
    std::vector<BMKPoiInfoRef> poiInfoList;
};

class BMKPoiSearch;
class BMKPoiSearchDelegate {
public:
    virtual ~BMKPoiSearchDelegate() = default;
    virtual void onGetPoiResult(const std::shared_ptr<BMKPoiSearch>& searcher, const std::shared_ptr<BMKPoiResult>& result,
                                BMKSearchErrorCode error) {
        (void)searcher, (void)result, (void)error;
    }
};

class BMKPoiSearch : public NSObject {
public:
    std::shared_ptr<BMKPoiSearchDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<BMKPoiSearchDelegate>& delegate) { delegate_ = delegate; }
    // False for a missing option.
    bool poiSearchInCity(const std::shared_ptr<BMKCitySearchOption>& option);

private:
    std::weak_ptr<BMKPoiSearchDelegate> delegate_;
};

class BMKPlanNode : public NSObject {
public:
    // The only field drivingSearch reads; the hand-over in BMKOpenRoute also uses name.
    CLLocationCoordinate2D pt;
    std::string name;
    std::string cityName;
    int cityID = 0;
};
using BMKPlanNodeRef = std::shared_ptr<BMKPlanNode>;

class BMKDrivingRoutePlanOption : public NSObject {
public:
    BMKPlanNodeRef from;
    BMKPlanNodeRef to;
};

class BMKDrivingStep : public NSObject {
public:
    // Kept equal to points.size() by drivingSearch; code that fills a step by hand must do the
    // same.
    int pointsCount = 0;
    // Projected map points, not degrees, so they can go straight into a BMKPolyline.
    std::vector<BMKMapPoint> points;
    std::string instruction;  // "沿建设路行驶620米"
    int distance = 0;         // metres
    int duration = 0;         // seconds
};

class BMKDrivingRouteLine : public NSObject {
public:
    std::vector<std::shared_ptr<BMKDrivingStep>> steps;
    // Metres and seconds, rounded apart from the steps, whose sum may be slightly off.
    int distance = 0;
    int duration = 0;
};

class BMKDrivingRouteResult : public NSObject {
public:
    // Empty on an error; drivingSearch adds at most one line.
    std::vector<std::shared_ptr<BMKDrivingRouteLine>> routes;
};

class BMKRouteSearch;
class BMKRouteSearchDelegate {
public:
    virtual ~BMKRouteSearchDelegate() = default;
    virtual void onGetDrivingRouteResult(const std::shared_ptr<BMKRouteSearch>& searcher,
                                         const std::shared_ptr<BMKDrivingRouteResult>& result, BMKSearchErrorCode error) {
        (void)searcher, (void)result, (void)error;
    }
};

class BMKRouteSearch : public NSObject {
public:
    std::shared_ptr<BMKRouteSearchDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<BMKRouteSearchDelegate>& delegate) { delegate_ = delegate; }
    // False for a missing option or node.
    bool drivingSearch(const std::shared_ptr<BMKDrivingRoutePlanOption>& option);

private:
    std::weak_ptr<BMKRouteSearchDelegate> delegate_;
};
