#include "core/model/SubwayEntityList.h"

#include "map/SubWayEntity.h"

KL_MODEL_DEFINE(SubwayEntityList, KL_FIELD(subwayList))
