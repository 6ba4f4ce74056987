#pragma once
// A passenger who joined a departure of an older driver trip.

#include <string>

#include "platform/foundation/model/JSONModel.h"

class JoinUserListEntity : public JSONModel {
public:
    std::string cid;
    std::string avatar;  // image address
    std::string gender;
    std::string name;
    std::string phone;
    std::string joinTime;  // "jointime"

    static JSONKeyMapper keyMapper() { return {{"jointime", "joinTime"}}; }
    KL_MODEL_DECLARE(JoinUserListEntity)
};
