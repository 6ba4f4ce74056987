/*
 * Lists the mapped fields of a shared ride, its lines and its prices. The header only
 * forward-declares the nested records, so their full types are included here.
 */
#include "core/model/MultiRideEntity.h"

#include "core/model/MapPointEntity.h"
#include "core/model/SimpleUserEntity.h"

KL_MODEL_DEFINE(MapLineEntity, KL_FIELD(from_poi), KL_FIELD(to_poi))

KL_MODEL_DEFINE(MultiRideEntity, KL_FIELD(_id), KL_FIELD(ride_id1), KL_FIELD(ride_id2), KL_FIELD(status),
                KL_FIELD(passenger1), KL_FIELD(passenger2), KL_FIELD(map_line1), KL_FIELD(map_line2))

KL_MODEL_DEFINE(MRidePriceInfoEntity, KL_FIELD(mride_price), KL_FIELD(mride_save_price))
