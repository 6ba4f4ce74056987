#pragma once
// Reply wrapper of the subway stations; the list is required.

#include <memory>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class SubWayEntity;

class SubwayEntityList : public JSONModel {
public:
    std::vector<std::shared_ptr<SubWayEntity>> subwayList;  // "list"

    static JSONKeyMapper keyMapper() { return {{"list", "subwayList"}}; }
    static bool propertyIsOptional(std::string_view) { return false; }
    KL_MODEL_DECLARE(SubwayEntityList)
};
