#pragma once
// Reply of the wallet query.

#include <memory>

#include "platform/foundation/model/JSONModel.h"

class UserPayaccountEntity;

class UserAccontEntity : public JSONModel {
public:
    std::shared_ptr<UserPayaccountEntity> info;

    // Refused when the wallet it was given failed the money check.
    bool validate(const Json& reply) override;

    KL_MODEL_DECLARE(UserAccontEntity)
};
