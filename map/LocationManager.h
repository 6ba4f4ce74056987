#pragma once
// The older location component kept beside the location service: the last raw fix and its
// conversion to the map's coordinate system, both (0, 0) until a fix arrives, and whether the
// app may locate at all.

#include <memory>

#include "map/KLLocation.h"
#include "platform/foundation/base/NSObject.h"

class LocationManager : public NSObject {
public:
    static std::shared_ptr<LocationManager> sharedInstance();

    // Location services on and the app allowed to locate, always or while in use.
    static bool isLocationServiceOpen();

    // The last fix converted to the map's system (BD-09); (0, 0) before the first fix.
    CLLocationCoordinate2D coord_here() const { return here_; }
    // The last raw fix (WGS-84); (0, 0) before the first fix.
    CLLocationCoordinate2D coord_orginal() const { return original_; }

    // A fix and its conversion (what the system manager's update ends with).
    void setFix(CLLocationCoordinate2D original, CLLocationCoordinate2D converted) {
        original_ = original;
        here_ = converted;
    }

private:
    CLLocationCoordinate2D original_;
    CLLocationCoordinate2D here_;
};
