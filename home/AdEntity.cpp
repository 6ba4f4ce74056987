/*
 * Lists the fields the two advertisement records hand to the model macros.
 */
#include "home/AdEntity.h"

#include "core/model/SysAdEventEntity.h"

KL_MODEL_DEFINE(AdEntity, KL_FIELD(title), KL_FIELD(desc), KL_FIELD(ad_url), KL_FIELD(image_url))
KL_MODEL_DEFINE(ADListEntity, KL_FIELD(list), KL_FIELD(total_count))
