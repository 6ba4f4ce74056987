#pragma once
// A rating given to a passenger.

#include "core/model/RideReviewEntity.h"

class RidePassengerReviewEntity : public RideReviewEntity {
public:
    KL_MODEL_DECLARE(RidePassengerReviewEntity)
};
