#pragma once
// A point on the way of an older trip. All texts, as the older server sent them.

#include <string>

#include "platform/foundation/model/JSONModel.h"

class ThroughPointEntity : public JSONModel {
public:
    std::string tpid;  // point id
    std::string lat;
    std::string lon;
    std::string address;
    std::string businessarea;
    std::string timeconsume;  // time to reach the point

    KL_MODEL_DECLARE(ThroughPointEntity)
};
