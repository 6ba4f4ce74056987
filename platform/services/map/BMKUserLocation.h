#pragma once
// The user's location as the map SDK gives it: a location whose coordinate is already BD-09.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/services/location/CLLocation.h"

class BMKUserLocation : public NSObject {
public:
    CLLocationRef location() const { return location_; }
    void setLocation(CLLocationRef location) { location_ = std::move(location); }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    bool isUpdating() const { return updating_; }
    void setUpdating(bool on) { updating_ = on; }

private:
    CLLocationRef location_;
    std::string title_ = "我的位置";
    bool updating_ = false;
};
using BMKUserLocationRef = std::shared_ptr<BMKUserLocation>;
