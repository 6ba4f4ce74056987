#pragma once
// What a rating of either side of a ride holds. The id is read from "_id".

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class ReviewBackEntity;
class UserSimpleEntity;

class RideReviewEntity : public JSONModel {
public:
    std::int32_t _id = 0;
    std::int64_t ride_id = 0;
    std::int32_t score = 0;  // stars
    std::string content;
    std::string create_time;
    std::string reviewee_user_mpno;  // phone of the rated user
    std::string reviewee_user_nickname;
    std::shared_ptr<UserSimpleEntity> passenger_info;
    std::shared_ptr<UserSimpleEntity> driver_info;
    std::shared_ptr<ReviewBackEntity> review_back;  // the rated user's reply

    KL_MODEL_DECLARE(RideReviewEntity)
};
