#pragma once
// A rating given to a driver, with the three service tags.

#include <cstdint>

#include "core/model/RideReviewEntity.h"

class RideDriverReviewEntity : public RideReviewEntity {
public:
    std::int32_t one2one = 0;  // 1: one-to-one service
    std::int32_t ontime = 0;   // 1: on time
    std::int32_t clean = 0;    // 1: clean car

    KL_MODEL_DECLARE(RideDriverReviewEntity)
};
