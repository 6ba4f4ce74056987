#pragma once
// A location of the map service: a coordinate in the map's system (BD-09) and when it was fixed.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSDate.h"

struct CLLocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;
};

class KLLocation : public NSObject {
public:
    static std::shared_ptr<KLLocation> initWithCoordinate(CLLocationCoordinate2D coordinate);

    CLLocationCoordinate2D coordinate() const { return coordinate_; }
    NSDate timestamp() const { return timestamp_; }
    void setTimestamp(NSDate timestamp) { timestamp_ = timestamp; }

    const std::string& address() const { return address_; }
    void setAddress(std::string address) { address_ = std::move(address); }

    explicit KLLocation(CLLocationCoordinate2D coordinate) : coordinate_(coordinate), timestamp_(NSDate::date()) {}

private:
    CLLocationCoordinate2D coordinate_;
    NSDate timestamp_;
    std::string address_;
};
