/*
 * Binds the fields of a booking reply to their JSON keys, with no further logic.
 */
#include "booking/RideInfoEntity.h"

KL_MODEL_DEFINE(RideInfoEntity, KL_FIELD(ride), KL_FIELD(updateLivingPoint), KL_FIELD(updateWorkingPoint), KL_FIELD(tip_info),
                KL_FIELD(ad_entity), KL_FIELD(same_way_user_imgs), KL_FIELD(enable_ride_count),
                KL_FIELD(multi_save_price_info))
