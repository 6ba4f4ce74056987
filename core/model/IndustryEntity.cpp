/*
 * Registers the members that take part in mapping; `_id` travels as "id".
 */
#include "core/model/IndustryEntity.h"

KL_MODEL_DEFINE(IndustryEntity, KL_FIELD(_id), KL_FIELD(name), KL_FIELD(create_time))
