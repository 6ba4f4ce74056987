/*
 * Registers the mapped members of an insured person; `_id` travels as "id".
 */
#include "core/model/InsuredPersonEntity.h"

KL_MODEL_DEFINE(InsuredPersonEntity, KL_FIELD(_id), KL_FIELD(cid), KL_FIELD(name), KL_FIELD(china_id_no),
                KL_FIELD(is_owner), KL_FIELD(is_verified))
