/*
 * Lists the three station fields that the JSON model handles.
 */
#include "core/location/SubWayEntity.h"

KL_MODEL_DEFINE(SubWayEntity, KL_FIELD(subwayId), KL_FIELD(name), KL_FIELD(isRecommend))
