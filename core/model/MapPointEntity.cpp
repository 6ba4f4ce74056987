/*
 * Maps a place's fields to JSON and turns its coordinate texts and city into a location object.
 * transform2Location takes its position from coordinate, so both give the same numbers for the
 * same texts.
 */
#include "core/model/MapPointEntity.h"

#include "core/location/KLLocation.h"
#include "core/model/ProvinceCityEntity.h"
#include "platform/foundation/text/NSString.h"

KL_MODEL_DEFINE(MapPointEntity, KL_FIELD(longitude), KL_FIELD(latitude), KL_FIELD(short_address),
                KL_FIELD(long_address), KL_FIELD(city), KL_FIELD(business))

void MapPointEntity::setCity(const std::shared_ptr<ProvinceCityEntity>& value) {
    // A null value clears the city instead of being copied.
    city = value ? value->copy() : nullptr;
}

CLLocationCoordinate2D MapPointEntity::coordinate() const {
    // Latitude goes first in the coordinate, although the record lists longitude first; swapping
    // the two would still compile.
    return {NSString::doubleValue(latitude), NSString::doubleValue(longitude)};
}

std::shared_ptr<KLLocation> MapPointEntity::transform2Location() const {
    auto location = KLLocation::initWithCoordinate(coordinate());
    location->setAddress(long_address);
    location->setShort_address(short_address);
    location->setCity(city ? city->city_name : std::string());
    location->setKeloCityName(city ? city->city_name : std::string());
    location->setBaiduCityId(city ? city->baidu_city_id : 0);
    return location;
}
