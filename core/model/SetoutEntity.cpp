/*
 * Names the fields of a trip departure, using the member names and not the reply's keys, which
 * keyMapper() translates.
 */
#include "core/model/SetoutEntity.h"

#include "core/model/JoinUserListEntity.h"

KL_MODEL_DEFINE(SetoutEntity, KL_FIELD(setoutId), KL_FIELD(startDay), KL_FIELD(startTime), KL_FIELD(startDate),
                KL_FIELD(seatNum), KL_FIELD(cost), KL_FIELD(joinList), KL_FIELD(remark), KL_FIELD(groupId),
                KL_FIELD(tripId), KL_FIELD(status), KL_FIELD(closereason), KL_FIELD(modifydate))
