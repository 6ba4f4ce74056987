#pragma once
// Reply of a user's insured persons.

#include <memory>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class InsuredPersonEntity;

class insureInfoEntity : public JSONModel {
public:
    std::vector<std::shared_ptr<InsuredPersonEntity>> list;

    KL_MODEL_DECLARE(insureInfoEntity)
};
