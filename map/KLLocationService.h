#pragma once
// The shared location service: the last known location of the device, nil before the first fix.

#include <memory>

#include "platform/foundation/base/NSObject.h"

class KLLocation;

class KLLocationService : public NSObject {
public:
    static std::shared_ptr<KLLocationService> defaultService();

    std::shared_ptr<KLLocation> currentLocation() const { return currentLocation_; }
    // A new fix (what the map service's location callback ends with).
    void setCurrentLocation(std::shared_ptr<KLLocation> location) { currentLocation_ = std::move(location); }

    // The app left the screen: fixes stop until it comes back (significant changes only, when
    // the user allowed locating always).
    void enterBackground();
    // Back on screen: the map service's fixes run again.
    void enterForeground();
    bool isInBackground() const { return inBackground_; }

private:
    bool inBackground_ = false;
    std::shared_ptr<KLLocation> currentLocation_;
};
