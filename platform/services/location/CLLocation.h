#pragma once
// Locations of the device: a coordinate (WGS-84 for the system's fixes) with its accuracy and
// the time it was taken.

#include <memory>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSDate.h"

using CLLocationDegrees = double;
using CLLocationAccuracy = double;
using CLLocationDistance = double;

struct CLLocationCoordinate2D {
    CLLocationDegrees latitude = 0;
    CLLocationDegrees longitude = 0;
};

inline CLLocationCoordinate2D CLLocationCoordinate2DMake(CLLocationDegrees latitude, CLLocationDegrees longitude) {
    return {latitude, longitude};
}
// Finite, latitude within -90...90 and longitude within -180...180.
bool CLLocationCoordinate2DIsValid(CLLocationCoordinate2D coordinate);
// No place: what a reader gives for a coordinate it refused (never valid).
inline constexpr CLLocationCoordinate2D kCLLocationCoordinate2DInvalid{-180, -180};

inline constexpr CLLocationAccuracy kCLLocationAccuracyBestForNavigation = -2;
inline constexpr CLLocationAccuracy kCLLocationAccuracyBest = -1;
inline constexpr CLLocationAccuracy kCLLocationAccuracyNearestTenMeters = 10;
inline constexpr CLLocationAccuracy kCLLocationAccuracyHundredMeters = 100;
inline constexpr CLLocationAccuracy kCLLocationAccuracyKilometer = 1000;
inline constexpr CLLocationAccuracy kCLLocationAccuracyThreeKilometers = 3000;
inline constexpr CLLocationDistance kCLDistanceFilterNone = -1;

inline constexpr const char* kCLErrorDomain = "kCLErrorDomain";
enum : long {
    kCLErrorLocationUnknown = 0,
    kCLErrorDenied = 1,
};

class CLLocation : public NSObject {
public:
    // Accuracy 0, now.
    static std::shared_ptr<CLLocation> initWithLatitudeLongitude(CLLocationDegrees latitude, CLLocationDegrees longitude);
    static std::shared_ptr<CLLocation> initWithCoordinate(CLLocationCoordinate2D coordinate, CLLocationDistance altitude,
                                                          CLLocationAccuracy horizontalAccuracy,
                                                          CLLocationAccuracy verticalAccuracy, NSDate timestamp);

    CLLocationCoordinate2D coordinate() const { return coordinate_; }
    CLLocationDistance altitude() const { return altitude_; }
    // Metres; negative: the coordinate is not valid.
    CLLocationAccuracy horizontalAccuracy() const { return horizontalAccuracy_; }
    CLLocationAccuracy verticalAccuracy() const { return verticalAccuracy_; }
    NSDate timestamp() const { return timestamp_; }

    // The great-circle distance in metres (haversine on a sphere of the mean earth radius,
    // 6,371,008.8 m).
    CLLocationDistance distanceFromLocation(const CLLocation& other) const;

    CLLocation(CLLocationCoordinate2D coordinate, CLLocationDistance altitude, CLLocationAccuracy horizontalAccuracy,
               CLLocationAccuracy verticalAccuracy, NSDate timestamp)
        : coordinate_(coordinate), altitude_(altitude), horizontalAccuracy_(horizontalAccuracy),
          verticalAccuracy_(verticalAccuracy), timestamp_(timestamp) {}

private:
    CLLocationCoordinate2D coordinate_;
    CLLocationDistance altitude_;
    CLLocationAccuracy horizontalAccuracy_;
    CLLocationAccuracy verticalAccuracy_;
    NSDate timestamp_;
};
using CLLocationRef = std::shared_ptr<CLLocation>;

namespace platform::location {
// The great-circle distance of CLLocation, for coordinates.
double greatCircleDistance(CLLocationCoordinate2D a, CLLocationCoordinate2D b);
}  // namespace platform::location
