#pragma once
// The fields the two review data records share: both sides of a ride with their statistics
// and the review.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class RidePassengerReviewEntity;
class UserStatEntity;

class ReviewDataEntity : public JSONModel {
public:
    std::string driver_img_url;
    std::string driver_name;
    std::int32_t driver_gender = 0;
    std::string car_model;
    std::string car_url;
    std::shared_ptr<UserStatEntity> driver_statinfo;
    std::string passenger_img_url;
    std::string passenger_name;
    std::int32_t passenger_gender = 0;
    std::shared_ptr<UserStatEntity> passenger_statinfo;
    std::shared_ptr<RidePassengerReviewEntity> driver_review;

    KL_MODEL_DECLARE(ReviewDataEntity)
};

class DriverReviewDataEntity : public ReviewDataEntity {
public:
    KL_MODEL_DECLARE(DriverReviewDataEntity)
};

class PassengerReviewDataEntity : public ReviewDataEntity {
public:
    KL_MODEL_DECLARE(PassengerReviewDataEntity)
};
