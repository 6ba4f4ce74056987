#pragma once
// An order as the order lists carry it, lighter than the order detail.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/model/RideEntity.h"
#include "platform/foundation/model/JSONModel.h"

class MapPointEntity;
class MRidePriceInfoEntity;
class MultiRideEntity;
class RideTourismEntity;
class UserItemInfoEntity;

class RideItemInfoEntity : public JSONModel {
public:
    std::int64_t _id = 0;  // ride id ("id")
    std::string trip_id;
    std::shared_ptr<MapPointEntity> from_poi;
    std::shared_ptr<MapPointEntity> to_poi;
    std::int64_t type = 0;  // KLRideType
    std::int32_t distance = 0;
    double price = 0;  // yuan
    double suggest_price = 0;
    double thanks_price = 0;
    double driver_received_price = 0;
    std::string plan_start_time;  // "yyyyMMddHHmmss"
    std::string create_time;
    std::string ride_on_time;
    std::string cancel_time;
    std::string reply_time;
    std::int32_t order_remaining_seconds = 0;
    std::int32_t as_driver_review_score = 0;
    std::int32_t as_passenger_review_score = 0;
    std::string status;  // a ride status word
    std::string order_status;
    std::int32_t order_remaining_minutes = 0;
    std::int32_t passenger_be_reviewed = 0;
    std::int32_t driver_be_reviewed = 0;
    std::shared_ptr<UserItemInfoEntity> driver_user_info;
    std::shared_ptr<UserItemInfoEntity> passenger_user_info;
    std::int32_t reviewClosed = 0;
    std::int32_t passenger_unReadMsgCount = 0;
    std::int32_t driver_unReadMsgCount = 0;
    std::int32_t person_num = 0;
    std::int32_t time_type = 0;  // KLRideTimeType
    std::string priceText;
    std::int32_t black_state = 0;
    std::string invite_time;
    std::shared_ptr<MultiRideEntity> multi_ride;
    std::shared_ptr<MRidePriceInfoEntity> mride_price_info;
    std::int32_t pkg_ride = 0;  // 1: goods delivery
    std::int32_t multi_ride_count = 0;
    std::shared_ptr<RideTourismEntity> tourism_info;
    std::int32_t multi_ride_join = 0;
    std::optional<double> match_level;  // how well the order lies on the viewer's way

    KLRideStatus rideStatus() const { return rideStatusOfWord(status); }
    // "超顺路" for level 2, "较顺路" for 1, nothing for any other level or none.
    std::optional<std::string> matchLevelBadge() const;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(RideItemInfoEntity)
};
