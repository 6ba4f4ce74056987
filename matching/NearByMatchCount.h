#pragma once
// A count of nearby matches, as the server may send one.

#include <cstdint>

#include "platform/foundation/model/JSONModel.h"

class NearByMatchCount : public JSONModel {
public:
    std::int64_t count = 0;

    KL_MODEL_DECLARE(NearByMatchCount)
};
