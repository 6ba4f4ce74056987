#pragma once
// Reply of the industry list, in the server's order.

#include <memory>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class IndustryEntity;

class IndustyEntityList : public JSONModel {
public:
    std::vector<std::shared_ptr<IndustryEntity>> industries;

    KL_MODEL_DECLARE(IndustyEntityList)
};
