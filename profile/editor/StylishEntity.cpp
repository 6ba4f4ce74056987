/*
 * Registers the fields of the two style tag models with the JSON layer.
 */
#include "profile/editor/StylishEntity.h"

KL_MODEL_DEFINE(StylishEntity, KL_FIELD(_id), KL_FIELD(type), KL_FIELD(content))

KL_MODEL_DEFINE(StylishList, KL_FIELD(list))
