/*
 * Makes "drivers" the one JSON key this model reads and writes.
 */
#include "trip/waiting/RideDriversEntityInfo.h"

#include "core/model/SimpleDriverEntity.h"

KL_MODEL_DEFINE(RideDriversEntityInfo, KL_FIELD(drivers))
