/*
 * Defines the JSON mapping of MapDetail, whose one field is info.
 */
#include "core/model/MapDetail.h"

#include "core/model/DriverTripEntity.h"

KL_MODEL_DEFINE(MapDetail, KL_FIELD(info))
