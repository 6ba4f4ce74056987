/*
 * Registers both models' JSON keys, each spelled exactly like the field it fills.
 */
#include "social/friends/SearchUserEntity.h"

KL_MODEL_DEFINE(SearchUserEntity, KL_FIELD(cid), KL_FIELD(username), KL_FIELD(gender), KL_FIELD(avatar), KL_FIELD(cartypename),
                KL_FIELD(carplate))
KL_MODEL_DEFINE(DriverListEntity, KL_FIELD(list))
