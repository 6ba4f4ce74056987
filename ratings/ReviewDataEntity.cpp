/*
 * Gives the base review record its JSON field list, and lets the driver's and the passenger's
 * records inherit that list while each stays a class of its own.
 */
#include "ratings/ReviewDataEntity.h"

#include "core/model/RidePassengerReviewEntity.h"
#include "core/model/UserStatEntity.h"

KL_MODEL_DEFINE(ReviewDataEntity, KL_FIELD(driver_img_url), KL_FIELD(driver_name), KL_FIELD(driver_gender),
                KL_FIELD(car_model), KL_FIELD(car_url), KL_FIELD(driver_statinfo), KL_FIELD(passenger_img_url),
                KL_FIELD(passenger_name), KL_FIELD(passenger_gender), KL_FIELD(passenger_statinfo),
                KL_FIELD(driver_review))

KL_MODEL_DEFINE_EXTENDS(DriverReviewDataEntity, ReviewDataEntity)

KL_MODEL_DEFINE_EXTENDS(PassengerReviewDataEntity, ReviewDataEntity)
