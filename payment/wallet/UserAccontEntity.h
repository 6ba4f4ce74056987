#pragma once
// Reply of the wallet query.

#include <memory>

#include "platform/foundation/model/JSONModel.h"

class UserPayaccountEntity;

class UserAccontEntity : public JSONModel {
public:
    std::shared_ptr<UserPayaccountEntity> info;

    // The wallet's figures through the money check; false when one of them is no amount.
    bool readAmounts(const Json& reply);

    KL_MODEL_DECLARE(UserAccontEntity)
};
