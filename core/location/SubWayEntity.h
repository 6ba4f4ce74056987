/*
 * Holds one station read from JSON, with the keys "id" and "isrecommend" mapped to differently
 * named members.
 */
#pragma once
// A subway station.

#include <string>

#include "platform/foundation/model/JSONModel.h"

class SubWayEntity : public JSONModel {
public:
    std::string subwayId;  // "id"
    std::string name;
    std::string isRecommend;  // "isrecommend"

    static JSONKeyMapper keyMapper() { return {{"id", "subwayId"}, {"isrecommend", "isRecommend"}}; }
    KL_MODEL_DECLARE(SubWayEntity)
};
