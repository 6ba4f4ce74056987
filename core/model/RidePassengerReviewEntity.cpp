/*
 * Takes over the field list of RideReviewEntity and adds nothing to it.
 */
#include "core/model/RidePassengerReviewEntity.h"

KL_MODEL_DEFINE_EXTENDS(RidePassengerReviewEntity, RideReviewEntity)
