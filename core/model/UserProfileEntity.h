#pragma once
// A user's profile settings: push and sharing switches, home and company, commute times,
// industry and signature, with the texts the profile screens show for them.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class MapPointEntity;

class UserProfileEntity : public JSONModel {
public:
    std::string cid;
    std::string driver_booking_ride_enabled;
    std::string driver_sharing_ride_enabled;
    std::string passenger_sharing_ride_enabled;
    std::string message_push_enabled;
    std::string invite_code;
    std::int32_t is_withdraw_password_empty = 0;  // 1: no withdrawal password set
    std::int32_t user_info_state = 0;
    std::shared_ptr<MapPointEntity> living_point;   // home
    std::shared_ptr<MapPointEntity> working_point;  // company
    std::string onwork_time;
    std::string offwork_time;
    std::int32_t message_push_state = 0;  // 1: more route-matching orders pushed
    std::int32_t industry_id = 0;
    std::string signature;
    std::int32_t push_time_preference = 0;  // 0: pushes at all times
    std::int64_t n_friend_msg_enable = 0;   // 1: users who are no friends may send messages

    std::string getSignatureForShow() const;
    // The home business area, then a space and the work one when there is one; "暂无" when
    // both are empty.
    std::string getApperAreaForShow() const;

    KL_MODEL_DECLARE(UserProfileEntity)
};
