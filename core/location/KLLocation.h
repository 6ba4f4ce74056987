#pragma once
// A place of the map: its BD-09 coordinate with its name, full address and city names, and
// when it was resolved. The common value of every picker, form and the location service;
// archivable (keys "latitude", "longitude", "short_address", "address", "timestamp", "city",
// "cityId"; the map's city id and the service's city name are looked up again after decoding).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/storage/NSCoder.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/services/location/CLLocation.h"

class MapPointEntity;

class KLLocation : public NSObject, public NSCoding {
public:
    // Only the coordinate is set; the texts start empty, the ids 0, no time.
    static std::shared_ptr<KLLocation> initWithCoordinate(CLLocationCoordinate2D coordinate);

    CLLocationCoordinate2D coordinate() const { return coordinate_; }
    void setCoordinate(CLLocationCoordinate2D coordinate) { coordinate_ = coordinate; }
    // When the location was resolved; nullopt until then.
    const std::optional<NSDate>& timestamp() const { return timestamp_; }
    void setTimestamp(std::optional<NSDate> timestamp) { timestamp_ = timestamp; }

    const std::string& address() const { return address_; }
    void setAddress(std::string address) { address_ = std::move(address); }
    const std::string& short_address() const { return shortAddress_; }
    void setShort_address(std::string shortAddress) { shortAddress_ = std::move(shortAddress); }
    // The city as the map service spells it ("北京市").
    const std::string& city() const { return city_; }
    void setCity(std::string city) { city_ = std::move(city); }
    // The city in the service's own list: looked up from `city` through the city manager the
    // first time it is read while none was set.
    std::string keloCityName() const;
    void setKeloCityName(std::string name) { keloCityName_ = std::move(name); }
    std::int32_t cityId() const { return cityId_; }
    void setCityId(std::int32_t cityId) { cityId_ = cityId; }
    std::int32_t baiduCityId() const { return baiduCityId_; }
    void setBaiduCityId(std::int32_t cityId) { baiduCityId_ = cityId; }

    // The server's point record: coordinates as "%f" texts, the addresses, and a city record
    // with the service's city name, the map's city id and the service's city id.
    std::shared_ptr<MapPointEntity> transform2MapPoint() const;

    void encodeWithCoder(NSCoder& coder) override;
    std::shared_ptr<NSObject> initWithCoder(NSCoder& coder) override;

    KLLocation() = default;
    explicit KLLocation(CLLocationCoordinate2D coordinate) : coordinate_(coordinate) {}

private:
    CLLocationCoordinate2D coordinate_;
    std::optional<NSDate> timestamp_;
    std::string address_;
    std::string shortAddress_;
    std::string city_;
    mutable std::optional<std::string> keloCityName_;
    std::int32_t cityId_ = 0;
    std::int32_t baiduCityId_ = 0;
};
using KLLocationRef = std::shared_ptr<KLLocation>;
