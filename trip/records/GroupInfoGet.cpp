/*
 * Maps the nested info object, with GroupEntity's full type included here.
 */
#include "trip/records/GroupInfoGet.h"

#include "core/model/GroupEntity.h"

KL_MODEL_DEFINE(GroupInfoGet, KL_FIELD(info))
