/*
 * Builds locations, checks coordinates and measures the distance between two of them along the
 * sphere; altitude takes no part in it.
 */
#include "platform/services/location/CLLocation.h"

#include <cmath>

// The limits themselves are valid. A latitude of -180 fails, which is what keeps
// kCLLocationCoordinate2DInvalid invalid.
bool CLLocationCoordinate2DIsValid(CLLocationCoordinate2D c) {
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && c.latitude >= -90 && c.latitude <= 90 &&
           c.longitude >= -180 && c.longitude <= 180;
}

std::shared_ptr<CLLocation> CLLocation::initWithLatitudeLongitude(CLLocationDegrees latitude, CLLocationDegrees longitude) {
    // The vertical accuracy of -1 marks the altitude of 0 as not measured.
    return alloc<CLLocation>(CLLocationCoordinate2D{latitude, longitude}, 0.0, 0.0, -1.0, NSDate::date());
}

std::shared_ptr<CLLocation> CLLocation::initWithCoordinate(CLLocationCoordinate2D coordinate, CLLocationDistance altitude,
                                                           CLLocationAccuracy horizontalAccuracy,
                                                           CLLocationAccuracy verticalAccuracy, NSDate timestamp) {
    return alloc<CLLocation>(coordinate, altitude, horizontalAccuracy, verticalAccuracy, timestamp);
}

CLLocationDistance CLLocation::distanceFromLocation(const CLLocation& other) const {
    return platform::location::greatCircleDistance(coordinate_, other.coordinate_);
}

namespace platform::location {

double greatCircleDistance(CLLocationCoordinate2D a, CLLocationCoordinate2D b) {
    constexpr double kRadius = 6371008.8;
    constexpr double kRad = M_PI / 180.0;
    const double dLat = (b.latitude - a.latitude) * kRad;
    // Needs no wrapping at the date line: from 179 to -179 the difference is -358 degrees, and the
    // squared sine of its half equals that of 1 degree, so the short way of 2 degrees is measured.
    const double dLon = (b.longitude - a.longitude) * kRad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.latitude * kRad) * std::cos(b.latitude * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root just above 1 for opposite points, where asin would give NaN,
    // hence the cap. One degree of latitude comes to about 111,195 m.
    return 2 * kRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace platform::location
