/*
 * Lists the same-city line's fields for the JSON mapping, with MapPointEntity complete for both
 * ends.
 */
#include "core/model/DriverInnerCityLineEntity.h"

#include "core/model/MapPointEntity.h"

KL_MODEL_DEFINE(DriverInnerCityLineEntity, KL_FIELD(_id), KL_FIELD(distance_meters), KL_FIELD(timeout), KL_FIELD(name),
                KL_FIELD(plan_start_time), KL_FIELD(start_point), KL_FIELD(end_point))
