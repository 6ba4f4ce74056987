/*
 * Maps one cancel reason, and the list wrapping them, to JSON.
 */
#include "trip/riding/CancelReasonEntity.h"

KL_MODEL_DEFINE(CancelReasonEntity, KL_FIELD(_id), KL_FIELD(content), KL_FIELD(create_time))
KL_MODEL_DEFINE(CancelReasonEntityList, KL_FIELD(list))
