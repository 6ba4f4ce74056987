#pragma once
// A location of the map service: a coordinate in the map's system (BD-09) with its place
// name, full address and city names, and when it was fixed.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/services/location/CLLocation.h"

class KLLocation : public NSObject {
public:
    // Only the coordinate is set; the texts start empty and the ids 0.
    static std::shared_ptr<KLLocation> initWithCoordinate(CLLocationCoordinate2D coordinate);

    CLLocationCoordinate2D coordinate() const { return coordinate_; }
    NSDate timestamp() const { return timestamp_; }
    void setTimestamp(NSDate timestamp) { timestamp_ = timestamp; }

    const std::string& address() const { return address_; }
    void setAddress(std::string address) { address_ = std::move(address); }
    const std::string& short_address() const { return shortAddress_; }
    void setShort_address(std::string shortAddress) { shortAddress_ = std::move(shortAddress); }
    // The city as the map service spells it.
    const std::string& city() const { return city_; }
    void setCity(std::string city) { city_ = std::move(city); }
    // The city in the service's own city list.
    const std::string& keloCityName() const { return keloCityName_; }
    void setKeloCityName(std::string name) { keloCityName_ = std::move(name); }
    std::int32_t cityId() const { return cityId_; }
    void setCityId(std::int32_t cityId) { cityId_ = cityId; }
    std::int32_t baiduCityId() const { return baiduCityId_; }
    void setBaiduCityId(std::int32_t cityId) { baiduCityId_ = cityId; }

    explicit KLLocation(CLLocationCoordinate2D coordinate) : coordinate_(coordinate), timestamp_(NSDate::date()) {}

private:
    CLLocationCoordinate2D coordinate_;
    NSDate timestamp_;
    std::string address_;
    std::string shortAddress_;
    std::string city_;
    std::string keloCityName_;
    std::int32_t cityId_ = 0;
    std::int32_t baiduCityId_ = 0;
};
