/*
 * Lists the fields a page of received reviews reads from JSON.
 */
#include "ratings/ReviewEntity.h"

#include "core/model/RideDriverReviewEntity.h"
#include "core/model/UserStatEntity.h"

KL_MODEL_DEFINE(ReviewEntity, KL_FIELD(userStat), KL_FIELD(list), KL_FIELD(total_count))
