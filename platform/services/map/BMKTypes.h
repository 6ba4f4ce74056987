#pragma once
// Value types of the map SDK: regions and spans in degrees, projected map points and rects
// (Web Mercator of BD-09 at the SDK's fixed scale: the world is 2^28 map points wide), POIs the
// map shows, and the searches' error codes.

#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/services/location/CLLocation.h"

struct BMKCoordinateSpan {
    CLLocationDegrees latitudeDelta = 0;
    CLLocationDegrees longitudeDelta = 0;
};
struct BMKCoordinateRegion {
    CLLocationCoordinate2D center;
    BMKCoordinateSpan span;
};
inline BMKCoordinateSpan BMKCoordinateSpanMake(CLLocationDegrees latitudeDelta, CLLocationDegrees longitudeDelta) {
    return {latitudeDelta, longitudeDelta};
}
inline BMKCoordinateRegion BMKCoordinateRegionMake(CLLocationCoordinate2D center, BMKCoordinateSpan span) {
    return {center, span};
}

struct BMKMapPoint {
    double x = 0;
    double y = 0;
};
struct BMKMapSize {
    double width = 0;
    double height = 0;
};
struct BMKMapRect {
    BMKMapPoint origin;
    BMKMapSize size;
};
inline constexpr double kBMKMapWorldSize = 268435456.0;  // 2^28
BMKMapPoint BMKMapPointForCoordinate(CLLocationCoordinate2D coordinate);
CLLocationCoordinate2D BMKCoordinateForMapPoint(BMKMapPoint point);
inline BMKMapPoint BMKMapPointMake(double x, double y) { return {x, y}; }

// A place label of the map itself, as a tap on it reports.
struct BMKMapPoi {
    std::string text;
    CLLocationCoordinate2D pt;
    std::string uid;
};

enum BMKSearchErrorCode : int {
    BMK_SEARCH_NO_ERROR = 0,
    BMK_SEARCH_AMBIGUOUS_KEYWORD = 1,
    BMK_SEARCH_AMBIGUOUS_ROURE_ADDR = 2,
    BMK_SEARCH_NOT_SUPPORT_BUS = 3,
    BMK_SEARCH_NOT_SUPPORT_BUS_2CITY = 4,
    BMK_SEARCH_RESULT_NOT_FOUND = 5,
    BMK_SEARCH_ST_EN_TOO_NEAR = 6,
    BMK_SEARCH_KEY_ERROR = 7,
    BMK_SEARCH_NETWOKR_ERROR = 8,
    BMK_SEARCH_NETWOKR_TIMEOUT = 9,
    BMK_SEARCH_PERMISSION_UNFINISHED = 10,
};
