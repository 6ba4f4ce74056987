/*
 * Registers the profile's fields with the JSON model layer and builds two of the texts shown for
 * it. Both texts fall back to a fixed phrase, so a screen never gets an empty string.
 */
#include "core/model/UserProfileEntity.h"

#include "core/model/MapPointEntity.h"

KL_MODEL_DEFINE(UserProfileEntity, KL_FIELD(cid), KL_FIELD(driver_booking_ride_enabled),
                KL_FIELD(driver_sharing_ride_enabled), KL_FIELD(passenger_sharing_ride_enabled),
                KL_FIELD(message_push_enabled), KL_FIELD(invite_code), KL_FIELD(is_withdraw_password_empty),
                KL_FIELD(user_info_state), KL_FIELD(living_point), KL_FIELD(working_point), KL_FIELD(onwork_time),
                KL_FIELD(offwork_time), KL_FIELD(message_push_state), KL_FIELD(industry_id), KL_FIELD(signature),
                KL_FIELD(push_time_preference), KL_FIELD(n_friend_msg_enable))

std::string UserProfileEntity::getSignatureForShow() const {
    return signature.empty() ? "暂无签名" : signature;
}

std::string UserProfileEntity::getApperAreaForShow() const {
    // Either point may be null, so each is tested before its business is read. Areas "A" and "B"
    // give "A B"; a home area alone gets no trailing space.
    std::string area = living_point ? living_point->business : std::string();
    if (working_point && !working_point->business.empty()) area += " " + working_point->business;
    return area.empty() ? "暂无" : area;
}
