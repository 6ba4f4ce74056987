#pragma once
// Reply of the industry list, in the server's order.

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class IndustryEntity;

class IndustyEntityList : public JSONModel {
public:
    std::vector<std::shared_ptr<IndustryEntity>> industries;

    KL_MODEL_DECLARE(IndustyEntityList)

    // "V3/User/getIndustries" through the older client, its reply cached for a day; `loaded`
    // gets the list when the reply carries no error or code 0. Failures are silent.
    static void requestCached(std::function<void(const std::vector<std::shared_ptr<IndustryEntity>>&)> loaded);
};
