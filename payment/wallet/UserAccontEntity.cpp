/*
 * Maps the wallet reply and lets keptWhereGiven judge whether info survived.
 */
#include "payment/wallet/UserAccontEntity.h"

#include "core/model/UserPayaccountEntity.h"

KL_MODEL_DEFINE(UserAccontEntity, KL_FIELD(info))

bool UserAccontEntity::validate(const Json& reply) { return keptWhereGiven(reply, "info", info != nullptr); }
