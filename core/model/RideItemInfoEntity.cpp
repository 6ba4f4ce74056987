/*
 * Defines the order record used in lists and picks the badge that tells how well an order fits the
 * viewer's way. The record keeps its status as text and its match level as an optional number, so
 * a missing level stays distinct from 0.
 */
#include "core/model/RideItemInfoEntity.h"

#include "core/model/MapPointEntity.h"
#include "core/model/MultiRideEntity.h"
#include "core/model/UserItemInfoEntity.h"

KL_MODEL_DEFINE(RideItemInfoEntity, KL_FIELD(_id), KL_FIELD(trip_id), KL_FIELD(from_poi), KL_FIELD(to_poi),
                KL_FIELD(type), KL_FIELD(distance), KL_FIELD(price), KL_FIELD(suggest_price), KL_FIELD(thanks_price),
                KL_FIELD(driver_received_price), KL_FIELD(plan_start_time), KL_FIELD(create_time),
                KL_FIELD(ride_on_time), KL_FIELD(cancel_time), KL_FIELD(reply_time), KL_FIELD(order_remaining_seconds),
                KL_FIELD(as_driver_review_score), KL_FIELD(as_passenger_review_score), KL_FIELD(status),
                KL_FIELD(order_status), KL_FIELD(order_remaining_minutes), KL_FIELD(passenger_be_reviewed),
                KL_FIELD(driver_be_reviewed), KL_FIELD(driver_user_info), KL_FIELD(passenger_user_info),
                KL_FIELD(reviewClosed), KL_FIELD(passenger_unReadMsgCount), KL_FIELD(driver_unReadMsgCount),
                KL_FIELD(person_num), KL_FIELD(time_type), KL_FIELD(priceText), KL_FIELD(black_state),
                KL_FIELD(invite_time), KL_FIELD(multi_ride), KL_FIELD(mride_price_info), KL_FIELD(pkg_ride),
                KL_FIELD(multi_ride_count), KL_FIELD(tourism_info), KL_FIELD(multi_ride_join), KL_FIELD(match_level))

std::optional<std::string> RideItemInfoEntity::matchLevelBadge() const {
    // Comparing an empty optional with a number is false, so a missing level passes both tests and
    // gives no badge. The level is a double compared exactly: 1.5 gets no badge either, as nothing
    // is rounded.
    if (match_level == 2) return "超顺路";
    if (match_level == 1) return "较顺路";
    return std::nullopt;
}
