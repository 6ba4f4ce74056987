/*
 * Holds a resolved place and converts it to the server's point record and to and from an archive.
 * The service's city name is derived from the map's city name through the shared city manager when
 * first needed, then kept, so reading it, also by way of transform2MapPoint, can create that
 * manager and start its loading.
 */
#include "core/location/KLLocation.h"

#include "core/location/KLCityManagner.h"
#include "core/model/MapPointEntity.h"
#include "core/model/ProvinceCityEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"

KELO_CLASS(KLLocation) {}

std::shared_ptr<KLLocation> KLLocation::initWithCoordinate(CLLocationCoordinate2D coordinate) {
    return alloc<KLLocation>(coordinate);
}

std::string KLLocation::keloCityName() const {
    // Set the city before the first read: the answer is kept from then on, even if the manager had
    // no list yet and returned the name unchanged.
    if (!keloCityName_) keloCityName_ = KLCityManagner::sharedManager()->findKeloCityNameByBaiduCity(city_);
    return *keloCityName_;
}

std::shared_ptr<MapPointEntity> KLLocation::transform2MapPoint() const {
    auto point = alloc<MapPointEntity>();
    // "%f" writes six decimals, so 39.915 becomes "39.915000".
    point->latitude = NSString::stringWithFormat("%f", {coordinate_.latitude});
    point->longitude = NSString::stringWithFormat("%f", {coordinate_.longitude});
    point->short_address = shortAddress_;
    point->long_address = address_;
    auto city = alloc<ProvinceCityEntity>();
    city->city_name = keloCityName();
    city->baidu_city_id = baiduCityId_;
    city->_id = cityId_;
    point->city = city;
    return point;
}

void KLLocation::encodeWithCoder(NSCoder& coder) {
    coder.encodeDouble(coordinate_.latitude, "latitude");
    coder.encodeDouble(coordinate_.longitude, "longitude");
    coder.encodeObject(Value(shortAddress_), "short_address");
    coder.encodeObject(Value(address_), "address");
    // Left out when unset, so an archive without this key stands for a place that was never
    // resolved.
    if (timestamp_) coder.encodeObject(Value(*timestamp_), "timestamp");
    coder.encodeObject(Value(city_), "city");
    coder.encodeObject(Value(static_cast<std::int64_t>(cityId_)), "cityId");
}

std::shared_ptr<NSObject> KLLocation::initWithCoder(NSCoder& coder) {
    coordinate_ = {coder.decodeDoubleForKey("latitude"), coder.decodeDoubleForKey("longitude")};
    // A text that is missing or of another type becomes "".
    shortAddress_ = coder.decodeObjectForKey("short_address").stringValue().value_or("");
    address_ = coder.decodeObjectForKey("address").stringValue().value_or("");
    city_ = coder.decodeObjectForKey("city").stringValue().value_or("");
    const Value stamp = coder.decodeObjectForKey("timestamp");
    // Without a date in the archive timestamp_ stays as it was, which is nullopt in a new object.
    if (auto date = stamp.date()) timestamp_ = *date;
    cityId_ = coder.decodeInt32ForKey("cityId");
    return self();
}
