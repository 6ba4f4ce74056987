/*
 * Names the fields of a reply to a rating for the JSON model layer.
 */
#include "core/model/ReviewBackEntity.h"

KL_MODEL_DEFINE(ReviewBackEntity, KL_FIELD(_id), KL_FIELD(ride_id), KL_FIELD(content), KL_FIELD(create_time))
