/*
 * Registers the station list as a field of the JSON model.
 */
#include "core/model/SubwayEntityList.h"

#include "core/location/SubWayEntity.h"

KL_MODEL_DEFINE(SubwayEntityList, KL_FIELD(subwayList))
