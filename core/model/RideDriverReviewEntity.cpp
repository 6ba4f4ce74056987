/*
 * Extends the field list of RideReviewEntity with the three service tags.
 */
#include "core/model/RideDriverReviewEntity.h"

KL_MODEL_DEFINE_EXTENDS(RideDriverReviewEntity, RideReviewEntity, KL_FIELD(one2one), KL_FIELD(ontime), KL_FIELD(clean))
