#pragma once
// A 1+1 shared ride: one driver with two passenger orders, their lines and its prices.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class MapPointEntity;
class SimpleUserEntity;

// The two ends of one passenger's line.
class MapLineEntity : public JSONModel {
public:
    std::shared_ptr<MapPointEntity> from_poi;
    std::shared_ptr<MapPointEntity> to_poi;

    KL_MODEL_DECLARE(MapLineEntity)
};

class MultiRideEntity : public JSONModel {
public:
    std::int64_t _id = 0;  // shared ride id ("id")
    std::int64_t ride_id1 = 0;
    std::int64_t ride_id2 = 0;
    std::string status;  // a ride status word; "onride" is the 1+1 ride's success
    std::shared_ptr<SimpleUserEntity> passenger1;
    std::shared_ptr<SimpleUserEntity> passenger2;
    std::shared_ptr<MapLineEntity> map_line1;
    std::shared_ptr<MapLineEntity> map_line2;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(MultiRideEntity)
};

// Prices of a 1+1 shared ride, in yuan.
class MRidePriceInfoEntity : public JSONModel {
public:
    double mride_price = 0;      // charged when the 1+1 ride succeeds
    double mride_save_price = 0; // given back to the passenger then

    KL_MODEL_DECLARE(MRidePriceInfoEntity)
};
