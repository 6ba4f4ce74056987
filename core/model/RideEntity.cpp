/*
 * Defines the ride record with its tourism and goods parts, and answers questions about a ride
 * from its stored fields. The status stays the text that was received; two lookup functions
 * translate between such a text and KLRideStatus through one shared table. The fee, 1+1 and
 * auto-cancel answers are worked out anew at each call, so they follow any later change to the
 * fields.
 */
#include "core/model/RideEntity.h"

#include "core/model/InsuranceOrderEntity.h"
#include "core/model/KLReplyMoney.h"
#include "core/model/MapPointEntity.h"
#include "core/model/MultiRideEntity.h"
#include "core/model/OrderEntity.h"
#include "core/model/RideDriverReviewEntity.h"
#include "core/model/RidePassengerReviewEntity.h"
#include "core/model/SceneEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/VoiceMsgEntity.h"

// A member added to the class belongs in this list too, as the list is what names the members to
// the model layer.
KL_MODEL_DEFINE(RideEntity, KL_FIELD(_id), KL_FIELD(initiator_user_cid), KL_FIELD(notify_drivers_quantity),
                KL_FIELD(trip_id), KL_FIELD(from_poi), KL_FIELD(to_poi), KL_FIELD(type), KL_FIELD(distance),
                KL_FIELD(suggest_price), KL_FIELD(price), KL_FIELD(driver_received_price), KL_FIELD(initiator_comment),
                KL_FIELD(origin_initiator_comment), KL_FIELD(plan_start_time), KL_FIELD(create_time),
                KL_FIELD(driver_start_time), KL_FIELD(ride_on_time), KL_FIELD(ride_off_time), KL_FIELD(cancel_time),
                KL_FIELD(reply_time), KL_FIELD(order_remaining_minutes), KL_FIELD(order_remaining_seconds),
                KL_FIELD(status), KL_FIELD(passenger_be_reviewed), KL_FIELD(driver_be_reviewed),
                KL_FIELD(reviewClosed), KL_FIELD(passenger_review_list), KL_FIELD(driver_review_list),
                KL_FIELD(cancel_reason), KL_FIELD(driver_user_info), KL_FIELD(passenger_user_info),
                KL_FIELD(order_list), KL_FIELD(insurance_order_list), KL_FIELD(count_down),
                KL_FIELD(orign_count_down), KL_FIELD(unread_msg_count), KL_FIELD(feedback_state),
                KL_FIELD(person_num), KL_FIELD(order_total_seconds), KL_FIELD(shared_lucky_money),
                KL_FIELD(reminder_seconds), KL_FIELD(reminded), KL_FIELD(shared_lucky_state),
                KL_FIELD(driver_last_active_time), KL_FIELD(driver_last_active_location),
                KL_FIELD(driver_last_active_lon), KL_FIELD(driver_last_active_lat), KL_FIELD(fate_url),
                KL_FIELD(fate_score), KL_FIELD(time_type), KL_FIELD(black_state), KL_FIELD(invite_time),
                KL_FIELD(passenger_last_active_time), KL_FIELD(passenger_last_active_lon),
                KL_FIELD(passenger_last_active_lat), KL_FIELD(watch_time), KL_FIELD(priceText), KL_FIELD(multi_ride),
                KL_FIELD(mride_price_info), KL_FIELD(multi_ride_count), KL_FIELD(pkg_info), KL_FIELD(free_ride_state),
                KL_FIELD(tourism_info), KL_FIELD(multi_ride_join), KL_FIELD(voice_msg))

KL_MODEL_DEFINE(RideTourismEntity, KL_FIELD(ride_id), KL_FIELD(scene), KL_FIELD(plan_return_time))

KL_MODEL_DEFINE(RidePkgInfoEntity, KL_FIELD(ride_id), KL_FIELD(pkg_desc), KL_FIELD(recipient_name),
                KL_FIELD(recipient_gender), KL_FIELD(recipient_phone))

namespace {

// Both lookups below scan this table, so a new status needs a row here. Without one, its word
// reads as Unknown and its value gives an empty view. Unknown itself has no row.
constexpr std::pair<KLRideStatus, std::string_view> kStatusWords[] = {
    {KLRideStatus::New, "new"},       {KLRideStatus::Replied, "replied"}, {KLRideStatus::Paid, "paid"},
    {KLRideStatus::OnRide, "onride"}, {KLRideStatus::OffRide, "offride"}, {KLRideStatus::Cancelled, "cancelled"},
};

}  // namespace

KLRideStatus rideStatusOfWord(std::string_view word) {
    // The match is exact, case included: "onride" gives OnRide, while "OnRide" matches no row and
    // ends as Unknown.
    for (const auto& [status, text] : kStatusWords)
        if (text == word) return status;
    return KLRideStatus::Unknown;
}

std::string_view wordOfRideStatus(KLRideStatus status) {
    // The view returned points into a string literal, so it outlives the call and the caller owns
    // nothing.
    for (const auto& [value, text] : kStatusWords)
        if (value == status) return text;
    return {};
}

std::string RideEntity::timeTypeInfoByType(std::int32_t timeType) {
    // Code 0 has no case of its own; it shares the default with codes outside the enum, such as 3
    // or -1.
    switch (timeType) {
        case KLRideTimeAnyTime: return "随时可走";
        case KLRideTimeWithin15Minutes: return "前后15分钟都行";
        default: return "准时出发";
    }
}

// The result can be negative: 7.5 against a suggested 10 gives -2, while 9.5 against 10 is cut to
// 0.
std::int32_t RideEntity::thanksFee() const { return KLReplyMoney::wholeYuanAbove(price, suggest_price); }

bool RideEntity::multiRideSuccessed() const {
    // Either part may be absent, so both pointers are tested before the status is read. That
    // status belongs to the shared ride, not to this ride's own status field.
    return mride_price_info && multi_ride && multi_ride->status == "onride";
}

bool RideEntity::isTripAutoCancelled() const {
    // A ride whose reply carried no count_down keeps the default 0 and so counts as cancelled,
    // even with the status "paid".
    return status == "cancelled" || count_down <= 0;
}
