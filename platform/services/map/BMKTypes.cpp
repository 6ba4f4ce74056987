/*
 * Scales the projection's world coordinates to map points and back; a projected x of 0.5 becomes
 * 134217728, half of kBMKMapWorldSize.
 */
#include "platform/services/map/BMKTypes.h"

#include "platform/services/map/MapGeometry.h"

BMKMapPoint BMKMapPointForCoordinate(CLLocationCoordinate2D coordinate) {
    const auto w = platform::map::project({coordinate.latitude, coordinate.longitude});
    return {w.x * kBMKMapWorldSize, w.y * kBMKMapWorldSize};
}

CLLocationCoordinate2D BMKCoordinateForMapPoint(BMKMapPoint point) {
    const auto g = platform::map::unproject({point.x / kBMKMapWorldSize, point.y / kBMKMapWorldSize});
    return {g.lat, g.lon};
}
