/*
 * Maps the list array, with the element type included here.
 */
#include "trip/records/insureInfoEntity.h"

#include "core/model/InsuredPersonEntity.h"

KL_MODEL_DEFINE(insureInfoEntity, KL_FIELD(list))
