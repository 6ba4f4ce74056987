#pragma once
// An order (a ride) as the order detail gives it: both points, type, prices, the time of each
// step, the status word, countdowns, ratings, both users, payment and insurance orders, and
// the optional parts of a 1+1 shared ride, a tourism trip, a goods delivery and a voice note.
// Times are texts "yyyyMMddHHmmss".

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class InsuranceOrderEntity;
class MapPointEntity;
class MRidePriceInfoEntity;
class MultiRideEntity;
class OrderEntity;
class RideDriverReviewEntity;
class RidePassengerReviewEntity;
class RidePkgInfoEntity;
class RideTourismEntity;
class SceneEntity;
class UserInfoEntity;
class VoiceMsgEntity;

// Ride type codes (`type` of rides and list items, `route_type` of routes).
enum KLRideType : std::int64_t {
    KLRideTypeToWork = 1,
    KLRideTypeFromWork = 2,
    KLRideTypeOtherSameCity = 3,
    KLRideTypeInterCity = 7,
    KLRideTypeTourism = 21,
    KLRideTypeDelivery = 22,
};

// The status words of a ride, as a value; Unknown for any other word.
enum class KLRideStatus { Unknown, New, Replied, Paid, OnRide, OffRide, Cancelled };
KLRideStatus rideStatusOfWord(std::string_view word);
// "new", "replied", "paid", "onride", "offride", "cancelled"; empty for Unknown.
std::string_view wordOfRideStatus(KLRideStatus status);

// Departure flexibility (`time_type`).
enum KLRideTimeType : std::int32_t {
    KLRideTimeOnTime = 0,
    KLRideTimeAnyTime = 1,
    KLRideTimeWithin15Minutes = 2,
};

class RideEntity : public JSONModel {
public:
    std::int64_t _id = 0;  // ride id ("id")
    std::string initiator_user_cid;
    std::int32_t notify_drivers_quantity = 0;
    std::string trip_id;
    std::shared_ptr<MapPointEntity> from_poi;
    std::shared_ptr<MapPointEntity> to_poi;
    std::int64_t type = 0;  // KLRideType
    std::int32_t distance = 0;
    double suggest_price = 0;  // yuan
    double price = 0;          // what the passenger pays: suggested price plus thanks fee
    double driver_received_price = 0;
    std::string initiator_comment;
    std::string origin_initiator_comment;  // the message as the passenger wrote it
    std::string plan_start_time;
    std::string create_time;
    std::string driver_start_time;
    std::string ride_on_time;
    std::string ride_off_time;
    std::string cancel_time;
    std::string reply_time;  // when a driver took the order
    std::int32_t order_remaining_minutes = 0;
    std::int32_t order_remaining_seconds = 0;
    std::string status;  // a status word
    std::int32_t passenger_be_reviewed = 0;
    std::int32_t driver_be_reviewed = 0;
    std::int32_t reviewClosed = 0;
    std::vector<std::shared_ptr<RidePassengerReviewEntity>> passenger_review_list;
    std::vector<std::shared_ptr<RideDriverReviewEntity>> driver_review_list;
    std::string cancel_reason;
    std::shared_ptr<UserInfoEntity> driver_user_info;
    std::shared_ptr<UserInfoEntity> passenger_user_info;
    std::vector<std::shared_ptr<OrderEntity>> order_list;
    std::vector<std::shared_ptr<InsuranceOrderEntity>> insurance_order_list;
    std::int32_t count_down = 0;  // time before the order cancels itself; <= 0: run out
    std::int32_t orign_count_down = 0;
    std::int32_t unread_msg_count = 0;
    std::int32_t feedback_state = 0;
    std::int32_t person_num = 0;
    std::int32_t order_total_seconds = 0;
    std::string shared_lucky_money;
    std::int32_t reminder_seconds = 0;
    std::int32_t reminded = 0;
    std::int32_t shared_lucky_state = 0;
    std::string driver_last_active_time;
    std::shared_ptr<MapPointEntity> driver_last_active_location;
    float driver_last_active_lon = 0;
    float driver_last_active_lat = 0;
    std::string fate_url;
    std::int32_t fate_score = 0;
    std::int32_t time_type = 0;  // KLRideTimeType
    std::int32_t black_state = 0;
    std::string invite_time;
    std::string passenger_last_active_time;
    float passenger_last_active_lon = 0;
    float passenger_last_active_lat = 0;
    std::string watch_time;
    std::string priceText;
    std::shared_ptr<MultiRideEntity> multi_ride;
    std::shared_ptr<MRidePriceInfoEntity> mride_price_info;  // only in a 1+1 shared ride
    std::int32_t multi_ride_count = 0;
    std::shared_ptr<RidePkgInfoEntity> pkg_info;
    std::int32_t free_ride_state = 0;
    std::shared_ptr<RideTourismEntity> tourism_info;
    std::int32_t multi_ride_join = 0;
    std::shared_ptr<VoiceMsgEntity> voice_msg;

    // "随时可走", "前后15分钟都行", else "准时出发".
    static std::string timeTypeInfoByType(std::int32_t timeType);
    // price minus suggest_price in whole yuan, the fraction cut off toward zero, both taken to
    // the fen as every amount is (KLReplyMoney), so 16.4 - 10.4 gives 6 and not the 5 a floating
    // difference would.
    std::int32_t thanksFee() const;
    // The 1+1 ride succeeded: its prices are present and its status is exactly "onride".
    bool multiRideSuccessed() const;
    // Cancelled, or its countdown has run out.
    bool isTripAutoCancelled() const;
    KLRideStatus rideStatus() const { return rideStatusOfWord(status); }

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(RideEntity)
};

// The tourism part of a ride.
class RideTourismEntity : public JSONModel {
public:
    std::int64_t ride_id = 0;
    std::shared_ptr<SceneEntity> scene;
    std::string plan_return_time;  // "yyyyMMddHHmmss"

    KL_MODEL_DECLARE(RideTourismEntity)
};

// The goods-delivery part of a ride.
class RidePkgInfoEntity : public JSONModel {
public:
    std::int64_t ride_id = 0;
    std::string pkg_desc;
    std::string recipient_name;
    std::int32_t recipient_gender = 0;
    std::string recipient_phone;

    KL_MODEL_DECLARE(RidePkgInfoEntity)
};
