#pragma once
// Reply of a trip's remark.

#include <string>

#include "platform/foundation/model/JSONModel.h"

class GetRemarkByTripid : public JSONModel {
public:
    std::string remark;

    KL_MODEL_DECLARE(GetRemarkByTripid)
};
