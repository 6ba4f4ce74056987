#include "payment/wallet/UserAccontEntity.h"

#include "core/model/UserPayaccountEntity.h"
#include "platform/foundation/values/JsonValue.h"

KL_MODEL_DEFINE(UserAccontEntity, KL_FIELD(info))

bool UserAccontEntity::readAmounts(const Json& reply) {
    const Json* wallet = platform::jsonMember(reply, "info");
    return !info || !wallet || info->readAmounts(*wallet);
}
