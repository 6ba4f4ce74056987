#pragma once
// One page of the reviews a user received. Its entries read as driver reviews for both roles.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class RideDriverReviewEntity;
class UserStatEntity;

class ReviewEntity : public JSONModel {
public:
    std::shared_ptr<UserStatEntity> userStat;
    std::vector<std::shared_ptr<RideDriverReviewEntity>> list;
    std::int32_t total_count = 0;  // reviews received in the listed role

    KL_MODEL_DECLARE(ReviewEntity)
};
