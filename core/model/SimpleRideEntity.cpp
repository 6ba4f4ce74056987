/*
 * Names the fields of an order notice and of its wrapper.
 */
#include "core/model/SimpleRideEntity.h"

#include "core/model/UserSimpleEntity.h"

KL_MODEL_DEFINE(SimpleRideEntity, KL_FIELD(driver_user_info), KL_FIELD(rideMessage))

KL_MODEL_DEFINE(SimpleRideInfo, KL_FIELD(rideInfo))
