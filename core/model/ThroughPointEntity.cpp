/*
 * Registers the way point's fields with the JSON model layer.
 */
#include "core/model/ThroughPointEntity.h"

KL_MODEL_DEFINE(ThroughPointEntity, KL_FIELD(tpid), KL_FIELD(lat), KL_FIELD(lon), KL_FIELD(address),
                KL_FIELD(businessarea), KL_FIELD(timeconsume))
