#include "core/model/MapDetail.h"

#include "home/DriverTripEntity.h"

KL_MODEL_DEFINE(MapDetail, KL_FIELD(info))
