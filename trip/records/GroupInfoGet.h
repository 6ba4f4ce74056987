#pragma once
// Reply of a carpool group query; the group is required.

#include <memory>

#include "platform/foundation/model/JSONModel.h"

class GroupEntity;

class GroupInfoGet : public JSONModel {
public:
    std::shared_ptr<GroupEntity> info;

    static bool propertyIsOptional(std::string_view) { return false; }
    KL_MODEL_DECLARE(GroupInfoGet)
};
