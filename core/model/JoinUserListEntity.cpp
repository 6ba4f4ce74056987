/*
 * Registers a joined passenger's mapped members; `joinTime` travels as "jointime".
 */
#include "core/model/JoinUserListEntity.h"

KL_MODEL_DEFINE(JoinUserListEntity, KL_FIELD(cid), KL_FIELD(avatar), KL_FIELD(gender), KL_FIELD(name), KL_FIELD(phone),
                KL_FIELD(joinTime))
