/*
 * Names the fields common to ratings of drivers and passengers; both derived ratings build on this
 * list, so a change here reaches both.
 */
#include "core/model/RideReviewEntity.h"

#include "core/model/ReviewBackEntity.h"
#include "core/model/UserSimpleEntity.h"

KL_MODEL_DEFINE(RideReviewEntity, KL_FIELD(_id), KL_FIELD(ride_id), KL_FIELD(score), KL_FIELD(content),
                KL_FIELD(create_time), KL_FIELD(reviewee_user_mpno), KL_FIELD(reviewee_user_nickname),
                KL_FIELD(passenger_info), KL_FIELD(driver_info), KL_FIELD(review_back))
