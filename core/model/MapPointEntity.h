#pragma once
// A place as the server gives it: coordinates as texts (BD-09), addresses, city and business
// area. Converts into the map's point and location objects.

#include <memory>
#include <string>

#include "core/location/KLLocation.h"
#include "platform/foundation/model/JSONModel.h"

class KLMapPoint;
class ProvinceCityEntity;

class MapPointEntity : public JSONModel {
public:
    std::string longitude;  // decimal degrees
    std::string latitude;
    std::string short_address;  // place name
    std::string long_address;   // full address
    std::shared_ptr<ProvinceCityEntity> city;
    std::string business;  // business area

    // Keeps a copy, so later changes to the given record do not reach this place.
    void setCity(const std::shared_ptr<ProvinceCityEntity>& value);

    // The numeric values of the two texts; a text that is no number counts as 0.
    CLLocationCoordinate2D coordinate() const;
    // Map points are the map's: defined beside KLMapPoint (map/KLMapPoint.cpp).
    std::shared_ptr<KLMapPoint> transform2MapPoint() const;
    // Without a city the city names stay empty and the map city id 0.
    std::shared_ptr<KLLocation> transform2Location() const;

    KL_MODEL_DECLARE(MapPointEntity)
};
